#include <map>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/setup/test_context.h"
#include "core/workspace/profile.h"
#include "testsupport/run_program.h"

namespace vellumar::app::testing {
namespace {

using vellumar::testing::names_in;
using vellumar::testing::read_file;

class BackupCommandsTest : public SetupCommandTest {
 protected:
  std::optional<SeamsGuard> guard;
  std::optional<std::filesystem::path> picked;
  std::vector<platform::PickOptions> asked;

  void SetUp() override {
    SetupCommandTest::SetUp();
    guard.emplace();
    setup_seams().pick_file = [this](const platform::PickOptions& pick) -> Result<std::optional<std::filesystem::path>> {
      asked.push_back(pick);
      return picked;
    };
    workspace::Me me;
    me.kit_root = (root() / "학교 자료").string();
    ASSERT_TRUE(workspace::profile_save(roaming(), me));
  }
  void TearDown() override {
    guard.reset();
    SetupCommandTest::TearDown();
  }

  std::filesystem::path make_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    const auto path = root() / "backup.zip";
    write_test_zip(path, entries);
    return path;
  }
  std::filesystem::path session() const { return root() / "학교 자료" / "00 업무 세션"; }

  // The stamp of the copy kept of `name` in `folder` ("<name>.bak-<stamp>").
  static std::string stamp_kept(const std::filesystem::path& folder, const std::string& name) {
    for (const std::string& entry : names_in(folder))
      if (entry.starts_with(name + ".bak-")) return entry.substr(name.size() + 5);
    return "(none)";
  }
  // Every file and folder of the test's home, data and materials folders, with the bytes of
  // each file.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(root());
         it != std::filesystem::recursive_directory_iterator(); ++it)
      files[it->path().string()] = it->is_regular_file() ? read_file(it->path()) : "(folder)";
    return files;
  }
};

TEST_F(BackupCommandsTest, MakeWritesTheZipOnTheFirstDesktopThatExists) {
  std::filesystem::create_directories(home() / "Desktop");
  std::filesystem::create_directories(home() / "OneDrive" / "바탕 화면");
  write(session() / "메모.md", "memo");
  auto reply = call("backup_make");
  ASSERT_TRUE(reply) << reply.error();
  const std::filesystem::path zip = (*reply)["path"].get<std::string>();
  EXPECT_EQ(zip.parent_path(), home() / "OneDrive" / "바탕 화면");
  EXPECT_TRUE(zip.filename().string().starts_with("VELLUMAR 백업 "));
  EXPECT_EQ(zip.extension(), ".zip");
  EXPECT_GE((*reply)["files"].get<int>(), 2);  // the memo and the settings
  EXPECT_EQ((*reply)["bytes"].get<std::uintmax_t>(), std::filesystem::file_size(zip));
}

TEST_F(BackupCommandsTest, MadeBackupRestoresOnAnotherPc) {
  write(session() / "공통" / "메모.md", "memo");
  write(data() / "board.json", "{\"rev\": 3}");
  auto made = call("backup_make");
  ASSERT_TRUE(made) << made.error();
  const std::filesystem::path zip = (*made)["path"].get<std::string>();
  std::filesystem::remove_all(session());
  std::filesystem::remove(data() / "board.json");

  picked = zip;
  auto restored = call("backup_restore");
  ASSERT_TRUE(restored) << restored.error();
  // The settings that were there (the profile) are kept beside the restored ones.
  EXPECT_EQ(*restored, fmt::format("{}개 파일을 가져왔습니다. VELLUMAR 를 다시 켜면 가져온 설정으로 열립니다. "
                                   "AI 로그인은 다시 해 주세요. 원래 있던 파일 1개는 이름 끝에 .bak-{} 를 붙여 "
                                   "옆에 남겨 두었습니다.",
                                   (*made)["files"].get<int>(), stamp_kept(roaming() / "VELLUMAR", "settings.json")));
  EXPECT_EQ(read_file(session() / "공통" / "메모.md"), "memo");
  EXPECT_EQ(read_file(data() / "board.json"), "{\"rev\": 3}");
}

TEST_F(BackupCommandsTest, RestorePutsTheThreeRootsBackAndKeepsWhatItReplaces) {
  write(roaming() / "VELLUMAR" / "old.json", "old");
  picked = make_zip({{"읽어 주세요.txt", "note"},
                     {"VELLUMAR 설정/old.json", "restored"},
                     {"VELLUMAR DB/sub/file.json", "db"},
                     {"VELLUMAR 설정\\other.json", "backslash"},
                     {"업무 세션/공통/메모.md", "memo"},
                     {"다른 곳/x.txt", "skipped"}});
  auto reply = call("backup_restore");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply,
            "4개 파일을 가져왔습니다. VELLUMAR 를 다시 켜면 가져온 설정으로 열립니다. AI 로그인은 다시 해 주세요. "
            "원래 있던 파일 1개는 이름 끝에 .bak-" + stamp_kept(roaming() / "VELLUMAR", "old.json") +
                " 를 붙여 옆에 남겨 두었습니다.");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "VELLUMAR 백업 파일(.zip) 고르기");
  EXPECT_EQ(read_file(roaming() / "VELLUMAR" / "old.json"), "restored");
  EXPECT_EQ(read_file(roaming() / "VELLUMAR" / "other.json"), "backslash");
  EXPECT_EQ(read_file(data() / "sub" / "file.json"), "db");
  EXPECT_EQ(read_file(session() / "공통" / "메모.md"), "memo");
  bool kept = false;
  for (const auto& entry : std::filesystem::directory_iterator(roaming() / "VELLUMAR")) {
    if (entry.path().filename().string().starts_with("old.json.bak-")) {
      kept = true;
      EXPECT_EQ(read_file(entry.path()), "old");
    }
  }
  EXPECT_TRUE(kept);
}

// The restore overwrites nothing without its copy: a name the zip holds twice keeps every
// earlier version under its own backup name, and a file that cannot be moved aside (here its
// backup name would be too long) is left as it was and reported, not overwritten.
TEST_F(BackupCommandsTest, EveryReplacedFileKeepsItsOwnCopy) {
  const std::string reply_start =
      "개 파일을 가져왔습니다. VELLUMAR 를 다시 켜면 가져온 설정으로 열립니다. AI 로그인은 다시 해 주세요.";
  const std::string long_name(245, 'n');
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string reply;
    std::map<std::string, std::string> files;  // the data folder afterwards
  };
  const Case cases[] = {
      {"one replaced file",
       {{"VELLUMAR DB/refs.json", "new"}},
       "1" + reply_start + " 원래 있던 파일 1개는 이름 끝에 .bak-",
       {{"refs.json", "new"}, {"refs.json.bak-", "old"}, {long_name, "old"}}},
      {"a copy that cannot be moved aside",
       {{"VELLUMAR DB/" + long_name, "new"}, {"VELLUMAR DB/other.json", "other"}},
       "1" + reply_start + " 이미 있던 파일을 옮겨 두지 못해 1개는 가져오지 않았습니다: VELLUMAR DB/" + long_name,
       {{"refs.json", "old"}, {long_name, "old"}, {"other.json", "other"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(data());
    write(data() / "refs.json", "old");
    write(data() / long_name, "old");
    picked = make_zip(c.entries);
    auto reply = call("backup_restore");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply->get<std::string>().substr(0, c.reply.size()), c.reply);
    // Backup names without their stamp, which the test cannot know.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(data())) {
      std::string name = entry.path().filename().string();
      if (auto bak = name.find(".bak-"); bak != std::string::npos) name.erase(bak + 5, 15);
      files[name] = read_file(entry.path());
    }
    EXPECT_EQ(files, c.files);
  }
}

TEST_F(BackupCommandsTest, EntriesLeavingTheirFolderStopTheRestore) {
  write(data() / "first.json", "live");
  for (const std::string name : {"VELLUMAR DB/../x", "업무 세션/C:/x", "VELLUMAR DB//x", "VELLUMAR DB/./x",
                                 "엉뚱한/../../x"}) {
    picked = make_zip({{"VELLUMAR DB/first.json", "1"}, {name, "escape"}});
    auto reply = call("backup_restore");
    ASSERT_FALSE(reply) << name;
    EXPECT_EQ(reply.error(), "백업 안에 밖으로 나가려는 항목이 있습니다: " + name);
    // Not even what came before the bad entry is restored.
    EXPECT_EQ(names_in(data()), std::vector<std::string>{"first.json"});
    EXPECT_EQ(read_file(data() / "first.json"), "live");
  }
  EXPECT_FALSE(std::filesystem::exists(root() / "x"));
}

// A zip cut short on a USB stick, one with a bad checksum in one entry, and one that names a
// path twice: each is refused in Korean as damaged, and every live file (settings, board, the
// work-session folder) stays byte for byte as it was, with nothing left beside them.
TEST_F(BackupCommandsTest, DamagedZipsChangeNoLiveFile) {
  write(data() / "board.json", std::string(200031, 'b'));
  write(session() / "공통" / "메모.md", "teacher's memo");
  const auto before = snapshot();
  struct Case {
    const char* zip;
    std::string why;
  } cases[] = {
      {"bad-crc.zip", "「VELLUMAR DB/board.json」 의 내용이 깨져 있습니다"},
      {"cut-short.zip", "「VELLUMAR DB/board.json」 의 내용이 깨져 있습니다"},
      {"twice.zip", "「VELLUMAR DB/board.json」 이(가) 두 번 들어 있습니다"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zip);
    picked = std::filesystem::path(VELLUMAR_TESTDATA) / c.zip;
    auto reply = call("backup_restore");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "백업 파일이 망가져 있어 아무것도 바꾸지 않았습니다: " + c.why);
    EXPECT_EQ(snapshot(), before);
  }
}

// Backups started together, from separate processes and from two threads of one, each write a
// zip of their own and tell its name; none takes another's place.
TEST_F(BackupCommandsTest, BackupsAtOnceEachKeepTheirOwnZip) {
  std::filesystem::create_directories(home() / "Desktop");
  write(data() / "board.json", std::string(300000, 'b'));
  std::vector<vellumar::testing::ParallelRun> runs(4, {{"backup_make"}, ""});
  std::vector<std::string> replies;
  for (const auto& run : vellumar::testing::run_at_once(VELLUMAR_SETUP_COMMAND, runs)) {
    EXPECT_EQ(run.code, 0) << run.out;
    replies.push_back(run.out);
  }
  std::vector<Result<Json>> in_process(2);
  {
    std::vector<std::thread> threads;
    for (auto& reply : in_process) threads.emplace_back([&reply] { reply = call("backup_make"); });
    for (auto& t : threads) t.join();
  }
  for (const auto& reply : in_process) {
    ASSERT_TRUE(reply) << reply.error();
    replies.push_back(reply->dump());
  }
  std::set<std::string> zips;
  for (const std::string& text : replies) {
    const Json reply = Json::parse(text);
    const std::filesystem::path zip = reply["path"].get<std::string>();
    EXPECT_TRUE(zips.insert(zip.filename().string()).second) << zip;
    EXPECT_EQ(reply["bytes"].get<std::uintmax_t>(), std::filesystem::file_size(zip));
  }
  const auto on_desktop = names_in(home() / "Desktop");
  EXPECT_EQ(std::set<std::string>(on_desktop.begin(), on_desktop.end()), zips);
}

// Restores of one zip started together (the program may run twice) take turns: every original
// file is kept under a name of its own, none is replaced by another restore's copy.
TEST_F(BackupCommandsTest, RestoresAtOnceLoseNoOriginal) {
  constexpr int kFiles = 300;
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < kFiles; ++i) {
    write(data() / fmt::format("f{}.json", i), fmt::format("original {}", i));
    entries.push_back({fmt::format("VELLUMAR DB/f{}.json", i), fmt::format("restored {}", i)});
  }
  const auto zip = make_zip(entries);
  std::vector<vellumar::testing::ParallelRun> runs(3, {{"backup_restore", zip.string()}, ""});
  for (const auto& run : vellumar::testing::run_at_once(VELLUMAR_SETUP_COMMAND, runs))
    EXPECT_TRUE(run.code == 0 || run.out == "다른 창에서 백업을 가져오는 중입니다. 그 일이 끝난 뒤 다시 해 주세요.")
        << run.out;
  std::map<int, int> originals;
  for (const std::string& name : names_in(data())) {
    const std::string bytes = read_file(data() / name);
    if (bytes.starts_with("original ")) ++originals[std::stoi(bytes.substr(9))];
  }
  EXPECT_EQ(originals.size(), std::size_t{kFiles});
  for (const auto& [i, count] : originals) EXPECT_EQ(count, 1) << i;
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(read_file(data() / fmt::format("f{}.json", i)), fmt::format("restored {}", i));
  for (const std::string& name : names_in(root())) EXPECT_EQ(name.find(".new-"), std::string::npos) << name;
}

TEST_F(BackupCommandsTest, CancelAndUnreadableFiles) {
  auto cancelled = call("backup_restore");
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->is_null());

  picked = root() / "missing.zip";
  auto missing = call("backup_restore");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("백업 파일을 열지 못했습니다: ")) << missing.error();

  write(root() / "not.zip", "plain text");
  picked = root() / "not.zip";
  auto broken = call("backup_restore");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("VELLUMAR 백업 파일이 아닙니다: ")) << broken.error();

  picked = make_zip({{"다른 곳/x.txt", "x"}});
  EXPECT_TRUE(call("backup_restore")->get<std::string>().starts_with("0개 파일을 가져왔습니다."));
}

}  // namespace
}  // namespace vellumar::app::testing
