#include "core/chat/turn_output.h"

#include <nlohmann/json.hpp>

#include "core/chat/agy_stream.h"
#include "core/chat/chat_turn.h"
#include "core/chat/claude_stream.h"
#include "core/chat/codex_stream.h"
#include "core/chat/mask_secrets.h"
#include "core/workspace/json_bounds.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::chat {
namespace {

using workspace::AgentKind;

// An Antigravity program that reaches this is the command-line one.
std::vector<ChatEvent> read_line(AgentKind kind, const nlohmann::json& value) {
  if (kind == AgentKind::Claude) return parse_claude_stream(value);
  if (kind == AgentKind::Codex) return parse_codex_stream(value);
  return parse_agy_stream(value);
}

// What an event adds to the saved answer: its text, or the texts of its tool line.
std::size_t kept_bytes(const ChatEvent& event) {
  return std::visit(
      [](const auto& e) -> std::size_t {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, ev::Text>) return e.d.size();
        else if constexpr (std::is_same_v<T, ev::Tool> || std::is_same_v<T, ev::Denied>)
          return e.name.size() + e.hint.size();
        else if constexpr (std::is_same_v<T, ev::Agent>) return e.name.size() + e.task.size();
        else if constexpr (std::is_same_v<T, ev::Sub>) return e.name.size() + e.hint.size();
        else return 0;
      },
      event);
}

// Text the teacher sees, or a tool the agent used: the agent did answer.
bool says_something(const ChatEvent& event) {
  if (auto* t = std::get_if<ev::Text>(&event)) return !workspace::trim_unicode(t->d).empty();
  return std::holds_alternative<ev::Tool>(event) || std::holds_alternative<ev::Agent>(event) ||
         std::holds_alternative<ev::Sub>(event);
}

bool is_bare_code(std::string_view text) {
  if (text.empty() || text.size() > 80) return false;
  bool letter = false;
  for (char c : text) {
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    letter = letter || alpha;
    if (!alpha && !(c >= '0' && c <= '9') && c != '_' && c != '-' && c != '.') return false;
  }
  return letter;
}

}  // namespace

void LineQueue::push_entry(OutputLine line) {
  {
    std::unique_lock lock(mu_);
    room_.wait(lock, [&] { return closed_ || bytes_ < kQueuedBytes; });
    if (closed_) return;
    bytes_ += line.bytes.size();
    lines_.push_back(std::move(line));
  }
  ready_.notify_one();
}

std::optional<OutputLine> LineQueue::pop_for(std::chrono::milliseconds wait) {
  std::unique_lock lock(mu_);
  if (!ready_.wait_for(lock, wait, [&] { return !lines_.empty(); })) return std::nullopt;
  OutputLine line = std::move(lines_.front());
  lines_.pop_front();
  bytes_ -= line.bytes.size();
  lock.unlock();
  room_.notify_one();
  return line;
}

void LineQueue::close() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    lines_.clear();
    bytes_ = 0;
  }
  room_.notify_all();
}

void AnswerReader::take(const OutputLine& line) {
  if (line.left_out) {
    answered_.exchange(true);
    text(std::string(kLineLeftOutNote));
    return;
  }
  // A stray line in another encoding (the system code page of a Korean PC) is read on, its
  // broken bytes shown as U+FFFD, so that the rest of the answer and its end still count.
  std::string decoded;
  std::string_view text = line.bytes;
  if (!workspace::is_valid_utf8(text)) text = decoded = workspace::utf8_lossy(text);
  std::string_view trimmed = workspace::trim_unicode(text);
  if (trimmed.empty()) return;
  answered_.exchange(true);
  auto value = workspace::parse_json_bounded(trimmed);
  if (value.is_discarded()) {
    forward(ev::Text{mask_secrets(trimmed) + "\n"});
    return;
  }
  for (ChatEvent& e : read_line(program_.kind, value)) {
    if (auto* done = std::get_if<ev::Done>(&e)) {
      if (pending_) continue;
      if (done->error) {
        std::string login = needs_login(program_.kind, *done->error);
        done->error = login == *done->error ? plain_reason(program_, login) : login;
      }
      pending_ = std::move(*done);
      continue;
    }
    forward(std::move(e));
  }
}

void AnswerReader::forward(ChatEvent event) {
  if (auto* t = std::get_if<ev::Text>(&event)) {
    text(std::move(t->d));
    return;
  }
  const std::size_t adds = kept_bytes(event);
  if (adds > 0) {
    if (cut_) return;
    if (kept_ + adds > kAnswerLimit) {
      cut_ = true;
      sink_(ev::Text{std::string(kAnswerCutNote)});
      return;
    }
    kept_ += adds;
  }
  said_ = said_ || says_something(event);
  sink_(std::move(event));
}

void AnswerReader::text(std::string piece) {
  if (cut_) return;
  if (kept_ + piece.size() > kAnswerLimit) {
    cut_ = true;
    piece = workspace::truncate_bytes(piece, kAnswerLimit - kept_);
    piece += kAnswerCutNote;
  }
  kept_ += piece.size();
  ChatEvent event = ev::Text{std::move(piece)};
  said_ = said_ || says_something(event);
  sink_(std::move(event));
}

ev::Done AnswerReader::checked(ev::Done done, std::string_view stderr_text) const {
  if (!done.ok || said_) return done;
  std::string error = program_.label + " 가 아무 답도 하지 않고 끝났습니다. 한 번 더 보내 보세요.";
  if (auto reason = last_line(stderr_text)) error += " (" + mask_secrets(*reason) + ")";
  return ev::Done{false, needs_login(program_.kind, error)};
}

std::string plain_reason(const workspace::AgentProgram& program, std::string_view error) {
  std::string_view code = workspace::trim_unicode(error);
  if (code.empty()) return program.label + " 가 까닭을 알리지 않고 멈췄습니다.";
  if (!is_bare_code(code)) return std::string(error);
  std::string_view what = "오류로 멈췄습니다.";
  if (code == "error_during_execution") what = "일하는 도중 오류가 나 멈췄습니다. 한 번 더 보내 보세요.";
  else if (code == "error_max_turns")
    what = "한 번에 할 수 있는 만큼 일하고 멈췄습니다. 이어 하려면 한 번 더 보내세요.";
  else if (code == "error_max_budget_usd") what = "정해 둔 사용 금액에 닿아 멈췄습니다.";
  return program.label + " 가 " + std::string(what) + " (" + std::string(code) + ")";
}

}  // namespace vellumar::chat
