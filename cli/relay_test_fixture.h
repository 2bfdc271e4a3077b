#pragma once
// Test-only: a loopback tool server that answers by JSON-RPC method and logs every request,
// and a way to run the relay through the built program against it.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/loopback_server.h"
#include "testsupport/piped_child.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli::testing {

using json = nlohmann::ordered_json;
using vellumar::testing::PipedChild;

// The answer the server gives to one JSON-RPC method.
struct Canned {
  int status = 200;
  std::optional<std::string> content_type = "application/json";
  std::string body;
  std::optional<std::string> session_id;
  std::chrono::milliseconds delay{0};
};

struct Logged {
  std::string http_method;
  std::string path;
  std::string rpc_method;  // "" when the body names none
  std::string body;
  std::optional<std::string> content_type, accept, authorization, session_id;
};

class ToolServer {
 public:
  // `routes` adds handlers of a test's own before the server starts.
  explicit ToolServer(std::function<void(httplib::Server&)> routes = {}) {
    httplib::Server& http = loop_.server();
    // Every pooled relay connection holds a server thread while it idles.
    http.new_task_queue = [] { return new httplib::ThreadPool(64); };
    http.set_keep_alive_timeout(1);
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      Canned answer = answer_for(req.body);
      if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
      if (req.method == "DELETE") return;
      res.status = answer.status;
      if (answer.session_id) res.set_header("mcp-session-id", *answer.session_id);
      if (answer.content_type) res.set_header("Content-Type", *answer.content_type);
      res.body = answer.body;
    };
    http.Post("/mcp", handle);
    http.Delete("/mcp", handle);
    if (routes) routes(http);
    loop_.start();
  }

  std::string url(const std::string& path = "/mcp") const { return loop_.url(path); }

  void on(const std::string& rpc_method, Canned answer) {
    std::lock_guard lock(mutex_);
    canned_[rpc_method] = std::move(answer);
  }

  std::vector<Logged> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  // Waits until `n` requests have been logged.
  bool wait_for_log(std::size_t n) const {
    for (int i = 0; i < 2000; ++i) {
      if (log().size() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  // Kept here rather than before routing: only the handler sees the body.
  void record(const httplib::Request& req) {
    Logged entry{req.method, req.path, rpc_method(json::parse(req.body, nullptr, false)), req.body};
    auto header = [&](const char* name) -> std::optional<std::string> {
      if (!req.has_header(name)) return std::nullopt;
      return req.get_header_value(name);
    };
    entry.content_type = header("Content-Type");
    entry.accept = header("Accept");
    entry.authorization = header("Authorization");
    entry.session_id = header("Mcp-Session-Id");
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
  }

  static std::string rpc_method(const json& request) {
    if (request.is_object() && request.contains("method") && request["method"].is_string())
      return request["method"];
    return "";
  }

  // A canned answer, or an echo of the request as a result with the request's id.
  Canned answer_for(const std::string& body) {
    json request = json::parse(body, nullptr, false);
    std::string method = rpc_method(request);
    {
      std::lock_guard lock(mutex_);
      if (auto it = canned_.find(method); it != canned_.end()) return it->second;
    }
    Canned echo;
    json reply = {{"jsonrpc", "2.0"},
                  {"id", request.is_object() && request.contains("id") ? request["id"] : json()},
                  {"result", {{"method", method}}}};
    echo.body = reply.dump();
    return echo;
  }

  vellumar::testing::LoopbackServer loop_;
  mutable std::mutex mutex_;
  std::map<std::string, Canned> canned_;
  std::vector<Logged> log_;
};

// A temporary home with the relay pointed at `url` and, when given, a token in the vault.
class RelayTest : public vellumar::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                              "ALL_PROXY", "no_proxy", "NO_PROXY"})
      set_env(proxy, std::nullopt);
  }
  void store_token(const std::string& token) {
    vellumar::testing::write_file(vault() / "remote" / "pixellab", token);
  }
  std::unique_ptr<PipedChild> start_relay(const std::string& url) {
    set_env("VELLUMAR_TEST_REMOTE_URL", url);
    return std::make_unique<PipedChild>(VELLUMAR_CLI_PATH,
                                        std::vector<std::string>{"mcp", "remote", "pixellab"});
  }
  // Runs the relay over `input` to its end; gives the code and every output line.
  struct Run {
    int code;
    std::vector<std::string> lines;
    std::string err;
  };
  Run relay(const std::string& url, const std::string& input) {
    auto run = vellumar::testing::run_program(
        VELLUMAR_CLI_PATH, {"mcp", "remote", "pixellab"},
        {.env = {{"VELLUMAR_TEST_REMOTE_URL", url}}, .stdin_bytes = input});
    Run out{run.code, {}, run.err};
    for (std::size_t start = 0, nl; (nl = run.out.find('\n', start)) != std::string::npos;
         start = nl + 1)
      out.lines.push_back(run.out.substr(start, nl - start));
    EXPECT_TRUE(run.out.empty() || run.out.back() == '\n') << "output ends mid-line: " << run.out;
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    return out;
  }
};

}  // namespace vellumar::cli::testing
