#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vellumar::workspace {

// Compared as a triple, major first (so 2.10.0 is newer than 2.9.9).
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;

  auto operator<=>(const Version&) const = default;
};

// The first "a.b" or "a.b.c" in the text (a missing patch is 0, a fourth number is ignored);
// none for an empty text, a text holding "!", or one without such a version.
std::optional<Version> version_parse(std::string_view text);

}  // namespace vellumar::workspace
