#pragma once
// Finding schools by name in the NEIS school information service (one page of five rows), the
// same search for the desktop window and the console.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/workspace/profile.h"
#include "platform/result.h"

namespace vellumar::school {

struct SchoolSearchReply {
  std::uint64_t total = 0;  // how many schools the service knows for the name
  std::vector<workspace::School> schools;
};

// The 17 education offices' NEIS codes; a filter other than these is dropped.
bool is_office_code(std::string_view code);

// The name is trimmed and must hold two characters or more; `office` filters only when it is
// one of the 17 codes.
[[nodiscard]] Result<SchoolSearchReply> school_search(std::string_view name,
                                                      const std::optional<std::string>& office);

// {"total", "schools"} with every School in its record form.
nlohmann::ordered_json school_search_to_json(const SchoolSearchReply& reply);

}  // namespace vellumar::school
