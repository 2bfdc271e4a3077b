// The zone database that the Windows console carries: found from the program's own folder,
// whatever that folder is called.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {

namespace fs = std::filesystem;

class IcalZonesWin32Test : public testing::TempHomeTest {
 protected:
  // A copy of the console in `folder`, with the zone database beside it or without one.
  fs::path console_in(const fs::path& folder, bool with_zones) {
    const fs::path built(VELLUMAR_CLI_PATH);
    fs::create_directories(folder);
    fs::copy_file(built, folder / built.filename());
    if (with_zones) fs::copy(built.parent_path() / "zoneinfo", folder / "zoneinfo", fs::copy_options::recursive);
    return folder / built.filename();
  }
  // The local start of the first event of a daily series at 09:00 in Phoenix (UTC-7 all year).
  std::string first_start(const fs::path& console) {
    const fs::path feed = root() / "feed.ics";
    testing::write_file(feed, "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;TZID=America/Phoenix:20250505T090000\r\n"
                              "RRULE:FREQ=DAILY\r\nSUMMARY:회의\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    auto run = testing::run_program(console, {"ical-parse", feed.string()}, {.env = {{"TZ", "KST-9"}}});
    EXPECT_EQ(run.code, 0) << run.out << run.err << run.start_error;
    auto events = nlohmann::json::parse(run.out, nullptr, false);
    if (!events.is_array() || events.empty()) return "(none) " + run.out;
    return events[0]["start"].get<std::string>().substr(10);
  }
};

TEST_F(IcalZonesWin32Test, TheZoneDatabaseBesideTheProgramNamesTheHour) {
  struct Case {
    const char* what;
    fs::path folder;
    bool with_zones;
    std::string hour;  // of the first start, in Seoul
  };
  const Case cases[] = {
      {"beside the program", root() / "app", true, "T01:00"},
      {"under a Korean user folder", root() / "Users" / "김선생" / "AppData" / "Local" / "Programs" / "VELLUMAR",
       true, "T01:00"},
      {"none beside the program: the time stays local as written", root() / "bare", false, "T09:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_start(console_in(c.folder, c.with_zones)), c.hour) << c.what;
}

}  // namespace
}  // namespace vellumar::cli
