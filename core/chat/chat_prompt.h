#pragma once
// The hidden text in front of the teacher's message: the program's rules for the agent, the
// coordinator block and, for the Antigravity command-line program, a note on its terminal.
#include <filesystem>
#include <string>
#include <string_view>

namespace vellumar::chat {

std::string_view hidden_preamble();
// The coordinator block with the reference list and the school database folder filled in.
std::string delegation_block(const std::filesystem::path& refs_json,
                             const std::filesystem::path& school_db_dir);
std::string_view agy_terminal_note();

// Preamble, coordinator block (paths inside `data_folder`), the note for agy, then
// "\n\n[선생님 글]\n" and the trimmed message.
std::string chat_full_text(bool is_agy, std::string_view message,
                           const std::filesystem::path& data_folder);
// The same with the program's data folder.
std::string chat_full_text(bool is_agy, std::string_view message);

}  // namespace vellumar::chat
