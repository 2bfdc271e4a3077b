/*
 * Runs the configuration writer against real files in a temporary folder and checks the bytes,
 * names, permissions and error texts it leaves. Most tests call write_config_file with a small
 * edit; those about pieces or a handed-in reading call write_config_patch, to which
 * write_config_file itself leads. The hooks run inside the writer's pass, so a test can play
 * another program at an exact moment: between read and re-check, or right after the rename.
 * Listing the folder afterwards shows whether a temporary file or backup stayed behind. The last
 * tests check config_holds and TextEdit directly, since the re-check and read-back rest on them.
 */
#include "core/registry/write_config.h"

#include <sys/stat.h>

#include <thread>

#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::registry {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Ignores the current text, so the result is the same however many passes the writer makes.
ConfigEdit set_to(std::string text) {
  return [text](const std::string&) -> RegistryResult<std::string> { return text; };
}

// Builds on the text it is given, so the final bytes show which reading the change was made from.
ConfigEdit append(std::string tail) {
  return [tail](const std::string& t) -> RegistryResult<std::string> { return t + tail; };
}

// Sorted because a directory iterator gives no fixed order; tests can then compare the whole list
// and catch an unexpected leftover.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// With one stamp for all runs, backups fall in the same second and only the counter tells them
// apart. The hooks not set here are empty functions, which the writer tests before calling.
const WriteHooks kFixedStamp{[] { return std::string("20261231-010203"); }, {}};

// Each test gets its own temporary folder. file() only composes a path: "cfg" does not exist until
// a test or the writer makes it.
class WriteConfigTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path file() const { return dir.path() / "cfg" / "x.json"; }
};

TEST_F(WriteConfigTest, CreatesAMissingFileAndFolderWithoutBackup) {
  // The lock needs the folder, so the first pass reads without it, makes the folder, takes the
  // lock and starts again. The edit is therefore called twice here and must not count on a single
  // call.
  auto out = write_config_file(file(), set_to("{}\n"));
  ASSERT_TRUE(out) << registry_error_text(out.error());
  EXPECT_TRUE(out->changed);
  EXPECT_EQ(out->path, file());
  EXPECT_FALSE(out->backup);
  EXPECT_EQ(read_file(file()), "{}\n");
  EXPECT_EQ(names_in(file().parent_path()), std::vector<std::string>{"x.json"});
}

TEST_F(WriteConfigTest, SameBytesWriteNothing) {
  write_file(file(), "{\"a\": 1}");
  const auto before = fs::last_write_time(file());
  std::string seen;
  auto out = write_config_file(file(), [&](const std::string& t) -> RegistryResult<std::string> {
    seen = t;
    return t;
  });
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->changed);
  EXPECT_FALSE(out->backup);
  EXPECT_EQ(seen, "{\"a\": 1}");
  // Equal bytes alone would not prove this: a rename of an identical text would also leave them,
  // but with a new file's time.
  EXPECT_EQ(fs::last_write_time(file()), before);
  EXPECT_EQ(names_in(file().parent_path()), std::vector<std::string>{"x.json"});
  // An absent file and an empty result: still nothing.
  auto absent = write_config_file(dir.path() / "none" / "y.json", set_to(""));
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->changed);
  // The writer returns on an unchanged text before it creates directories, so a run with nothing
  // to write leaves no empty folder.
  EXPECT_FALSE(fs::exists(dir.path() / "none"));
}

// What a killed run of ours left beside the file goes at the next run that takes the lock,
// whether or not that run changes the file.
TEST_F(WriteConfigTest, AKilledRunsTemporaryGoesAtTheNextRunThatTakesTheLock) {
  write_file(file(), "{}");
  write_file(file().parent_path() / "x.json.tmp-vellumar", std::string(4096, 'x'));
  write_file(file().parent_path() / "x.json.tmp-vellumar-2", "x");
  auto out = write_config_file(file(), [](const std::string& t) -> RegistryResult<std::string> { return t; });
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->changed);
  EXPECT_EQ(names_in(file().parent_path()), std::vector<std::string>{"x.json"});
}

// The program's own reading of the new text comes before the rename: a text it refuses never
// takes the file's place, and nothing is left of the attempt.
TEST_F(WriteConfigTest, ATextTheCheckRefusesIsNeverRenamedIntoPlace) {
  write_file(file(), "{\"a\": 1}");
  std::string seen_before, seen_after;
  const ConfigCheck refuse = [&](std::string_view before, std::string_view after) -> std::optional<std::string> {
    // Copied into strings because the views point into the writer's own buffers, which are gone
    // once the call returns.
    seen_before = before;
    seen_after = after;
    return "3 째 줄";
  };
  auto out = write_config_file(file(), set_to("{\"a\": "), kFixedStamp, refuse);
  ASSERT_FALSE(out);
  EXPECT_EQ(registry_error_text(out.error()), "고친 글을 다시 읽지 못해 쓰지 않았습니다(파일은 그대로 둠: 3 째 줄)");
  EXPECT_EQ(seen_before, "{\"a\": 1}");
  EXPECT_EQ(seen_after, "{\"a\": ");
  EXPECT_EQ(read_file(file()), "{\"a\": 1}");
  // The check comes before the temporary file and the backup are made, so a refusal has nothing to
  // clean up.
  EXPECT_EQ(names_in(file().parent_path()), std::vector<std::string>{"x.json"});
  // A text made of pieces is checked whole.
  auto pieces = write_config_patch(file(), [](const std::string&) -> RegistryResult<TextEdit> {
    // Offsets count in the old text {"a": 1}: 1 is just after the opening brace and 7 is the
    // closing one, so both pieces are pure insertions. The writer joins old and new parts before
    // it calls the check.
    TextEdit edit;
    edit.replace(1, 1, "\"b\": 2, ");
    edit.replace(7, 7, " ");
    return edit;
  }, kFixedStamp, nullptr, refuse);
  ASSERT_FALSE(pieces);
  EXPECT_EQ(seen_after, "{\"b\": 2, \"a\": 1 }");
}

TEST_F(WriteConfigTest, EachOperationOutsideAScopeTakesItsOwnBackup) {
  write_file(file(), "0");
  auto first = write_config_file(file(), append("1"), kFixedStamp);
  auto second = write_config_file(file(), append("2"), kFixedStamp);
  ASSERT_TRUE(first && second);
  const fs::path b1 = file().parent_path() / "x.json.bak-vellumar-20261231-010203";
  // The first backup has no counter and counts as 1; the next run finds it, so it starts from 2.
  const fs::path b2 = file().parent_path() / "x.json.bak-vellumar-20261231-010203-2";
  EXPECT_EQ(first->backup, b1);
  EXPECT_EQ(second->backup, b2);
  EXPECT_EQ(read_file(b1), "0");
  EXPECT_EQ(read_file(b2), "01");
  EXPECT_EQ(read_file(file()), "012");
}

TEST_F(WriteConfigTest, ABackupIsItsOwnFileWhateverWritesTheConfigurationLater) {
  write_file(file(), "0");
  auto out = write_config_file(file(), append("1"), kFixedStamp);
  ASSERT_TRUE(out && out->backup);
  // The agent's own program rewrites its file in place; the kept bytes stay as they were.
  write_file(file(), "agent");
  EXPECT_EQ(read_file(*out->backup), "0");
  // Where the backup is made as a second name of the old file, the count is 2 until the rename
  // gives the configuration's name to the new file. A count of 1 shows that the two no longer
  // share bytes.
  EXPECT_EQ(fs::hard_link_count(*out->backup), 1u);
}

// A link in the file's place stays a link: the file is changed where it leads, and the backup
// beside it there is a file of its own.
// Every changing run keeps a backup, but only the newest few stay: a large file changed on
// many runs must not fill the disk with copies of itself.
TEST_F(WriteConfigTest, OnlyTheNewestBackupsOfAFileStay) {
  write_file(file(), "0");
  // "mine" is no stamp, so backup_order refuses the name and the file is neither counted nor
  // pruned. The next one fails on the prefix, which starts with the configuration's own file name.
  write_file(file().parent_path() / "x.json.bak-vellumar-mine", "the teacher's");
  write_file(file().parent_path() / "y.json.bak-vellumar-20200101-000000", "another file's");
  // Run n backs up the n characters before its change: run 1 keeps "0" under the plain name, run 7
  // keeps "0123456" under "-7". Pruning leaves "-3" to "-7".
  for (int n = 1; n <= 7; ++n) ASSERT_TRUE(write_config_file(file(), append(std::to_string(n)), kFixedStamp));
  const auto backups = config_backups(file());
  ASSERT_EQ(backups.size(), kKeptBackups);
  EXPECT_EQ(kKeptBackups, 5u);
  const fs::path first = file().parent_path() / "x.json.bak-vellumar-20261231-010203";
  for (size_t i = 0; i < backups.size(); ++i) {
    EXPECT_EQ(backups[i], fs::path(first.string() + "-" + std::to_string(7 - i))) << i;
    EXPECT_EQ(read_file(backups[i]), std::string("0123456").substr(0, 7 - i));
  }
  EXPECT_EQ(read_file(file().parent_path() / "x.json.bak-vellumar-mine"), "the teacher's");
  EXPECT_EQ(read_file(file().parent_path() / "y.json.bak-vellumar-20200101-000000"), "another file's");
}

// A secret moved into the vault goes from the program's backups of the file, and only there:
// the rest of each backup stays, and nothing is touched while the file itself still holds it.
TEST_F(WriteConfigTest, AMovedSecretLeavesTheBackupsOfItsFile) {
  // Three cases: the secret as a whole string, the secret after "Bearer ", and a longer string
  // that only begins with it. The last has no closing quote right after the secret, so it does not
  // match.
  const std::string with = "{\"env\": {\"K\": \"s3cret\", \"H\": \"Bearer s3cret\", \"x\": \"s3cret-not\"}}";
  write_file(file(), with);
  // The added space makes this a real change, so a backup is taken while the file goes on holding
  // the secret.
  ASSERT_TRUE(write_config_file(file(), set_to(with + " "), kFixedStamp));
  EXPECT_EQ(scrub_secret_from_backups(file(), "s3cret"), 0u);  // the file still holds it
  ASSERT_TRUE(write_config_file(file(), set_to("{}"), kFixedStamp));
  EXPECT_EQ(scrub_secret_from_backups(file(), "s3cret"), 2u);
  // Only the start is compared because the second backup also ends with the added space.
  for (const fs::path& backup : config_backups(file()))
    EXPECT_TRUE(read_file(backup).starts_with(
        "{\"env\": {\"K\": \"\", \"H\": \"Bearer \", \"x\": \"s3cret-not\"}}"))
        << read_file(backup);
  // The file and its two backups: the temporary files used to replace the backups were renamed
  // over them.
  EXPECT_EQ(names_in(file().parent_path()).size(), 3u);
}

TEST_F(WriteConfigTest, AFileBehindALinkIsWrittenWhereTheLinkLeads) {
  const fs::path real = dir.path() / "elsewhere" / "real.json";
  write_file(real, "linked");
  fs::create_directories(file().parent_path());
  // A relative target counts from the link's own folder, not from the working directory, so the
  // writer must join it to that folder before following it.
  fs::create_symlink(fs::path("..") / "elsewhere" / "real.json", file());
  auto through = write_config_file(file(), append("2"), kFixedStamp);
  ASSERT_TRUE(through && through->backup) << registry_error_text(through.error());
  // The outcome names the path the caller gave, while the backup below is named after the real
  // file.
  EXPECT_EQ(through->path, file());
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(read_file(real), "linked2");
  EXPECT_EQ(through->backup, real.parent_path() / "real.json.bak-vellumar-20261231-010203");
  EXPECT_FALSE(fs::is_symlink(*through->backup));
  EXPECT_EQ(read_file(*through->backup), "linked");
  EXPECT_EQ(names_in(file().parent_path()), std::vector<std::string>{"x.json"});
}

TEST_F(WriteConfigTest, AScopeKeepsOneBackupOfTheBytesBeforeTheOperation) {
  write_file(file(), "0");
  {
    BackupScope scope;
    auto first = write_config_file(file(), append("1"), kFixedStamp);
    // The same file named another way is the same file.
    const fs::path other_spelling = dir.path() / "cfg" / "." / "" / "x.json";
    // key_of drops "." and empty parts, so this spelling gives the key the first write already put
    // in the scope, and no second backup is made.
    auto second = write_config_file(fs::path(other_spelling.string() + ""), append("2"), kFixedStamp);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->backup);
    EXPECT_FALSE(second->backup);
    // Another thread is outside this thread's scope.
    std::optional<fs::path> from_thread;
    // The scope is thread_local: a new thread starts without one, so its write is backed up even
    // while this thread's scope is open.
    std::thread([&] {
      auto r = write_config_file(file(), append("3"), kFixedStamp);
      if (r) from_thread = r->backup;
    }).join();
    EXPECT_TRUE(from_thread);
  }
  auto after = write_config_file(file(), append("4"), kFixedStamp);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->backup);
  EXPECT_EQ(read_file(file().parent_path() / "x.json.bak-vellumar-20261231-010203"), "0");
  // The file and three backups: from the first write in the scope, from the other thread and from
  // the write after the scope.
  EXPECT_EQ(names_in(file().parent_path()).size(), 4u);
}

TEST(BackupScopeFirst, ComparesPathsByComponent) {
  // Outside a scope nothing is remembered, so the same path must be backed up each time.
  EXPECT_TRUE(backup_scope_first("/a/b"));
  EXPECT_TRUE(backup_scope_first("/a/b"));
  backup_scope_begin();
  EXPECT_TRUE(backup_scope_first("/a//b/./c"));
  EXPECT_FALSE(backup_scope_first("/a/b/c"));
  // Parts are compared as exact strings, so a difference in case makes another file.
  EXPECT_TRUE(backup_scope_first("/a/b/C"));
  // Scopes do not nest: beginning again replaces the set, and a single end then closes the scope
  // altogether.
  backup_scope_begin();  // a new scope forgets the old one
  EXPECT_TRUE(backup_scope_first("/a/b/c"));
  backup_scope_end();
  EXPECT_TRUE(backup_scope_first("/a/b/c"));
}

TEST_F(WriteConfigTest, GivesUpAfterThreePassesOfForeignChanges) {
  write_file(file(), "0");
  int edits = 0;
  WriteHooks hooks = kFixedStamp;
  // Each pass reads what the previous one staged, then finds the file changed again at the
  // re-check. Pass 3 gives up with busy instead of starting a fourth.
  hooks.before_recheck = [&](int pass) { write_file(file(), "agent " + std::to_string(pass)); };
  auto out = write_config_file(file(), [&](const std::string& t) -> RegistryResult<std::string> {
    ++edits;
    return t + "!";
  }, hooks);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), RegistryError::busy());
  EXPECT_EQ(registry_error_text(out.error()),
            "다른 프로그램이 설정 파일을 계속 고치고 있어 쓰지 못했습니다");
  EXPECT_EQ(edits, 3);
  EXPECT_EQ(read_file(file()), "agent 3");
  // The temporary file is dropped on each failed re-check, and no backup exists yet because it is
  // taken only after that check succeeds.
  EXPECT_EQ(names_in(file().parent_path()), std::vector<std::string>{"x.json"});
}

TEST_F(WriteConfigTest, StartsOverFromTheNewBytesAfterOneForeignChange) {
  write_file(file(), "0");
  WriteHooks hooks = kFixedStamp;
  hooks.before_recheck = [&](int pass) {
    if (pass == 1) write_file(file(), "agent");
  };
  auto out = write_config_file(file(), append("+mine"), hooks);
  ASSERT_TRUE(out);
  EXPECT_EQ(read_file(file()), "agent+mine");
  // The backup holds the other program's bytes, not "0", because it is taken in the pass that
  // really replaces the file.
  EXPECT_EQ(read_file(*out->backup), "agent");
}

TEST_F(WriteConfigTest, TemporaryFileIsNewAndNeverFollowsALink) {
  write_file(file(), "0");
  const fs::path victim = dir.path() / "victim";
  write_file(victim, "keep");
  // The link sits on the temporary file's first-choice name. Exclusive creation fails on any
  // existing name, links included, so the writer goes on to "-2" and the link's target is never
  // opened.
  fs::create_symlink(victim, file().parent_path() / "x.json.tmp-vellumar");
  std::vector<std::string> during;
  WriteHooks hooks = kFixedStamp;
  // Listed at the re-check, when the temporary file exists; after the rename that name is gone.
  hooks.before_recheck = [&](int) { during = names_in(file().parent_path()); };
  auto out = write_config_file(file(), set_to("new"), hooks);
  ASSERT_TRUE(out) << registry_error_text(out.error());
  EXPECT_EQ(read_file(victim), "keep");
  EXPECT_EQ(read_file(file()), "new");
  EXPECT_NE(std::find(during.begin(), during.end(), "x.json.tmp-vellumar-2"), during.end());
  EXPECT_TRUE(fs::is_symlink(file().parent_path() / "x.json.tmp-vellumar"));
}

TEST_F(WriteConfigTest, NonUtf8FileNameGetsTheFixedTemporaryName) {
  const fs::path odd = dir.path() / "\xFF\xFE.json";
  std::vector<std::string> during;
  WriteHooks hooks = kFixedStamp;
  hooks.before_recheck = [&](int) { during = names_in(dir.path()); };
  auto out = write_config_file(odd, set_to("x"), hooks);
  ASSERT_TRUE(out);
  EXPECT_NE(std::find(during.begin(), during.end(), "mcp.tmp-vellumar"), during.end());
  EXPECT_EQ(config_temp_path(odd), dir.path() / "mcp.tmp-vellumar");
  EXPECT_EQ(read_file(odd), "x");
}

TEST_F(WriteConfigTest, EditAndReadErrorsWriteNothing) {
  write_file(file(), "0");
  auto refused = write_config_file(file(), [](const std::string&) -> RegistryResult<std::string> {
    return std::unexpected(RegistryError::shape("안 됨"));
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), RegistryError::shape("안 됨"));
  // A file that is not UTF-8 is refused before the edit is called, so set_to("x") has no say in
  // it.
  write_file(file(), "\xFF");
  auto bad = write_config_file(file(), set_to("x"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(registry_error_text(bad.error()), "설정 파일을 읽지 못했습니다: UTF-8 이 아닙니다");
  EXPECT_EQ(read_file(file()), "\xFF");
  EXPECT_EQ(names_in(file().parent_path()), std::vector<std::string>{"x.json"});
}

TEST_F(WriteConfigTest, KeepsAPrivateFilePrivate) {
  write_file(file(), "0");
  fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
  auto out = write_config_file(file(), set_to("1"), kFixedStamp);
  ASSERT_TRUE(out);
  // The rename puts a new file in place, so the old mode has to be given to the temporary file
  // first; otherwise the process's default mode would take over.
  EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(*out->backup).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(WriteConfigTest, ARewriteRightAfterTheRenameIsReported) {
  write_file(file(), "0");
  WriteHooks hooks = kFixedStamp;
  // Falls between the rename and the read-back. The error only reports the mismatch: nothing is
  // rolled back, and the backup stays.
  hooks.after_rename = [&] { write_file(file(), "agent"); };
  auto out = write_config_file(file(), set_to("1"), hooks);
  ASSERT_FALSE(out);
  EXPECT_EQ(registry_error_text(out.error()),
            "썼는데 다시 읽으니 그 내용이 아닙니다(다른 프로그램이 곧바로 되썼거나 다른 곳으로 "
            "돌려짐): " + file().string());
}

TEST_F(WriteConfigTest, IoErrorsCarryTheSystemText) {
  // A folder where the file's parent should be.
  write_file(dir.path() / "plain", "f");
  auto out = write_config_file(dir.path() / "plain" / "x.json", set_to("1"));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().kind, RegistryError::Kind::io);
  // Only the prefix is compared, because the text after it comes from the system.
  EXPECT_TRUE(registry_error_text(out.error()).starts_with("파일을 다루지 못했습니다: "));
}

}  // namespace
}  // namespace vellumar::registry

namespace vellumar::registry {
namespace {

// A change given as pieces is written as the whole new text, and the re-check and the
// read-back compare piece by piece: a file changed by one byte anywhere is told apart.
TEST_F(WriteConfigTest, PiecesAreWrittenAndComparedLikeWholeTexts) {
  std::string big(300000, 'a');  // several reading blocks
  big[150000] = 'b';
  write_file(file(), big);
  TextEdit edit;
  // Ten bytes give way to seven, and the second piece inserts eight at 200000 without removing
  // any. Both offsets count in the original text, so the first piece does not shift the second.
  edit.replace(10, 20, "[first]");
  edit.replace(200000, 200000, "[second]");
  auto out = write_config_patch(file(), [&](const std::string&) -> RegistryResult<TextEdit> {
    return edit;
  }, kFixedStamp);
  ASSERT_TRUE(out) << registry_error_text(out.error());
  EXPECT_EQ(read_file(file()), edit.apply(big));
  EXPECT_EQ(read_file(*out->backup), big);

  // Another program changes one byte far into the file after the first reading.
  write_file(file(), big);
  WriteHooks hooks = kFixedStamp;
  hooks.before_recheck = [&](int pass) {
    if (pass == 1) {
      std::string changed = big;
      // The last byte changes but the size does not, so only a comparison of the bytes up to the
      // end can find it.
      changed[299999] = 'z';
      write_file(file(), changed);
    }
  };
  std::string seen;
  auto again = write_config_patch(file(), [&](const std::string& t) -> RegistryResult<TextEdit> {
    seen = t;
    return edit;
  }, hooks);
  ASSERT_TRUE(again);
  EXPECT_EQ(seen.back(), 'z');
  EXPECT_EQ(read_file(file()), edit.apply(seen));
}

TEST_F(WriteConfigTest, AHandedReadingIsTheFirstPassAndAChangeSinceIsFound) {
  write_file(file(), "on disk");
  // The caller read the file a moment ago; the first pass works on that reading, and the
  // re-check finds that the file no longer holds it.
  ConfigRead earlier{true, "read earlier"};
  std::vector<std::string> seen;
  auto out = write_config_patch(file(), [&](const std::string& t) -> RegistryResult<TextEdit> {
    seen.push_back(t);
    return TextEdit::whole(t, t + "!");
  }, kFixedStamp, &earlier);
  ASSERT_TRUE(out);
  // The first pass uses up the handed reading, so the second pass goes to the disk.
  EXPECT_EQ(seen, (std::vector<std::string>{"read earlier", "on disk"}));
  EXPECT_EQ(read_file(file()), "on disk!");
  EXPECT_EQ(read_file(*out->backup), "on disk");

  // A reading that still holds: one pass, nothing read before the write.
  ConfigRead current{true, "on disk!"};
  seen.clear();
  auto once = write_config_patch(file(), [&](const std::string& t) -> RegistryResult<TextEdit> {
    seen.push_back(t);
    return TextEdit::whole(t, "x");
  }, {}, &current);
  ASSERT_TRUE(once);
  EXPECT_EQ(seen, std::vector<std::string>{"on disk!"});
  EXPECT_EQ(read_file(file()), "x");
}

TEST_F(WriteConfigTest, HoldsComparesPartsAgainstTheFile) {
  write_file(file(), "abcdef");
  const auto holds = [&](std::vector<std::string_view> parts) {
    return *config_holds(file(), &parts);
  };
  // An empty part matches nothing and does not disturb the comparison.
  EXPECT_TRUE(holds({"abc", "", "def"}));
  EXPECT_TRUE(holds({"abcdef"}));
  // The file must end where the parts end: a file that is longer or shorter than them does not
  // hold them.
  EXPECT_FALSE(holds({"abc"}));
  EXPECT_FALSE(holds({"abcdefg"}));
  EXPECT_FALSE(holds({"abcdeX"}));
  // A null list means that the file is expected to be absent.
  EXPECT_FALSE(*config_holds(file(), nullptr));
  EXPECT_TRUE(*config_holds(dir.path() / "absent.json", nullptr));
  // An empty list describes a file that exists with no bytes, which is not the same as an absent
  // one.
  const std::vector<std::string_view> empty;
  EXPECT_FALSE(*config_holds(dir.path() / "absent.json", &empty));
}

TEST(TextEditTest, AppliesPiecesInOrder) {
  TextEdit edit;
  edit.replace(1, 3, "XY");
  edit.replace(4, 4, "");  // nothing: dropped
  edit.replace(5, 6, "");
  EXPECT_EQ(edit.pieces.size(), 2u);
  // Traced: "0" stays, "12" becomes "XY", "34" stays, "5" goes and "6" stays. The size is 7 - 2 +
  // 2 - 1 = 6.
  EXPECT_EQ(edit.apply("0123456"), "0XY346");
  EXPECT_EQ(edit.new_size(7), 6u);
  EXPECT_TRUE(edit.changes("0123456"));
  EXPECT_FALSE(TextEdit::whole("same", "same").changes("same"));
  // shifted moves the offsets by 3, so an edit worked out on a text without its three-byte mark
  // fits the text that still has it. The letters BOM stand for those bytes here.
  EXPECT_EQ(TextEdit::whole("ab", "cd").shifted(3).apply("BOMab"), "BOMcd");
}

}  // namespace
}  // namespace vellumar::registry
