#include "cli/relay.h"

#include <fmt/format.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/relay_forward.h"
#include "core/workspace/text_utf8.h"
#include "platform/broken_pipe.h"
#include "platform/sized_thread.h"
#include "platform/stream_read.h"

namespace vellumar::cli {

namespace {

constexpr std::size_t kForwardStack = 2 * 1024 * 1024;

// Lines of standard input, read in large pieces straight from its descriptor: a long message
// costs a few reads and one search for its line end, never a call per byte.
class InputLines {
 public:
  explicit InputLines(std::FILE* in) : in_(in) {}

  // One line without its line end ("\r\n" or "\n"); none at the end of input or on a read
  // error (a last line without a line end still counts).
  std::optional<std::string> next() {
    for (;;) {
      // Only the bytes not searched yet are searched: a long line is looked through once.
      if (const void* lf = std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_)) {
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data());
        std::string line;
        if (start_ == 0 && end >= buffer_.size() / 2) {
          // A line that fills most of the buffer takes the buffer itself; the rest is copied.
          std::string rest = buffer_.substr(end + 1);
          line = std::move(buffer_);
          line.resize(end);
          buffer_ = std::move(rest);
          start_ = scanned_ = 0;
        } else {
          line = buffer_.substr(start_, end - start_);
          start_ = scanned_ = end + 1;
        }
        if (line.ends_with('\r')) line.pop_back();
        return line;
      }
      if (done_) {
        if (failed_ || start_ == buffer_.size()) return std::nullopt;
        std::string line = buffer_.substr(start_);
        start_ = scanned_ = buffer_.size();
        return line;
      }
      buffer_.erase(0, start_);
      start_ = 0;
      scanned_ = buffer_.size();
      const std::size_t had = buffer_.size();
      buffer_.resize(had + kPiece);
      auto n = platform::read_some(in_, buffer_.data() + had, kPiece);
      buffer_.resize(had + (n ? *n : 0));
      if (!n || *n == 0) {
        done_ = true;
        failed_ = !n;
      }
    }
  }

 private:
  static constexpr std::size_t kPiece = 1 << 16;
  std::FILE* in_;
  std::string buffer_;
  std::size_t start_ = 0;    // where the next line begins
  std::size_t scanned_ = 0;  // bytes before this hold no line end after `start_`
  bool done_ = false;
  bool failed_ = false;
};

void close_session(RelayClient& client, const RelayConfig& config, const SessionSlot& session) {
  auto id = session.get();
  if (!id) return;
  struct Ignore : ResponseSink {
    bool on_head(const ResponseHead&) override { return false; }
    bool on_body(std::string_view) override { return false; }
  } ignore;
  HttpRequest request{"DELETE", config.url, {}, {}};
  if (config.header) request.headers.push_back(*config.header);
  request.headers.emplace_back("Mcp-Session-Id", *id);
  (void)client.send(request, ignore);
}

}  // namespace

int relay_run(const RelayConfig& config) {
  platform::ignore_broken_pipe();
  return relay_run(config, stdin, stdout);
}

int relay_run(const RelayConfig& config, std::FILE* in, std::FILE* out) {
  auto client = RelayClient::create();
  if (!client) {
    fmt::print(stderr, "중계를 준비하지 못했습니다: {}\n", client.error());
    return 1;
  }
  RelayClient& http = **client;
  SessionSlot session;
  RelayOutput output(out);
  std::vector<platform::SizedThread> running;

  InputLines lines(in);
  while (auto line = lines.next()) {
    if (!workspace::is_valid_utf8(*line)) break;
    if (workspace::trim_unicode(*line).empty()) continue;
    LineFacts facts = line_facts(*line);
    if (facts.initialize) {
      // Waited for, so the session id it brings is in place before anything else is sent.
      relay_forward(http, config, session, output, *line, facts);
      continue;
    }
    // Shared with the worker rather than copied: a message may be megabytes.
    auto text = std::make_shared<const std::string>(std::move(*line));
    auto worker = platform::SizedThread::start(kForwardStack, [&http, &config, &session, &output, text, facts] {
      relay_forward(http, config, session, output, *text, facts);
    });
    if (worker) {
      running.push_back(std::move(*worker));
    } else {
      // No thread to be had: forward here rather than lose the message.
      relay_forward(http, config, session, output, *text, facts);
    }
    std::erase_if(running, [](platform::SizedThread& t) {
      if (!t.finished()) return false;
      t.join();
      return true;
    });
  }
  for (auto& t : running) t.join();
  running.clear();
  close_session(http, config, session);
  return 0;
}

}  // namespace vellumar::cli
