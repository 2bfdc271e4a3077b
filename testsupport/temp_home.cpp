/*
 * Gives a test its own folder tree and environment, then undoes both. SetUp creates the folder
 * first, because the path helpers build on it, and then points variables into it through set_env,
 * which records their earlier values. TearDown replays those records and deletes the folder.
 * ScopedEnv does the same for a single variable, and the free functions read, write and list
 * files.
 */
#include "testsupport/temp_home.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/env.h"
#include "platform/program_file.h"

namespace vellumar::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  auto made = platform::make_private_temp_dir("vellumar-test-");
  if (!made) throw std::runtime_error("no private temporary folder: " + made.error());
  // Symbolic links in the temporary path are resolved here, so it still matches paths that a
  // program has resolved itself.
  path_ = fs::canonical(*made);
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have removed the owner's rights on this folder, which would block the deletion; the
  // error code keeps filesystem errors from throwing out of the destructor.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

static std::optional<std::string> current(const std::string& name) { return platform::get_env(name); }

static void apply_env(const std::string& name, const std::optional<std::string>& value) {
  if (value) platform::set_env(name, *value);
  else platform::unset_env(name);
}

// The old value is read through name_, since the parameter has been moved from by then; this
// relies on name_ being declared before old_.
ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), old_(current(name_)) {
  apply_env(name_, value);
}

ScopedEnv::~ScopedEnv() { apply_env(name_, old_); }

void TempHomeTest::set_env(const std::string& name, std::optional<std::string> value) {
  // Only the first call for a name saves its value: unset, then "a", then "b" still goes back to
  // unset.
  if (!saved_.contains(name)) saved_[name] = current(name);
  apply_env(name, value);
}

HomeLayout layout_from_environment() {
#ifdef _WIN32
  return HomeLayout::windows;
#else
  auto asked = platform::get_env("VELLUMAR_TEST_LAYOUT");
  return asked && *asked == "session" ? HomeLayout::session : HomeLayout::windows;
#endif
}

fs::path TempHomeTest::roaming() const {
  return layout_ == HomeLayout::session ? home() / ".config" : home() / "AppData" / "Roaming";
}

fs::path TempHomeTest::local() const {
  return layout_ == HomeLayout::session ? home() / ".local" / "share" : home() / "AppData" / "Local";
}

fs::path TempHomeTest::data() const {
  // The session layout unsets VELLUMAR_DATA, so the data folder has to be the default one under
  // home.
  return layout_ == HomeLayout::session ? home() / ".vellumar" / "data" : dir_->path() / "data";
}

void TempHomeTest::SetUp() {
  dir_.emplace();
  fs::create_directories(roaming());
  fs::create_directories(local());
  fs::create_directories(data());
  fs::create_directories(vault());
  set_env("HOME", home().string());
  set_env("VELLUMAR_TEST_VAULT", vault().string());
  if (layout_ == HomeLayout::session) {
    // What a desktop session of an ordinary Linux user has, and what it has not.
    for (const char* name : {"USERPROFILE", "APPDATA", "LOCALAPPDATA", "VELLUMAR_DATA", "XDG_CONFIG_HOME",
                             "XDG_DATA_HOME", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"})
      set_env(name, std::nullopt);
  } else {
    set_env("USERPROFILE", home().string());
    set_env("APPDATA", roaming().string());
    set_env("LOCALAPPDATA", local().string());
    set_env("VELLUMAR_DATA", data().string());
  }
  set_env("VELLUMAR_UPDATE_TEST", std::nullopt);
  set_env("VELLUMAR_TEST_CA", std::nullopt);
}

void TempHomeTest::TearDown() {
  // A saved nullopt unsets the variable again instead of leaving it empty.
  for (auto& [name, value] : saved_) apply_env(name, value);
  saved_.clear();
  dir_.reset();
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error while listing ends the loop, and the names gathered so far are still returned.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> paths_named_like(const fs::path& dir, std::string_view part) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().find(part) != std::string::npos) found.push_back(it->path().string());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace vellumar::testing
