#include "cli/relay.h"

#include <fmt/format.h>

#include <vector>

#include "cli/compact_json.h"
#include "cli/relay_forward.h"
#include "core/workspace/text_utf8.h"
#include "platform/broken_pipe.h"
#include "platform/sized_thread.h"

namespace vellumar::cli {

namespace {

constexpr std::size_t kForwardStack = 2 * 1024 * 1024;

// One input line without its line end; none at the end of input or on a read error.
std::optional<std::string> read_input_line(std::FILE* in) {
  std::string line;
  int c;
  while ((c = std::getc(in)) != EOF) {
    if (c == '\n') {
      if (line.ends_with('\r')) line.pop_back();
      return line;
    }
    line.push_back(static_cast<char>(c));
  }
  if (std::ferror(in) || line.empty()) return std::nullopt;
  return line;
}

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

  while (auto line = read_input_line(in)) {
    if (!workspace::is_valid_utf8(*line)) break;
    if (workspace::trim_unicode(*line).empty()) continue;
    auto parsed = compact_json(*line);
    if (parsed && parsed->initialize) {
      // Waited for, so the session id it brings is in place before anything else is sent.
      relay_forward(http, config, session, output, *line);
      continue;
    }
    auto worker = platform::SizedThread::start(kForwardStack,
                                               [&http, &config, &session, &output, text = *line] {
                                                 relay_forward(http, config, session, output, text);
                                               });
    if (worker) {
      running.push_back(std::move(*worker));
    } else {
      // No thread to be had: forward here rather than lose the message.
      relay_forward(http, config, session, output, *line);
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
