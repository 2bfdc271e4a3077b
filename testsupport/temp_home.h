#pragma once
// A private temporary home per test: USERPROFILE, APPDATA, LOCALAPPDATA, VELLUMAR_DATA and
// VELLUMAR_TEST_VAULT point inside it, HOME too, and every variable is restored afterwards.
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

class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path home() const { return dir_->path() / "home"; }
  std::filesystem::path roaming() const { return home() / "AppData" / "Roaming"; }
  std::filesystem::path local() const { return home() / "AppData" / "Local"; }
  std::filesystem::path data() const { return dir_->path() / "data"; }
  std::filesystem::path vault() const { return dir_->path() / "vault"; }
  std::filesystem::path root() const { return dir_->path(); }

  // Sets or unsets a variable until the end of the test.
  void set_env(const std::string& name, std::optional<std::string> value);

 private:
  std::optional<TempDir> dir_;
  std::map<std::string, std::optional<std::string>> saved_;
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
