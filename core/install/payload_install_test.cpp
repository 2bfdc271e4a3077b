#include "core/install/payload_install.h"

#include <gtest/gtest.h>

#include "core/install/digest.h"
#include "core/install/test_archives.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {
namespace fs = std::filesystem;
using namespace vellumar::install::testing;
using vellumar::testing::read_file;
using vellumar::testing::TempDir;
using vellumar::testing::write_file;

class FixedClockFs : public SwapFs {
 public:
  std::string now_stamp() override { return "20250301-093000"; }
  void sleep_for(std::chrono::milliseconds) override {}
};

class PayloadInstall : public ::testing::Test {
 public:
  TempDir tmp;
  fs::path payload = tmp.path() / "payload";
  fs::path local = tmp.path() / "local";
  fs::path programs = local / "Programs";
  FixedClockFs clock;
  Manifest m{payload, "b1", {}, {}};

  // A zip item named `name` holding the check file "main.mjs" below `name`/.
  Item zip_item(const std::string& name, const std::string& version,
                std::vector<Entry> extra = {}) {
    std::vector<Entry> entries = {folder_entry(name + "/"), file_entry(name + "/main.mjs", version)};
    entries.insert(entries.end(), extra.begin(), extra.end());
    fs::create_directories(payload);
    write_archive(payload / (name + ".zip"), ArchiveKind::zip, entries);
    return Item{version, "zip", name + ".zip", "main.mjs", *file_sha256(payload / (name + ".zip")),
                std::nullopt};
  }
  // A zip of testdata as an item whose files lie below `inner`/ and whose check is "hwpx-mcp.mjs".
  Item fixture_zip(const std::string& file, const std::string& inner) {
    fs::create_directories(payload);
    fs::copy_file(fs::path(VELLUMAR_TESTDATA) / file, payload / file, fs::copy_options::overwrite_existing);
    return Item{"2.0.0", "zip", file, "hwpx-mcp.mjs", *file_sha256(payload / file), inner};
  }
  void stamp(const std::string& folder, const std::string& version, const std::string& sha = "x") {
    write_file(programs / folder / "main.mjs", "old");
    write_file(programs / folder / "VELLUMAR.json",
               "{\"version\":\"" + version + "\",\"sha256\":\"" + sha + "\"}");
  }
  const PayloadRow* row(const std::vector<PayloadRow>& rows, const std::string& id) {
    for (const auto& r : rows)
      if (r.id == id) return &r;
    return nullptr;
  }
};

TEST_F(PayloadInstall, StatusOfEveryVersionState) {
  m.items["docs"] = zip_item("docs", "1.1.0");             // missing
  m.items["law"] = zip_item("law", "1.1.0");               // older stamp
  m.items["work-chrome"] = zip_item("work-chrome", "1.1.0");  // equal, digest differs
  m.items["relay"] = zip_item("relay", "2.1.5");           // equal, same digest
  m.items["vellumar-node"] = zip_item("vellumar-node", "20.0.0");  // higher installed
  m.items["kakao-pc"] = zip_item("kakao-pc", "1.0.0");     // no version found
  m.items["claude-hands"] = zip_item("claude-hands", "1.0.0");  // broken
  m.items["extra"] = zip_item("extra", "1.0.0");           // no install folder
  stamp("law-mcp", "1.0.0");
  stamp("work-chrome", "1.1.0", "old-digest");
  stamp("vellumar-relay", "2.1.5", m.items["relay"].sha256);
  stamp("vellumar-node", "v20.5.1");
  write_file(programs / "kakao-pc" / "main.mjs", "");
  write_file(programs / "claude-hands" / "other", "");

  auto rows = payload_status(m, local);
  struct Expect {
    const char* id;
    const char* decision;
    const char* result;
    const char* installed;
    bool broken, writes;
  } expected[] = {
      {"claude-hands", "다시 설치 필요(깨져 있음)", "다시 설치됨(깨져 있었음)", nullptr, true, true},
      {"docs", "미설치", "설치됨", nullptr, false, true},
      {"kakao-pc", "다시 설치 필요(버전 모름)", "다시 설치됨(버전을 몰랐음)", nullptr, false, true},
      {"law", "업데이트 필요", "업데이트됨(1.0.0 → 1.1.0)", "1.0.0", false, true},
      {"relay", "최신 버전", "최신 버전", "2.1.5", false, false},
      {"vellumar-node", "더 높은 버전 20.5.1 있음(그대로 둠)", "더 높은 버전 20.5.1 있음(그대로 둠)",
       "20.5.1", false, false},
      {"work-chrome", "최신 버전", "최신 버전", "1.1.0", false, true},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& e = expected[i];
    EXPECT_EQ(rows[i].id, e.id);
    EXPECT_EQ(rows[i].decision, e.decision) << e.id;
    EXPECT_EQ(rows[i].result, e.result) << e.id;
    EXPECT_EQ(rows[i].installed.value_or(""), e.installed ? e.installed : "") << e.id;
    EXPECT_EQ(rows[i].broken, e.broken) << e.id;
    EXPECT_EQ(rows[i].writes, e.writes) << e.id;
  }
  EXPECT_EQ(row(rows, "docs")->folder, programs / "docs-mcp");
  EXPECT_EQ(row(rows, "relay")->folder, programs / "vellumar-relay");
  EXPECT_EQ(row(rows, "law")->ours, "1.1.0");

  // Installing all: the kept ones stay, the others are placed with their texts.
  auto reports = payload_install(m, local, {}, clock);
  ASSERT_EQ(reports.size(), 7u);
  for (const auto& r : reports) {
    const auto* st = row(rows, r.id);
    EXPECT_EQ(r.outcome.kind, st->writes ? OutcomeKind::placed : OutcomeKind::kept) << r.id;
    EXPECT_EQ(r.outcome.text, st->result) << r.id;
  }
  EXPECT_EQ(read_file(programs / "work-chrome" / "main.mjs"), "1.1.0");
  EXPECT_EQ(read_file(programs / "vellumar-relay" / "main.mjs"), "old");
  EXPECT_EQ(read_file(programs / "law-mcp.bak-vellumar-20250301-093000" / "main.mjs"), "old");
}

TEST_F(PayloadInstall, ZipItemIsUnpackedStampedAndSwappedIn) {
  m.items["relay"] = zip_item("relay", "2.1.5", {file_entry("relay/sub/a.txt", "a"),
                                                 file_entry("other/skip.txt", "s")});
  const std::string names[] = {"relay"};
  auto reports = payload_install(m, local, names, clock);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].outcome.kind, OutcomeKind::placed);
  EXPECT_EQ(reports[0].outcome.text, "설치됨");
  EXPECT_EQ(reports[0].target, programs / "vellumar-relay");
  EXPECT_EQ(read_file(programs / "vellumar-relay/sub/a.txt"), "a");
  EXPECT_FALSE(fs::exists(programs / "vellumar-relay/skip.txt"));
  EXPECT_EQ(read_file(programs / "vellumar-relay/VELLUMAR.json"),
            "{\n  \"id\": \"relay\",\n  \"version\": \"2.1.5\",\n  \"sha256\": \"" +
                m.items["relay"].sha256 +
                "\",\n  \"placed\": \"20250301-093000\",\n  \"by\": \"VELLUMAR 2.1.5\"\n}\n");
  EXPECT_EQ(vellumar::testing::names_in(programs), std::vector<std::string>{"vellumar-relay"});
}

TEST_F(PayloadInstall, InnerFolderAndFolderItems) {
  fs::create_directories(payload);
  write_archive(payload / "node.zip", ArchiveKind::zip, {file_entry("node-v20/node.exe", "n")});
  m.items["vellumar-node"] = {"20.0.0", "zip", "node.zip", "node.exe",
                              *file_sha256(payload / "node.zip"), "node-v20"};
  write_file(payload / "docs-src/docs-mcp.mjs", "docs");
  write_file(payload / "docs-src/lib/x.js", "x");
  m.items["docs"] = {"1.0.0", "folder", "docs-src", "docs-mcp.mjs", sha256_hex("docs"), std::nullopt};
  auto reports = payload_install(m, local, {}, clock);
  ASSERT_EQ(reports.size(), 2u);
  for (const auto& r : reports) EXPECT_EQ(r.outcome.kind, OutcomeKind::placed) << r.outcome.text;
  EXPECT_EQ(read_file(programs / "vellumar-node/node.exe"), "n");
  EXPECT_EQ(read_file(programs / "docs-mcp/lib/x.js"), "x");
}

TEST_F(PayloadInstall, FailuresLeaveTheInstalledCopyAlone) {
  struct Case {
    const char* what;
    std::function<Item(PayloadInstall&)> item;
    std::string error;
  } cases[] = {
      {"upper-case digest",
       [](PayloadInstall& t) {
         Item i = t.zip_item("law", "2.0.0");
         for (char& c : i.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return i;
       },
       "꾸러미가 깨졌습니다(sha256 이 다름)"},
      {"escaping entry",
       [](PayloadInstall& t) { return t.zip_item("law", "2.0.0", {file_entry("../evil.txt", "e")}); },
       "zip 에 밖으로 나가려는 항목이 있습니다: ../evil.txt"},
      {"missing archive",
       [](PayloadInstall&) { return Item{"2.0.0", "zip", "none.zip", "main.mjs", "ab", std::nullopt}; },
       "꾸러미를 읽지 못했습니다: No such file or directory"},
      {"check file missing",
       [](PayloadInstall& t) {
         Item i = t.zip_item("law", "2.0.0");
         i.check = "law-mcp.mjs";
         return i;
       },
       "새 판에 law-mcp.mjs 가 없습니다"},
      {"missing folder", [](PayloadInstall&) {
         return Item{"2.0.0", "folder", "nowhere", "main.mjs", "ab", std::nullopt};
       },
       "복사하지 못했습니다: No such file or directory"},
      {"entry whose name cannot be read",
       [](PayloadInstall& t) { return t.fixture_zip("unreadable-name.zip", "hwpx"); },
       "zip 항목의 이름을 읽지 못했습니다: Pathname cannot be converted from UTF-8 to current locale."},
      {"folder digest differs", [](PayloadInstall& t) {
         write_file(t.payload / "law-src/main.mjs", "new");
         return Item{"2.0.0", "folder", "law-src", "main.mjs", sha256_hex("other"), std::nullopt};
       },
       "꾸러미가 깨졌습니다(sha256 이 다름)"},
  };
  for (const auto& c : cases) {
    fs::remove_all(programs);
    stamp("law-mcp", "1.0.0");
    m.items.clear();
    m.items["law"] = c.item(*this);
    auto reports = payload_install(m, local, {}, clock);
    ASSERT_EQ(reports.size(), 1u) << c.what;
    EXPECT_EQ(reports[0].outcome.kind, OutcomeKind::failed) << c.what;
    EXPECT_EQ(reports[0].outcome.text, c.error) << c.what;
    EXPECT_EQ(read_file(programs / "law-mcp/main.mjs"), "old") << c.what;
    EXPECT_EQ(vellumar::testing::names_in(programs), std::vector<std::string>{"law-mcp"}) << c.what;
    EXPECT_FALSE(fs::exists(local / "evil.txt")) << c.what;
    EXPECT_FALSE(fs::exists(programs / "evil.txt")) << c.what;
  }
}

// korean-names.zip was made by Python's zipfile, which marks every non-ASCII name as UTF-8, as
// current zip tools do; the tests run in the plain C locale.
TEST_F(PayloadInstall, NamesMarkedAsUtf8AllComeOut) {
  m.items["hwpx"] = fixture_zip("korean-names.zip", "hwpx");
  auto reports = payload_install(m, local, {}, clock);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].outcome.kind, OutcomeKind::placed) << reports[0].outcome.text;
  EXPECT_EQ(reports[0].outcome.text, "설치됨");
  const fs::path target = programs / "hwpx-mcp";
  const std::pair<const char*, const char*> files[] = {
      {"hwpx-mcp.mjs", "// hwpx\n"},
      {"양식/가정통신문.hwpx", "가정통신문"},
      {"공통/키트 판.txt", "판"},
      {"스킬/보고서 쓰기/SKILL.md", "---\nname: 보고서 쓰기\n---\n"},
      {"ñandú·뷁.txt", "뷁"},
  };
  for (const auto& [rel, text] : files) EXPECT_EQ(read_file(target / rel), text) << rel;
  size_t count = 0;
  for (const auto& e : fs::recursive_directory_iterator(target)) count += e.is_regular_file();
  EXPECT_EQ(count, std::size(files) + 1);  // and the stamp
}

// cp949-names.zip holds names as Korean Windows zip tools write them: CP949 bytes without the
// UTF-8 mark (one with a CP949-only syllable whose second byte is ASCII), beside an unmarked
// UTF-8 name and a marked one. Made with Python's zipfile, its name encoding replaced.
TEST_F(PayloadInstall, UnmarkedNamesAreReadAsCp949UnlessTheyAreUtf8) {
  m.items["hwpx"] = fixture_zip("cp949-names.zip", "hwpx");
  auto reports = payload_install(m, local, {}, clock);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].outcome.kind, OutcomeKind::placed) << reports[0].outcome.text;
  EXPECT_EQ(reports[0].outcome.text, "설치됨");
  const fs::path target = programs / "hwpx-mcp";
  EXPECT_EQ(vellumar::testing::names_in(target),
            (std::vector<std::string>{"VELLUMAR.json", "hwpx-mcp.mjs", "공통", "똠방각하.txt", "뷁.txt", "스킬",
                                      "양식"}));
  const std::pair<const char*, const char*> files[] = {
      {"양식/가정통신문.hwpx", "가정통신문"},
      {"공통/키트 판.txt", "판"},
      {"똠방각하.txt", "똠"},
      {"스킬/보고서.md", "utf8"},
      {"뷁.txt", "뷁"},
  };
  for (const auto& [rel, text] : files) EXPECT_EQ(read_file(target / fs::path(rel)), text) << rel;
}

TEST_F(PayloadInstall, UnmarkedNameThatIsNeitherUtf8NorCp949FailsTheItem) {
  stamp("hwpx-mcp", "1.0.0");
  m.items["hwpx"] = fixture_zip("cp949-broken-name.zip", "hwpx");
  auto reports = payload_install(m, local, {}, clock);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].outcome.kind, OutcomeKind::failed);
  EXPECT_EQ(reports[0].outcome.text, "zip 항목의 이름을 읽지 못했습니다(UTF-8 도 CP949 도 아님): hwpx/\uFFFD\uFFFD.txt");
  EXPECT_EQ(read_file(programs / "hwpx-mcp/main.mjs"), "old");
}

#ifndef _WIN32
// A runtime shipped as a zip: its program keeps the execute bits it was packed with and runs from
// the installed folder; a set-user or set-group bit is never taken over.
TEST_F(PayloadInstall, ZipEntriesKeepTheirExecuteBitsAndTheProgramRuns) {
  fs::create_directories(payload);
  write_archive(payload / "node.zip", ArchiveKind::zip,
                {folder_entry("vellumar-node/"),
                 file_entry("vellumar-node/node", "#!/bin/sh\necho \"node $1\"\n", 0755),
                 file_entry("vellumar-node/bin/own", "#!/bin/sh\n", 0700),
                 file_entry("vellumar-node/bin/setid", "#!/bin/sh\n", 06755),
                 file_entry("vellumar-node/lib/a.js", "a", 0644)});
  m.items["vellumar-node"] = {"20.0.0", "zip", "node.zip", "node", *file_sha256(payload / "node.zip"),
                              std::nullopt};
  auto reports = payload_install(m, local, {}, clock);
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].outcome.kind, OutcomeKind::placed) << reports[0].outcome.text;
  const fs::path node = programs / "vellumar-node";
  using fs::perms;
  const perms any_exec = perms::owner_exec | perms::group_exec | perms::others_exec;
  const perms special = perms::set_uid | perms::set_gid | perms::sticky_bit;
  auto mode = [&](const char* rel) { return fs::status(node / rel).permissions(); };
  EXPECT_NE(mode("node") & perms::owner_exec, perms::none);
  EXPECT_NE(mode("bin/own") & perms::owner_exec, perms::none);
  EXPECT_EQ(mode("bin/own") & (perms::group_exec | perms::others_exec), perms::none);
  EXPECT_NE(mode("bin/setid") & perms::owner_exec, perms::none);
  EXPECT_EQ(mode("bin/setid") & special, perms::none);
  EXPECT_EQ(mode("lib/a.js") & any_exec, perms::none);
  auto run = vellumar::testing::run_program(node / "node", {"실행"});
  EXPECT_EQ(run.start_error, "");
  EXPECT_EQ(run.out, "node 실행\n");
  EXPECT_EQ(run.code, 0);
}
#endif

TEST_F(PayloadInstall, NamesPickItemsAndUnknownNamesGiveNothing) {
  m.items["docs"] = zip_item("docs", "1.0.0");
  m.items["law"] = zip_item("law", "1.0.0");
  m.items["mystery"] = zip_item("mystery", "1.0.0");
  const std::string names[] = {"law", "mystery"};
  auto reports = payload_install(m, local, names, clock);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].id, "law");
  EXPECT_FALSE(fs::exists(programs / "docs-mcp"));
  EXPECT_EQ(tool_folder("mystery"), std::nullopt);
  EXPECT_EQ(tool_folder("relay"), "vellumar-relay");
  EXPECT_EQ(tool_folder("hwpx"), "hwpx-mcp");
}

}  // namespace
}  // namespace vellumar::install
