#pragma once
// The school's meals of one day from NEIS, with one cache file per asked day in the data
// folder's "학교 DB" folder ("급식 <day>.json").
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/school/neis.h"
#include "core/workspace/profile.h"
#include "platform/result.h"

namespace vellumar::school {

inline constexpr std::string_view kSchoolDbFolder = "학교 DB";

// `allergy` has one entry per dish, empty for a dish without allergy numbers.
struct Meal {
  std::string kind;
  std::vector<std::string> dishes;
  std::vector<std::string> allergy;
  std::string calories;
  bool operator==(const Meal&) const = default;
};

// JSON array of {"kind","dishes","allergy","calories"} objects.
nlohmann::ordered_json meals_to_json(const std::vector<Meal>& meals);
// All four keys required in each object (other keys ignored); none when anything is missing.
std::optional<std::vector<Meal>> meals_from_json(const nlohmann::ordered_json& value);

// The meals of a "mealServiceDietInfo" reply.
[[nodiscard]] Result<std::vector<Meal>> neis_meals_parse(std::string_view reply);

// base/학교 DB/급식 <day>.json
std::filesystem::path meal_cache_path(const std::filesystem::path& base, std::string_view day);

// The day's meals ("%Y%m%d"): a cached non-empty day for good, a cached empty day for an hour,
// else fetched from NEIS and cached (failures to write are ignored; a failed fetch writes
// nothing).
[[nodiscard]] Result<std::vector<Meal>> school_meals_of_day(const std::filesystem::path& base,
                                                            const workspace::School& school,
                                                            std::string_view day,
                                                            NeisView* view = nullptr);

}  // namespace vellumar::school
