#include "platform/char_class.h"

#include <locale.h>
#include <wctype.h>

namespace vellumar::platform {

namespace {

locale_t utf8_ctype() {
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return utf8;
}

}  // namespace

bool is_unicode_alnum(char32_t cp) {
  locale_t utf8 = utf8_ctype();
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  if (utf8) return iswalnum_l(static_cast<wint_t>(cp), utf8) != 0;
  // Without a UTF-8 locale: the Hangul syllables and jamo, which school names use.
  return (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x1100 && cp <= 0x11FF) ||
         (cp >= 0x3131 && cp <= 0x318E);
}

char32_t to_unicode_lower(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
  locale_t utf8 = utf8_ctype();
  return utf8 ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8)) : cp;
}

}  // namespace vellumar::platform
