#pragma once
// The school database: the teacher's view of the school for one day (meals, class, student and
// staff counts, the coming month's academic calendar, the education office's work sites),
// written whole to "학교 DB.json" in the data folder's "학교 DB" folder at every build.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/school/academic.h"
#include "core/school/meals.h"
#include "core/workspace/profile.h"

namespace vellumar::school {

inline constexpr std::string_view kSchoolDbFile = "학교 DB.json";

struct Grade {
  std::uint32_t grade = 0;
  std::string classes;
  std::string students;
  bool operator==(const Grade&) const = default;
};

struct Stats {
  std::vector<Grade> grades;
  std::string total_classes;
  std::string total_students;
  std::vector<std::pair<std::string, std::string>> staff;  // (category, count)
  std::string source;
  std::string base;
  bool operator==(const Stats&) const = default;
};

struct Sites {
  std::string office;  // short name followed by "교육청"
  std::string neis;
  std::string edufine;
  std::string portal;
  bool operator==(const Sites&) const = default;
};

struct Today {
  std::string school;
  std::string date;  // "%Y%m%d"
  std::vector<Meal> meals;
  std::optional<std::string> meal_error;
  Stats stats;
  std::vector<AcademicDay> month;
  std::optional<std::string> month_error;
  std::optional<Sites> sites;
  bool operator==(const Today&) const = default;
};

struct MarkdownSection {
  std::string heading;
  std::string body;
};

// The first "## " line containing `heading` and the text after it up to the next "\n## ".
std::optional<MarkdownSection> markdown_section(std::string_view text, std::string_view heading);

// The education office's work sites by its NEIS code; none for a code outside the table.
std::optional<Sites> office_work_sites(std::string_view office_code);

nlohmann::ordered_json today_to_json(const Today& today);
// Every key required except "meal_error", "month_error" and "sites" (null when absent); other
// keys ignored. None for a value of the wrong type.
std::optional<Today> today_from_json(const nlohmann::ordered_json& value);

// base/학교 DB/학교 DB.json
std::filesystem::path school_db_path(const std::filesystem::path& base);

// Builds today's record, writes it (write failures are ignored) and returns it; never fails:
// the meals' and the calendar's failures are fields of the record.
Today school_db_build(const std::filesystem::path& base,
                      const std::optional<std::filesystem::path>& session,
                      const workspace::School& school, std::chrono::year_month_day today);

// The Korean block, one fact a line, that tells an agent the school's day; none when the file is
// missing or does not read as a record.
std::optional<std::string> school_db_context(const std::filesystem::path& base);

}  // namespace vellumar::school
