#include <gtest/gtest.h>

#include "app/setup/test_context.h"
#include "core/workspace/vault.h"

namespace vellumar::app::testing {
namespace {

class PlainSecretsTest : public SetupCommandTest {
 protected:
  std::filesystem::path records() const { return home() / ".noctila" / "data"; }
};

TEST_F(PlainSecretsTest, FindAndImport) {
  EXPECT_EQ(*call("plain_find"), Json::array());
  write(records() / "settings.json",
        R"({"calendars": [{"name": "학년", "url": "https://cal.example/private.ics"}]})");
  auto found = call("plain_find");
  ASSERT_TRUE(found) << found.error();
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0]["file"], (records() / "settings.json").string());
  EXPECT_EQ((*found)[0]["imported"], false);
  EXPECT_FALSE(workspace::vault_has("ical/학년"));

  auto imported = call("plain_import");
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ((*imported)[0]["imported"], true);
  EXPECT_EQ(workspace::vault_get("ical/학년"), "https://cal.example/private.ics");
}

TEST_F(PlainSecretsTest, RemoveOnlyTheKnownFilesDirectlyInTheRecordFolders) {
  for (const char* name : {"google-token.json", "notes.txt", "Settings.json"})
    write(records() / name, "x");
  write(records() / "sub" / "google-token.json", "x");
  write(root() / "elsewhere" / "settings.json", "x");
  for (const auto& path : {records() / "sub" / "google-token.json", records() / "notes.txt",
                           records() / "Settings.json", root() / "elsewhere" / "settings.json"}) {
    auto reply = call("plain_remove", Json{{"file", path.string()}});
    ASSERT_FALSE(reply) << path;
    EXPECT_EQ(reply.error(), "NOCTILA 기록 폴더의 비밀 파일만 지울 수 있습니다");
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  ASSERT_TRUE(call("plain_remove", Json{{"file", (records() / "google-token.json").string()}}));
  EXPECT_FALSE(std::filesystem::exists(records() / "google-token.json"));
  auto gone = call("plain_remove", Json{{"file", (records() / "google-token.json").string()}});
  ASSERT_FALSE(gone);
  EXPECT_NE(gone.error(), "NOCTILA 기록 폴더의 비밀 파일만 지울 수 있습니다");
}

}  // namespace
}  // namespace vellumar::app::testing
