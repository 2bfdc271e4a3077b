#include "platform/char_class.h"

#include <windows.h>

namespace vellumar::platform {

namespace {

int utf16_units(char32_t cp, wchar_t (&units)[2]) {
  if (cp < 0x10000) {
    units[0] = static_cast<wchar_t>(cp);
    return 1;
  }
  units[0] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
  units[1] = static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  return 2;
}

}  // namespace

bool is_unicode_alnum(char32_t cp) {
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  wchar_t units[2];
  const int count = utf16_units(cp, units);
  WORD types[2] = {};
  if (!GetStringTypeW(CT_CTYPE1, units, count, types)) return false;
  return (types[0] & (C1_ALPHA | C1_DIGIT)) != 0;
}

// The C runtime's towlower and the C++ locales of this tool chain know only ASCII; the
// system's invariant case table knows every script.
char32_t to_unicode_lower(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return cp;
  wchar_t units[2];
  const int count = utf16_units(cp, units);
  wchar_t lower[2];
  if (LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, units, count, lower, 2) != count) return cp;
  if (count == 1) return lower[0];
  return 0x10000 + ((static_cast<char32_t>(lower[0]) - 0xD800) << 10) +
         (static_cast<char32_t>(lower[1]) - 0xDC00);
}

}  // namespace vellumar::platform
