#pragma once
// Stand-ins for the programs a test starts (agents, tools, winget, node): copies of the
// stand-in program (testsupport/fake_agent.cpp, where its script steps are described), each
// playing the script beside it, so that one test body runs on every system.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vellumar::testing {

// The file name of the program `name` on this system: "name.exe" on Windows, "name" elsewhere.
std::string program_file_name(std::string_view name);

// Copies the stand-in program to `program` (making its folder), with `script` beside it under
// the same name ending in ".play"; gives `program`.
std::filesystem::path place_fake_program(const std::filesystem::path& program, std::string_view script);

// The script step that plays `script_file`, a script of the test data (the files it plays in
// turn are taken from its folder).
std::string play_step(const std::filesystem::path& script_file);

// The value of the variable `name` in what the script step "env" wrote, or none when it was
// not set; names compare as the system compares them.
std::optional<std::string> env_value(std::string_view env_file_text, std::string_view name);

}  // namespace vellumar::testing
