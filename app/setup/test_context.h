#pragma once
// What the command tests share: a context that records the events, and a call by name through
// the set-up table.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/setup/setup_commands.h"
#include "app/setup/setup_support.h"
#include "app/shell/recording_context.h"
#include "testsupport/temp_home.h"

namespace vellumar::app::testing {

using app::RecordingContext;

inline const CommandSpec& command(std::string_view name) {
  static const CommandTable table = setup_commands();
  for (const auto& spec : table) {
    if (spec.name == name) return spec;
  }
  ADD_FAILURE() << "no command " << name;
  static const CommandSpec none{"", CommandMode::Direct, {}};
  return none;
}

inline Result<Json> call(std::string_view name, const Json& args, RecordingContext& ctx) {
  return command(name).body(args, ctx);
}

inline Result<Json> call(std::string_view name, const Json& args = Json::object()) {
  RecordingContext ctx;
  return call(name, args, ctx);
}

// Writes a zip with these entries, in this order (deflated).
inline void write_test_zip(const std::filesystem::path& path,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_zip_set_compression_deflate(a);
  EXPECT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const auto& [name, body] : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(body.size()));
    archive_write_header(a, e);
    archive_write_data(a, body.data(), body.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// Puts the default seams back when a test that replaced them ends.
class SeamsGuard {
 public:
  SeamsGuard() : saved_(setup_seams()) {}
  ~SeamsGuard() {
    setup_seams() = saved_;
  }

 private:
  SetupSeams saved_;
};

// A temporary home without a payload folder (unless a test makes one).
class SetupCommandTest : public vellumar::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("VELLUMAR_PAYLOAD", (root() / "payload").string());
    set_env("VELLUMAR_DRIVE", std::nullopt);
    set_env("VELLUMAR_UPDATE_FEED", std::nullopt);
    set_env("VELLUMAR_TOOLS_FEED", std::nullopt);
    set_env("VELLUMAR_TEST_WINGET", std::nullopt);
    set_env("VELLUMAR_TEST_CHAT_DIR", (root() / "agents").string());
    // Programs are looked for (and, in tests, placed) only inside the temporary folder.
    set_env("ProgramFiles", (root() / "Program Files").string());
    set_env("ProgramFiles(x86)", (root() / "Program Files (x86)").string());
  }

  static void write(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  // An executable script at `file`.
  static void write_script(const std::filesystem::path& file, std::string_view body) {
    write(file, std::string("#!/bin/sh\n") + std::string(body));
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }

  // The payload folder with this "payload.json" text.
  std::filesystem::path make_payload(std::string_view list) {
    write(root() / "payload" / "payload.json", list);
    return root() / "payload";
  }

  // The file whose existence means that a tool is installed.
  void install_tool(std::string_view folder, std::string_view entry) {
    write(local() / "Programs" / std::string(folder) / std::string(entry), "x");
  }

  static Json parse(std::string_view text) { return Json::parse(text); }
};

}  // namespace vellumar::app::testing
