#include "core/workspace/vault.h"

#include <chrono>
#include <random>
#include <sys/stat.h>
#include <thread>

#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include "platform/credentials.h"
#include "platform/env.h"
#include "platform/process.h"
#include "testsupport/secret_service.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class VaultTest : public testing::TempHomeTest {};

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST_F(VaultTest, TestModeKeepsValuesAsFilesInTheFolder) {
  ASSERT_TRUE(vault_set("law-oc", "키값"));
  EXPECT_EQ(read_file(vault() / "law-oc"), "키값");
  EXPECT_EQ(vault_get("law-oc"), "키값");
  EXPECT_TRUE(vault_has("law-oc"));

  ASSERT_TRUE(vault_set("law-oc", "다른 값"));
  EXPECT_EQ(vault_get("law-oc"), "다른 값");

  ASSERT_TRUE(vault_delete("law-oc"));
  EXPECT_FALSE(fs::exists(vault() / "law-oc"));
  EXPECT_EQ(vault_get("law-oc"), std::nullopt);
  EXPECT_FALSE(vault_has("law-oc"));
  EXPECT_TRUE(vault_delete("law-oc")) << "deleting a missing key succeeds";
  EXPECT_TRUE(vault_delete("never/stored"));

  ASSERT_TRUE(vault_set("google/token", "{}"));
  EXPECT_EQ(vault_get("google"), std::nullopt) << "a folder is no entry";
  EXPECT_FALSE(vault_has("google"));
}

// A link planted in the vault, in a key's place or in the place of a folder on its way, is
// never followed: nothing is read through it, written through it or removed behind it.
TEST_F(VaultTest, LinksInTheTestVaultAreNotFollowed) {
  const fs::path outside = root() / "outside";
  write_file(outside / "law-oc", "original");
  write_file(outside / "token", "original");
  fs::create_directories(vault());
  fs::create_symlink(outside / "law-oc", vault() / "law-oc");
  fs::create_symlink(outside, vault() / "google");
  for (const std::string key : {"law-oc", "google/token"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(vault_get(key), std::nullopt);
    EXPECT_FALSE(vault_set(key, "secret"));
    if (key != "law-oc") {
      EXPECT_FALSE(vault_delete(key));
    }
  }
  EXPECT_EQ(read_file(outside / "law-oc"), "original");
  EXPECT_EQ(read_file(outside / "token"), "original");
  EXPECT_TRUE(fs::is_symlink(vault() / "law-oc"));
}

TEST_F(VaultTest, EmptyValueIsStoredButCountsAsAbsent) {
  ASSERT_TRUE(vault_set("remote/pixellab", ""));
  EXPECT_EQ(vault_get("remote/pixellab"), "");
  EXPECT_FALSE(vault_has("remote/pixellab"));
}

TEST_F(VaultTest, SlashesMakeOwnerOnlyFoldersAndFiles) {
  fs::remove_all(vault());
  ASSERT_TRUE(vault_set("remote/pixellab", "tok"));
  EXPECT_TRUE(fs::is_directory(vault() / "remote"));
  EXPECT_EQ(mode_of(vault()), 0700u);
  EXPECT_EQ(mode_of(vault() / "remote"), 0700u);
  EXPECT_EQ(mode_of(vault() / "remote" / "pixellab"), 0600u);

  // A file left readable by others is made owner-only when it is written again.
  ::chmod((vault() / "remote" / "pixellab").c_str(), 0644);
  ASSERT_TRUE(vault_set("remote/pixellab", "tok2"));
  EXPECT_EQ(mode_of(vault() / "remote" / "pixellab"), 0600u);
}

TEST_F(VaultTest, BlobThatIsNotUtf8ReadsAsNone) {
  // UTF-16 text written by another program.
  write_file(vault() / "ical" / "school", std::string("h\0t\0t\0p\0\x00\xD8", 10));
  EXPECT_EQ(vault_get("ical/school"), std::nullopt);
  write_file(vault() / "ical" / "lone", "\xC3");
  EXPECT_EQ(vault_get("ical/lone"), std::nullopt);
  write_file(vault() / "ical" / "surrogate", "\xED\xA0\x80");
  EXPECT_EQ(vault_get("ical/surrogate"), std::nullopt);
  ASSERT_TRUE(vault_set("ical/replacement", "a\xEF\xBF\xBD" "b"));
  EXPECT_EQ(vault_get("ical/replacement"), "a\xEF\xBF\xBD" "b") << "a real U+FFFD is valid text";
}

TEST_F(VaultTest, WriteFailureGivesTheSystemText) {
  write_file(vault() / "google", "a file in the folder's place");
  auto r = vault_set("google/token", "{}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().find("자격 증명"), std::string::npos) << r.error();
}

TEST_F(VaultTest, KeysThatWouldLeaveTheirPlaceAreRefusedInBothModes) {
  const char* bad[] = {"", "/etc/passwd", "ical/", "ical//x", "ical/..", "ical/../../escape",
                       "./x", "a/./b", ".", "..", "ical/a\\b", "C:x", "ical/학교:2"};
  const char* good[] = {"google/token", "ical/우리 학교", "law-oc", "remote/pixel.lab", "ical/..a"};
  for (bool test_mode : {true, false}) {
    SCOPED_TRACE(test_mode ? "test mode" : "store mode");
    if (!test_mode) {
      set_env("VELLUMAR_TEST_VAULT", std::nullopt);
      set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root() / "no-bus").string());
    }
    for (const char* key : bad) {
      SCOPED_TRACE(key);
      auto set = vault_set(key, "v");
      ASSERT_FALSE(set);
      EXPECT_TRUE(set.error().starts_with("보관소 이름이 올바르지 않습니다")) << set.error();
      EXPECT_FALSE(vault_delete(key));
      EXPECT_EQ(vault_get(key), std::nullopt);
    }
    EXPECT_FALSE(vault_set(std::string("a\0b", 3), "v"));
    for (const char* key : good) {
      SCOPED_TRACE(key);
      EXPECT_TRUE(vault_key_check(key));
    }
  }
  EXPECT_FALSE(fs::exists(root() / "escape"));
  EXPECT_TRUE(fs::is_empty(vault()));
}

TEST_F(VaultTest, StoreWithoutASecretServiceFailsQuicklyWithTheErrorCode) {
  set_env("VELLUMAR_TEST_VAULT", std::nullopt);
  // No standard bus socket either, so that the user's own session is never reached.
  set_env("XDG_RUNTIME_DIR", (root() / "no-runtime").string());
  for (std::optional<std::string> bus : {std::optional<std::string>(std::nullopt),
                                         std::optional<std::string>("unix:path=" + (root() / "no-bus").string())}) {
    SCOPED_TRACE(bus.value_or("no session bus"));
    set_env("DBUS_SESSION_BUS_ADDRESS", bus);
    EXPECT_FALSE(platform::credential_store_available());
    auto set = vault_set("law-oc", "v");
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), "자격 증명 보관소에 쓰지 못했습니다(오류 1312)");
    EXPECT_EQ(vault_get("law-oc"), std::nullopt);
    EXPECT_FALSE(vault_has("law-oc"));
    auto del = vault_delete("law-oc");
    ASSERT_FALSE(del);
    EXPECT_EQ(del.error(), "지우지 못했습니다(오류 1312)");
  }
}

using testing::PrivateBus;
using testing::start_keyring;

TEST_F(VaultTest, SessionBusWithoutASecretServiceIsNotWaitedFor) {
  if (!fs::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon to start a private session bus";
  PrivateBus bus(root() / "bus");
  ASSERT_FALSE(bus.address().empty());
  set_env("VELLUMAR_TEST_VAULT", std::nullopt);
  set_env("DBUS_SESSION_BUS_ADDRESS", bus.address());
  auto began = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::credential_store_available());
  auto set = vault_set("law-oc", "v");
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), "자격 증명 보관소에 쓰지 못했습니다(오류 1312)");
  EXPECT_EQ(vault_get("law-oc"), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
}

const SecretSchema* credential_schema() {
  static const SecretSchema s = {"org.vellumar.Credential", SECRET_SCHEMA_NONE,
                                 {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &s;
}

// Waits for the store, then writes, reads and removes one secret through the vault.
void round_trip_through_the_store() {
  bool up = false;
  for (int i = 0; i < 100 && !(up = platform::credential_store_available()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(up) << "the test's own Secret Service did not come up";

  std::string key = "vellumar-test/" + std::to_string(std::random_device{}());
  ASSERT_TRUE(vault_set(key, "비밀 값")) << vault_set(key, "비밀 값").error();
  EXPECT_EQ(vault_get(key), "비밀 값");
  EXPECT_TRUE(vault_has(key));

  // The item is found by the target name and the user name the credential record carries.
  GError* error = nullptr;
  gchar* stored = secret_password_lookup_sync(credential_schema(), nullptr, &error, "target",
                                              ("VELLUMAR/" + key).c_str(), "user", "VELLUMAR", nullptr);
  ASSERT_NE(stored, nullptr) << (error ? error->message : "not found");
  EXPECT_STREQ(stored, "비밀 값");
  secret_password_free(stored);

  ASSERT_TRUE(vault_set(key, ""));
  EXPECT_EQ(vault_get(key), "");
  EXPECT_FALSE(vault_has(key));
  ASSERT_TRUE(vault_delete(key));
  EXPECT_EQ(vault_get(key), std::nullopt);
  EXPECT_TRUE(vault_delete(key)) << "deleting a missing entry succeeds";
}

TEST_F(VaultTest, StoreModeRoundTripsThroughTheSecretService) {
  if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/gnome-keyring-daemon"))
    GTEST_SKIP() << "no dbus-daemon and gnome-keyring-daemon to run a Secret Service of the test's own; "
                    "the store path is untested here";
  PrivateBus bus(root() / "bus");
  ASSERT_FALSE(bus.address().empty());
  set_env("VELLUMAR_TEST_VAULT", std::nullopt);
  set_env("DBUS_SESSION_BUS_ADDRESS", bus.address());
  set_env("XDG_DATA_HOME", (home() / ".local" / "share").string());
  set_env("XDG_RUNTIME_DIR", (root() / "run").string());
  auto daemon = start_keyring(bus.address(), root() / "run", home() / ".local" / "share");
  ASSERT_TRUE(daemon);
  round_trip_through_the_store();
  daemon->kill_tree();
}

// A tool server started with only HOME, TERM, PATH and LANG has no bus address: the store is
// still found on the user's standard bus socket.
TEST_F(VaultTest, WithoutABusAddressTheStandardSocketIsUsed) {
  const fs::path runtime = root() / "run";
  set_env("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  set_env("XDG_RUNTIME_DIR", runtime.string());
  EXPECT_EQ(platform::session_bus_address(), std::nullopt) << "no socket there yet";
  set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=/given");
  EXPECT_EQ(platform::session_bus_address(), "unix:path=/given");
  set_env("DBUS_SESSION_BUS_ADDRESS", "");
  EXPECT_EQ(platform::session_bus_address(), std::nullopt);

  if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/gnome-keyring-daemon"))
    GTEST_SKIP() << "no dbus-daemon and gnome-keyring-daemon to run a Secret Service of the test's own";
  // The store's library keeps the first bus it met for the whole process: a fresh process of
  // this test program meets only the one found here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool started = false;
        {  // std::exit unwinds nothing: the bus and the keyring must be ended before it
          fs::create_directories(runtime);
          fs::permissions(runtime, fs::perms::owner_all);
          PrivateBus bus(root() / "bus", runtime / "bus");
          EXPECT_EQ(platform::session_bus_address(), "unix:path=" + (runtime / "bus").string());
          auto daemon = start_keyring(bus.address(), root() / "keyring-run", home() / ".local" / "share");
          if ((started = daemon.has_value())) {
            set_env("VELLUMAR_TEST_VAULT", std::nullopt);
            set_env("XDG_DATA_HOME", (home() / ".local" / "share").string());
            round_trip_through_the_store();
            daemon->kill_tree();
          }
        }
        std::exit(started && !::testing::Test::HasFailure() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(VaultTest, GoogleBaseOnlyInTestMode) {
  struct Case { bool test_mode; std::optional<std::string> google; std::optional<std::string> want; };
  const Case cases[] = {
      {true, "http://127.0.0.1:4567//", "http://127.0.0.1:4567"},
      {true, "http://127.0.0.1:4567", "http://127.0.0.1:4567"},
      {true, "", std::nullopt},
      {true, std::nullopt, std::nullopt},
      {true, "\xFF", std::nullopt},
      {false, "http://127.0.0.1:4567//", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.google.value_or("(unset)"));
    set_env("VELLUMAR_TEST_VAULT", c.test_mode ? std::optional<std::string>(vault().string()) : std::nullopt);
    set_env("VELLUMAR_TEST_GOOGLE", c.google);
    EXPECT_EQ(test_google_base(), c.want);
  }
}

}  // namespace
}  // namespace vellumar::workspace
