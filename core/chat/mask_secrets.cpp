#include "core/chat/mask_secrets.h"

#include <cstdio>
#include <cstdlib>

#include <re2/re2.h>

#include "core/workspace/text_utf8.h"

namespace vellumar::chat {
namespace {

// Tried leftmost-first in this order: a bearer value, the published prefixes of API keys and
// access tokens, then any long run of key-like characters.
constexpr const char* kPattern =
    "[Bb][Ee][Aa][Rr][Ee][Rr]\\s+[A-Za-z0-9._~+/=-]{8,}"
    "|sk-(?:ant-)?[A-Za-z0-9_-]{16,}"
    "|AIza[0-9A-Za-z_-]{30,}"
    "|gh[pousr]_[A-Za-z0-9]{20,}"
    "|github_pat_[A-Za-z0-9_]{20,}"
    "|ya29\\.[A-Za-z0-9._-]{20,}"
    "|xox[abposr]-[A-Za-z0-9-]{10,}"
    "|[A-Za-z0-9_+/=-]{33,}";

const RE2& secret_pattern() {
  static const RE2* re = [] {
    RE2::Options options;
    options.set_log_errors(false);
    auto* compiled = new RE2(kPattern, options);
    if (!compiled->ok()) {
      std::fputs("정규식\n", stderr);
      std::abort();
    }
    return compiled;
  }();
  return *re;
}

bool has_digit_and_letter(std::string_view s) {
  bool digit = false, letter = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') digit = true;
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letter = true;
  }
  return digit && letter;
}

// A long run of letters alone is ordinary text (a path, a word); a mixed one looks like a key.
bool should_mask(std::string_view match) {
  if (match.size() < 33) return true;
  if (workspace::ascii_lower(match.substr(0, 6)) == "bearer") return true;
  if (match.starts_with("sk-") || match.starts_with("AIza")) return true;
  return has_digit_and_letter(match);
}

}  // namespace

std::string mask_secrets(std::string_view text) {
  const RE2& re = secret_pattern();
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  re2::StringPiece input(text.data(), text.size());
  re2::StringPiece match;
  while (pos <= text.size() &&
         re.Match(input, pos, text.size(), RE2::UNANCHORED, &match, 1)) {
    size_t start = static_cast<size_t>(match.data() - text.data());
    out.append(text.substr(pos, start - pos));
    std::string_view m(match.data(), match.size());
    if (should_mask(m)) out.append(kMasked);
    else out.append(m);
    pos = start + match.size();
    if (match.empty()) {
      // The pattern never matches empty text; guard against a loop all the same.
      if (pos < text.size()) out.push_back(text[pos]);
      ++pos;
    }
  }
  if (pos < text.size()) out.append(text.substr(pos));
  return out;
}

}  // namespace vellumar::chat
