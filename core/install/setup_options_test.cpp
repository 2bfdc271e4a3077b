#include "core/install/setup_options.h"

#include <gtest/gtest.h>

namespace vellumar::install {
namespace {

TEST(OptionsFromJson, AbsentKeysTakeTheirDefaults) {
  auto options = options_from_json(R"({"unknown": 5})");
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->edition, std::nullopt);
  EXPECT_EQ(options->root, std::nullopt);
  EXPECT_TRUE(options->kit);
  EXPECT_FALSE(options->add_missing);
  EXPECT_TRUE(options->privacy);
  EXPECT_TRUE(options->modules.empty() && options->folders.empty() && options->targets.empty());
}

TEST(OptionsFromJson, EveryKey) {
  auto options = options_from_json(
      R"({"edition": "gemini", "root": "/s", "kit": false, "add_missing": true,
          "modules": ["filesystem"], "folders": ["/a", "/b"], "privacy": false, "targets": ["code"]})");
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->edition, "gemini");
  EXPECT_EQ(options->root, std::filesystem::path("/s"));
  EXPECT_FALSE(options->kit);
  EXPECT_TRUE(options->add_missing);
  EXPECT_EQ(options->modules, std::vector<std::string>{"filesystem"});
  EXPECT_EQ(options->folders, (std::vector<std::filesystem::path>{"/a", "/b"}));
  EXPECT_FALSE(options->privacy);
  EXPECT_EQ(options->targets, std::vector<std::string>{"code"});
  EXPECT_EQ(options_from_json(R"({"edition": null, "root": null})")->edition, std::nullopt);
}

TEST(OptionsFromJson, AWrongTypeFailsTheWhole) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"kit": "yes"})", "설정 선택 \"kit\" 는 참/거짓이어야 합니다"},
      {R"({"modules": "filesystem"})", "설정 선택 \"modules\" 는 글 목록이어야 합니다"},
      {R"({"targets": ["code", 1]})", "설정 선택 \"targets\" 는 글 목록이어야 합니다"},
      {R"({"edition": 1})", "설정 선택 \"edition\" 는 글이나 null이어야 합니다"},
      {R"([1])", "설정 선택은 JSON 객체여야 합니다"},
      {R"({"kit": )", "설정 선택은 JSON 객체여야 합니다"},
  };
  for (const auto& c : cases) {
    auto options = options_from_json(c.text);
    ASSERT_FALSE(options) << c.text;
    EXPECT_EQ(options.error(), c.error);
  }
}

}  // namespace
}  // namespace vellumar::install
