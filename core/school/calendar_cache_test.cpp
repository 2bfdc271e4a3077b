#include "core/school/calendar_cache.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/temp_home.h"

namespace vellumar::school {
namespace {

using testing::write_file;

class CalendarCacheTest : public testing::TempHomeTest {};

TEST_F(CalendarCacheTest, MissingFileIsTheEmptyCache) {
  EXPECT_EQ(ical_cache_load(data()), Cache{});
}

TEST_F(CalendarCacheTest, ReadsEventsWithAndWithoutEnd) {
  write_file(data() / "ical-cache.json",
             R"({"fetchedAt":1735700000,"calendars":[{"name":"a","ok":true,"count":2,"new":1}],)"
             R"("events":[{"start":"2025-05-01","end":null,"allDay":true,"title":"t","calendar":"a"},)"
             R"({"start":"2025-05-02T09:30","end":"2025-05-02T10:30","allDay":false,"title":"u",)"
             R"("calendar":"a","extra":5}],"later":true}  )"
             "\n");
  Cache c = ical_cache_load(data());
  ASSERT_EQ(c.fetched_at, 1735700000);
  ASSERT_EQ(c.calendars.size(), 1u);
  EXPECT_EQ(c.calendars[0], R"({"name":"a","ok":true,"count":2,"new":1})");
  ASSERT_EQ(c.events.size(), 2u);
  EXPECT_EQ(c.events[0], (Event{"2025-05-01", std::nullopt, true, "t", "a"}));
  EXPECT_EQ(c.events[1], (Event{"2025-05-02T09:30", "2025-05-02T10:30", false, "u", "a"}));
  // Written back: compact, keys in order, no "end" for the event without one.
  EXPECT_EQ(compact_json(cache_to_json(c)),
            R"({"fetchedAt":1735700000,"calendars":[{"name":"a","ok":true,"count":2,"new":1}],)"
            R"("events":[{"start":"2025-05-01","allDay":true,"title":"t","calendar":"a"},)"
            R"({"start":"2025-05-02T09:30","end":"2025-05-02T10:30","allDay":false,"title":"u",)"
            R"("calendar":"a"}]})");
}

// The window reads the caches every two seconds: an unchanged file is read as JSON once, and a
// file rewritten at once with a text of the same length is read anew.
TEST_F(CalendarCacheTest, AnUnchangedFileIsReadOnce) {
  const std::string a = R"({"fetchedAt":1,"calendars":[],"events":[{"start":"2025-05-01","allDay":true,"title":"a","calendar":"x"}]})";
  const std::string b = R"({"fetchedAt":1,"calendars":[],"events":[{"start":"2025-05-01","allDay":true,"title":"b","calendar":"x"}]})";
  write_file(data() / "ical-cache.json", a);
  auto first = cache_file_load(data() / "ical-cache.json", false);
  EXPECT_EQ(cache_file_load(data() / "ical-cache.json", false), first);
  write_file(data() / "ical-cache.json", b);
  auto second = cache_file_load(data() / "ical-cache.json", false);
  ASSERT_EQ(second->events.size(), 1u);
  EXPECT_EQ(second->events[0].title, "b");
  EXPECT_EQ(first->events[0].title, "a");  // a reader that has the old one keeps it whole
  std::filesystem::remove(data() / "ical-cache.json");
  EXPECT_EQ(*cache_file_load(data() / "ical-cache.json", false), Cache{});
}

TEST(CacheParse, DamagedFilesReadAsNothing) {
  const std::string ev = R"({"start":"2025-05-01","allDay":true,"title":"t","calendar":"a"})";
  struct Case {
    const char* what;
    std::string text;
    bool reads;
  };
  const Case cases[] = {
      {"plain", R"({"calendars":[],"events":[]})", true},
      {"null time", R"({"fetchedAt":null,"calendars":[],"events":[)" + ev + "]}", true},
      {"fraction time", R"({"fetchedAt":1.5,"calendars":[],"events":[]})", false},
      {"text time", R"({"fetchedAt":"1","calendars":[],"events":[]})", false},
      {"no allDay", R"({"calendars":[],"events":[{"start":"x","title":"t","calendar":"a"}]})", false},
      {"no events", R"({"calendars":[]})", false},
      {"no calendars", R"({"events":[]})", false},
      {"byte-order mark", "\xEF\xBB\xBF" R"({"calendars":[],"events":[]})", false},
      {"second value", R"({"calendars":[],"events":[]} {})", false},
      {"key twice", R"({"calendars":[],"events":[],"events":[]})", false},
      {"key twice in an event",
       R"({"calendars":[],"events":[{"start":"x","start":"y","allDay":true,"title":"t","calendar":"a"}]})",
       false},
      {"not an object", "[]", false},
      {"not JSON", "<html>", false},
      {"end a number", R"({"calendars":[],"events":[{"start":"x","end":3,"allDay":true,"title":"t","calendar":"a"}]})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(cache_parse(c.text, false).has_value(), c.reads) << c.what;
}

TEST(CacheParse, GoogleErrorIsReadOnlyForGoogle) {
  auto g = cache_parse(R"({"fetchedAt":5,"calendars":[],"events":[],"error":"끊김"})", true);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->error, "끊김");
  EXPECT_FALSE(cache_parse(R"({"calendars":[],"events":[],"error":3})", true));
  auto i = cache_parse(R"({"calendars":[],"events":[],"error":3})", false);
  ASSERT_TRUE(i);
  EXPECT_FALSE(i->error);
}

TEST(CacheWrite, EmptyCacheAndRows) {
  Cache c;
  EXPECT_EQ(compact_json(cache_to_json(c)), R"({"fetchedAt":null,"calendars":[],"events":[]})");
  c.calendars = {ical_row_ok("학교", 3), ical_row_failed("b", "응답 404")};
  EXPECT_EQ(compact_json(cache_to_json(c)),
            R"({"fetchedAt":null,"calendars":[{"name":"학교","ok":true,"count":3},)"
            R"({"name":"b","ok":false,"error":"응답 404"}],"events":[]})");
  EXPECT_EQ(cache_parse(compact_json(cache_to_json(c)), false), c);
}

}  // namespace
}  // namespace vellumar::school
