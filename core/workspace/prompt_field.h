#pragma once
// Outside text (school data, reference entries, skill descriptions) placed into an agent's
// hidden prompt. The prompt is made of sections that begin on a line of their own with a
// bracketed marker ("[선생님 글]", "[질문]", "[VELLUMAR ...]"); a field must never forge one.
#include <string>
#include <string_view>

namespace vellumar::workspace {

// The text on one line: every run of line breaks and other control characters becomes one
// space, and a bracketed group that reads as one of the prompt's markers gets round brackets
// instead: compared in Unicode's compatibility form (NFKC), letter case, white space and
// zero-width or other format characters aside, and with look-alike brackets ("【】", "［］")
// counted as square ones. Other brackets stay, so that paths such as
// "[붙임] 계획.hwpx" still name their file. Invalid bytes become U+FFFD.
std::string prompt_field(std::string_view text);

}  // namespace vellumar::workspace
