/*
 * Tests how the profile and the school are stored in and read back from a settings file in a
 * temporary home. Most tests write raw settings text, load or change a record through the public
 * functions, and compare the result with a record or with the exact JSON text. The profile cases
 * expect a bad member to cost one field, while the school cases expect it to cost the whole
 * record.
 */
#include "core/workspace/profile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/workspace/settings.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing::read_file;
using testing::write_file;

class ProfileTest : public testing::TempHomeTest {
 protected:
  // Writes the text as given, so a case can hold broken JSON or repeated keys that could not be
  // produced by saving a record.
  void settings_text(const std::string& text) { write_file(settings_path(roaming()), text); }
};

// Several members, such as district and tel, are left empty on purpose, so that the round trip
// also covers empty values.
School sample_school() {
  School s;
  s.office_code = "B10";
  s.office = "서울특별시교육청";
  s.code = "7010057";
  s.name = "한빛초등학교";
  s.found_kind = "공립";
  s.classes = {4, 4, 5, 5, 6, 6};
  s.classes_year = 2026;
  return s;
}

TEST_F(ProfileTest, ProfileRoundTripsWithKeyOrderAndLeavesOtherKeysAlone) {
  // The old profile sits between two other keys. The dump below therefore shows that saving
  // replaces it in place and neither moves nor drops its neighbours.
  settings_text(R"({"later":"x","profile":{"name":"old"},"calendars":["a"]})");
  Me me{"김교사", "부장", {"정보", "방과후"}, "업무.hwpx", "/k", "claude", "kim"};
  ASSERT_TRUE(profile_save(roaming(), me));
  EXPECT_EQ(profile_load(roaming()), me);
  json doc = settings_read(roaming());
  EXPECT_EQ(doc.dump(),
            R"({"later":"x","profile":{"name":"김교사","position":"부장","duties":["정보","방과후"],)"
            R"("duty_file":"업무.hwpx","kit_root":"/k","edition":"claude","account":"kim"},"calendars":["a"]})");
}

TEST_F(ProfileTest, UpdatesChangeOnlyTheirFieldsOfTheStoredProfile) {
  settings_text(R"({"profile":{"name":"김","account":"kim"},"later":"x"})");
  // Only the position is set; the name and account must come from the stored profile, and duties,
  // which was never stored, stays empty.
  auto saved = profile_update(roaming(), [](Me& me) { me.position = "부장"; });
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, (Me{.name = "김", .position = "부장", .account = "kim"}));
  EXPECT_EQ(profile_load(roaming()), *saved);
  EXPECT_EQ(settings_read(roaming())["later"], "x");
}

// One damaged member costs only itself: a change keeps every member that reads, and the file as
// it was (with the member that did not read) is kept beside it before the write.
TEST_F(ProfileTest, ADamagedMemberCostsOnlyItselfAndIsKeptAside) {
  // The members that are sound in the first case; the later cases spell out their own text because
  // the damage sits among these members.
  const std::string rest = R"("name":"김교사","kit_root":"/자료","edition":"claude","account":"kim")";
  struct Case {
    const char* what;
    std::string profile;
    Me want;  // after the position is set
  } cases[] = {
      {"duties given as a text", "{" + rest + R"(,"duties":"정보"})",
       Me{"김교사", "부장", {}, "", "/자료", "claude", "kim"}},
      {"edition given as a number", R"({"name":"김교사","kit_root":"/자료","edition":7,"account":"kim"})",
       Me{"김교사", "부장", {}, "", "/자료", "", "kim"}},
      {"the name given twice", R"({"name":"이","kit_root":"/자료","edition":"claude","name":"김교사","account":"kim"})",
       Me{"김교사", "부장", {}, "", "/자료", "claude", "kim"}},
      {"an array with one value too many", R"(["김교사","교사",[],"","/자료","claude","kim","extra"])",
       Me{"김교사", "부장", {}, "", "/자료", "claude", "kim"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the whole settings folder, otherwise the copy set aside by the previous case would be
    // counted in this one.
    fs::remove_all(settings_path(roaming()).parent_path());
    const std::string before = R"({"profile":)" + c.profile + R"(,"calendars":["학교"]})";
    settings_text(before);
    Me loaded = c.want;
    // Before the update the position is whatever was stored: "교사" in the array case, nothing in
    // the object cases, which have no such key.
    loaded.position = c.profile.starts_with("[") ? "교사" : "";
    EXPECT_EQ(profile_load(roaming()), loaded);
    auto saved = profile_update(roaming(), [](Me& me) { me.position = "부장"; });
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, c.want);
    EXPECT_EQ(profile_load(roaming()), c.want);
    EXPECT_EQ(settings_read(roaming())["calendars"], json::array({"학교"}));
    std::vector<std::string> aside;
    for (const auto& e : fs::directory_iterator(settings_path(roaming()).parent_path()))
      if (e.path().filename().string().starts_with("settings.json.bad-")) aside.push_back(read_file(e.path()));
    // Exactly one copy, equal to the text before the update. Comparing the full text shows that
    // the unreadable member survives there, although the settings file no longer has it.
    EXPECT_EQ(aside, std::vector<std::string>{before});
    // The record now reads whole: a further change keeps no second copy.
    ASSERT_TRUE(profile_update(roaming(), [](Me& me) { me.position = "교사"; }));
    // Two names are the settings file and the copy from the first update; a second copy would make
    // three.
    EXPECT_EQ(testing::names_in(settings_path(roaming()).parent_path()).size(), 2u);
  }
}

TEST_F(ProfileTest, EmptyProfileStillWritesEveryKey) {
  // An empty list is written as [] and an empty text as "", not as null, which the readers of
  // these members would refuse.
  EXPECT_EQ(me_to_json(Me{}).dump(),
            R"({"name":"","position":"","duties":[],"duty_file":"","kit_root":"","edition":"","account":""})");
}

TEST_F(ProfileTest, ProfileValuesAreReadByTheRecordRules) {
  struct Case { const char* settings; Me want; };
  // Covers a leading byte order mark, unknown keys, arrays shorter and longer than the record, and
  // wrong types. In ["a",7,[]] the 7 fails for position, yet the name before it is kept. A list
  // with one bad item, ["담임",3], gives no duties at all rather than the first one.
  const Case cases[] = {
      {R"({"profile":{"name":"김"}})", Me{.name = "김"}},
      {R"({"profile":{"name":"김","mood":"good","duties":[]}})", Me{.name = "김"}},
      {"\xEF\xBB\xBF{\"profile\":{\"position\":\"교사\"}}", Me{.position = "교사"}},
      {R"({"profile":["김","교사",["담임"]]})", Me{.name = "김", .position = "교사", .duties = {"담임"}}},
      // A member that does not read costs only its own field.
      {R"({"profile":{"name":"김","duties":"담임"}})", Me{.name = "김"}},
      {R"({"profile":{"name":"김","duties":["담임",3]}})", Me{.name = "김"}},
      {R"({"profile":{"name":7,"account":"kim"}})", Me{.account = "kim"}},
      {R"({"profile":{"name":null}})", Me{}},
      {R"({"profile":{"name":"김","name":"이"}})", Me{.name = "이"}},
      {R"({"profile":["a","b",[],"c","d","e","f","extra"]})", Me{"a", "b", {}, "c", "d", "e", "f"}},
      {R"({"profile":["a",7,[]]})", Me{.name = "a"}},
      // Nothing of a profile reads from these.
      {R"({"profile":"김"})", Me{}},
      {R"({"profile":{"name":"김"})", Me{}},
      {R"({})", Me{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    settings_text(c.settings);
    EXPECT_EQ(profile_load(roaming()), c.want);
  }
}

TEST_F(ProfileTest, MissingSettingsGiveTheEmptyProfileAndNoSchool) {
  // No settings file is written here, so its absence has to read as empty and not as an error.
  EXPECT_EQ(profile_load(roaming()), Me{});
  EXPECT_FALSE(school_load(roaming()));
}

TEST_F(ProfileTest, SchoolRoundTripsAndAnAbsentYearIsWrittenAsNull) {
  School s = sample_school();
  ASSERT_TRUE(school_store(roaming(), s));
  EXPECT_EQ(school_load(roaming()), s);

  // The same school without a year: the key must stay in the text with null, and reading that null
  // back must give an absent year rather than void the record.
  s.classes_year.reset();
  json j = school_to_json(s);
  EXPECT_EQ(j.dump(),
            R"({"office_code":"B10","office":"서울특별시교육청","district":"","code":"7010057",)"
            R"("name":"한빛초등학교","kind":"","address":"","tel":"","fax":"","homepage":"","zip":"",)"
            R"("founded":"","found_kind":"공립","classes":[4,4,5,5,6,6],"classes_year":null})");
  ASSERT_TRUE(school_store(roaming(), s));
  // The search text has a space after the colon, unlike the dump above, because the file is
  // written in an indented layout.
  EXPECT_NE(read_file(settings_path(roaming())).find("\"classes_year\": null"), std::string::npos);
  auto back = school_load(roaming());
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->classes_year);
  EXPECT_EQ(*back, s);
}

TEST_F(ProfileTest, SchoolValuesAreReadByTheRecordRules) {
  struct Case { const char* school; bool readable; };
  // The numbers sit on the edges of the ranges: 4294967295 is the largest 32-bit unsigned value
  // and 4294967296 is one too many; -2147483648 is the smallest 32-bit signed value and 2147483648
  // is one above the largest. 3.0 is refused for being a float, whatever its value.
  const Case cases[] = {
      {R"({"name":"한빛","extra":{"any":1}})", true},
      {R"({"name":"한빛","classes":[],"classes_year":null})", true},
      {R"({"classes":[4294967295],"classes_year":-2147483648})", true},
      {R"(["B10","서울"])", true},
      {R"({"classes":[-1]})", false},
      {R"({"classes":[4294967296]})", false},
      {R"({"classes":[3.0]})", false},
      {R"({"classes":"3,3"})", false},
      {R"({"classes_year":"2026"})", false},
      {R"({"classes_year":2147483648})", false},
      {R"({"tel":12})", false},
      {R"({"name":"a","name":"b"})", false},
      {R"(null)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.school);
    settings_text(std::string(R"({"school":)") + c.school + "}");
    EXPECT_EQ(school_load(roaming()).has_value(), c.readable);
  }
  // The table above only checks whether a school comes back; this checks its content, with the
  // unknown key leaving no trace.
  settings_text(R"({"school":{"name":"한빛","extra":1}})");
  School want;
  want.name = "한빛";
  EXPECT_EQ(school_load(roaming()), want);
  // The outer closing brace is missing, so the document itself does not parse, though the school
  // object inside it is complete.
  settings_text(R"({"school":{"name":"한빛"})");
  EXPECT_FALSE(school_load(roaming())) << "a damaged file gives none";
}

TEST_F(ProfileTest, RepeatedKeysElsewhereDoNotVoidTheRecord) {
  // The repeat is inside "other", so both the lenient and the strict reading must ignore it.
  settings_text(R"({"other":{"a":1,"a":2},"profile":{"name":"김"},"school":{"name":"한빛"}})");
  EXPECT_EQ(profile_load(roaming()).name, "김");
  ASSERT_TRUE(school_load(roaming()));
}

}  // namespace
}  // namespace vellumar::workspace
