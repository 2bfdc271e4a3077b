/*
 * Checks installing, filling in and status reporting against a small fixture bundle of four kit
 * files, plus the digest, known-list and note helpers. The fixture class supplies folders inside a
 * temporary home and the tree an install should leave there. The install tests compare whole trees
 * byte for byte, so a leftover mark or temporary would fail them as well as a wrong text.
 */
#include "core/registry/kit_install.h"

#include <gtest/gtest.h>

#include "core/registry/kit_digest.h"
#include "core/registry/kit_test_util.h"

namespace vellumar::registry {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using testutil::fixture;
using testutil::tree_bytes;

class KitInstallTest : public testing::TempHomeTest {
 protected:
  fs::path bundle() const { return fixture("kits"); }
  fs::path kit_root() const { return root() / "학교 자료"; }
  fs::path session() const { return kit_root() / "00 업무 세션"; }
  // Fixed values keep the result repeatable; the date must match the one expected() fills in. The
  // stamp names the backup folder, so a second install in the same test passes its own.
  KitContext context(const std::string& stamp = "20261231-093000") const {
    return {{{"{나이스 주소}", "https://neis.example.kr"}}, false, stamp, "2026-12-31"};
  }
  // The expected tree with this test's folders in place of the tokens.
  std::map<std::string, std::string> expected() const {
    std::map<std::string, std::string> out;
    for (auto [rel, bytes] : tree_bytes(fixture("kit-expected"))) {
      bytes = replace_all(bytes, "@SESSION@", session().string());
      bytes = replace_all(bytes, "@ROOT@", kit_root().string());
      bytes = replace_all(bytes, "@TODAY@", "2026-12-31");
      out[rel] = bytes;
    }
    return out;
  }
  fs::path backup(const std::string& stamp) const {
    return roaming() / "VELLUMAR" / ("kit-backup-" + stamp);
  }
};

TEST_F(KitInstallTest, FreshInstallIsByteExactAndSecondRunChangesNothing) {
  auto first = kit_install_with(bundle(), 0, kit_root(), home(), roaming(), context());
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->session, session());
  // The version note is written apart from place_kit, so the four added files leave five in the
  // tree.
  EXPECT_EQ(first->outcome.added, 4u);
  EXPECT_EQ(first->outcome.same, 0u);
  EXPECT_FALSE(first->outcome.backup);
  EXPECT_EQ(tree_bytes(session()), expected());
  ASSERT_EQ(first->skills.size(), 1u);
  EXPECT_EQ(first->skills[0].name, "neis-school-diary");
  EXPECT_EQ(first->skills[0].state, "placed");
  EXPECT_EQ(tree_bytes(home() / ".claude" / "skills" / "neis-school-diary"),
            tree_bytes(bundle() / "kit" / "skills" / "neis-school-diary"));

  auto second = kit_install_with(bundle(), 0, kit_root(), home(), roaming(), context("20261231-093100"));
  ASSERT_TRUE(second) << second.error();
  // Installed files differ from the kit's bytes where placeholders were filled; the digest turns
  // the values back into keys, so the four still count as the same.
  EXPECT_EQ(second->outcome.same, 4u);
  EXPECT_EQ(second->outcome.added + second->outcome.updated, 0u);
  EXPECT_TRUE(second->outcome.kept.empty());
  EXPECT_EQ(second->skills[0].state, "same");
  EXPECT_FALSE(fs::exists(backup("20261231-093100")));
  EXPECT_EQ(tree_bytes(session()), expected());
}

// One install meets the three fates of an existing file: known earlier text is replaced, edited
// text is kept, unchanged text is left. The four files split into 1 updated, 2 same and 1 kept.
TEST_F(KitInstallTest, EarlierVersionIsBackedUpAndReplacedWhileTeacherEditsStay) {
  ASSERT_TRUE(kit_install_with(bundle(), 0, kit_root(), home(), roaming(), context()));
  // An earlier release of 안내.txt, filled in with this teacher's folder.
  std::string old = replace_all(read_file(fixture("kit-old/공통/안내.txt")), "{업무 세션 폴더}",
                                session().string());
  write_file(session() / "공통" / "안내.txt", old);
  // The added line gives a digest that is neither the current kit's nor in the known list, which
  // is what makes place_kit keep the file.
  std::string edited = read_file(session() / "CLAUDE.md") + "선생님이 더 적음\n";
  write_file(session() / "CLAUDE.md", edited);
  fs::path skill = home() / ".claude" / "skills" / "neis-school-diary" / "SKILL.md";
  std::string my_skill = read_file(skill) + "x";
  write_file(skill, my_skill);

  auto again = kit_install_with(bundle(), 0, kit_root(), home(), roaming(), context("20261231-100000"));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->outcome.updated, 1u);
  EXPECT_EQ(again->outcome.same, 2u);
  EXPECT_EQ(again->outcome.kept, std::vector<std::string>{"CLAUDE.md"});
  ASSERT_TRUE(again->outcome.backup);
  EXPECT_EQ(*again->outcome.backup, backup("20261231-100000"));
  // The backup holds the replaced file alone, with its bytes from before the replacement.
  EXPECT_EQ(tree_bytes(backup("20261231-100000")),
            (std::map<std::string, std::string>{{"공통/안내.txt", old}}));

  auto want = expected();
  want["CLAUDE.md"] = edited;
  EXPECT_EQ(tree_bytes(session()), want);
  // Skills have no list of known versions: same_files compares raw bytes, so one extra letter is
  // enough for kept-mine.
  EXPECT_EQ(again->skills[0].state, "kept-mine");
  EXPECT_EQ(read_file(skill), my_skill);
}

TEST_F(KitInstallTest, ForeignFolderIsRefusedUntouchedAndEmptyFolderAccepted) {
  write_file(session() / "내 메모.txt", "mine");
  auto refused = kit_install_with(bundle(), 0, kit_root(), home(), roaming(), context());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "이미 「00 업무 세션」 폴더가 있고 이 키트로 깐 것이 아닙니다 — 건드리지 않았습니다: " +
                session().string());
  EXPECT_EQ(tree_bytes(session()), (std::map<std::string, std::string>{{"내 메모.txt", "mine"}}));
  // The refusal returns before place_skill could create the folder.
  EXPECT_FALSE(fs::exists(home() / ".claude"));

  // This leaves an empty session folder behind, which is not taken for the teacher's own.
  fs::remove(session() / "내 메모.txt");
  auto accepted = kit_install_with(bundle(), 0, kit_root(), home(), roaming(), context());
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ(tree_bytes(session()), expected());
}

TEST_F(KitInstallTest, MissingVariantIsNamed) {
  fs::path empty = root() / "빈 꾸러미";
  // The kit-gpt tree exists but lacks AGENTS.md, so variant 2 is refused for its main file, not
  // for its folder.
  fs::create_directories(empty / "kit-gpt" / "업무 세션");
  struct Case { int variant; const char* message; };
  for (const Case& c : {Case{0, "꾸러미에 Claude 판 키트가 없습니다"},
                        Case{1, "꾸러미에 Antigravity 판 키트가 없습니다"},
                        Case{2, "꾸러미에 Codex 판 키트가 없습니다"}}) {
    auto install = kit_install_with(empty, c.variant, kit_root(), home(), roaming(), context());
    ASSERT_FALSE(install);
    EXPECT_EQ(install.error(), c.message);
    auto update = kit_update_with(empty, c.variant, kit_root(), home(), context(), true, false);
    ASSERT_FALSE(update);
    EXPECT_EQ(update.error(), c.message);
  }
  EXPECT_FALSE(fs::exists(kit_root()));
}

TEST_F(KitInstallTest, UpdateOfTeacherFolderCountsAddsAndNeverTouchesExistingFiles) {
  write_file(session() / "CLAUDE.md", "선생님 것");
  const auto before = tree_bytes(session());

  // count_only wins over add_missing: 3 files would be added, 1 exists, and neither the session
  // nor the skills are touched.
  auto counted = kit_update_with(bundle(), 0, kit_root(), home(), context(), true, true);
  ASSERT_TRUE(counted) << counted.error();
  EXPECT_EQ(counted->outcome.added, 3u);
  EXPECT_EQ(counted->outcome.existing, 1u);
  EXPECT_TRUE(counted->skills.empty());
  EXPECT_EQ(tree_bytes(session()), before);
  EXPECT_FALSE(fs::exists(home() / ".claude"));

  // Not adding still places the Claude skills, which live outside the folder.
  auto dry = kit_update_with(bundle(), 0, kit_root(), home(), context(), false, false);
  ASSERT_TRUE(dry) << dry.error();
  EXPECT_EQ(tree_bytes(session()), before);
  ASSERT_EQ(dry->skills.size(), 1u);
  EXPECT_EQ(dry->skills[0].state, "placed");

  auto filled = kit_update_with(bundle(), 0, kit_root(), home(), context(), true, false);
  ASSERT_TRUE(filled) << filled.error();
  // Still 3, because the two runs before it added nothing to the session.
  EXPECT_EQ(filled->outcome.added, 3u);
  auto want = expected();
  // A fill-in writes no version note, so the folder stays the teacher's.
  want.erase("공통/키트 판.txt");
  want["CLAUDE.md"] = "선생님 것";
  EXPECT_EQ(tree_bytes(session()), want);
}

TEST(KitDigest, InstalledFormsThatCountAsTheKitsOwn) {
  const std::string kit = "줄 하나\n폴더 {업무 세션 폴더}\n자료 {자료 폴더}\\00 업무 세션\n";
  // The session path contains the root path, so the longer value has to be turned back first.
  // Starting with /s/root would make line two "폴더 {자료 폴더}/00 업무 세션", and its digest would no
  // longer match the kit's.
  const Placeholders ph{{"{업무 세션 폴더}", "/s/root/00 업무 세션"}, {"{자료 폴더}", "/s/root"},
                        {"{빈 칸}", ""}};
  const std::string base = kit_file_digest(kit, "a.md", std::nullopt);
  const std::string filled = fill_placeholders(ph, kit);
  struct Case { const char* name; std::string bytes; bool same; };
  const Case cases[] = {
      {"crlf", replace_all(kit, "\n", "\r\n"), true},
      {"bom", "\xEF\xBB\xBF" + kit, true},
      {"filled", filled, true},
      {"filled crlf bom", "\xEF\xBB\xBF" + replace_all(filled, "\n", "\r\n"), true},
      {"edited", filled + "더함\n", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kit_file_digest(c.bytes, "a.md", ph) == base, c.same) << c.name;
  // An empty value would match everywhere; it is never reversed.
  EXPECT_EQ(kit_file_digest("ab", "a.md", Placeholders{{"{x}", ""}}),
            kit_file_digest("ab", "a.md", std::nullopt));
  // Other files compare raw bytes.
  EXPECT_NE(kit_file_digest("a\r\n", "a.bin", ph), kit_file_digest("a\n", "a.bin", ph));
  EXPECT_EQ(base.size(), 64u);
  // place_kit looks digests up as plain strings, so letter case here must agree with what
  // kit_known returns.
  EXPECT_EQ(base.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(KitDigest, TemplateTextExtensions) {
  for (const char* yes : {"a.md", "b.PY", "c.Json", "d.yml", "e.yaml", "f.toml", "g.csv", "h.js", "i.txt"})
    EXPECT_TRUE(is_template_text(yes)) << yes;
  // The whole extension counts, so .mdx and .m do not pass for .md; a file named just .md has no
  // extension in std::filesystem.
  for (const char* no : {"a.hwpx", "b", "c.mdx", ".md", "d.m"}) EXPECT_FALSE(is_template_text(no)) << no;
}

TEST(KitKnown, AcceptsCaseAndBlanksAndIgnoresBadLines) {
  auto known = kit_known(fixture("kits"));
  EXPECT_EQ(known.size(), 2u);
  for (const auto& d : known) EXPECT_EQ(d.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // A missing bundle gives an empty set, with which place_kit keeps each file that differs and
  // replaces none.
  EXPECT_TRUE(kit_known(fixture("nowhere")).empty());
}

TEST(KitNote, TextIsExact) {
  // The version is spelled out here and in the office test below, so both change together with
  // kProgramVersion.
  EXPECT_EQ(kit_version_note(1, "2027-01-02"),
            "VELLUMAR 업무 세션 키트 · 2.1.5 · Antigravity · 2027-01-02\r\n이 파일이 있으면 VELLUMAR 를 "
            "다시 돌릴 때 없는 파일을 채우고, 손대지 않은 파일만 새 판으로 바꿉니다. 고쳐 쓴 파일은 "
            "그대로 둡니다.\r\n");
}

}  // namespace
}  // namespace vellumar::registry

#include "core/registry/kit_folder_status.h"

namespace vellumar::registry {
namespace {

TEST_F(KitInstallTest, FolderStatusOfCandidateRoots) {
  workspace::KnownDirs dirs{home(), roaming(), local()};
  fs::path payload = root() / "payload";
  testutil::copy_tree(fixture("kits"), payload / "kits");

  auto none = folder_status(payload, dirs, kit_root());
  EXPECT_FALSE(none.exists);
  EXPECT_FALSE(none.foreign);
  // Without a foreign folder no count is run, so missing is empty rather than 4.
  EXPECT_FALSE(none.missing);

  write_file(session() / "CLAUDE.md", "선생님 것");
  auto foreign = folder_status(payload, dirs, kit_root());
  EXPECT_TRUE(foreign.exists);
  EXPECT_TRUE(foreign.foreign);
  EXPECT_FALSE(foreign.isKit);
  EXPECT_EQ(foreign.missing, 3u);
  EXPECT_EQ(foreign.existing, 1u);
  EXPECT_FALSE(fs::exists(home() / ".claude" / "skills"));  // a count places nothing
  EXPECT_FALSE(folder_status(std::nullopt, dirs, kit_root()).missing);

  // Install would refuse the folder while the teacher's file is in it.
  fs::remove(session() / "CLAUDE.md");
  ASSERT_TRUE(kit_install(bundle(), 0, kit_root(), home(), roaming(), std::string("Q10")));
  auto kit = folder_status(payload, dirs, kit_root());
  EXPECT_TRUE(kit.isKit);
  EXPECT_FALSE(kit.foreign);
  EXPECT_FALSE(kit.missing);

  set_env("VELLUMAR_DRIVE", root().string());
  EXPECT_TRUE(folder_status(payload, dirs, kit_root()).onDrive);
  // "학교" is a text prefix of "학교 자료" but a different component, so the root is not on this drive.
  set_env("VELLUMAR_DRIVE", (root() / "학교").string());
  fs::create_directories(root() / "학교");
  EXPECT_FALSE(folder_status(payload, dirs, kit_root()).onDrive);
  // kit was taken before VELLUMAR_DRIVE was set, hence onDrive false although a later call gave
  // true.
  EXPECT_TRUE(folder_status_json(kit).find("\"isKit\": true,\n  \"onDrive\": false,\n  \"missing\": null") !=
              std::string::npos);
}

TEST_F(KitInstallTest, CheckedOfficeFillsItsAddressesAndOthersAreFlagged) {
  auto checked = kit_install(bundle(), 0, kit_root(), home(), roaming(), std::string("Q10"));
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_FALSE(checked->region_unchecked);
  EXPECT_EQ(read_file(session() / "CLAUDE.md").find("{나이스 주소}"), std::string::npos);
  std::string note = read_file(session() / "공통" / "키트 판.txt");
  // kit_install takes the date from the clock, so the check stops at the century.
  EXPECT_TRUE(note.starts_with("VELLUMAR 업무 세션 키트 · 2.1.5 · Claude · 20")) << note;

  auto other = kit_install(bundle(), 0, kit_root(), home(), roaming(), std::string("B10"));
  ASSERT_TRUE(other);
  // No address pairs are known for this code; the install still succeeds and just raises the flag.
  EXPECT_TRUE(other->region_unchecked);
  auto no_code = kit_install(bundle(), 0, kit_root(), home(), roaming(), std::nullopt);
  ASSERT_TRUE(no_code);
  EXPECT_FALSE(no_code->region_unchecked);
}

}  // namespace
}  // namespace vellumar::registry
