#include "app/workspace/drive_commands.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "app/workspace/calendar_commands_test_fixture.h"
#include "platform/shell.h"

namespace vellumar::app {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

constexpr std::string_view kNotInstalled =
    "구글 드라이브 데스크톱 앱이 없습니다. 구글 드라이브 데스크톱을 깔아 주세요(구글 약관 동의는 선생님이 합니다).";
constexpr std::string_view kNotRunning = "드라이브 앱이 꺼져 있습니다. 시작 메뉴에서 「Google Drive」를 켜 주세요.";
constexpr std::string_view kNotSignedIn =
    "드라이브 앱에 학교 업무에 쓰는 구글 계정으로 로그인해 주세요(로그인은 선생님이 직접).";
constexpr std::string_view kNoLetter =
    "「내 드라이브」가 드라이브 문자로 보이지 않습니다. 드라이브 앱 설정 → 폴더에서 「드라이브 문자」로 붙여 주세요.";

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class DriveCommandsTest : public test::CalendarCommandTest {
 protected:
  void SetUp() override {
    CalendarCommandTest::SetUp();
    set_env("ProgramFiles", (root() / "pf").string());
    set_env("PATH", (root() / "bin").string());
    fs::create_directories(root() / "bin");
  }
  void install(const std::string& version, bool with_program = true) {
    fs::path dir = root() / "pf" / "Google" / "Drive File Stream" / version;
    fs::create_directories(dir);
    if (with_program) write_file(dir / "GoogleDriveFS.exe", "");
  }
  void tasklist_prints(const std::string& text) {
    fs::path script = root() / "bin" / "tasklist";
    write_file(script, "#!/bin/sh\nprintf '%s\\n' '" + text + "'\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  void sign_in_account() { fs::create_directories(local() / "Google" / "DriveFS" / "1234567"); }
  fs::path drive() const { return root() / "내 드라이브"; }
  void with_drive() {
    fs::create_directories(drive());
    set_env("VELLUMAR_DRIVE", drive().string());
  }

  // A Drive for desktop index with the items given (parent 0: none).
  struct Item {
    std::int64_t id, parent;
    std::string title;
    bool folder;
    std::int64_t modified;
  };
  void index(const std::vector<Item>& items) {
    fs::path folder = local() / "Google" / "DriveFS" / "1234567";
    fs::create_directories(folder);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "metadata_sqlite_db").c_str(), &db), SQLITE_OK);
    std::string sql =
        "create table items(stable_id integer primary key, local_title text, is_folder integer,"
        " mime_type text, modified_date integer, trashed integer default 0, is_tombstone integer default 0);"
        "create table stable_parents(item_stable_id integer, parent_stable_id integer);";
    for (const Item& i : items) {
      sql += "insert into items(stable_id, local_title, is_folder, mime_type, modified_date) values(" +
             std::to_string(i.id) + ", '" + i.title + "', " + (i.folder ? "1" : "0") + ", '" +
             (i.folder ? "application/vnd.google-apps.folder" : "text/plain") + "', " +
             std::to_string(i.modified) + ");";
      if (i.parent)
        sql += "insert into stable_parents values(" + std::to_string(i.id) + ", " + std::to_string(i.parent) + ");";
    }
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
};

TEST_F(DriveCommandsTest, NotInstalledWithoutProgramFilesLooksUnderTheDefaultFolder) {
  set_env("ProgramFiles", std::nullopt);
  tasklist_prints("\"GoogleDriveFS.exe\",\"1\"");  // not asked: nothing is installed
  auto reply = drive_check(Json::object(), ctx);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->dump(), Json({{"installed", false}, {"version", nullptr}, {"running", false},
                                 {"signed_in", false}, {"my_drive", nullptr}, {"next", kNotInstalled}})
                               .dump());
}

TEST_F(DriveCommandsTest, TheHighestVersionWithTheProgramCountsAndNextFollowsTheTable) {
  install("85.0.13.0");
  install("9.1.0.0");
  install("99.0.0.0", false);  // no program inside: not an installation
  tasklist_prints("INFO: No tasks are running which match the specified criteria.");
  Json reply = drive_check(Json::object(), ctx).value();
  EXPECT_EQ(reply["installed"], true);
  EXPECT_EQ(reply["version"], "85.0.13.0");
  EXPECT_EQ(reply["running"], false);
  EXPECT_EQ(reply["next"], kNotRunning);

  tasklist_prints("\"GoogleDriveFS.EXE\",\"4242\",\"Console\"");
  reply = drive_check(Json::object(), ctx).value();
  EXPECT_EQ(reply["running"], true);
  EXPECT_EQ(reply["next"], kNotSignedIn);

  sign_in_account();
  reply = drive_check(Json::object(), ctx).value();
  EXPECT_EQ(reply["signed_in"], true);
  EXPECT_EQ(reply["next"], kNoLetter);

  with_drive();
  reply = drive_check(Json::object(), ctx).value();
  EXPECT_EQ(reply["my_drive"], drive().string());
  EXPECT_TRUE(reply["next"].is_null());
}

TEST_F(DriveCommandsTest, WithoutTasklistRunningIsUnknownAndCountsAsRunning) {
  install("85.0.13.0");
  Json reply = drive_check(Json::object(), ctx).value();
  EXPECT_TRUE(reply["running"].is_null());
  EXPECT_EQ(reply["next"], kNotSignedIn);
}

TEST_F(DriveCommandsTest, OpenOnlyInsideTheDriveAndNeverWhatRuns) {
  platform::ShellOpenRecorder opener;
  EXPECT_EQ(drive_open(Json{{"path", "/x"}}, ctx).error(), "드라이브를 찾지 못했습니다");
  with_drive();
  fs::create_directories(drive() / "폴더.exe");
  write_file(drive() / "문서.hwp", "x");
  write_file(drive() / "run.PS1", "x");
  write_file(drive() / ".lnk", "x");
  write_file(drive() / "README", "x");
  write_file(root() / "밖.txt", "x");
  // The refusal names where this system's teacher opens files by hand.
#ifdef _WIN32
  const std::string explorer = "탐색기";
#else
  const std::string explorer = "파일 관리자";
#endif

  struct Case {
    fs::path path;
    std::string message;  // empty: opened
  } cases[] = {
      {drive() / "폴더.exe", ""},
      {drive() / "문서.hwp", ""},
      {drive() / "README", ""},
      {drive() / "run.PS1", "실행되는 형식(.ps1)은 여기서 열지 않습니다. " + explorer + "에서 직접 여세요."},
      {drive() / ".lnk", "실행되는 형식(.lnk)은 여기서 열지 않습니다. " + explorer + "에서 직접 여세요."},
      {drive() / ".." / "밖.txt", "드라이브 안의 것만 엽니다"},
      {drive() / "없음.txt", "그 폴더·파일이 없습니다(드라이브가 아직 내려받지 않았을 수 있음)"},
  };
  std::vector<std::string> opened;
  for (const Case& c : cases) {
    auto reply = drive_open(Json{{"path", c.path.string()}}, ctx);
    if (c.message.empty()) {
      ASSERT_TRUE(reply) << c.path << ": " << reply.error();
      EXPECT_TRUE(reply->is_null());
      opened.push_back(fs::canonical(c.path).string());
    } else {
      ASSERT_FALSE(reply) << c.path;
      EXPECT_EQ(reply.error(), c.message);
    }
  }
  EXPECT_EQ(opener.targets(), opened);
  EXPECT_EQ(drive_open(Json{{"path", nullptr}}, ctx).error(),
            "명령 drive_open 의 인자 path 를 읽지 못했습니다: 글 이(가) 와야 하는데 null 이(가) 왔습니다");
}

TEST_F(DriveCommandsTest, RecentListsFifteenWithTheirFolderPath) {
  const std::int64_t now = now_ms();
  std::vector<Item> items = {{1, 0, "My Drive", true, 5}, {2, 1, "업무", true, 5}, {3, 2, "회의", true, 5}};
  for (int i = 0; i < 40; ++i) items.push_back({100 + i, 3, "f" + std::to_string(i) + ".txt", false, now - 1000 * i});
  index(items);
  auto reply = drive_recent(Json::object(), ctx);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)["folders"], 3);
  EXPECT_EQ((*reply)["files"], 40);
  EXPECT_EQ((*reply)["recentCount"], 40);
  ASSERT_EQ((*reply)["recent"].size(), 15u);
  EXPECT_EQ((*reply)["recent"][0].dump(),
            Json({{"name", "f0.txt"}, {"modified", now}, {"path", "내 드라이브 › 업무 › 회의"}}).dump());
  std::vector<std::string> keys;
  for (auto& [k, v] : reply->items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"folders", "files", "ms", "recent", "recentCount"}));
}

TEST_F(DriveCommandsTest, MapCountsFilesUpTheTreeAndHasNoRootWithoutTheDrive) {
  const std::int64_t now = now_ms();
  index({{1, 0, "My Drive", true, 5}, {2, 1, "업무", true, 6}, {3, 2, "회의", true, 7}, {9, 3, "a.txt", false, now}});
  auto reply = drive_map(Json::object(), ctx);
  ASSERT_TRUE(reply) << reply.error();
  const Json& folders = (*reply)["folders"];
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0].dump(),
            Json({{"name", "내 드라이브"}, {"parent", -1}, {"files", 1}, {"direct", 0}, {"modified", now}}).dump());
  EXPECT_EQ(folders[1]["parent"], 0);
  EXPECT_EQ(folders[1]["files"], 1);
  EXPECT_EQ(folders[1]["direct"], 0);
  EXPECT_EQ(folders[2]["direct"], 1);
  EXPECT_EQ(folders[2]["modified"], now);
  EXPECT_EQ((*reply)["recent"].dump(),
            Json::array({{{"name", "a.txt"}, {"folder", 2}, {"modified", now}, {"mime", "text/plain"}}}).dump());
  EXPECT_EQ((*reply)["total_folders"], 3);
  EXPECT_EQ((*reply)["total_files"], 1);
  EXPECT_TRUE((*reply)["root"].is_null());

  with_drive();
  EXPECT_EQ(drive_map(Json::object(), ctx).value()["root"], drive().string());
}

TEST_F(DriveCommandsTest, NoIndexRejectsWithTheReadersMessage) {
  EXPECT_EQ(drive_recent(Json::object(), ctx).error(), "구글 드라이브에 로그인하면 보입니다");
  EXPECT_EQ(drive_map(Json::object(), ctx).error(), "구글 드라이브에 로그인하면 보입니다");
}

}  // namespace
}  // namespace vellumar::app
