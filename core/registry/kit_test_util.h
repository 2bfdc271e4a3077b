#pragma once
// Shared by the registry tests: the fixture bundle and tree comparison.
#include <filesystem>
#include <map>
#include <string>

#include "core/registry/kit_files.h"
#include "testsupport/temp_home.h"

namespace vellumar::registry::testutil {

inline std::filesystem::path fixture(const std::string& rel) {
  return std::filesystem::path(VELLUMAR_TESTDATA) / rel;
}

// Copies a fixture folder, so that tests can change a bundle without touching the sources.
inline void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::create_directories(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
}

// Every file below a folder, relative path (written with "/" on every system) to bytes.
inline std::map<std::string, std::string> tree_bytes(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& rel : list_files_sorted(folder))
    out[rel.generic_string()] = vellumar::testing::read_file(folder / rel);
  return out;
}

}  // namespace vellumar::registry::testutil
