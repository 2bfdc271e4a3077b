#pragma once
// Progress lines printed while a command runs, from any thread, one whole line at a time.
#include <string_view>

namespace vellumar::cli {

// Writes "… " and the text as one line to standard output at once.
void print_progress_line(std::string_view text);

}  // namespace vellumar::cli
