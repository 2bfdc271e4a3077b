#include "core/workspace/open_url.h"

#include <fmt/format.h>

#include "core/workspace/utf8.h"
#include "platform/shell.h"

namespace vellumar::workspace {

namespace {

// White space or control characters could split the address or smuggle options into the
// opener's command line.
bool holds_space_or_control(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const char32_t c = utf8_next(text, pos);
    if (is_unicode_space(c) || is_unicode_control(c)) return true;
  }
  return false;
}

}  // namespace

Result<void> open_url(std::string_view address) {
  if (!address.starts_with("https://") && !address.starts_with("http://"))
    return fail("웹 주소만 엽니다");
  if (holds_space_or_control(address)) return fail("웹 주소만 엽니다");
  if (int code = platform::shell_open(std::string(address)); code != 0)
    return fail(fmt::format("브라우저를 열지 못했습니다(코드 {})", code));
  return {};
}

}  // namespace vellumar::workspace
