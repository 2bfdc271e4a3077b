// A stand-in program for tests on every system (an agent, a tool, winget, node): it plays the
// script named by VELLUMAR_FAKE_SCRIPT, or else the file beside itself with ".play" in place of
// its extension (so a copy named "claude.exe" plays "claude.play"). One step per line; "$NAME"
// in a line stands for that environment variable (empty when unset), "$1" to "$9" for an
// argument (empty when missing), "$/1" to "$/9" for an argument's last path piece, "$$" for
// "$". A FILE is taken from the current folder unless it is absolute; where a step takes two
// operands the first holds no space.
//   # ...           a comment
//   when WORDS      the steps up to the next "when" run only when the arguments begin with
//                   WORDS; a bare "when" ends the condition
//   whenarg WORD    the same, but only when WORD is one of the arguments
//   whenfile FILE TEXT  the same, but only when FILE holds TEXT (a line end after it aside)
//   whenin FILE TEXT    the same, but only when FILE holds TEXT anywhere
//   whenpath NAME   the same, but only when a folder of PATH holds a file NAME
//   whenset NAME    the same, but only when the variable NAME is set and not empty
//   and COND        one of the conditions above, narrowing the one running ("and when ...")
//   play FILE       plays FILE (taken from the folder of the script naming it), then goes on
//   out TEXT        prints TEXT and a line end on standard output (err: on standard error)
//   put TEXT        prints TEXT alone, where \n, \r, \t, \\ and \xHH stand for their bytes
//                   (eput: on standard error)
//   cat FILE        prints the bytes of FILE, nothing when it is missing (ecat: on standard error)
//   flood N         prints N bytes "y" (eflood: on standard error)
//   repeat N TEXT   prints TEXT and a line end N times
//   args FILE       writes every argument to FILE, each followed by a NUL byte
//   argline FILE    adds the arguments, joined by spaces, and a line end to FILE
//   env FILE        writes the environment to FILE, NAME=VALUE and a line end each
//   cwd FILE        writes the current folder and a line end to FILE
//   stdin FILE      copies standard input to FILE, to its end
//   line FILE       copies one line of standard input to FILE, without its line end
//   append FILE TEXT  adds TEXT and a line end to FILE
//   write FILE TEXT   replaces FILE by TEXT, read as for put
//   copy FROM TO    copies the file FROM to TO, making TO's folder
//   sleep MS        waits
//   spawn PIDFILE SCRIPT  starts this program again playing SCRIPT (taken as for play) in this
//                   one's process tree, on the same standard output and error (it holds them
//                   open), writes its process id to PIDFILE and goes on without waiting for it
//   detach PIDFILE SCRIPT  the same, but in a session of its own with no standard streams, as a
//                   detached start does (on Windows: a process group of its own, no console)
//   daemon PIDFILE SCRIPT  the same, but as a daemon: started by a process that ends at once,
//                   so that it has no parent left in the tree (on Windows as "detach")
//   on TEXT REPLY   from here on "serve" answers a line of standard input that holds TEXT
//                   (no space) with REPLY, read as for put, and a line end; a later "on" for
//                   the same TEXT takes its place, and one without REPLY ends the answer
//   serve [FILE]    reads standard input line by line to its end, answering as "on" says;
//                   with FILE, first adds each line and a line end to it
//   pid FILE        writes this program's process id and a line end to FILE
//   exit CODE       ends with CODE (the end of the script ends with 0)
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/path_list.h"
#include "platform/program_file.h"
#include "platform/this_process.h"
#include "testsupport/fake_agent_spawn.h"

namespace fs = std::filesystem;
namespace platform = vellumar::platform;

namespace {

constexpr int kBadScript = 97;

struct Player {
  std::vector<std::string> args;
  std::optional<fs::path> self;
  std::vector<std::pair<std::string, std::string>> replies;  // what "on" set: TEXT, REPLY
};

std::string expand(const Player& p, const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '$') {
      out.push_back(line[i]);
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] == '$') {
      out.push_back('$');
      ++i;
      continue;
    }
    const bool last_piece = i + 2 < line.size() && line[i + 1] == '/' && std::isdigit(static_cast<unsigned char>(line[i + 2]));
    if (last_piece || (i + 1 < line.size() && line[i + 1] >= '1' && line[i + 1] <= '9')) {
      const size_t digit = last_piece ? i + 2 : i + 1;
      const size_t n = static_cast<size_t>(line[digit] - '0');
      const std::string arg = n >= 1 && n <= p.args.size() ? p.args[n - 1] : "";
      out += last_piece ? fs::path(arg).filename().string() : arg;
      i = digit;
      continue;
    }
    size_t end = i + 1;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
      ++end;
    out += platform::get_env(line.substr(i + 1, end - i - 1)).value_or("");
    i = end - 1;
  }
  return out;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    char c = text[++i];
    if (c == 'n') out.push_back('\n');
    else if (c == 'r') out.push_back('\r');
    else if (c == 't') out.push_back('\t');
    else if (c == 'x' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else out.push_back(c);
  }
  return out;
}

// The first word of `rest` and what follows it.
std::pair<std::string, std::string> split_first(const std::string& rest) {
  size_t space = rest.find(' ');
  if (space == std::string::npos) return {rest, ""};
  return {rest.substr(0, space), rest.substr(space + 1)};
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  for (std::string rest = text; !rest.empty();) {
    auto [word, tail] = split_first(rest);
    if (!word.empty()) words.push_back(word);
    rest = tail;
  }
  return words;
}

bool args_begin_with(const std::vector<std::string>& args, const std::vector<std::string>& words) {
  return words.size() <= args.size() && std::equal(words.begin(), words.end(), args.begin());
}

bool file_holds(const fs::path& file, const std::string& text) {
  std::ifstream in(file, std::ios::binary);
  std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!held.empty() && (held.back() == '\n' || held.back() == '\r')) held.pop_back();
  return in.is_open() && held == text;
}

bool file_has(const fs::path& file, const std::string& text) {
  std::ifstream in(file, std::ios::binary);
  std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return in.is_open() && held.find(text) != std::string::npos;
}

bool on_path(const std::string& name) {
  for (const std::string& dir : platform::split_path_list(platform::get_env("PATH").value_or(""))) {
    std::error_code ec;
    if (!dir.empty() && fs::is_regular_file(fs::path(dir) / name, ec)) return true;
  }
  return false;
}

void emit(std::ostream& to, const std::string& bytes) { to << bytes << std::flush; }

void serve(const Player& p, const std::string& log) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!log.empty()) std::ofstream(fs::path(log), std::ios::binary | std::ios::app) << line << "\n";
    for (const auto& [text, reply] : p.replies)
      if (line.find(text) != std::string::npos) emit(std::cout, unescape(reply) + "\n");
  }
}

void flood(std::ostream& to, unsigned long long n) {
  const std::string chunk(1 << 16, 'y');
  for (; n >= chunk.size() && to; n -= chunk.size()) to.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  to.write(chunk.data(), static_cast<std::streamsize>(n));
  to.flush();
}

void cat(std::ostream& to, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (in) to << in.rdbuf() << std::flush;
}

std::optional<int> play(Player& p, const fs::path& script);

// One step; an exit code ends the program.
std::optional<int> step(Player& p, const fs::path& script, const std::string& word,
                        const std::string& rest) {
  if (word == "out") emit(std::cout, rest + "\n");
  else if (word == "err") emit(std::cerr, rest + "\n");
  else if (word == "put") emit(std::cout, unescape(rest));
  else if (word == "eput") emit(std::cerr, unescape(rest));
  else if (word == "cat") cat(std::cout, rest);
  else if (word == "ecat") cat(std::cerr, rest);
  else if (word == "flood") flood(std::cout, std::strtoull(rest.c_str(), nullptr, 10));
  else if (word == "eflood") flood(std::cerr, std::strtoull(rest.c_str(), nullptr, 10));
  else if (word == "repeat") {
    auto [count, text] = split_first(rest);
    const std::string line = text + "\n";
    for (auto n = std::strtoull(count.c_str(), nullptr, 10); n > 0 && std::cout; --n)
      std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::cout.flush();
  }
  else if (word == "args") {
    std::ofstream f(fs::path(rest), std::ios::binary);
    for (const auto& a : p.args) f << a << '\0';
  } else if (word == "argline") {
    std::ofstream f(fs::path(rest), std::ios::binary | std::ios::app);
    for (size_t i = 0; i < p.args.size(); ++i) f << (i ? " " : "") << p.args[i];
    f << "\n";
  } else if (word == "env") {
    std::ofstream f(fs::path(rest), std::ios::binary);
    for (const auto& [name, value] : platform::environment()) f << name << "=" << value << "\n";
  } else if (word == "cwd") {
    std::ofstream(fs::path(rest), std::ios::binary) << fs::current_path().string() << "\n";
  } else if (word == "stdin") {
    std::ofstream f(fs::path(rest), std::ios::binary);
    f << std::cin.rdbuf();
  } else if (word == "line") {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::ofstream(fs::path(rest), std::ios::binary) << line;
  } else if (word == "append") {
    auto [file, text] = split_first(rest);
    std::ofstream(fs::path(file), std::ios::binary | std::ios::app) << text << "\n";
  } else if (word == "write") {
    auto [file, text] = split_first(rest);
    std::ofstream(fs::path(file), std::ios::binary) << unescape(text);
  } else if (word == "copy") {
    auto [from, to] = split_first(rest);
    std::error_code ec;
    fs::create_directories(fs::path(to).parent_path(), ec);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  } else if (word == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoll(rest.c_str())));
  } else if ((word == "spawn" || word == "detach" || word == "daemon") && p.self) {
    auto [pid_file, child_script] = split_first(rest);
    platform::set_env("VELLUMAR_FAKE_SCRIPT", (script.parent_path() / fs::path(child_script)).string());
    long pid = word == "spawn"    ? vellumar::testing::start_in_same_tree(*p.self)
               : word == "detach" ? vellumar::testing::start_in_new_session(*p.self)
                                  : vellumar::testing::start_as_daemon(*p.self);
    std::ofstream(fs::path(pid_file), std::ios::binary) << pid << "\n";
  } else if (word == "on") {
    auto [text, reply] = split_first(rest);
    auto same = std::find_if(p.replies.begin(), p.replies.end(), [&](const auto& r) { return r.first == text; });
    if (same != p.replies.end()) p.replies.erase(same);
    if (!reply.empty()) p.replies.emplace_back(text, reply);
  } else if (word == "serve") {
    serve(p, rest);
  } else if (word == "pid") {
    std::ofstream(fs::path(rest), std::ios::binary) << platform::this_process_id() << "\n";
  } else if (word == "play") {
    return play(p, script.parent_path() / fs::path(rest));
  } else if (word == "exit") {
    return std::atoi(rest.c_str());
  } else {
    std::cerr << "fake agent: unknown step \"" << word << "\" in " << script.string() << "\n";
    return kBadScript;
  }
  return std::nullopt;
}

// The truth of a condition line, or none when `word` names no condition.
std::optional<bool> condition(const Player& p, const std::string& word, const std::string& rest) {
  if (word == "when") return args_begin_with(p.args, words_of(rest));
  if (word == "whenarg") return std::find(p.args.begin(), p.args.end(), rest) != p.args.end();
  if (word == "whenfile" || word == "whenin") {
    auto [file, text] = split_first(rest);
    return word == "whenfile" ? file_holds(file, text) : file_has(file, text);
  }
  if (word == "whenpath") return on_path(rest);
  if (word == "whenset") return !platform::get_env(rest).value_or("").empty();
  return std::nullopt;
}

std::optional<int> play(Player& p, const fs::path& script) {
  std::ifstream in(script, std::ios::binary);
  if (!in) {
    std::cerr << "fake agent: no script at " << script.string() << "\n";
    return kBadScript;
  }
  bool active = true;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    line = expand(p, line);
    auto [word, rest] = split_first(line);
    const bool narrowing = word == "and";
    if (narrowing) std::tie(word, rest) = split_first(rest);
    if (auto holds = condition(p, word, rest)) {
      active = (!narrowing || active) && *holds;
      continue;
    }
    if (!active) continue;
    if (auto code = step(p, script, word, rest)) return code;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  platform::use_byte_exact_stdio();
  Player p{platform::this_process_args(argc, argv), platform::running_program_file(), {}};
  fs::path script;
  if (auto named = platform::get_env("VELLUMAR_FAKE_SCRIPT")) script = fs::path(*named);
  else if (p.self) script = fs::path(*p.self).replace_extension(".play");
  return play(p, script).value_or(0);
}
