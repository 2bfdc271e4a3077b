#include "core/workspace/settings.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/workspace/file_lock.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing::read_file;
using testing::write_file;

class SettingsTest : public testing::TempHomeTest {
 protected:
  fs::path file() const { return settings_path(roaming()); }
  std::vector<fs::path> siblings() const {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(file().parent_path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SettingsTest, PathLiesUnderTheProgramFolderOfRoaming) {
  EXPECT_EQ(settings_path(fs::path("/r")), fs::path("/r/VELLUMAR/settings.json"));
}

TEST_F(SettingsTest, WriteThenReadKeepsMemberOrderAndUnknownKeys) {
  json doc = json::parse(R"({"zeta":1,"profile":{"name":"김"},"alpha":[true,null],"x-unknown":"keep"})");
  ASSERT_TRUE(settings_write(roaming(), doc));
  EXPECT_EQ(read_file(file()),
            "{\n  \"zeta\": 1,\n  \"profile\": {\n    \"name\": \"김\"\n  },\n"
            "  \"alpha\": [\n    true,\n    null\n  ],\n  \"x-unknown\": \"keep\"\n}\n");
  EXPECT_EQ(settings_read(roaming()).dump(), doc.dump());

  ASSERT_TRUE(settings_put(roaming(), "profile", json{{"name", "이"}}));
  EXPECT_EQ(settings_read(roaming()).dump(),
            R"({"zeta":1,"profile":{"name":"이"},"alpha":[true,null],"x-unknown":"keep"})");
  EXPECT_EQ(siblings(), std::vector<fs::path>{"settings.json"}) << "no temporary file is left";
}

TEST_F(SettingsTest, ByteOrderMarkIsDroppedOnReadAndNotWritten) {
  write_file(file(), "\xEF\xBB\xBF{\"onboarded\":false,\"k\":2}");
  EXPECT_EQ(settings_read(roaming()).dump(), R"({"onboarded":false,"k":2})");
  ASSERT_TRUE(onboarded_set(roaming()));
  EXPECT_EQ(read_file(file()), "{\n  \"onboarded\": true,\n  \"k\": 2\n}\n");
}

TEST_F(SettingsTest, OnboardedSetOnAMissingFileCreatesFolderAndFile) {
  ASSERT_FALSE(fs::exists(file().parent_path()));
  ASSERT_TRUE(onboarded_set(roaming()));
  EXPECT_EQ(read_file(file()), "{\n  \"onboarded\": true\n}\n");
}

TEST_F(SettingsTest, DamagedFileReadsEmptyAndIsKeptBesideTheNextWrite) {
  struct Case { const char* what; std::string bytes; };
  const Case cases[] = {
      {"not JSON", "{\"profile\": {\"name\": \"김\""},
      {"an array", "[1, 2]"},
      {"a bare text", "\"hello\""},
      {"a bare BOM", "\xEF\xBB\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file().parent_path());
    write_file(file(), c.bytes);
    EXPECT_EQ(settings_read(roaming()).dump(), "{}");
    ASSERT_TRUE(onboarded_set(roaming()));
    EXPECT_EQ(read_file(file()), "{\n  \"onboarded\": true\n}\n");
    auto names = siblings();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[1].string().starts_with("settings.json.bad-")) << names[1];
    EXPECT_EQ(names[1].string().size(), std::string("settings.json.bad-20261231-093000").size()) << names[1];
    EXPECT_EQ(read_file(file().parent_path() / names[1]), c.bytes);
  }
}

TEST_F(SettingsTest, DamagedCopiesNeverOverwriteEachOther) {
  write_file(file(), "first broken");
  ASSERT_TRUE(onboarded_set(roaming()));
  write_file(file(), "second broken");
  ASSERT_TRUE(onboarded_set(roaming()));
  std::vector<std::string> kept;
  for (const auto& name : siblings())
    if (name.string().starts_with("settings.json.bad-")) kept.push_back(read_file(file().parent_path() / name));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"first broken", "second broken"}));
}

TEST_F(SettingsTest, FailedRenameLeavesTheTargetAndTheTemporaryFile) {
  // A folder in the settings file's place cannot be replaced by a rename.
  write_file(file() / "inner", "x");
  auto r = settings_write(roaming(), json{{"a", 1}});
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
  EXPECT_EQ(read_file(file() / "inner"), "x");
  auto names = siblings();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[1].string().starts_with("settings.json.tmp")) << names[1];
  EXPECT_EQ(read_file(file().parent_path() / names[1]), "{\n  \"a\": 1\n}\n");
}

TEST_F(SettingsTest, ConcurrentWritersNeverShareATemporaryFile) {
  constexpr int kThreads = 8, kWrites = 40;
  std::vector<std::thread> threads;
  std::mutex mu;
  std::vector<std::string> failures;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWrites; ++i) {
        auto written = settings_write(roaming(), json{{"writer", t}, {"round", i}});
        // Writers that never pause keep the lock taken: on a slow machine (Windows under Wine,
        // busy) one that waited its 10 s gives up with the busy text and writes nothing, as
        // the lock's rule says. Any other failure is a writer meeting another's file.
        if (written || written.error() == lock_busy_text(file())) continue;
        std::lock_guard hold(mu);
        failures.push_back(written.error());
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<std::string>{});
  json doc = settings_read(roaming());
  EXPECT_TRUE(doc.contains("writer") && doc.contains("round")) << doc.dump();
  EXPECT_EQ(siblings(), std::vector<fs::path>{"settings.json"});
}

TEST_F(SettingsTest, UpdatesChangeTheFileAsItIsAndAFailedChangeWritesNothing) {
  write_file(file(), "{\"a\": 1}");
  ASSERT_TRUE(settings_update(roaming(), [](json& doc) -> Result<void> {
    doc["b"] = doc["a"].get<int>() + 1;
    return {};
  }));
  const std::string written = read_file(file());
  EXPECT_EQ(written, "{\n  \"a\": 1,\n  \"b\": 2\n}\n");
  auto refused = settings_update(roaming(), [](json& doc) -> Result<void> {
    doc["c"] = 3;
    return fail("안 됨");
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "안 됨");
  EXPECT_EQ(read_file(file()), written);
  EXPECT_EQ(siblings(), std::vector<fs::path>{"settings.json"});
}

TEST_F(SettingsTest, CalendarNamesKeepOnlyTexts) {
  write_file(file(), R"({"calendars": ["학교", 3, "가족", null]})");
  EXPECT_EQ(calendar_names(roaming()), (std::vector<std::string>{"학교", "가족"}));
  write_file(file(), R"({"calendars": "학교"})");
  EXPECT_TRUE(calendar_names(roaming()).empty());
  fs::remove(file());
  EXPECT_TRUE(calendar_names(roaming()).empty());
}

}  // namespace
}  // namespace vellumar::workspace
