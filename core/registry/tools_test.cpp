/*
 * Checks the catalogue, the reading of installed versions, the state labels and the status rows
 * against small folder trees built in a temporary directory. The files written are mostly empty or
 * hold only a version, since the code under test looks at names, presence and that one field. The
 * expected labels are the exact texts the user sees, so a change of wording must be made here too.
 */
#include "core/registry/tools.h"

#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::registry {
namespace {
namespace fs = std::filesystem;
using vellumar::testing::TempDir;
using vellumar::testing::write_file;

// Gives the version as text so that a mismatch prints readably. The id must be in the catalogue,
// because the lookup is dereferenced without a test.
std::optional<std::string> installed_text(const char* id, const fs::path& local) {
  auto v = tool_installed_version(*tool_by_id(id), local);
  if (!v) return std::nullopt;
  return version_text(*v);
}

TEST(ToolCatalogue, OrderFoldersAndEntries) {
  std::vector<std::string> ids, folders;
  for (const auto& t : tool_specs()) {
    ids.emplace_back(t.id);
    folders.emplace_back(t.folder);
  }
  // The order is part of the check: moving an entry in the catalogue fails here.
  EXPECT_EQ(ids, (std::vector<std::string>{"hwpx", "claude-hands", "kakao-pc", "docs", "law", "work-chrome"}));
  EXPECT_EQ(folders, (std::vector<std::string>{"hwpx-mcp", "claude-hands", "kakao-pc", "docs-mcp",
                                               "law-mcp", "work-chrome"}));
  // Ids are case-sensitive.
  EXPECT_EQ(tool_by_id("Hwpx"), nullptr);
  EXPECT_EQ(tool_by_id("docs")->label, "문서·엑셀");
  EXPECT_EQ(tool_dir(*tool_by_id("law"), "/L"), fs::path("/L/Programs/law-mcp"));
  EXPECT_EQ(tool_entry_file(*tool_by_id("kakao-pc")), fs::path("python/python.exe"));
  EXPECT_EQ(tool_entry_file(*tool_by_id("work-chrome")), fs::path("work-chrome.mjs"));
}

TEST(ToolInstalledVersion, WhereEachToolKeepsItsVersion) {
  TempDir tmp;
  const fs::path p = tmp.path() / "Programs";
  write_file(p / "kakao-pc/BUILD.json", R"({"version":"1.4.0"})");
  // The package is deliberately higher than BUILD.json, so the first expectation shows that the
  // file wins by rank and not by version. Once it is removed, 1.5.0 from the folder name shows
  // through.
  write_file(p / "kakao-pc/python/Lib/site-packages/kakao_pc_mcp-1.5.0.dist-info/METADATA", "");
  EXPECT_EQ(installed_text("kakao-pc", tmp.path()), "1.4.0");
  fs::remove(p / "kakao-pc/BUILD.json");
  EXPECT_EQ(installed_text("kakao-pc", tmp.path()), "1.5.0");

  const fs::path site = p / "claude-hands/python/Lib/site-packages";
  fs::create_directories(site / "claude_hands-1.2.0.dist-info");
  // As text 1.10.0 sorts below 1.2.0, so this pair fails if versions are ever compared as strings.
  fs::create_directories(site / "claude_hands-1.10.0.dist-info");
  // The next two folders carry higher versions but must be passed over: one differs in the case of
  // its name, the other does not end in .dist-info.
  fs::create_directories(site / "Claude_hands-9.0.0.dist-info");
  fs::create_directories(site / "claude_hands-8.0.0.egg-info");
  EXPECT_EQ(installed_text("claude-hands", tmp.path()), "1.10.0");

  // The file starts with a UTF-8 byte-order mark, which must not stop it from being read.
  write_file(p / "hwpx-mcp/package.json", "\xEF\xBB\xBF{\"version\":\"0.9.1\"}");
  EXPECT_EQ(installed_text("hwpx", tmp.path()), "0.9.1");
  // A version that is a JSON number counts as unknown.
  write_file(p / "hwpx-mcp/package.json", R"({"version":1})");
  EXPECT_EQ(installed_text("hwpx", tmp.path()), std::nullopt);

  // A leading v is dropped and the missing patch number becomes 0.
  write_file(p / "work-chrome/VELLUMAR.json", R"({"version":"v3.2"})");
  EXPECT_EQ(installed_text("work-chrome", tmp.path()), "3.2.0");
  EXPECT_EQ(installed_text("docs", tmp.path()), std::nullopt);
}

TEST(ToolStateLabel, EveryState) {
  const workspace::Version v{2, 1, 0};
  EXPECT_EQ(tool_state_label(ToolState::not_installed, false), "미설치");
  EXPECT_EQ(tool_state_label(ToolState::update_needed, false), "업데이트 필요");
  EXPECT_EQ(tool_state_label(ToolState::version_unknown, false), "다시 설치 필요(버전 모름)");
  EXPECT_EQ(tool_state_label(ToolState::up_to_date, false), "최신 버전");
  EXPECT_EQ(tool_state_label(ToolState::higher_kept, false, v), "더 높은 버전 2.1.0 있음(그대로 둠)");
  // Broken overrides even the up-to-date state.
  EXPECT_EQ(tool_state_label(ToolState::up_to_date, true), "다시 설치 필요(깨져 있음)");
}

TEST(ToolsStatus, RowsForTheUpdatableTools) {
  // Each case sets up hwpx alone. A folder without an entry file makes a broken install; a folder
  // and entry without a version make an unknown one.
  struct Case {
    const char* what;
    bool folder, entry;
    const char* installed;     // package.json version of hwpx, nullptr: none
    const char* pin_version;   // nullptr: no pin
    const char* status;
    bool can_update;
  } cases[] = {
      {"missing, no pin", false, false, nullptr, nullptr, "미설치", false},
      {"missing, pinned", false, false, nullptr, "1.0.0", "미설치", true},
      {"installed, no pin", true, true, "1.0.0", nullptr, "받을 판 목록 없음", false},
      {"pin without digits", true, true, "1.0.0", "latest", "받을 판 목록 없음", false},
      {"broken, pin without digits", true, false, "1.0.0", "latest", "다시 설치 필요(깨져 있음)", false},
      {"older installed", true, true, "1.0.0", "1.1.0", "업데이트 필요", true},
      {"same", true, true, "1.1.0", "1.1.0", "최신 버전", false},
      {"same but broken", true, false, "1.1.0", "1.1.0", "다시 설치 필요(깨져 있음)", true},
      {"higher installed", true, true, "2.1.0", "2.0.9", "더 높은 버전 2.1.0 있음(그대로 둠)", false},
      {"version unknown", true, true, nullptr, "1.0.0", "다시 설치 필요(버전 모름)", true},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "Programs/hwpx-mcp";
    if (c.folder) fs::create_directories(dir);
    if (c.entry) write_file(dir / "hwpx-mcp.mjs", "");
    // Writing this file needs a case with `folder` set, or a missing install would no longer be
    // missing.
    if (c.installed) write_file(dir / "package.json", std::string("{\"version\":\"") + c.installed + "\"}");
    std::vector<PinEntry> pins;
    if (c.pin_version) pins.push_back({"hwpx", {"@v/hwpx", c.pin_version, "sha512-x"}, "설치본"});
    auto rows = tools_status(tmp.path(), pins);
    // An assertion that stops the test, because the lines below index the rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "hwpx");
    EXPECT_EQ(rows[0].label, "한글 문서");
    EXPECT_EQ(rows[0].status, c.status) << c.what;
    EXPECT_EQ(rows[0].can_update, c.can_update) << c.what;
    // The installed version is shown whatever the pin says, and the allowed text is shown even
    // when it cannot be parsed, as with "latest".
    EXPECT_EQ(rows[0].installed.has_value(), c.installed != nullptr) << c.what;
    EXPECT_EQ(rows[0].allowed.has_value(), c.pin_version != nullptr) << c.what;
    if (c.pin_version) {
      EXPECT_EQ(rows[0].from, "설치본");
    }
    // The other two tools have no folder here, but their rows must still appear, in this order.
    EXPECT_EQ(rows[1].id, "claude-hands");
    EXPECT_EQ(rows[2].id, "kakao-pc");
  }
}

}  // namespace
}  // namespace vellumar::registry
