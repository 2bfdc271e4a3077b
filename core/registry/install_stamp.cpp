#include "core/registry/install_stamp.h"


#include <nlohmann/json.hpp>

#include "core/registry/lenient_read.h"

namespace vellumar::registry {

std::string stamp_by() { return "VELLUMAR " + std::string(kProgramVersion); }

std::string install_stamp_text(const InstallStamp& s) {
  nlohmann::ordered_json j;
  j["id"] = s.id;
  j["version"] = s.version;
  if (s.source) {
    j["package"] = s.package.value_or("");
    j["integrity"] = s.integrity.value_or("");
    j["source"] = *s.source;
  } else {
    j["sha256"] = s.sha256.value_or("");
  }
  j["placed"] = s.placed;
  j["by"] = s.by;
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<InstallStamp> install_stamp_read(const std::filesystem::path& folder) {
  auto doc = read_json_object_file(folder / kStampFile);
  if (!doc) return std::nullopt;
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = doc->find(key);
    if (it == doc->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  InstallStamp s;
  s.id = text("id").value_or("");
  s.version = text("version").value_or("");
  s.sha256 = text("sha256");
  s.package = text("package");
  s.integrity = text("integrity");
  s.source = text("source");
  s.placed = text("placed").value_or("");
  s.by = text("by").value_or("");
  return s;
}

}  // namespace vellumar::registry
