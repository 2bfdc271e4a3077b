#include "core/chat/usage_limits.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <system_error>

// The date parser trips a false uninitialised-use warning of this compiler.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <date/date.h>
#pragma GCC diagnostic pop
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/chat/conversation.h"
#include "core/chat/stream_fields.h"
#include "core/workspace/text_utf8.h"
#include "platform/local_time.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::chat {
namespace {

using nlohmann::json;
using workspace::AgentKind;

constexpr std::string_view kUnread = "한도를 읽지 못했습니다";
constexpr auto kUsagePoll = std::chrono::milliseconds(100);
// How long the output is still read once the program has ended (or was ended at the limit).
constexpr auto kReadAfterEnd = std::chrono::seconds(3);

double clamp_percent(double v) { return std::clamp(v, 0.0, 100.0); }

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::optional<json> parse_json_line(std::string_view line) {
  json v = workspace::parse_json_bounded(line);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

// An RFC 3339 stamp in local time as "M. D. HH:MM"; empty when it does not parse.
std::string local_reset(std::string stamp) {
  if (stamp.starts_with("1970") || stamp.empty()) return {};
  if (stamp.size() > 10 && (stamp[10] == 't' || stamp[10] == ' ')) stamp[10] = 'T';
  if (stamp.back() == 'Z' || stamp.back() == 'z') stamp.replace(stamp.size() - 1, 1, "+00:00");
  std::istringstream in(stamp);
  date::sys_time<std::chrono::nanoseconds> when;
  in >> date::parse("%FT%T%Ez", when);
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) return {};
  auto utc = std::chrono::time_point_cast<std::chrono::system_clock::duration>(when);
  auto local = date::floor<std::chrono::minutes>(utc + platform::utc_offset(utc));
  auto day = date::floor<date::days>(local);
  date::year_month_day ymd(day);
  date::hh_mm_ss<std::chrono::minutes> tod(local - day);
  return fmt::format("{}. {}. {:02}:{:02}", unsigned(ymd.month()), unsigned(ymd.day()),
                     tod.hours().count(), tod.minutes().count());
}

std::vector<UsageBar> agy_bars(const json& groups) {
  std::vector<UsageBar> bars;
  for (const json& g : groups) {
    std::string name = json_str(g, "name");
    std::string lower = workspace::ascii_lower(name);
    std::string group = name, scope;
    if (lower.find("gemini") != std::string::npos) group = "Gemini", scope = "gemini auto";
    else if (lower.find("claude") != std::string::npos) group = "Claude·GPT", scope = "claude gpt";
    const json& buckets = json_at(g, "buckets");
    if (!buckets.is_array()) continue;
    for (const json& b : buckets) {
      const json& remaining = json_at(b, "remaining_fraction");
      if (!remaining.is_number()) continue;
      UsageBar bar;
      bar.group = group;
      bar.scope = scope;
      bar.used = clamp_percent((1.0 - remaining.get<double>()) * 100.0);
      std::string window = json_str(b, "window");
      bar.name = window == "weekly" ? "이번 주" : window == "5h" ? "5시간" : window;
      bar.resets = local_reset(json_str(b, "reset_time"));
      bars.push_back(std::move(bar));
    }
  }
  return bars;
}

std::optional<unsigned> parse_unsigned(std::string_view s) {
  unsigned v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<double> parse_decimal(std::string_view s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void name_from_label(std::string_view label, UsageBar& bar) {
  if (label.starts_with("Current session")) {
    bar.name = "5시간";
    return;
  }
  if (!label.starts_with("Current week")) {
    bar.name = std::string(label);
    return;
  }
  auto open = label.find('(');
  std::string_view inside;
  if (open != std::string_view::npos) {
    inside = label.substr(open + 1);
    inside = inside.substr(0, inside.find(')'));
    inside = workspace::trim_unicode(inside);
  }
  if (open == std::string_view::npos || inside == "all models") {
    bar.name = "이번 주";
    return;
  }
  while (inside.ends_with(" only")) inside.remove_suffix(5);
  bar.name = "이번 주 " + std::string(inside);
  bar.scope = workspace::ascii_lower(inside);
}

std::optional<UsageBar> claude_bar(std::string_view line) {
  auto colon = line.find(": ");
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view label = line.substr(0, colon), rest = line.substr(colon + 2);
  auto pct = rest.find("% used");
  if (pct == std::string_view::npos) return std::nullopt;
  auto used = parse_decimal(workspace::trim_unicode(rest.substr(0, pct)));
  if (!used) return std::nullopt;
  UsageBar bar;
  bar.used = clamp_percent(*used);
  name_from_label(label, bar);
  if (auto at = rest.find("resets "); at != std::string_view::npos) {
    std::string_view raw = rest.substr(at + 7);
    raw = workspace::trim_unicode(raw.substr(0, raw.find('(')));
    bar.resets = claude_reset_text(raw);
  }
  return bar;
}

}  // namespace

std::string claude_reset_text(std::string_view raw) {
  static constexpr std::string_view months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                "jul", "aug", "sep", "oct", "nov", "dec"};
  std::string date_text, time_text;
  std::size_t pos = 0;
  while (pos < raw.size()) {
    auto end = raw.find_first_of(", ", pos);
    if (end == std::string_view::npos) end = raw.size();
    std::string_view piece = raw.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) continue;
    std::string lower = workspace::ascii_lower(piece);
    auto month = std::find_if(std::begin(months), std::end(months),
                              [&](std::string_view m) { return lower.starts_with(m); });
    if (month != std::end(months)) {
      date_text += fmt::format("{}. ", month - std::begin(months) + 1);
    } else if (all_digits(piece) && std::count(date_text.begin(), date_text.end(), '.') == 1) {
      date_text += std::string(piece) + ". ";
    } else if (piece.size() > 1 && (lower.ends_with("am") || lower.ends_with("pm"))) {
      std::string_view clock = piece.substr(0, piece.size() - 2);
      auto colon = clock.find(':');
      auto hours = parse_unsigned(clock.substr(0, colon));
      auto minutes = colon == std::string_view::npos ? std::optional<unsigned>(0)
                                                      : parse_unsigned(clock.substr(colon + 1));
      if (!hours || !minutes) return std::string(raw);
      unsigned h = *hours;
      if (lower.ends_with("pm")) h = (h == 12 ? 0 : h) + 12;
      else if (h == 12) h = 0;
      time_text = fmt::format("{:02}:{:02}", h, *minutes);
    } else {
      return std::string(raw);
    }
  }
  return time_text.empty() ? std::string(raw) : date_text + time_text;
}

UsageLimits parse_agy_usage(std::string_view output) {
  if (output.empty()) return {{}, std::string(kUnread)};
  for (std::string_view line : split_lines(output)) {
    auto value = parse_json_line(line);
    if (!value) continue;
    const json& holder = json_str(*value, "event") == "command_result" ? *value : json_at(*value, "result");
    const json& groups = json_at(json_at(json_at(holder, "command"), "data"), "groups");
    if (!groups.is_array()) continue;
    auto bars = agy_bars(groups);
    if (!bars.empty()) return {std::move(bars), ""};
  }
  return {{}, std::string(kUnread)};
}

UsageLimits parse_claude_usage(std::string_view output) {
  if (output.empty()) return {{}, std::string(kUnread)};
  std::string usage;
  for (std::string_view line : split_lines(output)) {
    auto value = parse_json_line(line);
    if (!value || json_str(*value, "type") != "result") continue;
    usage = json_str(*value, "result");
    break;
  }
  UsageLimits limits;
  for (std::string_view line : split_lines(usage))
    if (auto bar = claude_bar(workspace::trim_unicode(line))) limits.bars.push_back(std::move(*bar));
  if (!limits.bars.empty()) return limits;
  std::string lower = workspace::ascii_lower(usage);
  if (lower.find("log in") != std::string::npos || lower.find("login") != std::string::npos)
    limits.note = "로그인이 풀려 한도를 읽지 못했습니다";
  else
    limits.note = "이 계정은 한도 정보를 주지 않습니다";
  return limits;
}

std::optional<std::string> run_with_limit(platform::ProcessSpec spec,
                                          std::chrono::milliseconds time_limit) {
  using Clock = std::chrono::steady_clock;
  spec.stdin_mode = platform::Stdio::Null;
  spec.stdout_mode = platform::Stdio::Pipe;
  spec.stderr_mode = platform::Stdio::Null;
  spec.hold_tree = true;
  workspace::strip_claude_env(spec);
  auto started = platform::Child::spawn(std::move(spec));
  if (!started) return std::nullopt;
  platform::Child& child = *started;
  const auto deadline = Clock::now() + time_limit;
  std::optional<platform::ExitStatus> done;
  for (;;) {
    if ((done = child.wait(kUsagePoll))) break;  // ended, its output read to the end
    if (child.exit_status()) break;             // ended, but a helper of it holds its output
    if (Clock::now() >= deadline) {
      child.kill_tree();
      break;
    }
  }
  // What came before it ended is its answer; a helper that holds the pipe is not waited for.
  if (!done && !child.wait(kReadAfterEnd)) {
    child.stop_reading();
    child.wait();
  }
  if (child.output_cut()) return std::nullopt;
  return workspace::utf8_lossy(child.take_stdout());
}

UsageLimits read_usage_limits(const workspace::KnownDirs& dirs,
                              const workspace::AgentProgram& program,
                              std::chrono::milliseconds time_limit) {
  if (program.kind == AgentKind::Codex) return {{}, "Codex 는 남은 한도를 여기서 보여 드리지 못합니다"};
  bool agy = workspace::is_agy_cli(program);
  if (program.kind == AgentKind::Antigravity && !agy)
    return {{}, "Antigravity 앱만 있어 한도는 그 앱에서 보세요"};
  auto folder = conversations_dir(dirs);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  platform::ProcessSpec spec;
  spec.program = program.path;
  spec.args = {"-p", "/usage", "--output-format", "stream-json"};
  if (!agy) spec.args.push_back("--verbose");
  spec.cwd = folder;
  auto output = run_with_limit(std::move(spec), time_limit);
  if (!output) return {{}, std::string(kUnread)};
  return agy ? parse_agy_usage(*output) : parse_claude_usage(*output);
}

std::string usage_limits_json(const UsageLimits& limits) {
  nlohmann::ordered_json bars = nlohmann::ordered_json::array();
  for (const UsageBar& b : limits.bars) {
    nlohmann::ordered_json o;
    o["group"] = b.group;
    o["name"] = b.name;
    o["used"] = b.used;
    o["resets"] = b.resets;
    o["scope"] = b.scope;
    bars.push_back(std::move(o));
  }
  nlohmann::ordered_json o;
  o["bars"] = std::move(bars);
  o["note"] = limits.note;
  return o.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::pair<bool, std::string> plan_model_note(const std::optional<std::string>& plan) {
  if (plan && (plan->empty() || *plan == "free" || *plan == "none")) return {false, "유료 요금제"};
  return {true, ""};
}

}  // namespace vellumar::chat
