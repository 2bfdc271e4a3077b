#pragma once
// Small readers of the agents' JSON lines, shared by the three stream readers.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vellumar::chat {

// The string at `key` of an object; empty text otherwise.
std::string json_str(const nlohmann::json& value, std::string_view key);
// The non-negative integer at `key`; 0 otherwise.
std::uint64_t json_u64(const nlohmann::json& value, std::string_view key);
// The value at `key` of an object; a null value otherwise.
const nlohmann::json& json_at(const nlohmann::json& value, std::string_view key);

std::optional<std::string> first_nonempty(std::initializer_list<std::string> candidates);
// The first candidate that is not blank, returned untrimmed.
std::optional<std::string> first_nonblank(std::initializer_list<std::string> candidates);
std::string or_error_word(const std::optional<std::string>& text);

// One-line hint of a tool call's input: the first string under a known key, cut to 120
// characters and masked.
std::string tool_summary(const nlohmann::json& input);

// The first line of a text, trimmed.
std::string first_line_trimmed(std::string_view text);

}  // namespace vellumar::chat
