#include "core/install/manifest.h"

#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {
namespace fs = std::filesystem;
using vellumar::testing::TempDir;
using vellumar::testing::write_file;

const char* kItem =
    R"({"version":"1.0.0","kind":"zip","path":"a.zip","check":"x.mjs","sha256":"ab"})";

std::string with_item(const std::string& item) {
  return std::string(R"({"built":"b1","items":{"hwpx":)") + item + "}}";
}

TEST(PayloadManifest, ReadsOrFailsByTheRules) {
  struct Case {
    const char* what;
    std::string text;
    const char* error_start;  // nullptr: reads
  } cases[] = {
      {"plain", with_item(kItem), nullptr},
      {"npm absent", with_item(kItem), nullptr},
      {"npm null", R"({"built":"b","items":{},"npm":null})", nullptr},
      {"extra keys everywhere",
       R"({"built":"b","x":[1,{"y":2}],"items":{"hwpx":{"version":"1","kind":"dir","path":"p",)"
       R"("check":"c","sha256":"s","more":{"k":1},"more":2}},"npm":{"hwpx":{"package":"p",)"
       R"("version":"1.0.0","integrity":"sha512-x","note":"n"}}})",
       nullptr},
      {"inner null", with_item(R"({"version":"1","kind":"zip","path":"a","check":"c","sha256":"s","inner":null})"),
       nullptr},
      {"missing built", R"({"items":{}})", "꾸러미 목록이 깨졌습니다: \"built\" 가 없습니다"},
      {"missing items", R"({"built":"b"})", "꾸러미 목록이 깨졌습니다: \"items\" 가 없습니다"},
      {"item without check",
       with_item(R"({"version":"1","kind":"zip","path":"a","sha256":"s"})"),
       "꾸러미 목록이 깨졌습니다: \"items\".\"hwpx\": \"check\" 가 없습니다"},
      {"item without sha256",
       with_item(R"({"version":"1","kind":"zip","path":"a","check":"c"})"),
       "꾸러미 목록이 깨졌습니다: \"items\".\"hwpx\": \"sha256\" 가 없습니다"},
      {"version of wrong type",
       with_item(R"({"version":1,"kind":"zip","path":"a","check":"c","sha256":"s"})"),
       "꾸러미 목록이 깨졌습니다: \"items\".\"hwpx\": \"version\" 는 글자여야 합니다"},
      {"inner of wrong type",
       with_item(R"({"version":"1","kind":"zip","path":"a","check":"c","sha256":"s","inner":3})"),
       "꾸러미 목록이 깨졌습니다: \"items\".\"hwpx\": \"inner\" 는 글자여야 합니다"},
      {"key twice in an item",
       with_item(R"({"version":"1","version":"2","kind":"zip","path":"a","check":"c","sha256":"s"})"),
       "꾸러미 목록이 깨졌습니다: \"version\" 키가 두 번 있습니다"},
      {"key twice at the top", R"({"built":"a","built":"b","items":{}})",
       "꾸러미 목록이 깨졌습니다: \"built\" 키가 두 번 있습니다"},
      {"key twice in a pin",
       R"({"built":"b","items":{},"npm":{"hwpx":{"package":"p","package":"q","version":"1","integrity":"i"}}})",
       "꾸러미 목록이 깨졌습니다: \"package\" 키가 두 번 있습니다"},
      {"byte-order mark", "\xEF\xBB\xBF" + with_item(kItem), "꾸러미 목록이 깨졌습니다: 줄 1, 칸 1"},
      {"not JSON", "{built", "꾸러미 목록이 깨졌습니다: [json.exception.parse_error"},
      {"text after the object", with_item(kItem) + " x", "꾸러미 목록이 깨졌습니다: [json.exception.parse_error"},
      {"not an object", "[]", "꾸러미 목록이 깨졌습니다: 맨 바깥이 JSON 객체가 아닙니다"},
      {"check leaving the folder",
       with_item(R"({"version":"1","kind":"zip","path":"a","check":"../x","sha256":"s"})"),
       "꾸러미 목록이 깨졌습니다: \"items\".\"hwpx\": \"check\" 는 폴더 안의 상대 경로여야 합니다"},
      {"absolute check",
       with_item(R"({"version":"1","kind":"zip","path":"a","check":"/etc/passwd","sha256":"s"})"),
       "꾸러미 목록이 깨졌습니다: \"items\".\"hwpx\": \"check\" 는"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    write_file(tmp.path() / "payload.json", c.text);
    auto m = payload_manifest(tmp.path());
    if (!c.error_start) {
      EXPECT_TRUE(m) << c.what << ": " << m.error();
      if (m) {
        EXPECT_EQ(m->root, tmp.path());
      }
    } else {
      ASSERT_FALSE(m) << c.what;
      EXPECT_TRUE(m.error().starts_with(c.error_start)) << c.what << ": " << m.error();
    }
  }
}

TEST(PayloadManifest, MapsInByteOrderLaterNameWinsInnerKept) {
  TempDir tmp;
  write_file(tmp.path() / "payload.json", R"({"built":"20250101","items":{
    "vellumar-node":{"version":"20.1.0","kind":"zip","path":"node.zip","check":"node.exe","sha256":"n"},
    "relay":{"version":"2.1.5","kind":"dir","path":"relay","check":"vellumar-cli.exe","sha256":"r"},
    "hwpx":{"version":"1.0.0","kind":"zip","path":"old.zip","check":"a","sha256":"h"},
    "hwpx":{"version":"1.1.0","kind":"zip","path":"hwpx.zip","check":"hwpx-mcp.mjs","sha256":"h","inner":"dist"},
    "Zeta":{"version":"1","kind":"zip","path":"z","check":"z","sha256":"z"}},
    "npm":{"kakao-pc":{"package":"@v/kakao","version":"1.2.0","integrity":"sha512-k"}}})");
  auto m = payload_manifest(tmp.path());
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->built, "20250101");
  std::vector<std::string> names;
  for (const auto& [name, item] : m->items) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "hwpx", "relay", "vellumar-node"}));
  EXPECT_EQ(m->items["hwpx"].version, "1.1.0");
  EXPECT_EQ(m->items["hwpx"].inner, "dist");
  EXPECT_EQ(m->items["relay"].inner, std::nullopt);
  EXPECT_EQ(m->npm["kakao-pc"].package, "@v/kakao");
  EXPECT_EQ(m->npm["kakao-pc"].integrity, "sha512-k");
}

TEST(PayloadManifest, UnreadableFile) {
  TempDir tmp;
  auto missing = payload_manifest(tmp.path());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "꾸러미 목록(payload.json)을 읽지 못했습니다: No such file or directory");
  fs::create_directories(tmp.path() / "payload.json");
  auto folder = payload_manifest(tmp.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "꾸러미 목록(payload.json)을 읽지 못했습니다: Is a directory");
}

class PayloadDir : public vellumar::testing::TempHomeTest {};

TEST_F(PayloadDir, OnlyAFolderHoldingThePlainListCounts) {
  set_env("VELLUMAR_PAYLOAD", (root() / "p").string());
  EXPECT_EQ(payload_dir(), std::nullopt);
  fs::create_directories(root() / "p" / "payload.json");
  EXPECT_EQ(payload_dir(), std::nullopt);
  fs::remove(root() / "p" / "payload.json");
  write_file(root() / "p" / "payload.json", "{}");
  EXPECT_EQ(payload_dir(), root() / "p");
  // Without the variable the folder beside the test program is tried; it has none.
  set_env("VELLUMAR_PAYLOAD", std::nullopt);
  EXPECT_EQ(payload_dir(), std::nullopt);
}

}  // namespace
}  // namespace vellumar::install
