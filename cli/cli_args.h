#pragma once
// The parsed command line of every console command but `board`.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vellumar::cli {

struct CliArgs {
  // Positional words; the first is the command word.
  std::vector<std::string> words;
  // Named options (`--name value`), each name with its values in order; a value may be empty.
  std::map<std::string, std::vector<std::string>, std::less<>> options;
  bool json = false;
  bool real = false;
  bool bare = false;
  std::optional<std::filesystem::path> profile;
  std::optional<std::string> target;
  std::optional<std::filesystem::path> from;

  // The first non-empty value of the option; none when it is absent or all its values are empty.
  std::optional<std::string> option(std::string_view name) const;
  // True when the option was given at all, with or without a value.
  bool has_option(std::string_view name) const;
};

// Takes the global options out wherever they stand. A missing value after `--from`, `--target`
// or `--profile` gives its message.
[[nodiscard]] Result<CliArgs> scan_args(const std::vector<std::string>& words);

}  // namespace vellumar::cli
