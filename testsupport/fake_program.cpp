#include "testsupport/fake_program.h"

#include "platform/env.h"
#include "platform/program_names.h"
#include "testsupport/temp_home.h"

namespace vellumar::testing {
namespace fs = std::filesystem;

std::string program_file_name(std::string_view name) { return platform::tool_program_name(name); }

fs::path place_fake_program(const fs::path& program, std::string_view script) {
  fs::create_directories(program.parent_path());
  fs::copy_file(fs::path(VELLUMAR_FAKE_AGENT), program, fs::copy_options::overwrite_existing);
  write_file(fs::path(program).replace_extension(".play"), std::string(script));
  return program;
}

std::string play_step(const fs::path& script_file) { return "play " + script_file.string() + "\n"; }

std::optional<std::string> env_value(std::string_view env_file_text, std::string_view name) {
  for (size_t start = 0; start < env_file_text.size();) {
    size_t end = env_file_text.find('\n', start);
    if (end == std::string_view::npos) end = env_file_text.size();
    std::string_view line = env_file_text.substr(start, end - start);
    // Windows keeps entries such as "=C:=C:\\" whose name starts with "=".
    size_t eq = line.find('=', 1);
    if (eq != std::string_view::npos && platform::env_name_equal(line.substr(0, eq), name))
      return std::string(line.substr(eq + 1));
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace vellumar::testing
