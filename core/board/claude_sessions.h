#pragma once
// The Claude desktop application's local data, read only: its Claude Code sessions (marking
// the ones that wait for the teacher) and the scheduled tasks of its Code and Cowork sides.
// Parsed session files are kept per process, keyed by path and last-write time.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/board/folder_names.h"
#include "core/board/json_value.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::board {

inline constexpr std::string_view kCodeSessions = "claude-code-sessions";
inline constexpr std::string_view kCoworkSessions = "local-agent-mode-sessions";

struct ClaudeSession {
  std::string id;
  std::string title;
  std::string cwd;
  std::string model;
  JsonValue createdAt;
  JsonValue lastActivityAt;
  bool archived = false;
  std::int64_t turns = 0;
  std::optional<std::string> fromTask;
  bool waiting = false;
};

struct Routine {
  std::string id;
  std::string where;  // "Code" or "Cowork"
  std::string title;
  std::string schedule;
  bool enabled = true;
  JsonValue lastRunAt;
  JsonValue nextRunAt;
};

// The Claude-Data folders, the roaming "Claude" folder and the Store package folders that
// hold a sessions folder, in that order.
std::vector<std::filesystem::path> claude_roots(const workspace::KnownDirs& dirs);

// Every real folder two levels below the kind folder of each root.
std::vector<std::filesystem::path> session_folders(const std::vector<std::filesystem::path>& roots,
                                                   std::string_view kind);

// The Code sessions, newest activity first; the first session found with an id wins.
std::vector<ClaudeSession> collect_claude_sessions(const std::vector<std::filesystem::path>& roots);

// The scheduled tasks of the Code side, then the Cowork side, in discovery order.
std::vector<Routine> collect_routines(const std::vector<std::filesystem::path>& roots);

// A five-field cron text in Korean words ("평일 08:30"), or the text unchanged.
std::string describe_cron(std::string_view cron);

nlohmann::ordered_json claude_session_to_json(const ClaudeSession& session);
nlohmann::ordered_json routine_to_json(const Routine& routine);

}  // namespace vellumar::board
