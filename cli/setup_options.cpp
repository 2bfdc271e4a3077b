#include "cli/setup_options.h"

namespace vellumar::cli {
namespace {

std::vector<std::string> non_empty_values(const CliArgs& args, std::string_view name) {
  std::vector<std::string> out;
  if (auto it = args.options.find(name); it != args.options.end())
    for (const auto& v : it->second)
      if (!v.empty()) out.push_back(v);
  return out;
}

}  // namespace

install::Options setup_options(const CliArgs& args) {
  install::Options options;
  if (auto it = args.options.find("edition"); it != args.options.end() && !it->second.empty())
    options.edition = it->second.front();
  if (auto root = args.option("root")) options.root = std::filesystem::path(*root);
  options.kit = args.option("kit") != "no";
  options.modules = non_empty_values(args, "module");
  for (auto& folder : non_empty_values(args, "folder")) options.folders.emplace_back(folder);
  options.privacy = args.option("privacy") != "no";
  const auto add = args.option("add-missing");
  options.add_missing = add == "1" || add == "yes";
  options.targets = non_empty_values(args, "ai");
  return options;
}

}  // namespace vellumar::cli
