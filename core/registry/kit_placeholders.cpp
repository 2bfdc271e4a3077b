#include "core/registry/kit_placeholders.h"

#include "core/registry/kit_files.h"

namespace vellumar::registry {

Placeholders kit_placeholders(const std::filesystem::path& session,
                              const std::filesystem::path& kit_root, const Placeholders& extra) {
  Placeholders out{{kSessionKey, session.string()}, {kRootKey, kit_root.string()}};
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

Placeholders office_placeholders(const std::string& office_code) {
  // Until the built-in office table is linked here, no office has checked addresses.
  (void)office_code;
  return {};
}

std::string fill_placeholders(const Placeholders& placeholders, std::string text) {
  for (const auto& [key, value] : placeholders) text = replace_all(text, key, value);
  return text;
}

}  // namespace vellumar::registry
