#pragma once
// Content digests of kit files: an installed, filled-in text file digests like the kit's own
// copy, so that untouched files can be told from the teacher's edits.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/registry/kit_placeholders.h"

namespace vellumar::registry {

// Extensions md, py, js, txt, json, csv, toml, yaml, yml (any case).
bool is_template_text(const std::filesystem::path& path);

// 64 upper-case hex digits of the SHA-256 of the file's normalised content.
std::string kit_file_digest(std::string_view bytes, const std::filesystem::path& relative,
                            const std::optional<Placeholders>& placeholders);

// The digests of earlier kit releases from {bundle}/kit-known.txt; empty when missing.
std::set<std::string> kit_known(const std::filesystem::path& bundle);

std::string sha256_hex_upper(std::string_view bytes);

}  // namespace vellumar::registry
