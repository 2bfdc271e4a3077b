#pragma once
// UTF-8 checks and trimming by Unicode white space (not only ASCII blanks).
#include <string_view>

namespace vellumar::cli {

bool is_valid_utf8(std::string_view text);
// Without leading and trailing Unicode white space. The text must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_start_white_space(std::string_view text);

}  // namespace vellumar::cli
