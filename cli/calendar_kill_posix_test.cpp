// `calendar add` killed on its way, through the built console program: a private iCal address is
// never left in the vault without its name; what a dead run left, the next run clears.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/run_program.h"
#include "testsupport/stop_write.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

class CalendarKillTest : public testing::TempHomeTest {
 protected:
  testing::ProgramRun add(const std::string& name, const std::string& address,
                          const testing::StopAt* stop = nullptr) {
    testing::RunOptions options;
    options.stdin_bytes = address;
    if (stop) options.env = testing::stop_env(*stop);
    return testing::run_program(VELLUMAR_CLI_PATH, {"calendar", "add", name}, options);
  }
  nlohmann::json settings() const {
    return nlohmann::json::parse(read_file(roaming() / "VELLUMAR" / "settings.json"));
  }
};

TEST_F(CalendarKillTest, AKilledAddLeavesNoAddressWithoutItsName) {
  ASSERT_EQ(add("가족", "https://cal.example/family.ics").code, 0);
  struct Case {
    const char* what;
    testing::StopAt stop;
  } cases[] = {
      {"inside the write of the address", {.write = "/ical/학교"}},
      {"after the address, before the name is listed", {.rename = "/VELLUMAR/settings.json$", .after = 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto killed = add("학교", "https://cal.example/private-token.ics", &c.stop);
    ASSERT_EQ(killed.code, 128 + 9) << killed.out;
    EXPECT_EQ(settings()["calendars"], nlohmann::json::array({"가족"}));

    // The next run, whatever it adds, takes the unlisted address out again.
    auto next = add("동아리", "https://cal.example/club.ics");
    ASSERT_EQ(next.code, 0) << next.out;
    EXPECT_FALSE(fs::exists(vault() / "ical" / "학교"));
    EXPECT_EQ(read_file(vault() / "ical" / "가족"), "https://cal.example/family.ics");
    EXPECT_EQ(settings()["calendars"], nlohmann::json::array({"가족", "동아리"}));
    EXPECT_FALSE(settings().contains("calendarsAdding"));
    EXPECT_EQ(testing::names_in(roaming() / "VELLUMAR"), std::vector<std::string>{"settings.json"});

    ASSERT_EQ(testing::run_program(VELLUMAR_CLI_PATH, {"calendar", "remove", "동아리"}).code, 0);
  }
}

}  // namespace
}  // namespace vellumar::cli
