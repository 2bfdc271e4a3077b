#include "cli/cli_args.h"

#include <gtest/gtest.h>

namespace vellumar::cli {
namespace {

using Words = std::vector<std::string>;

CliArgs scan(const Words& words) {
  auto r = scan_args(words);
  EXPECT_TRUE(r.has_value()) << r.error();
  return r.value_or(CliArgs{});
}

TEST(ScanArgs, TakesGlobalOptionsWhereverTheyStand) {
  auto a = scan({"register", "--json", "law", "--profile", "/p1", "--real", "--bare", "--tools",
                 "--from", "/kit", "--profile", "/p2"});
  EXPECT_EQ(a.words, (Words{"register", "law"}));
  EXPECT_TRUE(a.json);
  EXPECT_TRUE(a.real);
  EXPECT_TRUE(a.bare);
  EXPECT_EQ(a.profile, std::filesystem::path("/p2"));  // the later one wins
  EXPECT_EQ(a.from, std::filesystem::path("/kit"));
  EXPECT_TRUE(a.options.empty());
}

TEST(ScanArgs, FixedOptionsTakeTheNextWordWhateverItIs) {
  auto a = scan({"register", "--target", "--json"});
  EXPECT_EQ(a.target, "--json");
  EXPECT_FALSE(a.json);
  EXPECT_EQ(a.words, (Words{"register"}));
}

TEST(ScanArgs, NamedOptions) {
  auto a = scan({"start", "--email", "a", "--email", "b", "--no-login", "--json", "--x", "-",
                 "--empty", "--last"});
  EXPECT_EQ(a.option("email"), "a");
  EXPECT_EQ(a.options.at("email"), (Words{"a", "b"}));
  // A named option directly followed by an option gets an empty value.
  EXPECT_EQ(a.options.at("no-login"), (Words{""}));
  EXPECT_EQ(a.option("no-login"), std::nullopt);
  EXPECT_TRUE(a.has_option("no-login"));
  EXPECT_TRUE(a.json);
  // A one-byte word is a value even when it is a hyphen.
  EXPECT_EQ(a.option("x"), "-");
  EXPECT_EQ(a.options.at("empty"), (Words{""}));
  EXPECT_EQ(a.options.at("last"), (Words{""}));
  EXPECT_EQ(a.option("absent"), std::nullopt);
  EXPECT_FALSE(a.has_option("absent"));

  auto b = scan({"x", "--email", "", "--email", "z"});
  EXPECT_EQ(b.option("email"), "z");  // the first non-empty value
}

TEST(ScanArgs, WordsThatStayPositional) {
  auto a = scan({"-h", "-v", "--", "--help", "--version", "-x", "가"});
  EXPECT_EQ(a.words, (Words{"-h", "-v", "--", "--help", "--version", "-x", "가"}));
  EXPECT_TRUE(a.options.empty());
}

TEST(ScanArgs, MissingValues) {
  struct Case {
    Words words;
    const char* error;
  };
  const Case cases[] = {
      {{"x", "--profile"}, "--profile 뒤에 폴더가 없습니다"},
      {{"x", "--target"}, "--target 뒤에 AI 이름이 없습니다"},
      {{"--from"}, "--from 뒤에 꾸러미 폴더가 없습니다"},
  };
  for (const auto& c : cases) {
    auto r = scan_args(c.words);
    ASSERT_FALSE(r.has_value()) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
}

}  // namespace
}  // namespace vellumar::cli
