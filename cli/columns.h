#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vellumar::cli {

// Left-aligns the text in `width` columns counted in code points; a longer text is not cut.
std::string pad_right(std::string_view text, std::size_t width);

}  // namespace vellumar::cli
