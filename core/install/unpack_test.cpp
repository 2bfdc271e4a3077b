/*
 * Builds small zip and tgz archives in temporary folders, unpacks them and looks at what reached
 * the disk. Most tests unpack into an "out" folder inside the temporary one, so an entry that
 * climbed one level would land beside "out", where the checks look for it. Zip entries are chosen
 * by a prefix and tar entries lose their first name part, so the two formats get separate tests
 * for skipping, refusing and broken input.
 */
#include "core/install/unpack.h"

#include <gtest/gtest.h>

#include "core/install/test_archives.h"
#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {
namespace fs = std::filesystem;
using namespace vellumar::install::testing;
using vellumar::testing::read_file;
using vellumar::testing::TempDir;

// Only a whole part equal to "." or ".." is refused, so "..a/b" and "a..b" count as plain. A
// leading or doubled slash fails because it makes an empty part, and a drive such as "C:" fails on
// its colon.
TEST(PlainRelative, Cases) {
  struct Case {
    const char* rel;
    bool plain;
  } cases[] = {
      {"a", true},          {"a/b/c.txt", true}, {"", false},       {"/a", false},
      {"a//b", false},      {"./a", false},      {"a/./b", false},  {"../a", false},
      {"a/..", false},      {"C:/x", false},     {"a/b:c", false},  {"a\\b", false},
      {"..a/b", true},      {"a..b", true},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_relative(c.rel), c.plain) << c.rel;
}

TEST(UnzipFolder, WritesThePrefixFolderAndSkipsOthers) {
  TempDir tmp;
  fs::path zip = tmp.path() / "a.zip";
  // The backslash entry is read as "hwpx/win/y.js", so it matches the prefix, and its "win" folder
  // has no entry of its own and is made while the file is written. "hwpx/./dot" is not a plain
  // path, but it holds no "..", leading slash or colon, so it is skipped without an error.
  write_archive(zip, ArchiveKind::zip,
                {folder_entry("hwpx/"), file_entry("hwpx/hwpx-mcp.mjs", "entry"),
                 folder_entry("hwpx/lib/"), file_entry("hwpx/lib/x.js", "x"),
                 file_entry("hwpx\\win\\y.js", "y"), file_entry("other/z.js", "z"),
                 file_entry("README", "r"), file_entry("hwpx/./dot", "d")});
  fs::create_directories(tmp.path() / "out");
  ASSERT_TRUE(unzip_folder(zip, "hwpx", tmp.path() / "out"));
  EXPECT_EQ(read_file(tmp.path() / "out/hwpx-mcp.mjs"), "entry");
  EXPECT_EQ(read_file(tmp.path() / "out/lib/x.js"), "x");
  EXPECT_EQ(read_file(tmp.path() / "out/win/y.js"), "y");
  EXPECT_FALSE(fs::exists(tmp.path() / "out/z.js"));
  EXPECT_FALSE(fs::exists(tmp.path() / "out/other"));
  EXPECT_FALSE(fs::exists(tmp.path() / "out/README"));
  EXPECT_FALSE(fs::exists(tmp.path() / "out/dot"));
}

// The expected name is the one after backslashes become slashes, which is why "\evil" is reported
// as "/evil". The link has a harmless name and is refused for its type, while "hwpx/a:b" is
// refused for the colon although it lies below the prefix.
TEST(UnzipFolder, RefusesEntriesThatLeaveTheFolder) {
  struct Case {
    Entry entry;
    const char* named;
  } cases[] = {
      {file_entry("../evil.txt", "x"), "../evil.txt"},
      {file_entry("hwpx/../evil.txt", "x"), "hwpx/../evil.txt"},
      {file_entry("/etc/evil", "x"), "/etc/evil"},
      {file_entry("\\evil", "x"), "/evil"},
      {file_entry("C:/evil", "x"), "C:/evil"},
      {file_entry("hwpx/a:b", "x"), "hwpx/a:b"},
      {link_entry("hwpx/link", "/etc/passwd"), "hwpx/link"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    fs::path zip = tmp.path() / "a.zip";
    // A good file comes first, so the refusal happens in the middle of the archive and must still
    // fail the whole call.
    write_archive(zip, ArchiveKind::zip, {file_entry("hwpx/ok.txt", "ok"), c.entry});
    fs::create_directories(tmp.path() / "out");
    auto r = unzip_folder(zip, "hwpx", tmp.path() / "out");
    ASSERT_FALSE(r) << c.named;
    EXPECT_EQ(r.error(), std::string("zip 에 밖으로 나가려는 항목이 있습니다: ") + c.named);
    // From "out", both "../evil.txt" and "hwpx/../evil.txt" with its prefix dropped would end up
    // at this path.
    EXPECT_FALSE(fs::exists(tmp.path() / "evil.txt"));
    EXPECT_FALSE(fs::exists(tmp.path() / "out/link"));
  }
}

TEST(UnzipFolder, InnerPrefixAndUnreadableArchive) {
  TempDir tmp;
  fs::path zip = tmp.path() / "a.zip";
  write_archive(zip, ArchiveKind::zip, {file_entry("dist/node/node.exe", "n")});
  fs::create_directories(tmp.path() / "out");
  // The prefix may have several parts: "dist/node/" is cut off as a whole, which leaves
  // "node.exe".
  ASSERT_TRUE(unzip_folder(zip, "dist/node", tmp.path() / "out"));
  EXPECT_EQ(read_file(tmp.path() / "out/node.exe"), "n");

  vellumar::testing::write_file(tmp.path() / "bad.zip", "not a zip at all");
  auto r = unzip_folder(tmp.path() / "bad.zip", "x", tmp.path() / "out");
  ASSERT_FALSE(r);
  // Only the opening words are compared, since the rest is the archive reader's own text. Failing
  // to open and failing at a header share these words in unzip_folder.
  EXPECT_TRUE(r.error().starts_with("zip 을 열지 못했습니다: ")) << r.error();
}

TEST(UntarPackage, DropsThePackageFolderAndSkipsLinks) {
  TempDir tmp;
  fs::path tgz = tmp.path() / "p.tgz";
  // Links are passed over here, whereas unzip_folder fails on one below its prefix. The last
  // entry, "package", has no slash, so nothing is left of its name once the first part is dropped,
  // and it is skipped as well.
  write_archive(tgz, ArchiveKind::tgz,
                {file_entry("package/hwpx-mcp.mjs", "main"), folder_entry("package/lib"),
                 file_entry("package/lib/한글.js", "k"), link_entry("package/ln", "/etc/passwd"),
                 {Entry::hardlink, "package/hard", "package/hwpx-mcp.mjs"},
                 file_entry("package", "")});
  fs::create_directories(tmp.path() / "out");
  auto r = untar_package(tgz, tmp.path() / "out");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_file(tmp.path() / "out/hwpx-mcp.mjs"), "main");
  EXPECT_EQ(read_file(tmp.path() / "out/lib/한글.js"), "k");
  // symlink_status looks at the name itself and does not follow it, so even a link whose target is
  // missing would be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.path() / "out/ln")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.path() / "out/hard")));
}

#ifndef _WIN32
// A package's programs (its "bin" scripts) stay runnable; set-user and set-group bits are dropped.
TEST(UntarPackage, FilesKeepTheirExecuteBits) {
  TempDir tmp;
  fs::path tgz = tmp.path() / "p.tgz";
  write_archive(tgz, ArchiveKind::tgz,
                {file_entry("package/bin/cli.js", "#!/usr/bin/env node\n", 0755),
                 file_entry("package/bin/setid", "x", 06750), file_entry("package/index.js", "i", 0644)});
  fs::create_directories(tmp.path() / "out");
  auto r = untar_package(tgz, tmp.path() / "out");
  ASSERT_TRUE(r) << r.error();
  using fs::perms;
  auto mode = [&](const char* rel) { return fs::status(tmp.path() / "out" / rel).permissions(); };
  // Only the owner's bit is required. Group and others get theirs only where the umask left the
  // file readable for them, so a check on those could fail on a strict system.
  EXPECT_NE(mode("bin/cli.js") & perms::owner_exec, perms::none);
  EXPECT_NE(mode("bin/setid") & perms::owner_exec, perms::none);
  // Mode 06750 asks for set-user and set-group and gives others nothing. Just the execute bits are
  // taken from the entry, so none of these three may appear.
  EXPECT_EQ(mode("bin/setid") & (perms::set_uid | perms::set_gid | perms::others_exec), perms::none);
  EXPECT_EQ(mode("index.js") & (perms::owner_exec | perms::group_exec | perms::others_exec), perms::none);
}
#endif

TEST(UntarPackage, RefusesEscapingNamesAndBrokenArchives) {
  // With the first part dropped, these become "../x", "a/../../x", "/etc/x" and "C:/x", and
  // plain_relative refuses each. The error still shows the full name from the archive.
  for (const char* name : {"package/../x", "package/a/../../x", "package//etc/x", "package/C:/x"}) {
    TempDir tmp;
    fs::path tgz = tmp.path() / "p.tgz";
    write_archive(tgz, ArchiveKind::tgz, {file_entry("package/ok", "1"), file_entry(name, "x")});
    fs::create_directories(tmp.path() / "out");
    auto r = untar_package(tgz, tmp.path() / "out");
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error(), std::string("tgz 에 밖으로 나가려는 항목이 있습니다: ") + name);
    EXPECT_FALSE(fs::exists(tmp.path() / "x"));
  }
  TempDir tmp;
  vellumar::testing::write_file(tmp.path() / "bad.tgz", "plain text, not gzip");
  auto r = untar_package(tmp.path() / "bad.tgz", tmp.path());
  ASSERT_FALSE(r);
  // The failure comes at or before the first header, so the text says the archive could not be
  // opened, not that it is damaged.
  EXPECT_TRUE(r.error().starts_with("tgz 를 열지 못했습니다: ")) << r.error();
}

}  // namespace
}  // namespace vellumar::install

namespace vellumar::install {
namespace {

// Payload zips carry Korean names (the kit); they must come out whatever the locale is.
TEST(UnzipFolder, KoreanNamesComeOutInTheCLocale) {
  TempDir tmp;
  fs::path zip = tmp.path() / "k.zip";
  // The archive holds no entry for the Korean folder, so its name has to survive both as a folder
  // made on the way and as part of the file's path.
  write_archive(zip, ArchiveKind::zip, {file_entry("kit/공통/키트 판.txt", "판")});
  fs::create_directories(tmp.path() / "out");
  auto r = unzip_folder(zip, "kit", tmp.path() / "out");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_file(tmp.path() / "out/공통/키트 판.txt"), "판");
}

}  // namespace
}  // namespace vellumar::install
