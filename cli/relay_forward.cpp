#include "cli/relay_forward.h"

#include <fmt/format.h>

#include "cli/compact_json.h"
#include "cli/json_scan.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::cli {

namespace {

std::string_view trim_unicode_start(std::string_view text) {
  std::size_t pos = 0;
  for (std::size_t next = 0; pos < text.size(); pos = next)
    if (!workspace::is_unicode_space(workspace::utf8_next(text, next))) break;
  return text.substr(pos);
}

constexpr std::string_view kTokenRejected =
    "원격 도구의 토큰이 맞지 않습니다. VELLUMAR 도구·설정에서 토큰을 다시 넣어 주세요.";

// Reads one success response: an event stream message by message, or a plain body whole.
class ForwardSink : public ResponseSink {
 public:
  ForwardSink(SessionSlot& session, RelayOutput& out, const std::optional<std::string>& id)
      : session_(session), out_(out), id_(id) {}

  bool on_head(const ResponseHead& head) override {
    if (head.status >= 400) {
      if (head.status == 401 || head.status == 403)
        relay_error_reply(out_, id_, kTokenRejected);
      else
        relay_error_reply(out_, id_, fmt::format("원격 도구가 {} 로 답했습니다", head.status));
      return false;
    }
    if (head.session_id) session_.set(*head.session_id);
    if (head.status == 202) return false;
    std::string_view type = head.content_type ? std::string_view(*head.content_type) : "text/plain";
    type = type.substr(0, type.find(';'));
    stream_ = type.find("event-stream") != std::string_view::npos;
    reading_ = true;
    return true;
  }

  bool on_body(std::string_view chunk) override {
    if (!stream_) {
      plain_.append(chunk);
      return true;
    }
    return lines_.feed(chunk, [this](std::string_view line) { take_line(line); });
  }

  // The body is over (fully read, broken off, or not valid UTF-8).
  void finish() {
    if (!reading_) return;
    if (stream_) {
      lines_.finish([this](std::string_view line) { take_line(line); });
      relay_emit(out_, data_);
    } else {
      relay_emit(out_, plain_text());
    }
    reading_ = false;
  }

 private:
  // A plain body as its lines give it, up to a line that is not UTF-8. A body that is UTF-8
  // throughout and holds no carriage return is that already (the emit trims the last line end).
  std::string plain_text() {
    if (plain_.find('\r') == std::string::npos && workspace::is_valid_utf8(plain_)) return std::move(plain_);
    std::string text;
    auto take = [&text](std::string_view line) {
      text.append(line);
      text.push_back('\n');
    };
    LineSplitter lines;
    lines.feed(plain_, take);
    lines.finish(take);
    return text;
  }

  void take_line(std::string_view line) {
    if (line.starts_with("data:")) {
      data_.append(trim_unicode_start(line.substr(5)));
    } else if (workspace::trim_unicode(line).empty() && !data_.empty()) {
      relay_emit(out_, data_);
      data_.clear();
    }
  }

  SessionSlot& session_;
  RelayOutput& out_;
  const std::optional<std::string>& id_;
  LineSplitter lines_;
  bool stream_ = false;
  bool reading_ = false;
  std::string data_;
  std::string plain_;
};

}  // namespace

LineFacts line_facts(std::string_view line) {
  LineFacts facts;
  auto scan = json_scan(line);
  if (!scan || scan->is_array) return facts;
  if (!scan->keys_plain) {
    // A key written with escapes: the full reader tells which members they are.
    if (auto parsed = compact_json(line)) facts = {parsed->id, parsed->initialize};
    return facts;
  }
  auto compact = [&](std::string_view value) {
    if (scan->compact) return std::string(value);
    auto parsed = compact_json(value);
    return parsed ? parsed->text : std::string(value);
  };
  if (scan->id) {
    std::string id = compact(*scan->id);
    if (id != "null") facts.id = std::move(id);
  }
  if (scan->method) facts.initialize = compact(*scan->method) == "\"initialize\"";
  return facts;
}

void relay_forward(RelayClient& client, const RelayConfig& config, SessionSlot& session,
                   RelayOutput& out, const std::string& line, const LineFacts& facts) {
  const std::optional<std::string>& id = facts.id;

  HttpRequest request{"POST", config.url, {}, line};
  request.headers.emplace_back("Content-Type", "application/json");
  request.headers.emplace_back("Accept", "application/json, text/event-stream");
  if (config.header) request.headers.push_back(*config.header);
  if (auto sid = session.get()) request.headers.emplace_back("Mcp-Session-Id", *sid);

  ForwardSink sink(session, out, id);
  if (auto failure = client.send(request, sink)) {
    relay_error_reply(out, id, fmt::format("원격 도구에 닿지 못했습니다({})", *failure));
    return;
  }
  sink.finish();
}

}  // namespace vellumar::cli
