// How a turn reads the agent's standard error: the bounded tail, the last line as the reason,
// refused commands, and a lost sign-in.
#include <string>

#include "core/chat/chat_turn.h"
#include "core/chat/mask_secrets.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::chat {
namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
}

std::string_view trim_spaces_and_quotes(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '"')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '"')) s.remove_suffix(1);
  return s;
}

std::string denied_hint(std::string_view line) {
  std::string_view part = line;
  constexpr std::string_view mark = "Rejected(";
  if (auto at = line.find(mark); at != std::string_view::npos) {
    part = line.substr(at + mark.size());
    if (auto next = part.find(mark); next != std::string_view::npos) part = part.substr(0, next);
  }
  std::string s(part);
  replace_all(s, "\\\\", "\\");
  replace_all(s, "\\\"", "\"");
  std::erase(s, '`');
  if (auto at = s.find(" rejected:"); at != std::string::npos) s.erase(at);
  return mask_secrets(workspace::truncate_chars(trim_spaces_and_quotes(s), 120));
}

}  // namespace

void StderrTail::append(std::string_view line) {
  bytes_.append(workspace::utf8_lossy(line));
  if (bytes_.size() >= 8000) {
    std::size_t start = bytes_.size() - 4000;
    while (start < bytes_.size() && (static_cast<unsigned char>(bytes_[start]) & 0xC0) == 0x80)
      ++start;
    bytes_.erase(0, start);
  }
  bytes_.push_back('\n');
}

std::optional<std::string> last_line(std::string_view text) {
  std::string_view t = workspace::trim_unicode(text);
  if (t.empty()) return std::nullopt;
  if (auto nl = t.rfind('\n'); nl != std::string_view::npos) t = t.substr(nl + 1);
  if (t.ends_with('\r')) t.remove_suffix(1);
  return std::string(t);
}

std::vector<ChatEvent> policy_denials(std::string_view stderr_text) {
  std::vector<ChatEvent> out;
  while (!stderr_text.empty()) {
    auto nl = stderr_text.find('\n');
    std::string_view line = stderr_text.substr(0, nl);
    stderr_text = nl == std::string_view::npos ? std::string_view() : stderr_text.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find("blocked by policy") != std::string_view::npos)
      out.push_back(ev::Denied{"명령", denied_hint(line)});
  }
  return out;
}

std::string needs_login(workspace::AgentKind kind, std::string_view text) {
  std::string lower = workspace::ascii_lower(text);
  for (std::string_view word : {"login", "log in", "authenticat", "oauth", "not logged"}) {
    if (lower.find(word) != std::string::npos)
      return std::string(workspace::agent_label(kind)) +
             " 로그인이 풀렸습니다. 아래 [다시 로그인] 을 눌러 브라우저에서 로그인한 뒤 다시 보내세요. (" +
             std::string(text) + ")";
  }
  return std::string(text);
}

}  // namespace vellumar::chat
