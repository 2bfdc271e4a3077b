#pragma once
// Placeholders of the work-session kit: "{업무 세션 폴더}", "{자료 폴더}" and the education
// office's addresses, filled into the kit's text files.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vellumar::registry {

// Ordered (key, value) pairs; keys carry their braces.
using Placeholders = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kSessionKey = "{업무 세션 폴더}";
inline constexpr const char* kRootKey = "{자료 폴더}";

// The two path pairs first, then the extra pairs in their order.
Placeholders kit_placeholders(const std::filesystem::path& session,
                              const std::filesystem::path& kit_root, const Placeholders& extra);

// The education office's addresses as ("{label}", address) pairs, in the office table's order;
// empty for an office without checked addresses.
Placeholders office_placeholders(const std::string& office_code);

// The kit root is the session's parent (or the session itself); the school of the settings
// adds its office's addresses.
Placeholders kit_placeholders_for_profile(const std::filesystem::path& roaming,
                                          const std::filesystem::path& session);

// Every occurrence of each key replaced by its value, pair by pair in order.
std::string fill_placeholders(const Placeholders& placeholders, std::string text);

}  // namespace vellumar::registry
