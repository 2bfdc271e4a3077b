#pragma once
// The dated facts of the teacher's work-session files and of the console's "calendar.json":
// the school calendar and the semester status of the day, deadlines and pending counts, the
// document production log and the session folders. Read only; nothing here fails.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/board/json_value.h"

namespace vellumar::board {

// The six places under the teacher's "My Drive" folder.
struct SourcePaths {
  std::filesystem::path drive;
  std::filesystem::path session_dir;     // "00 업무 세션"
  std::filesystem::path project_dir;     // "00 프로젝트 세션"
  std::filesystem::path calendar_file;   // .../공통/학교 현황 DB/04 학사일정.md
  std::filesystem::path materials_file;  // .../공통/받을 자료 모음.md
  std::filesystem::path records_file;    // .../공통/문서 생산 기록.csv
};
SourcePaths source_paths(const std::filesystem::path& drive);

struct DateRange {
  std::optional<std::string> name;
  std::optional<std::string> title;
  std::string start;
  std::string end;
};

struct DatedTitle {
  std::string date;
  std::string title;
};

// The most of each file that is read: far past any real one, and small enough that the window's
// poll every two seconds never holds much.
inline constexpr std::size_t kMaxMarkdownBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxRecordsBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxCalendarFileBytes = 8 * 1024 * 1024;

struct SchoolDates {
  bool ok = false;
  std::string source;
  // Why a file that is there was not read (too large, not UTF-8, the system's reason).
  std::optional<std::string> error;
  std::vector<DateRange> semesters;
  std::vector<DateRange> vacations;
  std::vector<DatedTitle> holidays;
  std::vector<DatedTitle> events;
};

struct SchoolStatus {
  std::string semester;
  std::int64_t week = 0;
  std::int64_t schoolDaysLeft = 0;
  std::optional<DateRange> nextVacation;
};

struct Deadline {
  std::string when;
  std::string start;
  std::string due;
  bool range = false;
  std::string title;
  std::string session;
  std::string state;
};

struct Pending {
  bool ok = false;
  std::string source;
  std::optional<std::string> error;
  std::vector<Deadline> deadlines;
  std::vector<std::pair<std::string, std::int64_t>> counts;  // in first-seen order
};

struct RecordRow {
  std::string date;
  std::string session;
  std::string doc;
  std::string where;
  std::string memo;
};

struct Records {
  bool ok = false;
  std::string source;
  std::optional<std::string> error;
  std::vector<RecordRow> rows;
};

struct SessionFolder {
  std::string name;
  std::optional<std::string> folder;
  std::string group;  // "업무" or "프로젝트"
};

struct Sources {
  std::string today;
  SchoolDates school;
  std::optional<SchoolStatus> status;
  Pending pending;
  Records records;
  std::vector<SessionFolder> sessions;
  JsonValue calendar;  // the object of "calendar.json" with "ok" and "events"
};

Sources collect_sources(const SourcePaths& paths, const std::filesystem::path& data_dir,
                        std::chrono::year_month_day today);

// A Saturday, a Sunday, a holiday or a day inside a vacation (dates compared as texts).
bool is_off_day(std::chrono::year_month_day date, const SchoolDates& school);

// Names of the real sub-folders (no links, no names beginning with "."), by code point.
std::vector<std::string> session_folder_names(const std::filesystem::path& folder);

// The records' JSON forms, keys in their written order.
nlohmann::ordered_json date_range_to_json(const DateRange& range);
nlohmann::ordered_json sources_to_json(const Sources& sources);

}  // namespace vellumar::board
