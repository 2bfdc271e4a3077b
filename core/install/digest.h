#pragma once
// Digests used to check what the program installs.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vellumar::install {

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);
// The file's SHA-256, read in pieces of 64 KiB; the error is the system's read error.
[[nodiscard]] Result<std::string> file_sha256(const std::filesystem::path& file);
// Subresource integrity: "sha512-" and the padded standard Base64 of the SHA-512 digest.
std::string sri_sha512(std::string_view bytes);

}  // namespace vellumar::install
