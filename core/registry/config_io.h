#pragma once
// Whole-file reads of configuration files that other programs may be rewriting.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vellumar::registry {

// One attempt at reading a whole file.
struct FileRead {
  enum class Status { ok, not_found, failed };
  Status status = Status::ok;
  std::string bytes;  // ok
  std::string error;  // failed: the system's description
};

FileRead read_file_once(const std::filesystem::path& path);

// The bytes, or none when the file is absent, or the system's description of the last error.
using ConfigBytes = std::expected<std::optional<std::string>, std::string>;

[[nodiscard]] ConfigBytes read_config_retry(const std::filesystem::path& path);

// The same with the read and the wait handed in, so the retry rules can be shown without
// racing a real file.
[[nodiscard]] ConfigBytes read_config_retry(
    const std::filesystem::path& path,
    const std::function<FileRead(const std::filesystem::path&)>& read,
    const std::function<void(std::chrono::milliseconds)>& wait);

}  // namespace vellumar::registry
