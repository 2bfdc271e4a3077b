#include "core/install/npm_install.h"

#include <chrono>
#include <fstream>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/install/digest.h"
#include "core/install/http_client.h"
#include "core/install/payload_install.h"
#include "core/install/text_case.h"
#include "core/install/unpack.h"
#include "core/install/update_feed.h"
#include "core/registry/install_stamp.h"
#include "core/registry/tools.h"
#include "core/workspace/json_bounds.h"
#include "platform/env.h"
#include "platform/file_lock.h"
#include "platform/pid_alive.h"
#include "platform/this_process.h"
#include "platform/program_file.h"

namespace vellumar::install {
namespace fs = std::filesystem;
using nlohmann::json;
using registry::ToolState;

namespace {

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
         c == '~';
}

bool name_part_ok(std::string_view part) {
  if (part.empty() || part.size() > 214 || part.front() == '.' || part.front() == '_') return false;
  for (char c : part)
    if (!name_char(c)) return false;
  return true;
}

struct Address {
  std::string scheme;
  std::string host;
};

std::optional<Address> address_parts(std::string_view url) {
  size_t sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(sep + 3);
  return Address{to_lower_text(url.substr(0, sep)),
                 to_lower_text(rest.substr(0, rest.find_first_of("/?#")))};
}

Result<void> write_bytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return fail(std::generic_category().message(errno ? errno : EIO));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return fail(std::generic_category().message(errno ? errno : EIO));
  return {};
}

// Removes the private download folder whatever happens after it was made.
struct TempFolder {
  fs::path path;
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// The process id in a download folder's name, or none for a name of another form.
std::optional<long> folder_owner_pid(std::string_view rest) {
  const std::size_t space = rest.find(' ');
  if (space == 0 || space == std::string_view::npos || space > 10) return std::nullopt;
  long pid = 0;
  for (char c : rest.substr(0, space)) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

}  // namespace

void remove_dead_npm_folders(const fs::path& temp) {
  // The metadata and the tarball have 60 s and 600 s; an hour is far past any install.
  constexpr auto kOldFormAge = std::chrono::hours(1);
  const long own = platform::this_process_id();
  std::error_code ec;
  for (fs::directory_iterator it(temp, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& entry = it->path();
    const std::string name = entry.filename().string();
    if (!name.starts_with(kNpmTempPrefix)) continue;
    std::error_code type_ec;
    if (!fs::is_directory(fs::symlink_status(entry, type_ec)) || !platform::owned_by_current_user(entry))
      continue;
    const std::string_view rest = std::string_view(name).substr(kNpmTempPrefix.size());
    bool dead = false;
    if (auto pid = folder_owner_pid(rest)) {
      dead = *pid != own && (*pid <= 0 || !platform::pid_alive(*pid));
    } else if (rest.size() == 6 && rest.find(' ') == std::string_view::npos) {
      std::error_code time_ec;
      const auto written = fs::last_write_time(entry, time_ec);
      dead = !time_ec && fs::file_time_type::clock::now() - written > kOldFormAge;
    }
    std::error_code ignored;
    if (dead) fs::remove_all(entry, ignored);
  }
}

std::string npm_registry_address() {
  if (update_test_mode()) {
    if (auto own = platform::get_env("VELLUMAR_NPM_REGISTRY")) {
      std::string r = *own;
      while (r.ends_with('/')) r.pop_back();
      return r;
    }
  }
  return std::string(kPublicNpmRegistry);
}

bool npm_package_name_ok(std::string_view name) {
  if (name.starts_with('@')) {
    size_t slash = name.find('/');
    if (slash == std::string_view::npos) return false;
    return name_part_ok(name.substr(1, slash - 1)) && name_part_ok(name.substr(slash + 1));
  }
  return name_part_ok(name);
}

bool npm_version_text_ok(std::string_view v) {
  if (v.empty() || v.size() > 256) return false;
  for (char c : v) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              c == '.' || c == '+' || c == '-';
    if (!ok) return false;
  }
  return true;
}

Result<void> tarball_url_check(std::string_view tarball, std::string_view registry, bool test_mode) {
  auto t = address_parts(tarball);
  if (!t) return fail("tgz 주소를 읽지 못했습니다");
  auto r = address_parts(registry);
  if (!r) return fail("레지스트리 주소를 읽지 못했습니다");
  if (t->host != r->host) return fail(fmt::format("레지스트리가 아닌 곳({})에서는 받지 않습니다", t->host));
  if (t->scheme == "https") return {};
  if (test_mode && t->scheme == "http" && loopback_test_host(t->host)) return {};
  return fail("https 주소만 받습니다");
}

Result<InstallOutcome> npm_install(const fs::path& local, const registry::PinEntry& entry,
                                   std::string_view registry_in, bool test_mode, SwapFs& swap_fs,
                                   size_t max_tarball) {
  const registry::ToolSpec* tool = registry::tool_by_id(entry.tool);
  if (!tool) return fail("모르는 도구");
  const registry::Pin& pin = entry.pin;
  // Both texts end up in an address and a file name: only their plain forms go on.
  if (!npm_package_name_ok(pin.package) || !npm_version_text_ok(pin.version))
    return fail("허락 목록의 꾸러미 이름이나 판 번호가 올바르지 않습니다");
  const fs::path target = registry::tool_dir(*tool, local);
  const fs::path entry_file = tool->id == "hwpx" ? fs::path("hwpx-mcp.mjs") : fs::path("python/python.exe");
  std::error_code ec;
  auto wanted = workspace::version_parse(pin.version);
  if (!wanted) return fail("판 번호를 읽지 못했습니다");
  // What is installed: looked at before the download and again under the folder's lock, where
  // another install may have placed the same version meanwhile.
  struct Installed {
    bool broken;
    std::optional<workspace::Version> version;
    ToolState state;
    bool current() const {
      return (state == ToolState::up_to_date || state == ToolState::higher_kept) && !broken;
    }
  };
  const auto look = [&] {
    std::error_code look_ec;
    Installed seen;
    seen.broken = fs::exists(target, look_ec) && !fs::exists(target / entry_file, look_ec);
    seen.version = registry::tool_installed_version(*tool, local);
    seen.state = registry::tool_state(!fs::exists(target, look_ec), seen.version, *wanted);
    return seen;
  };
  Installed seen = look();
  if (seen.current())
    return InstallOutcome{OutcomeKind::kept, registry::tool_state_label(seen.state, false, seen.version)};

  std::string registry(registry_in);
  while (registry.ends_with('/')) registry.pop_back();
  TRY(tarball_url_check(registry, registry, test_mode));
  auto hop_ok = [&](std::string_view hop) { return tarball_url_check(hop, registry, test_mode); };

  std::string package = pin.package;
  if (size_t slash = package.find('/'); slash != std::string::npos) package.replace(slash, 1, "%2F");
  HttpClient meta_client = TRY(timed_agent(60));
  auto meta = meta_client.get(fmt::format("{}/{}/{}", registry, package, pin.version), hop_ok,
                              BodyCap{kMaxNpmMetaBytes});
  if (!meta) {
    if (meta.error().kind != HttpError::body)
      return fail(fmt::format("npm 에 닿지 못했습니다: {}", meta.error().text));
    return fail(meta.error().text);
  }
  json doc = workspace::parse_json_bounded(meta->body);
  if (doc.is_discarded())
    return fail(
        fmt::format("npm 의 판 정보를 읽지 못했습니다: {}", workspace::json_fault_korean(meta->body)));
  const json* tarball = nullptr;
  std::string integrity;
  if (doc.is_object() && doc.contains("dist") && doc["dist"].is_object()) {
    const json& dist = doc["dist"];
    if (dist.contains("tarball") && dist["tarball"].is_string()) tarball = &dist["tarball"];
    if (dist.contains("integrity") && dist["integrity"].is_string())
      integrity = dist["integrity"].get<std::string>();
  }
  if (!tarball) return fail("npm 판 정보에 tgz 주소가 없습니다");
  const bool same_version = doc.contains("version") && doc["version"].is_string() &&
                            doc["version"].get<std::string>() == pin.version;
  if (!same_version || integrity != pin.integrity)
    return fail(fmt::format("npm 의 {}@{} 가 허락 목록과 다릅니다(integrity 불일치) — 받지 않았습니다",
                            pin.package, pin.version));
  const std::string tarball_url = tarball->get<std::string>();
  TRY(tarball_url_check(tarball_url, registry, test_mode));

  HttpClient tgz_client = TRY(timed_agent(600));
  auto tgz = tgz_client.get(tarball_url, hop_ok, BodyCap{max_tarball});
  if (!tgz) {
    switch (tgz.error().kind) {
      case HttpError::request: return fail(fmt::format("tgz 를 받지 못했습니다: {}", tgz.error().text));
      case HttpError::body: return fail(fmt::format("tgz 를 받다 끊겼습니다: {}", tgz.error().text));
      case HttpError::too_large: return fail("tgz 가 너무 큽니다");
    }
  }
  if (sri_sha512(tgz->body) != pin.integrity) return fail("받은 tgz 가 integrity 와 다릅니다 — 버렸습니다");

  std::error_code temp_ec;
  remove_dead_npm_folders(fs::temp_directory_path(temp_ec));
  TempFolder temp;
  temp.path = TRY(platform::make_private_temp_dir(
      fmt::format("{}{} ", kNpmTempPrefix, platform::this_process_id())));
  const fs::path file = temp.path / fmt::format("{}-{}.tgz", tool->id, pin.version);
  TRY(write_bytes(file, tgz->body));
  fs::create_directories(local / "Programs", ec);
  if (ec) return fail(ec.message());
  workspace::FileLock held = TRY(lock_tool_folder(target));
  seen = look();
  if (seen.current())
    return InstallOutcome{OutcomeKind::kept, registry::tool_state_label(seen.state, false, seen.version)};
  const fs::path staging = staging_folder(target);
  auto unpacked = [&]() -> Result<void> {
    std::error_code mk;
    fs::create_directories(staging, mk);
    if (mk) return fail(mk.message());
    TRY(untar_package(file, staging));
    if (!fs::is_regular_file(staging / entry_file, mk))
      return fail(fmt::format("받은 꾸러미에 {} 가 없습니다", entry_file.generic_string()));
    registry::InstallStamp stamp;
    stamp.id = std::string(tool->id);
    stamp.version = pin.version;
    stamp.package = pin.package;
    stamp.integrity = pin.integrity;
    stamp.source = "npm";
    stamp.placed = swap_fs.now_stamp();
    stamp.by = registry::stamp_by();
    return write_install_stamp(staging, stamp);
  }();
  if (!unpacked) {
    swap_fs.remove_all(staging);
    return fail(unpacked.error());
  }
  std::string text = "설치됨";
  if (seen.state == ToolState::update_needed)
    text = fmt::format("업데이트됨({} → {})", registry::version_text(*seen.version), pin.version);
  else if (seen.broken)
    text = "다시 설치됨(깨져 있었음)";
  return swap_in(target, staging, text, swap_fs);
}

ToolUpdate tool_update(const Manifest* manifest, const fs::path& local, std::string_view id,
                       std::span<const registry::PinEntry> pins, std::string_view registry,
                       bool test_mode, SwapFs& swap_fs) {
  ToolUpdate row;
  row.id = std::string(id);
  const auto* tool = registry::tool_by_id(id);
  row.label = tool ? std::string(tool->label) : std::string(id);
  const registry::PinEntry* pin = nullptr;
  for (const auto& p : pins)
    if (p.tool == id) pin = &p;
  std::string note = "받을 판 목록에 없습니다";
  if (pin) {
    auto out = npm_install(local, *pin, registry, test_mode, swap_fs);
    if (out) {
      row.outcome = *out;
      row.source = "npm";
      return row;
    }
    note = out.error();
  }
  row.note = note;
  if (manifest && manifest->items.contains(row.id)) {
    const std::string names[] = {row.id};
    auto reports = payload_install(*manifest, local, names, swap_fs);
    if (!reports.empty()) {
      row.outcome = reports.front().outcome;
      row.source = row.outcome.kind == OutcomeKind::placed ? "설치본" : "없음";
      return row;
    }
  }
  row.outcome = {OutcomeKind::failed, note};
  row.source = "없음";
  return row;
}

}  // namespace vellumar::install
