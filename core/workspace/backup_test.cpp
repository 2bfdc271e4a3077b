#include "core/workspace/backup.h"

#include <clocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include "core/workspace/archive_path.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string kNote =
    "VELLUMAR 백업\r\n"
    "다른 PC 의 VELLUMAR 에서 설정 → 프로그램 → [백업에서 가져오기] 로 이 파일을 고르세요.\r\n"
    "비밀번호·로그인 정보는 들어 있지 않습니다. 가져온 뒤 AI 로그인은 다시 합니다.\r\n";

struct ZipEntry {
  std::string name;
  std::string bytes;
  std::string format;  // libarchive's per-entry format name, which tells the compression
};

std::vector<ZipEntry> read_zip(const fs::path& zip) {
  std::vector<ZipEntry> out;
  // The reader hands names out in the current locale; the writer must not depend on it.
  std::string old_locale = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  EXPECT_EQ(archive_read_open_path(a, zip, 1 << 14), ARCHIVE_OK);
  archive_entry* entry;
  int rc;
  while ((rc = archive_read_next_header(a, &entry)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
    ZipEntry e;
    const char* utf8 = archive_entry_pathname_utf8(entry);
    e.name = utf8 ? utf8 : "(no name)";
    char buf[4096];
    la_ssize_t n;
    while ((n = archive_read_data(a, buf, sizeof buf)) > 0) e.bytes.append(buf, n);
    EXPECT_GE(n, 0) << archive_error_string(a);
    e.format = archive_format_name(a);
    out.push_back(std::move(e));
  }
  EXPECT_EQ(rc, ARCHIVE_EOF) << archive_error_string(a);
  archive_read_free(a);
  std::setlocale(LC_CTYPE, old_locale.c_str());
  return out;
}

std::vector<std::string> names(const std::vector<ZipEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

class BackupTest : public testing::TempHomeTest {
 protected:
  fs::path session() const { return root() / "학교 자료" / "00 업무 세션"; }
  fs::path settings() const { return roaming() / "VELLUMAR"; }
  fs::path zip() const { return root() / "out" / "백업.zip"; }
};

TEST_F(BackupTest, PacksTheThreeFoldersInOrderWithTheNote) {
  write_file(session() / "공통" / "학교 기본 정보.md", "# 학교");
  write_file(session() / "b.txt", "b");
  write_file(session() / "a.txt", std::string(100000, 'a'));
  write_file(settings() / "settings.json", "{}");
  write_file(settings() / "conversations" / "c1.json", "[]");
  write_file(data() / "board.json", "{\"x\":1}");
  write_file(data() / "양식" / "가정통신문.hwp", "hwp");

  auto summary = backup_write(session(), settings(), data(), zip());
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->path, zip().string());
  EXPECT_EQ(summary->files, 7u);
  EXPECT_EQ(summary->bytes, fs::file_size(zip()));

  auto entries = read_zip(zip());
  EXPECT_THAT(names(entries),
              ElementsAre("업무 세션/a.txt", "업무 세션/b.txt", "업무 세션/공통/학교 기본 정보.md",
                          "VELLUMAR 설정/conversations/c1.json", "VELLUMAR 설정/settings.json",
                          "VELLUMAR DB/board.json", "VELLUMAR DB/양식/가정통신문.hwp",
                          "읽어 주세요.txt"));
  for (const auto& e : entries) EXPECT_THAT(e.format, HasSubstr("deflation")) << e.name;
  EXPECT_EQ(entries[0].bytes, std::string(100000, 'a'));
  EXPECT_EQ(entries[6].bytes, "hwp");
  EXPECT_EQ(entries.back().bytes, kNote);
  EXPECT_EQ(kNote.size(), 247u);
  EXPECT_LT(fs::file_size(zip()), 100000u);  // really compressed

  // Names are stored as UTF-8 and flagged so (general purpose bit 11 of the first header).
  std::string raw = read_file(zip());
  ASSERT_EQ(raw.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_TRUE(static_cast<unsigned char>(raw[7]) & 0x08);
  EXPECT_EQ(static_cast<unsigned char>(raw[8]), 8);  // method: deflate
}

TEST_F(BackupTest, LeavesOutSecretsBackupsVersionControlAndLinks) {
  write_file(data() / "My-Token.json", "secret!");
  write_file(data() / "tokens.txt", "t");
  write_file(data() / "google-credentials.json", "c");
  write_file(data() / "client_SECRET.txt", "s");
  write_file(data() / "keep.json", "k");
  write_file(session() / "공통-backup-20250101-101010" / "old.md", "old");
  write_file(session() / "노트.md", "n");
  write_file(session() / "sub" / ".git" / "HEAD", "ref");
  write_file(session() / "sub" / "x.gitignore", "g");
  write_file(settings() / "settings.json.bak-vellumar-20250101-000000", "b");
  write_file(settings() / "settings.json", "{}");
  write_file(root() / "outside" / "private.txt", "outside");
  // Links, where this system makes them (Wine makes none).
  std::error_code no_links;
  fs::create_symlink(root() / "outside" / "private.txt", data() / "linked.txt", no_links);
  if (!no_links) fs::create_directory_symlink(root() / "outside", session() / "linked-dir");

  auto summary = backup_write(session(), settings(), data(), zip());
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_THAT(names(read_zip(zip())),
              ElementsAre("업무 세션/sub/x.gitignore", "업무 세션/노트.md",
                          "VELLUMAR 설정/settings.json", "VELLUMAR DB/keep.json",
                          "읽어 주세요.txt"));
  EXPECT_EQ(summary->files, 4u);
}

TEST_F(BackupTest, NamesThatAreNotUtf8AreRepaired) {
  write_file(data() / "bad\xFF.txt", "x");
  ASSERT_TRUE(backup_write(std::nullopt, settings(), data(), zip()));
  EXPECT_THAT(names(read_zip(zip())), ElementsAre("VELLUMAR DB/bad\uFFFD.txt", "읽어 주세요.txt"));
}

TEST_F(BackupTest, MissingAndEmptyFolders) {
  write_file(settings() / "settings.json", "{}");
  write_file(data() / "refs.json", "{}");
  auto no_session = backup_write(std::nullopt, settings(), data(), zip());
  ASSERT_TRUE(no_session);
  EXPECT_THAT(names(read_zip(zip())),
              ElementsAre("VELLUMAR 설정/settings.json", "VELLUMAR DB/refs.json", "읽어 주세요.txt"));

  // A session folder that does not exist is left out the same way; the zip already there
  // stays, the new one takes the next free name.
  auto nowhere = backup_write(root() / "nowhere", settings(), data(), zip());
  ASSERT_TRUE(nowhere);
  EXPECT_EQ(fs::path(nowhere->path), zip().parent_path() / "백업-2.zip");
  EXPECT_EQ(read_zip(nowhere->path).size(), 3u);
  EXPECT_EQ(read_zip(zip()).size(), 3u);

  fs::path e1 = root() / "e1", e2 = root() / "e2", e3 = root() / "e3";
  for (const auto& p : {e1, e2, e3}) fs::create_directories(p);
  auto empty = backup_write(e1, e2, e3, zip());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->files, 0u);
  EXPECT_EQ(fs::path(empty->path), zip().parent_path() / "백업-3.zip");
  auto entries = read_zip(empty->path);
  EXPECT_THAT(names(entries), ElementsAre("읽어 주세요.txt"));
  EXPECT_EQ(entries[0].bytes, kNote);
}

TEST_F(BackupTest, ZipSavedInsideAPackedFolderDoesNotPackItself) {
  write_file(data() / "board.json", "{}");
  fs::path inside = data() / "백업.zip";
  write_file(inside, "an older backup under the same name");
  auto summary = backup_write(std::nullopt, settings(), data(), inside);
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(fs::path(summary->path), data() / "백업-2.zip");
  EXPECT_THAT(names(read_zip(summary->path)), ElementsAre("VELLUMAR DB/board.json", "읽어 주세요.txt"));
  EXPECT_EQ(summary->files, 1u);
  EXPECT_EQ(read_file(inside), "an older backup under the same name");
  // Nothing but the finished zip is left behind.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(data())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_THAT(left, ElementsAre("board.json", "백업-2.zip", "백업.zip"));

  // A second run leaves out the zips of its name as well.
  auto again = backup_write(std::nullopt, settings(), data(), inside);
  ASSERT_TRUE(again);
  EXPECT_THAT(names(read_zip(again->path)), ElementsAre("VELLUMAR DB/board.json", "읽어 주세요.txt"));
}

TEST_F(BackupTest, UnreadableFileIsSkippedAndNotCounted) {
  write_file(data() / "locked.json", "x");
  write_file(data() / "open.json", "y");
  fs::permissions(data() / "locked.json", fs::perms::none);
  if (!read_file(data() / "locked.json").empty()) {
    fs::permissions(data() / "locked.json", fs::perms::owner_all);
    GTEST_SKIP() << "permissions do not bind this user (the superuser; on Windows they only mark "
                    "the file read-only)";
  }
  auto summary = backup_write(std::nullopt, settings(), data(), zip());
  fs::permissions(data() / "locked.json", fs::perms::owner_all);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->files, 1u);
  EXPECT_THAT(names(read_zip(zip())), ElementsAre("VELLUMAR DB/open.json", "읽어 주세요.txt"));
}

TEST_F(BackupTest, FailuresNameTheCause) {
  write_file(root() / "plain-file", "x");
  auto r = backup_write(std::nullopt, settings(), data(), root() / "plain-file" / "b.zip");
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error(), ::testing::StartsWith("백업 파일을 만들지 못했습니다: "));
  EXPECT_GT(r.error().size(), std::string("백업 파일을 만들지 못했습니다: ").size());
}

}  // namespace
}  // namespace vellumar::workspace
