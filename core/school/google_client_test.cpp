#include "core/school/google_client.h"

#include <gtest/gtest.h>

#include "core/school/google_fake_for_tests.h"
#include "core/workspace/vault.h"
#include "testsupport/temp_home.h"

namespace vellumar::school {
namespace {

using testing::read_file;
using testing::write_file;

class GoogleClientTest : public testing::TempHomeTest {};

constexpr const char* kNotClient =
    "OAuth 클라이언트 JSON 이 아닙니다(installed.client_id·client_secret 이 있어야 합니다).";

TEST_F(GoogleClientTest, ImportStoresTheDesktopClientCompactInTheVault) {
  ASSERT_TRUE(google_client_import("\xEF\xBB\xBF" + test::installed_client_file()));
  EXPECT_EQ(read_file(vault() / "google" / "client"),
            std::string("{\"id\":\"") + test::kTestClientId + "\",\"secret\":\"" +
                test::kTestClientSecret + "\"}");
  EXPECT_EQ(google_client_load(), (Client{test::kTestClientId, test::kTestClientSecret}));
}

TEST_F(GoogleClientTest, ImportPrefersInstalledOverWeb) {
  std::string both = std::string("{\"web\":{\"client_id\":\"x.apps.googleusercontent.com\",") +
                     "\"client_secret\":\"w\"},\"installed\":{\"client_id\":\"" +
                     test::kTestClientId + "\",\"client_secret\":\"s\"}}";
  ASSERT_TRUE(google_client_import(both));
  EXPECT_EQ(google_client_load()->secret, "s");
}

TEST_F(GoogleClientTest, ImportRefusals) {
  const std::string id = test::kTestClientId;
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"not json", "JSON 파일을 읽지 못했습니다. Google Cloud 에서 받은 client_secret_….json 을 고르세요."},
      {"[1,2]", kNotClient},
      {R"({"other":{}})", kNotClient},
      {R"({"installed":{"client_id":")" + id + R"("}})", kNotClient},
      {R"({"installed":{"client_id":")" + id + R"(","client_secret":""}})", kNotClient},
      {R"({"installed":{"client_id":"12-abc.example.com","client_secret":"s"}})", kNotClient},
      {R"({"installed":{"client_id":7,"client_secret":"s"}})", kNotClient},
      {R"({"web":{"client_id":")" + id + R"(","client_secret":"s"}})",
       "「데스크톱 앱」 유형으로 만든 클라이언트를 넣어 주세요(지금 것은 웹 애플리케이션 유형입니다)."},
      {R"({"web":{"client_id":"bad","client_secret":"s"}})", kNotClient},
  };
  for (const auto& c : cases) {
    auto r = google_client_import(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
  EXPECT_FALSE(workspace::vault_has("google/client"));
}

TEST_F(GoogleClientTest, ProviderSuffixNeedsTheWholeSuffix) {
  EXPECT_TRUE(client_id_has_provider_suffix(".apps.googleusercontent.com"));
  EXPECT_FALSE(client_id_has_provider_suffix("apps.googleusercontent.com"));
  EXPECT_FALSE(client_id_has_provider_suffix("1-abc.apps.googleusercontent.co"));
}

TEST_F(GoogleClientTest, TokenJsonRoundTripAndLenientMembers) {
  Token t{"rt", "at", 1234, "a@b.kr", std::nullopt};
  EXPECT_EQ(token_to_json(t),
            R"({"refresh_token":"rt","access_token":"at","expiry":1234,"email":"a@b.kr","name":null})");
  EXPECT_EQ(*token_from_json(token_to_json(t)), t);

  auto minimal = token_from_json(R"({"refresh_token":"rt","extra":1})");
  ASSERT_TRUE(minimal);
  EXPECT_EQ(minimal->access_token, "");
  EXPECT_EQ(minimal->expiry, 0);
  EXPECT_FALSE(minimal->email);

  auto array = token_from_json(R"(["rt","at",5,null,"이름"])");
  ASSERT_TRUE(array);
  EXPECT_EQ(*array, (Token{"rt", "at", 5, std::nullopt, "이름"}));

  for (const char* bad : {R"({"access_token":"at"})", R"({"refresh_token":"a","refresh_token":"b"})",
                          R"({"refresh_token":"rt","expiry":1.5})", R"(["rt","at"])", "garbage"})
    EXPECT_FALSE(token_from_json(bad)) << bad;
}

TEST_F(GoogleClientTest, StoredRecordsThatDoNotReadCountAsAbsent) {
  write_file(vault() / "google" / "token", R"({"access_token":"at"})");
  EXPECT_FALSE(google_token_load());
  ASSERT_TRUE(google_token_save(Token{"rt", "", 0, {}, {}}));
  EXPECT_EQ(google_token_load()->refresh_token, "rt");

  write_file(vault() / "google" / "client", R"({"id":"a","id":"b","secret":"s"})");
  EXPECT_FALSE(google_client_load());  // and no default client in test mode
  write_file(vault() / "google" / "client", R"(["i","s"])");
  EXPECT_EQ(google_client_load(), (Client{"i", "s"}));
}

TEST_F(GoogleClientTest, DefaultClientOnlyFromAnInstalledDocument) {
  auto client = client_from_installed_document("\xEF\xBB\xBF" + test::installed_client_file());
  ASSERT_TRUE(client);
  EXPECT_EQ(client->id, test::kTestClientId);
  EXPECT_FALSE(client_from_installed_document(test::installed_client_file("web")));
  EXPECT_FALSE(client_from_installed_document(""));
  EXPECT_FALSE(client_from_installed_document(R"({"installed":{"client_id":"x","client_secret":"s"}})"));
}

TEST_F(GoogleClientTest, TestModeHasNoDefaultClientUnlessAsked) {
  EXPECT_FALSE(builtin_google_client());
  EXPECT_FALSE(google_client_load());
  set_env("VELLUMAR_TEST_BUILTIN_GOOGLE", "");
  auto client = google_client_load();
  ASSERT_TRUE(client);
  EXPECT_TRUE(client_id_has_provider_suffix(client->id));
  // A client of the teacher's own comes first.
  ASSERT_TRUE(google_client_import(test::installed_client_file()));
  EXPECT_EQ(google_client_load()->id, test::kTestClientId);
  EXPECT_FALSE(workspace::vault_has("google/token"));
}

}  // namespace
}  // namespace vellumar::school
