#include "core/school/takeover.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/school/google_client.h"
#include "core/school/google_fake_for_tests.h"
#include "core/workspace/settings.h"
#include "core/workspace/vault.h"
#include "testsupport/json_text.h"

namespace vellumar::school {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing::read_file;
using testing::write_file;

constexpr const char* kToken =
    R"({"refresh_token":"old-rt","access_token":"old-at","expiry":77,"email":"t@s.kr","name":null})";

class TakeoverTest : public testing::TempHomeTest {
 protected:
  fs::path noctila() { return home() / ".noctila" / "data"; }
  fs::path fieldrunner() { return local() / "FieldRunner"; }

  // Stands in for the iCal subscription: https only, name into the settings, address into the vault.
  IcalAddFn adder() {
    return [this](const fs::path& roaming, const std::string& name, const std::string& url) -> Result<void> {
      added.push_back(name);
      if (!url.starts_with("https://")) return fail("https 주소만 됩니다");
      TRY(workspace::vault_set("ical/" + name, url));
      auto names = workspace::calendar_names(roaming);
      names.push_back(name);
      return workspace::settings_put(roaming, "calendars", json(names));
    };
  }

  std::vector<ImportResult> scan(bool import) { return plain_scan_with(home(), local(), roaming(), import, adder()); }

  std::vector<std::string> added;
};

std::string old_settings(const std::string& calendars) { return R"({"theme":"dark","calendars":)" + calendars + "}"; }

TEST_F(TakeoverTest, ScanningReportsWithoutTouchingAnything) {
  write_file(noctila() / "google-token.json", kToken);
  write_file(noctila() / "google-client.json", test::installed_client_file());
  write_file(fieldrunner() / "settings.json",
             old_settings(R"([{"name":"학교","url":"https://a/x.ics"},{"name":"빈","url":""},{"url":7}])"));
  ASSERT_TRUE(workspace::vault_set("google/client", R"({"id":"i","secret":"s"})"));
  ASSERT_TRUE(workspace::vault_set("google/token", R"({"refresh_token":"r"})"));
  // Another sign-in and another client in the vault: the old files' secrets are not there.
  auto others = scan(false);
  ASSERT_EQ(others.size(), 3u);
  EXPECT_FALSE(others[0].imported || others[1].imported);
  ASSERT_TRUE(workspace::vault_set("google/client", client_to_json(*client_from_installed_document(test::installed_client_file()))));
  ASSERT_TRUE(workspace::vault_set("google/token", kToken));

  auto rows = scan(false);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].file, (noctila() / "google-token.json").string());
  EXPECT_EQ(rows[0].what, "구글 로그인 토큰");
  // What the vault already holds reads as moved, or every later visit would say "평문".
  EXPECT_TRUE(rows[0].imported);
  EXPECT_EQ(rows[1].what, "구글 OAuth 클라이언트 비밀");
  EXPECT_TRUE(rows[1].imported);
  EXPECT_EQ(rows[2].file, (fieldrunner() / "settings.json").string());
  EXPECT_EQ(rows[2].what, "iCal 비공개 주소 1개");
  EXPECT_FALSE(rows[2].imported);
  EXPECT_EQ(rows[2].note, "");  // an address that an import would take needs no word
  EXPECT_TRUE(added.empty());
  EXPECT_TRUE(fs::exists(noctila() / "google-token.json"));
  EXPECT_EQ(workspace::vault_get("google/token"), kToken);
  EXPECT_EQ(import_results_to_json(rows)[0].dump(),
            R"({"file":)" + testing::json_string(rows[0].file) + R"(,"what":"구글 로그인 토큰","imported":true})");
  ASSERT_TRUE(workspace::vault_delete("google/token"));
  EXPECT_FALSE(scan(false)[0].imported);
}

// Found in the window: after "보관소로 옮기기" the rows still read "평문", and what could not be
// moved stayed so without a word.
TEST_F(TakeoverTest, AfterAnImportLaterLooksShowWhatMovedAndWhyTheRestStays) {
  write_file(noctila() / "google-token.json", kToken);
  write_file(noctila() / "google-client.json", test::installed_client_file());
  write_file(fieldrunner() / "google-token.json", kToken);
  write_file(fieldrunner() / "settings.json", old_settings(R"([{"name":"학교","url":"http://a/x.ics"}])"));
  // The window draws the list from a look, not from the import: the look alone says why.
  const std::string why = "학교: https:// 로 시작하는 iCal 주소를 넣어 주세요.";
  auto before = scan(false);
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(before[2].note, why);
  EXPECT_TRUE(added.empty());
  auto moved = scan(true);
  ASSERT_EQ(moved.size(), 4u);
  auto later = scan(false);
  ASSERT_EQ(later.size(), 4u);
  EXPECT_TRUE(later[0].imported && later[1].imported);
  EXPECT_EQ(later[2].note, why);
  EXPECT_EQ(moved[2].what, "iCal 비공개 주소 1개");
  EXPECT_FALSE(moved[2].imported);
  EXPECT_EQ(moved[2].note, "학교: https 주소만 됩니다");
  EXPECT_EQ(import_results_to_json(moved)[2]["note"], "학교: https 주소만 됩니다");
  EXPECT_FALSE(import_results_to_json(moved)[0].contains("note"));
  // The second folder's copy of the same sign-in is in the vault too.
  EXPECT_TRUE(moved[3].imported);
  EXPECT_EQ(moved[3].note, "");
}

TEST_F(TakeoverTest, ImportMovesGoogleSecretsIntoTheVaultAndLeavesTheOldFiles) {
  const std::string token_bytes = "\xEF\xBB\xBF" + std::string(kToken);
  write_file(noctila() / "google-token.json", token_bytes);
  write_file(noctila() / "google-client.json", test::installed_client_file());
  auto rows = scan(true);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].imported);
  EXPECT_TRUE(rows[1].imported);
  EXPECT_EQ(google_client_load()->id, test::kTestClientId);
  EXPECT_EQ(*google_token_load(), (Token{"old-rt", "old-at", 77, "t@s.kr", std::nullopt}));
  // Deleting an old file is the teacher's own step afterwards.
  EXPECT_EQ(read_file(noctila() / "google-token.json"), token_bytes);
  EXPECT_EQ(read_file(noctila() / "google-client.json"), test::installed_client_file());
  rows = scan(true);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].imported && rows[1].imported);
}

TEST_F(TakeoverTest, AFailedVaultWriteKeepsThePlainFiles) {
  write_file(noctila() / "google-token.json", kToken);
  write_file(noctila() / "google-client.json", test::installed_client_file());
  write_file(vault() / "google", "not a folder");  // every "google/…" entry now fails to write
  auto rows = scan(true);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].imported);
  EXPECT_FALSE(rows[1].imported);
  EXPECT_EQ(read_file(noctila() / "google-token.json"), kToken);
  EXPECT_TRUE(fs::exists(noctila() / "google-client.json"));
}

TEST_F(TakeoverTest, GoogleEdgeCases) {
  // A token file without a client file is reported with the reason, not imported.
  write_file(noctila() / "google-token.json", kToken);
  auto rows = scan(true);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].imported);
  EXPECT_EQ(rows[0].note, "클라이언트 파일이 없어 옮길 수 없습니다. 설정 → 캘린더에서 Google 로 다시 로그인하세요");
  EXPECT_FALSE(google_token_load());

  // A token without a refresh token is not imported; the client is, and its file stays for the token.
  write_file(noctila() / "google-token.json", R"({"refresh_token":"","access_token":"a"})");
  write_file(noctila() / "google-client.json", test::installed_client_file());
  rows = scan(true);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].imported);
  EXPECT_TRUE(rows[1].imported);
  EXPECT_FALSE(google_token_load());
  EXPECT_TRUE(fs::exists(noctila() / "google-client.json"));

  // A client already in the vault: the old client file is not read, the token comes in.
  write_file(noctila() / "google-client.json", "garbage");
  write_file(noctila() / "google-token.json", kToken);
  rows = scan(true);
  EXPECT_TRUE(rows[0].imported);
  EXPECT_TRUE(rows[1].imported);
  EXPECT_EQ(google_token_load()->refresh_token, "old-rt");
}

TEST_F(TakeoverTest, CalendarAddressesMoveInOrderAndStopAtTheFirstFailure) {
  struct Case {
    std::string calendars;
    std::vector<std::string> subscribed;  // already in the settings and the vault
    bool imported;
    std::vector<std::string> added;
  } cases[] = {
      {R"([{"name":"학교","url":"https://a/1.ics"}])", {"학교"}, true, {}},
      {R"([{"name":"가","url":"http://a/1.ics"},{"name":"나","url":"https://a/2.ics"}])", {}, false, {"가"}},
      {R"([{"name":"가","url":"https://a/1.ics"},{"name":"나","url":"https://a/2.ics"}])", {}, true, {"가", "나"}},
      {R"([{"name":1,"url":"https://a/1.ics"},{"name":"나","url":"https://a/2.ics"}])", {}, true, {"나"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(vault());
    ASSERT_TRUE(workspace::settings_put(roaming(), "calendars", json(c.subscribed)));
    for (const auto& n : c.subscribed) ASSERT_TRUE(workspace::vault_set("ical/" + n, "https://kept"));
    added.clear();
    write_file(noctila() / "settings.json", old_settings(c.calendars));
    auto rows = scan(true);
    ASSERT_EQ(rows.size(), 1u) << c.calendars;
    EXPECT_EQ(rows[0].imported, c.imported) << c.calendars;
    EXPECT_EQ(added, c.added) << c.calendars;
    if (!c.imported || !c.subscribed.empty()) {
      // Nothing moved, or the vault holds another address: the old file stays as it was.
      EXPECT_EQ(read_file(noctila() / "settings.json"), old_settings(c.calendars));
    }
  }
}

TEST_F(TakeoverTest, ImportedAddressesLeaveTheOldSettingsAsTheyWere) {
  const std::string old =
      old_settings(R"([{"name":"학교","url":"https://a/secret.ics"},{"name":3,"url":"https://b/x.ics"}])");
  write_file(noctila() / "settings.json", old);
  auto rows = scan(true);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].imported);
  EXPECT_EQ(workspace::vault_get("ical/학교"), "https://a/secret.ics");
  EXPECT_EQ(read_file(noctila() / "settings.json"), old);
}

TEST_F(TakeoverTest, UnreadableOldSettingsGiveNoRow) {
  write_file(noctila() / "settings.json", "\xEF\xBB\xBF" + old_settings(R"([{"name":"a","url":"https://x"}])"));
  write_file(fieldrunner() / "settings.json", old_settings(R"({"name":"a","url":"https://x"})"));
  write_file(local() / "NOCTILA" / "data" / "settings.json", old_settings(R"([{"name":"a","url":""}])"));
  EXPECT_TRUE(scan(true).empty());
  EXPECT_TRUE(added.empty());
}

}  // namespace
}  // namespace vellumar::school

namespace vellumar::school {
namespace {

TEST_F(TakeoverTest, TheProgramsOwnSubscriptionTakesTheAddresses) {
  write_file(noctila() / "settings.json",
             old_settings(R"([{"name":"학교","url":"webcal://a/s.ics"},{"name":"옛","url":"http://b/x.ics"}])"));
  auto rows = plain_scan(home(), local(), roaming(), true);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].imported);  // the plain http address is refused
  EXPECT_EQ(workspace::vault_get("ical/학교"), "https://a/s.ics");
  EXPECT_EQ(workspace::calendar_names(roaming()), std::vector<std::string>{"학교"});
}

}  // namespace
}  // namespace vellumar::school
