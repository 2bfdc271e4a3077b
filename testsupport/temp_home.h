#pragma once
// A private temporary home per test: USERPROFILE, APPDATA, LOCALAPPDATA, VELLUMAR_DATA and
// VELLUMAR_TEST_VAULT point inside it, HOME too, and every variable is restored afterwards.
// On POSIX a test can run as an ordinary desktop session instead (`HomeLayout::session`): HOME
// alone, no USERPROFILE, APPDATA, LOCALAPPDATA, VELLUMAR_DATA, XDG folder variables or locale,
// the vault still the test's own. VELLUMAR_TEST_LAYOUT=session in the environment runs every
// test of a program so.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vellumar::testing {

// A fresh private folder (mkdtemp under the system temporary folder), removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets a variable (or unsets it with nullopt) for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

enum class HomeLayout { windows, session };

// The layout VELLUMAR_TEST_LAYOUT asks for: `session` only on POSIX and only when it says
// "session".
HomeLayout layout_from_environment();

class TempHomeTest : public ::testing::Test {
 protected:
  TempHomeTest() : layout_(layout_from_environment()) {}
  explicit TempHomeTest(HomeLayout layout) : layout_(layout) {}
  void SetUp() override;
  void TearDown() override;

  HomeLayout layout() const { return layout_; }
  std::filesystem::path home() const { return dir_->path() / "home"; }
  // Where the programs find them in this layout: AppData's folders, or the XDG ones.
  std::filesystem::path roaming() const;
  std::filesystem::path local() const;
  // VELLUMAR_DATA's folder, or the default data folder under the home folder.
  std::filesystem::path data() const;
  std::filesystem::path vault() const { return dir_->path() / "vault"; }
  std::filesystem::path root() const { return dir_->path(); }

  // Sets or unsets a variable until the end of the test.
  void set_env(const std::string& name, std::optional<std::string> value);

 private:
  HomeLayout layout_;
  std::optional<TempDir> dir_;
  std::map<std::string, std::optional<std::string>> saved_;
};

// Always an ordinary desktop session (POSIX only): for the tests of what such a session finds.
class SessionHomeTest : public TempHomeTest {
 protected:
  SessionHomeTest() : TempHomeTest(HomeLayout::session) {}
};

// Reads a whole file as bytes; an empty string when it cannot be read.
std::string read_file(const std::filesystem::path& p);
// Writes bytes to a file, creating parent folders.
void write_file(const std::filesystem::path& p, const std::string& bytes);
// The names of the entries of a folder, sorted; empty when it cannot be read.
std::vector<std::string> names_in(const std::filesystem::path& dir);
// The paths of every entry below a folder whose name holds `part`, sorted.
std::vector<std::string> paths_named_like(const std::filesystem::path& dir, std::string_view part);

}  // namespace vellumar::testing
