#pragma once
// The Korean text of a system error. The C library and the standard library describe errors in
// English (and Windows in its own code page), which would stand inside a Korean line; the
// teacher sees these words instead, with the number kept for the rare error they do not name.
#include <string>
#include <system_error>

namespace vellumar::workspace {

std::string system_error_text(std::error_code ec);
// The same for an errno value.
std::string errno_text(int err);

}  // namespace vellumar::workspace
