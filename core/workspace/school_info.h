#pragma once
// The school basic information document "학교 기본 정보.md" in the work-session folder's
// "공통" folder: agents read it to know the teacher and the school. Only blank cells are
// filled, so the teacher's own edits survive.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/workspace/profile.h"
#include "platform/result.h"

namespace vellumar::workspace {

inline constexpr std::string_view kSchoolInfoFile = "학교 기본 정보.md";

struct FillPair {
  std::string item;
  std::string value;
};

struct FilledText {
  std::string text;
  std::vector<std::string> filled;  // the items written, in the order of their rows
};

// Writes each pair's value into the blank value cell of the three-cell table row whose item
// cell is the pair's item, with `source` as its source. Rows that hold a value stay as they are.
FilledText fill_md_table(std::string_view text, const std::vector<FillPair>& pairs,
                         std::string_view source);

// Fills the document under the profile's kit root from the profile and, when given, the
// school. Gives the labels filled (none when the document is missing, the kit root blank or
// the work-session folder someone else's), or the error of the final write.
[[nodiscard]] Result<std::vector<std::string>> school_info_write(const Me& me,
                                                                 const std::optional<School>& school);

}  // namespace vellumar::workspace
