#include "cli/cli_args.h"

namespace vellumar::cli {

std::optional<std::string> CliArgs::option(std::string_view name) const {
  auto it = options.find(name);
  if (it == options.end()) return std::nullopt;
  for (const auto& v : it->second)
    if (!v.empty()) return v;
  return std::nullopt;
}

bool CliArgs::has_option(std::string_view name) const { return options.contains(name); }

Result<CliArgs> scan_args(const std::vector<std::string>& words) {
  CliArgs args;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const bool has_next = i + 1 < words.size();
    if (w == "--json") {
      args.json = true;
    } else if (w == "--real") {
      args.real = true;
    } else if (w == "--bare") {
      args.bare = true;
    } else if (w == "--tools") {
      // Named in the install command's usage; it changes nothing.
    } else if (w == "--from") {
      if (!has_next) return fail("--from 뒤에 꾸러미 폴더가 없습니다");
      args.from = std::filesystem::path(words[++i]);
    } else if (w == "--target") {
      if (!has_next) return fail("--target 뒤에 AI 이름이 없습니다");
      args.target = words[++i];
    } else if (w == "--profile") {
      if (!has_next) return fail("--profile 뒤에 폴더가 없습니다");
      args.profile = std::filesystem::path(words[++i]);
    } else if (w.size() >= 3 && w.starts_with("--") && w != "--help" && w != "--version") {
      std::string value;
      if (has_next && (words[i + 1].size() < 2 || !words[i + 1].starts_with("--")))
        value = words[++i];
      args.options[w.substr(2)].push_back(std::move(value));
    } else {
      args.words.push_back(w);
    }
  }
  return args;
}

}  // namespace vellumar::cli
