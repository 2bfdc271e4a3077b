/*
 * Finds the agents' programs by building an ordered list of folders and looking in them for each
 * agent's file names. The folder list comes from fixed places, package folders, PATH, the saved
 * Path values and the Claude desktop application's version folders. find_agents then goes through
 * the names before the folders, so a better name in a late folder beats a lesser one in an early
 * folder. The other lookups filter the folder list or pick from the result. Apart from the search,
 * the end of the file takes the nesting variables out of a child's environment before it is
 * started.
 */
#include "core/workspace/agent_programs.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "core/workspace/ascii_text.h"
#include "core/workspace/vault.h"
#include "platform/env.h"
#include "platform/known_folders.h"
#include "platform/path_list.h"
#include "platform/program_names.h"
#include "platform/saved_path.h"

namespace vellumar::workspace {
namespace fs = std::filesystem;

namespace {

// Lists a folder's entries in listing order; a folder that cannot be listed gives none.
std::vector<fs::directory_entry> list_dir(const fs::path& dir) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return entries;
  // An error part way through ends the listing, and the entries read so far are kept.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(*it);
  }
  return entries;
}

bool entry_exists(const fs::path& p) {
  std::error_code ec;
  // The error_code form does not throw, so a folder that cannot be looked into counts as not
  // holding the name.
  return fs::exists(p, ec);
}

bool holds_program(const fs::path& dir, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return entry_exists(dir / n); });
}

// "2.1.10" -> {2, 1, 10}; a piece that is not a number counts as 0 ("beta" -> {0}).
std::vector<std::uint64_t> folder_version(const std::string& name) {
  std::vector<std::uint64_t> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = name.find('.', start);
    std::string_view piece = std::string_view(name).substr(start, dot == std::string::npos ? dot : dot - start);
    std::uint64_t n = 0;
    // from_chars would stop at the first other character and read "10beta" as 10; asking for
    // digits throughout makes such a piece 0. A number too large for 64 bits also ends as 0.
    bool digits = !piece.empty() && std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::from_chars(piece.data(), piece.data() + piece.size(), n).ec != std::errc()) n = 0;
    parts.push_back(n);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// The folders holding claude.exe under the Claude desktop application's private copies,
// newest version first.
std::vector<fs::path> claude_version_dirs(const KnownDirs& dirs) {
  std::vector<fs::path> bases = {dirs.roaming / "Claude" / "claude-code"};
  // The prefix is compared with its case, so "Claude_x" is passed over.
  for (const auto& entry : list_dir(dirs.local / "Claude-Data"))
    if (entry.path().filename().string().starts_with("claude_")) bases.push_back(entry.path() / "claude-code");
  auto names = platform::program_file_names({"claude.exe"});
  std::vector<std::pair<std::vector<std::uint64_t>, fs::path>> found;
  for (const fs::path& base : bases) {
    for (const auto& v : list_dir(base)) {
      auto version = folder_version(v.path().filename().string());
      if (holds_program(v.path(), names)) found.emplace_back(version, v.path());
      // The program may also lie one folder deeper. Such a folder takes the version of its parent,
      // not of its own name.
      for (const auto& s : list_dir(v.path()))
        if (holds_program(s.path(), names)) found.emplace_back(version, s.path());
    }
  }
  // Versions compare number by number, so {2, 1, 10} comes before {2, 1, 9}, which comparing the
  // names as text would turn round, and {2, 1, 0} comes before the shorter {2, 1}. Only the
  // version is compared, and the stable sort keeps equal ones as found: a version folder stays
  // ahead of its own subfolder.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<fs::path> out;
  for (auto& [version, dir] : found) out.push_back(std::move(dir));
  return out;
}

// Replaces each %NAME% with the variable's value, in one pass from left to right. An inserted
// value is not searched again, so a percent sign inside it stays.
std::string expand_percent_names(std::string_view piece) {
  std::string out;
  size_t i = 0;
  while (i < piece.size()) {
    size_t open = piece.find('%', i);
    // With no opening sign, close also becomes npos, so the one test below covers both a missing
    // pair and a lone sign: "50%" is copied as it stands.
    size_t close = open == std::string_view::npos ? open : piece.find('%', open + 1);
    if (close == std::string_view::npos) {
      out.append(piece.substr(i));
      break;
    }
    out.append(piece.substr(i, open - i));
    std::string name(piece.substr(open + 1, close - open - 1));
    // "%%" encloses no name, so the environment is not asked and both signs are kept.
    auto value = name.empty() ? std::nullopt : platform::get_env(name);
    if (value) out.append(*value);
    else out.append(piece.substr(open, close - open + 1));
    i = close + 1;
  }
  return out;
}

// A PATH piece that is empty or relative would name files in whatever the work folder is.
void append_absolute(std::vector<fs::path>& out, const std::string& piece) {
  fs::path p(piece);
  if (!piece.empty() && p.is_absolute()) out.push_back(std::move(p));
}

}  // namespace

std::string_view agent_label(AgentKind kind) {
  switch (kind) {
    case AgentKind::Claude: return "Claude Code";
    case AgentKind::Codex: return "Codex (GPT)";
    case AgentKind::Antigravity: return "Antigravity (제미나이)";
  }
  // Reached only with a value outside the three kinds.
  return "";
}

// The order here decides which program is used: find_agents tries the first name in all folders
// before it turns to the second.
std::vector<std::string> agent_program_names(AgentKind kind) {
  switch (kind) {
    case AgentKind::Claude: return platform::program_file_names({"claude.exe", "claude.cmd"});
    case AgentKind::Codex:
      return platform::program_file_names({"codex.exe", "codex.cmd", "codex-x86_64-pc-windows-msvc.exe"});
    case AgentKind::Antigravity: return platform::program_file_names({"agy.exe", "antigravity-ide.cmd"});
  }
  return {};
}

std::vector<std::string> parse_saved_path(std::string_view reg_output) {
  std::vector<std::string> pieces;
  size_t pos = 0;
  // The position goes one past the end after the last line, which ends the loop but still lets a
  // last line without a newline be read.
  while (pos <= reg_output.size()) {
    size_t end = reg_output.find('\n', pos);
    std::string_view line = reg_output.substr(pos, end == std::string_view::npos ? end : end - pos);
    pos = end == std::string_view::npos ? reg_output.size() + 1 : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view lead = line;
    while (!lead.empty() && is_ascii_space(lead.front())) lead.remove_prefix(1);
    // Only the first four letters of the line are compared, in any case, so "PATH" and "Pathology"
    // both pass. Registry key lines and error messages are dropped here or for want of a "REG_"
    // type.
    bool path_line = lead.size() >= 4 && ascii_lower(lead[0]) == 'p' && ascii_lower(lead[1]) == 'a' &&
                     ascii_lower(lead[2]) == 't' && ascii_lower(lead[3]) == 'h';
    size_t type = line.find("REG_");
    if (!path_line || type == std::string_view::npos) continue;
    // The value is what follows the type word, spaces inside it included: "Path    REG_SZ    a;b
    // c" gives "a" and "b c". A line that ends with the type has no value and gives an empty list.
    auto space = std::find_if(line.begin() + static_cast<std::ptrdiff_t>(type), line.end(), is_ascii_space);
    if (space == line.end()) return pieces;
    std::string_view value = trim_ascii(std::string_view(space + 1, line.end()));
    size_t start = 0;
    for (;;) {
      size_t semi = value.find(';', start);
      // Splitting comes before expanding, so a ";" inside a variable's value does not divide the
      // piece. Empty pieces are kept here; agent_search_dirs drops them.
      pieces.push_back(expand_percent_names(trim_ascii(value.substr(start, semi == std::string_view::npos ? semi : semi - start))));
      if (semi == std::string_view::npos) break;
      start = semi + 1;
    }
    return pieces;
  }
  return pieces;
}

std::vector<fs::path> agent_search_dirs(const KnownDirs& dirs) {
  std::vector<fs::path> out = {
      dirs.home / ".local" / "bin",
      dirs.local / "Microsoft" / "WinGet" / "Links",
      dirs.roaming / "npm",
      dirs.local / "Programs" / "codex",
      dirs.local / "Programs" / "Antigravity IDE" / "bin",
  };
  for (const auto& entry : list_dir(dirs.local / "Microsoft" / "WinGet" / "Packages")) {
    std::string name = entry.path().filename().string();
    // Package folder names go on after the package's id, so only the beginning is compared, with
    // its case.
    if (name.starts_with("Google.AntigravityCLI") || name.starts_with("OpenAI.Codex")) out.push_back(entry.path());
  }
  if (vault_test_mode()) {
    auto chat_dir = platform::get_env("VELLUMAR_TEST_CHAT_DIR");
    // Goes in front of the fixed folders, so among folders holding the same file name this one
    // wins.
    if (chat_dir && !chat_dir->empty()) out.insert(out.begin(), fs::path(*chat_dir));
  } else {
    for (const std::string& piece : platform::split_path_list(platform::get_env("PATH").value_or("")))
      append_absolute(out, piece);
    // This process's PATH dates from its start, while the saved values can already name the folder
    // of a program installed since. A folder may then be listed twice, which changes nothing, as
    // the search stops at the first hit.
    for (auto scope : {platform::SavedPathScope::User, platform::SavedPathScope::Machine}) {
      auto answer = platform::saved_path_query(scope);
      if (!answer) continue;
      for (const std::string& piece : parse_saved_path(*answer)) append_absolute(out, piece);
    }
  }
  for (fs::path& dir : claude_version_dirs(dirs)) out.push_back(std::move(dir));
  return out;
}

// Goes by kind and file name and not by the answers field, which find_agents fills from this very
// result.
bool is_agy_cli(const AgentProgram& program) {
  return program.kind == AgentKind::Antigravity &&
         platform::is_program_file(program.path.filename().string(), "agy.exe");
}

std::vector<AgentProgram> find_agents(std::vector<fs::path> folders) {
  std::vector<AgentProgram> found;
  for (AgentKind kind : kAgentKinds) {
    std::optional<fs::path> hit;
    // Names are the outer loop on purpose. With claude.cmd in the npm folder and claude.exe in a
    // version folder at the end of the list, the .exe is taken. Swapping the loops would let
    // folder order decide.
    for (const std::string& name : agent_program_names(kind)) {
      for (const fs::path& folder : folders) {
        if (entry_exists(folder / name)) {
          hit = folder / name;
          break;
        }
      }
      if (hit) break;
    }
    if (!hit) continue;
    AgentProgram program{*hit, std::string(agent_label(kind)), true, kind};
    if (kind == AgentKind::Antigravity) program.answers = is_agy_cli(program);
    found.push_back(std::move(program));
  }
  return found;
}

std::vector<AgentProgram> find_agents_for_root(const KnownDirs& dirs) {
  std::vector<fs::path> folders = agent_search_dirs(dirs);
  // PATH and the saved values belong to the signed-in user, so they are kept only when the home
  // folder is that user's own. For another set they would offer programs from outside its profile.
  if (same_path(platform::user_profile_dir(), dirs.home)) return find_agents(std::move(folders));
  std::erase_if(folders, [&](const fs::path& f) {
    return !path_inside(f, dirs.home) && !path_inside(f, dirs.local) && !path_inside(f, dirs.roaming);
  });
  return find_agents(std::move(folders));
}

Result<AgentProgram> find_agent(const KnownDirs& dirs, AgentKind kind) {
  // Searches for all kinds and moves the wanted one out of the temporary list.
  for (AgentProgram& program : find_agents(agent_search_dirs(dirs)))
    if (program.kind == kind) return std::move(program);
  return fail(fmt::format("{} 를 이 PC 에서 찾지 못했습니다", agent_label(kind)));
}

// "CLAUDECODE" must match whole, while the other two are prefixes with their last underscore, so
// "CLAUDE_CODE_X" is caught and "CLAUDE_CODEX" is not.
bool is_claude_env_var(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(), ascii_upper);
  return upper == "CLAUDECODE" || upper.starts_with("CLAUDE_CODE_") || upper.starts_with("CLAUDE_AGENT_SDK_");
}

// Leaves spec.env filled in every case, even when the caller had set none, so variables can be
// added to it directly afterwards. Call it before adding any that carry one of these names, or
// they are removed as well.
void strip_claude_env(platform::ProcessSpec& spec) {
  platform::EnvList base = spec.env ? std::move(*spec.env) : platform::environment();
  spec.env = platform::env_filter(base, [](const std::string& name) { return !is_claude_env_var(name); });
}

}  // namespace vellumar::workspace
