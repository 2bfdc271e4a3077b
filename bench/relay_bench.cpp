// What the relay adds to one request: the round trip of a JSON-RPC line through the relay
// (standard input to the loopback server and back to standard output) against the same POST
// sent straight from a kept-alive HTTP client. Per-request median and 99th percentile.
//
// The argument is the size of the tool call's text in bytes (Korean text, as a document tool
// passes it): 0 for a short call, 300 KB and 2 MB for large ones. "/echo" answers with the
// same text, so the large cases carry the message both ways.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cli/relay.h"

namespace {

using Clock = std::chrono::steady_clock;

class EchoServer {
 public:
  EchoServer() {
    // Without it the server's split writes meet delayed ACKs and every answer waits ~40 ms.
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(1000000);
    server_.Post("/mcp", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(R"({"jsonrpc":"2.0","id":)" + id_of(req.body) + R"(,"result":{"content":[]}})",
                      "application/json");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      auto at = req.body.find(R"("text":")");
      std::string text = req.body.substr(at + 8, req.body.rfind('"') - at - 8);
      res.set_content(R"({"jsonrpc":"2.0","id":)" + id_of(req.body) +
                          R"(,"result":{"content":[{"type":"text","text":")" + text + R"("}]}})",
                      "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  static std::string id_of(const std::string& body) {
    auto at = body.find("\"id\":");
    auto end = body.find(',', at);
    return body.substr(at + 5, end - at - 5);
  }
  ~EchoServer() {
    server_.stop();
    thread_.join();
  }
  // Short answers for short calls, the text echoed back for large ones.
  std::string url(std::size_t text_bytes) const {
    return "http://127.0.0.1:" + std::to_string(port_) + (text_bytes ? "/echo" : "/mcp");
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

std::string call_text(std::size_t bytes) {
  if (bytes == 0) return "학교 급식";
  const std::string piece = "가정통신문 초안: 학교 급식 안내, ";
  std::string text;
  while (text.size() + piece.size() <= bytes) text += piece;
  text.append(bytes - text.size(), '.');
  return text;
}

std::string request_line(int id, const std::string& text) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
         R"(,"method":"tools/call","params":{"name":"echo","arguments":{"text":")" + text + R"("}}})";
}

void report(benchmark::State& state, std::vector<double>& micros) {
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

// Counts what arrives and keeps none of it.
size_t discard(char*, size_t size, size_t count, void* got) {
  *static_cast<size_t*>(got) += size * count;
  return size * count;
}

void BM_DirectPost(benchmark::State& state) {
  EchoServer server;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* h = curl_easy_init();
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  const std::string text = call_text(bytes);
  std::string url = server.url(bytes);
  curl_slist* headers = nullptr;
  // As the relay's client: no wait for an interim answer before a large body.
  headers = curl_slist_append(headers, "Expect:");
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Accept: application/json, text/event-stream");
  std::vector<double> micros;
  int id = 0;
  for (auto _ : state) {
    std::string body = request_line(++id, text);
    auto start = Clock::now();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
    size_t got = 0;
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &got);
    curl_easy_perform(h);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (got < text.size()) {
      state.SkipWithError("the server answered without the text");
      break;
    }
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
  report(state, micros);
}

void BM_Relay(benchmark::State& state) {
  // The relay keeps https for every address but the loopback host in test mode, which a test
  // vault switches on; without it every call would be answered with the refusal.
  char vault[] = "/tmp/relay-bench-XXXXXX";
  if (!::mkdtemp(vault)) {
    state.SkipWithError("no test vault folder");
    return;
  }
  ::setenv("VELLUMAR_TEST_VAULT", vault, 1);
  EchoServer server;
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) {
    state.SkipWithError("pipe");
    return;
  }
  std::FILE* relay_in = ::fdopen(in[0], "r");
  std::FILE* relay_out = ::fdopen(out[1], "w");
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  const std::string text = call_text(bytes);
  vellumar::cli::RelayConfig config{server.url(bytes), std::nullopt};
  std::thread relay([&] { vellumar::cli::relay_run(config, relay_in, relay_out); });

  std::vector<double> micros;
  std::string pending;
  std::vector<char> buf(1 << 16);
  int id = 0;
  for (auto _ : state) {
    std::string line = request_line(++id, text) + "\n";
    auto start = Clock::now();
    if (::write(in[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
    while (pending.find('\n') == std::string::npos) {
      ssize_t n = ::read(out[0], buf.data(), buf.size());
      if (n <= 0) break;
      pending.append(buf.data(), static_cast<size_t>(n));
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    // The answer carries the text back: an error answer would be a short line.
    if (pending.find('\n') < text.size()) {
      state.SkipWithError(("the relay answered without the text: " + pending.substr(0, 200)).c_str());
      break;
    }
    pending.erase(0, pending.find('\n') + 1);
  }
  ::close(in[1]);
  relay.join();
  std::fclose(relay_in);
  std::fclose(relay_out);
  ::close(out[0]);
  ::rmdir(vault);
  if (!micros.empty()) report(state, micros);
}

}  // namespace

BENCHMARK(BM_DirectPost)->Arg(0)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Relay)->Arg(0)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectPost)->Arg(300000)->Arg(2000000)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Relay)->Arg(300000)->Arg(2000000)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
