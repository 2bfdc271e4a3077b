#pragma once
// File helpers shared by the kit, skills and agent-file placers.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vellumar::registry {

// Every file below the folder as a path relative to it, sorted component by component.
// Links are listed like files and never entered; unreadable folders add nothing.
std::vector<std::filesystem::path> list_files_sorted(const std::filesystem::path& folder);

// The whole file as bytes, or the system's error text.
[[nodiscard]] Result<std::string> read_bytes(const std::filesystem::path& path);
// Writes the bytes (creating or truncating the file); the parent folder must exist.
[[nodiscard]] Result<void> write_bytes(const std::filesystem::path& path, std::string_view bytes);
// Creates the folder and its parents; the system's error text on failure.
[[nodiscard]] Result<void> make_dirs(const std::filesystem::path& folder);

// Replaces every occurrence of `from` (not empty) by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace vellumar::registry
