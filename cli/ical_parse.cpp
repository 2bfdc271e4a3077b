#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "core/school/academic.h"
#include "core/school/ical_parse.h"
#include "core/workspace/file_replace.h"

namespace vellumar::cli {

// A test aid: the parser's events of a file, always as JSON.
CommandReply cmd_ical_parse(const CliArgs& args) {
  std::string path = args.words.size() > 1 ? args.words[1] : "";
  std::string name = args.words.size() > 2 ? args.words[2] : "x";
  auto text = workspace::read_file_bytes(path);
  if (!text) return reply_fail(text.error());
  school::IcalRead read = school::ical_parse(*text, name, school::local_now());
  if (!read.unreadable.empty()) return reply_fail(read.unreadable);
  nlohmann::ordered_json holder = nlohmann::ordered_json::object();
  school::event_to_json(holder, read.events);
  const std::optional<std::string> note = school::ical_cut_note(read);
  if (!note) return reply_ok(json_pretty(holder["events"]));
  // The reply stays the array of what was read; the cut is the partial code and a line aside.
  std::cerr << *note << '\n';
  return {1, json_pretty(holder["events"])};
}

}  // namespace vellumar::cli
