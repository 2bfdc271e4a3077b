#pragma once
// The small encoders of the Google sign-in: percent and form encoding, the callback's query
// decoding, URL-safe Base64, SHA-256, random bytes and the clock.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace vellumar::school {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// ASCII letters, digits and "-", ".", "_", "~" stay; every other byte becomes "%XX".
std::string percent_encode(std::string_view text);
// The HTML form encoding: a space becomes "+", letters, digits and "*", "-", ".", "_" stay,
// every other byte becomes "%XX"; pairs joined by "&".
std::string form_encode(const FormPairs& pairs);

// "+" becomes a space, "%XX" its byte (a "%" without two hex digits stays); the bytes are then
// read as UTF-8 with invalid sequences replaced.
std::string query_component_decode(std::string_view text);
// Splits at "&" (empty pieces skipped) and at each piece's first "="; both sides decoded.
FormPairs query_decode(std::string_view query);
// The value of the first pair with that name.
const std::string* query_value(const FormPairs& pairs, std::string_view name);

// URL-safe Base64 without "=" padding.
std::string base64url(std::string_view bytes);
// The 32-byte SHA-256 digest.
std::string sha256_digest(std::string_view bytes);
// `count` bytes from the system's cryptographic generator.
[[nodiscard]] Result<std::string> random_bytes(std::size_t count);

// Milliseconds since the Unix epoch (UTC).
std::int64_t now_millis();

}  // namespace vellumar::school
