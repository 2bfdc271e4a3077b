#pragma once
// The front end's 94 command names: how each is answered and the argument keys decoded before
// its body runs.
#include <span>
#include <string_view>

#include "app/shell/command.h"

namespace vellumar::app {

enum class ArgType {
  Text,      // a JSON string
  OptText,   // a string, null or absent
  Bool,      // true or false
  Object,    // a JSON object (a record the body reads)
  OptObject, // an object, null or absent
  TextList,  // an array of strings
  TextPairs, // an array of two-string arrays
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

enum class Answer {
  Inline,       // built by the dispatcher itself
  Synchronous,  // run to the end on the calling thread
  Task,         // a task on the worker pool
  Blocking,     // a task whose long step needs the blocking pool
};

struct CommandRow {
  std::string_view name;
  Answer answer;
  std::span<const ArgSpec> args;
};

// All 94 rows, sorted by name.
std::span<const CommandRow> command_rows();

// The row whose name equals `name` byte for byte, or null.
const CommandRow* find_command_row(std::string_view name);

// The mode a body of this row runs in.
CommandMode row_mode(const CommandRow& row);

}  // namespace vellumar::app
