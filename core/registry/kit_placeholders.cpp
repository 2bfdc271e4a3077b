#include "core/registry/kit_placeholders.h"

#include "core/registry/kit_files.h"
#include "core/workspace/office_sites.h"
#include "core/workspace/profile.h"

namespace vellumar::registry {

Placeholders kit_placeholders(const std::filesystem::path& session,
                              const std::filesystem::path& kit_root, const Placeholders& extra) {
  Placeholders out{{kSessionKey, session.string()}, {kRootKey, kit_root.string()}};
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

Placeholders office_placeholders(const std::string& office_code) {
  auto sites = workspace::office_sites(office_code);
  return Placeholders(sites.begin(), sites.end());
}

Placeholders kit_placeholders_for_profile(const std::filesystem::path& roaming,
                                          const std::filesystem::path& session) {
  std::filesystem::path root = session.has_parent_path() ? session.parent_path() : session;
  Placeholders extra;
  if (auto school = workspace::school_load(roaming)) extra = office_placeholders(school->office_code);
  return kit_placeholders(session, root, extra);
}

std::string fill_placeholders(const Placeholders& placeholders, std::string text) {
  for (const auto& [key, value] : placeholders) text = replace_all(text, key, value);
  return text;
}

}  // namespace vellumar::registry
