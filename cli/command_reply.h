#pragma once
#include <string>
#include <string_view>

namespace vellumar::cli {

// One command's outcome: the exit code (0 done, 1 partial, 2 failure or wrong command) and the
// text printed to standard output with one line end after it.
struct CommandReply {
  int code = 0;
  std::string text;
};

inline CommandReply reply_ok(std::string text) { return {0, std::move(text)}; }
inline CommandReply reply_fail(std::string text) { return {2, std::move(text)}; }

// The text without trailing white space (any Unicode white space).
std::string trim_reply_end(std::string_view text);

}  // namespace vellumar::cli
