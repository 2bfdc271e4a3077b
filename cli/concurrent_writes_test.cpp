// Many console processes at once on the same files, as agents in parallel sessions run them:
// every run that reports success really wrote, and nothing of another run is lost.
#include <algorithm>
#include <chrono>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/connect_fixture.h"
#include "core/install/digest.h"
#include "core/install/test_archives.h"
#include "core/workspace/file_lock.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using vellumar::testing::ParallelRun;
using vellumar::testing::ProgramRun;
using vellumar::testing::names_in;
using vellumar::testing::read_file;
using vellumar::testing::write_file;

// Names that only a run cut short or a lock left open would leave.
std::vector<std::string> leftovers_in(const fs::path& dir) {
  std::vector<std::string> left;
  for (const std::string& name : names_in(dir))
    if (name.find(".tmp") != std::string::npos || name.find(".lock") != std::string::npos ||
        name.find(".new") != std::string::npos)
      left.push_back(name);
  return left;
}

class ConcurrentWrites : public vellumar::testing::TempHomeTest {
 protected:
  std::vector<ProgramRun> at_once(const std::vector<ParallelRun>& runs) {
    const auto start = std::chrono::steady_clock::now();
    auto results = vellumar::testing::run_at_once(VELLUMAR_CLI_PATH, runs);
    took = std::chrono::steady_clock::now() - start;
    return results;
  }
  std::chrono::steady_clock::duration took{};
};

TEST_F(ConcurrentWrites, SettingsKeepEveryWritersChange) {
  const fs::path settings = roaming() / "VELLUMAR" / "settings.json";
  write_file(settings, R"({"later": {"kept": true}})");
  constexpr int kCalendars = 20;
  std::vector<ParallelRun> runs;
  for (int i = 0; i < kCalendars; ++i)
    runs.push_back({{"calendar", "add", fmt::format("c{}", i)}, fmt::format("https://cal.example/{}.ics", i)});
  // The profile's fields are changed by other runs at the same moment.
  runs.push_back({{"me", "set", "--real", "--name", "김하나"}, ""});
  runs.push_back({{"me", "set", "--real", "--position", "부장"}, ""});
  runs.push_back({{"me", "set", "--real", "--duty-file", "업무.hwpx"}, ""});
  runs.push_back({{"me", "set", "--real", "--duties", "정보,방과후"}, ""});
  auto results = at_once(runs);
  for (int i = 0; i < kCalendars; ++i) {
    EXPECT_EQ(results[i].code, 0) << results[i].out;
    EXPECT_EQ(results[i].out, fmt::format("c{}: 주소를 보관소에 넣었습니다\n", i));
    EXPECT_EQ(read_file(vault() / "ical" / fmt::format("c{}", i)), fmt::format("https://cal.example/{}.ics", i));
  }
  for (std::size_t i = kCalendars; i < results.size(); ++i) EXPECT_EQ(results[i].code, 0) << results[i].out;

  json doc = json::parse(read_file(settings), nullptr, false);
  ASSERT_TRUE(doc.is_object()) << read_file(settings);
  std::set<std::string> names;
  for (const json& n : doc["calendars"]) names.insert(n.get<std::string>());
  EXPECT_EQ(names.size(), std::size_t{kCalendars});
  EXPECT_EQ(doc["calendars"].size(), std::size_t{kCalendars});
  EXPECT_EQ(doc["later"], json({{"kept", true}}));
  EXPECT_EQ(doc["profile"]["name"], "김하나");
  EXPECT_EQ(doc["profile"]["position"], "부장");
  EXPECT_EQ(doc["profile"]["duty_file"], "업무.hwpx");
  EXPECT_EQ(doc["profile"]["duties"], json({"정보", "방과후"}));
  EXPECT_EQ(names_in(settings.parent_path()), std::vector<std::string>{"settings.json"});
}

// A run that cannot get the lock in time says so and writes nothing, not even the address.
TEST_F(ConcurrentWrites, AWriterThatCannotLockWritesNothing) {
  const fs::path settings = roaming() / "VELLUMAR" / "settings.json";
  write_file(settings, R"({"calendars": ["학교"]})");
  auto held = workspace::lock_file(settings);
  ASSERT_TRUE(held) << held.error();
  const auto start = std::chrono::steady_clock::now();
  auto run = vellumar::testing::run_program(VELLUMAR_CLI_PATH, {"calendar", "add", "가족"},
                                            {.stdin_bytes = "https://cal.example/f.ics"});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(run.out, "「settings.json」 파일을 다른 작업이 쓰고 있습니다. 잠시 후 다시 시도하세요.\n");
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(read_file(settings), R"({"calendars": ["학교"]})");
  EXPECT_FALSE(fs::exists(vault() / "ical" / "가족"));
}

TEST_F(ConcurrentWrites, ReferenceEntriesAllLand) {
  constexpr int kRuns = 20;
  std::vector<ParallelRun> runs;
  for (int i = 0; i < kRuns; ++i)
    runs.push_back({{"db", "add", "--name", fmt::format("자료 {}", i), "--url", fmt::format("https://example.org/{}", i)}, ""});
  auto results = at_once(runs);
  for (const auto& r : results) {
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.out.starts_with("적음: [자료] 자료 ")) << r.out;
  }
  json store = json::parse(read_file(data() / "refs.json"), nullptr, false);
  ASSERT_TRUE(store.is_object()) << read_file(data() / "refs.json");
  std::set<std::string> names, ids;
  for (const json& item : store["items"]) {
    names.insert(item["name"].get<std::string>());
    ids.insert(item["id"].get<std::string>());
  }
  for (int i = 0; i < kRuns; ++i) EXPECT_TRUE(names.contains(fmt::format("자료 {}", i))) << i;
  EXPECT_EQ(ids.size(), store["items"].size());
  EXPECT_EQ(leftovers_in(data()), std::vector<std::string>{});
}

// Every tool into every agent target, one process per tool and target, all at once: six or
// more writers on each configuration file, JSON and TOML alike, with the agents' own content.
TEST_F(ConcurrentWrites, AgentConfigurationEntriesAllLand) {
  testing::Profile p(root() / "profile");
  p.agents_present();
  p.install_node();
  p.install_relay();
  p.install_hwpx("1.2.0");
  p.install_docs("2.0.0");
  p.install_python_tool("claude-hands");
  p.install_python_tool("kakao-pc");
  write_file(p.script("work-chrome", "work-chrome.mjs"), "// chrome\n");
  write_file(p.script("law-mcp", "law-mcp.mjs"), "// law\n");
  write_file(p.programs() / "vellumar-node" / "node_modules" / "npm" / "bin" / "npx-cli.js", "");
  write_file(p.claude_code(), "{\n  \"projects\": {\"/work\": {\"allowedTools\": []}}\n}\n");
  write_file(p.codex(), "model = \"gpt-5\"\n\n[profiles.fast]\nmodel = \"gpt-5-mini\"\n");

  const std::vector<std::string> tools = {"hwpx", "claude-hands", "kakao-pc", "docs", "law", "work-chrome"};
  const std::vector<std::string> targets = {"code", "desktop", "antigravity", "codex"};
  std::vector<ParallelRun> runs;
  for (const auto& target : targets)
    for (const auto& tool : tools)
      runs.push_back({{"register", tool, "--target", target, "--profile", p.home().string(), "--json"}, ""});
  for (const std::string target : {"code", "codex"})
    runs.push_back({{"module", "add", "playwright", "--target", target, "--profile", p.home().string(), "--json"}, ""});
  auto results = at_once(runs);
  for (const auto& r : results) {
    EXPECT_EQ(r.code, 0) << r.out << r.err << r.start_error;
    json rows = json::parse(r.out, nullptr, false);
    ASSERT_TRUE(rows.is_array() && rows.size() == 1) << r.out;
    EXPECT_EQ(rows[0]["outcome"]["result"], "wrote") << r.out;
    EXPECT_EQ(rows[0]["outcome"]["written"]["changed"], true) << r.out;
  }

  std::vector<std::string> with_module = tools;
  with_module.push_back("playwright");
  for (const fs::path& file : {p.claude_code(), p.claude_desktop(), p.antigravity()}) {
    json doc = json::parse(read_file(file), nullptr, false);
    ASSERT_TRUE(doc.is_object()) << file << "\n" << read_file(file);
    std::set<std::string> names;
    for (const auto& [name, entry] : doc["mcpServers"].items()) names.insert(name);
    const bool code = file == p.claude_code(), agy = file == p.antigravity();
    std::set<std::string> wanted(code ? with_module.begin() : tools.begin(), code ? with_module.end() : tools.end());
    if (agy) wanted.erase("hwpx"), wanted.insert("hwpx-mcp");
    EXPECT_EQ(names, wanted) << file;
    EXPECT_EQ(leftovers_in(file.parent_path()), std::vector<std::string>{}) << file;
  }
  json code = json::parse(read_file(p.claude_code()));
  EXPECT_EQ(code["projects"], json({{"/work", {{"allowedTools", json::array()}}}}));
  const std::string toml = read_file(p.codex());
  EXPECT_TRUE(toml.starts_with("model = \"gpt-5\"\n\n[profiles.fast]\nmodel = \"gpt-5-mini\"\n")) << toml;
  for (const auto& name : with_module)
    EXPECT_NE(toml.find(fmt::format("[mcp_servers.{}]", name)), std::string::npos) << name << "\n" << toml;
  EXPECT_EQ(leftovers_in(p.codex().parent_path()), std::vector<std::string>{});
}

// Runs killed while writing left their full temporary files beside the configuration file: the
// next run clears them and writes, however many there are.
TEST_F(ConcurrentWrites, TemporariesOfKilledRunsNeverStopARegister) {
  testing::Profile p(root() / "profile");
  p.agents_present();
  p.install_node();
  p.install_hwpx("1.2.0");
  write_file(p.claude_code(), "{}\n");
  write_file(p.home() / ".claude.json.tmp-vellumar", "{\"half\": ");
  for (int n = 2; n <= 1000; ++n) write_file(p.home() / fmt::format(".claude.json.tmp-vellumar-{}", n), "{}");
  auto run = vellumar::testing::run_program(
      VELLUMAR_CLI_PATH, {"register", "hwpx", "--target", "code", "--profile", p.home().string()});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(read_file(p.claude_code()).find("\"hwpx\""), std::string::npos);
  EXPECT_EQ(leftovers_in(p.home()), std::vector<std::string>{});
}

// Twenty installs of one 400-file item at once: one places it, the others find it in place, and
// the folder holds the whole copy with nothing staged or locked beside it.
TEST_F(ConcurrentWrites, ToolInstallsOfOneItemPlaceOneWholeCopy) {
  const fs::path payload = root() / "payload";
  std::vector<install::testing::Entry> entries;
  entries.push_back(install::testing::file_entry("docs/docs-mcp.mjs", "// docs"));
  for (int i = 0; i < 400; ++i)
    entries.push_back(install::testing::file_entry(fmt::format("docs/lib/f{:03}.js", i), fmt::format("// {}", i)));
  fs::create_directories(payload);
  install::testing::write_archive(payload / "docs.zip", install::testing::ArchiveKind::zip, entries);
  json list = {{"built", "t"},
               {"items",
                {{"docs", {{"version", "1.0.0"}, {"kind", "zip"}, {"path", "docs.zip"},
                           {"check", "docs-mcp.mjs"}, {"sha256", *install::file_sha256(payload / "docs.zip")}}}}}};
  write_file(payload / "payload.json", list.dump());
  const fs::path profile = root() / "p";
  const fs::path programs = profile / "AppData" / "Local" / "Programs";

  std::vector<ParallelRun> runs(20, ParallelRun{{"install", "--profile", profile.string(), "--from",
                                                 payload.string(), "docs", "--json"}, ""});
  auto results = at_once(runs);
  int placed = 0;
  for (const auto& r : results) {
    EXPECT_EQ(r.code, 0) << r.out << r.err << r.start_error;
    json rows = json::parse(r.out, nullptr, false);
    ASSERT_TRUE(rows.is_array() && rows.size() == 1) << r.out;
    const std::string result = rows[0]["result"];
    EXPECT_TRUE(result == "placed" || result == "kept") << r.out;
    placed += result == "placed";
  }
  EXPECT_EQ(placed, 1);
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(programs / "docs-mcp")) files += e.is_regular_file();
  EXPECT_EQ(files, 402u);  // the 401 entries and the install stamp
  EXPECT_EQ(names_in(programs), std::vector<std::string>{"docs-mcp"});
}

}  // namespace
}  // namespace vellumar::cli
