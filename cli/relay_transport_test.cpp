#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cli/relay_test_fixture.h"

namespace vellumar::cli::testing {
namespace {

// Binds a socket to a free loopback port and gives the port.
int bind_loopback(int fd) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// A loopback server that answers every connection with fixed bytes and keeps each request's
// head as received, so header order and broken answers can be checked.
class RawServer {
 public:
  explicit RawServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    port_ = bind_loopback(fd_);
    ::listen(fd_, 16);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/mcp"; }
  std::vector<std::string> heads() {
    std::lock_guard lock(mutex_);
    return heads_;
  }

 private:
  void serve() {
    for (std::size_t i = 0;; ++i) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string got;
      char buf[4096];
      std::size_t end;
      while ((end = got.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        heads_.push_back(got.substr(0, end + 2));
      }
      const std::string& reply = replies_[std::min(i, replies_.size() - 1)];
      if (!reply.empty()) {
        ssize_t ignored = ::write(c, reply.data(), reply.size());
        (void)ignored;
      }
      ::close(c);
    }
  }

  std::vector<std::string> replies_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> heads_;
};

std::string reply_error(const std::string& id, const std::string& kind) {
  return R"({"jsonrpc":"2.0","id":)" + id +
         ",\"error\":{\"code\":-32000,\"message\":\"원격 도구에 닿지 못했습니다(" + kind + ")\"}}";
}

// A loopback port that nothing listens on: bound once, then released.
int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int port = bind_loopback(fd);
  ::close(fd);
  return port;
}

TEST_F(RelayTest, RequestsThatGetNoAnswerNameTheFailureKind) {
  RawServer garbage({"HTTP/1.1 ok fine\r\n\r\n"});
  RawServer hang_up({""});
  ToolServer loop([](httplib::Server& http) {
    http.Post("/loop", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/loop", 307);
    });
  });
  struct Case {
    const char* name;
    std::string url;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {"closed port", "http://127.0.0.1:" + std::to_string(closed_port()) + "/mcp",
       "Connection Failed"},
      {"empty address", "", "Bad URL"},
      {"another scheme", "ftp://127.0.0.1:1/mcp", "Unknown Scheme"},
      {"redirect loop", loop.url("/loop"), "Too Many Redirects"},
      {"broken status line", garbage.url(), "Bad Status"},
      {"connection closed without answer", hang_up.url(), "Network Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run run = relay(c.url, R"({"id":1,"method":"a"})"
                           "\n"
                           R"({"method":"notifications/b"})"
                           "\n"
                           R"({"id":"two","method":"c"})"
                           "\n");
    EXPECT_EQ(run.code, 0);
    std::multiset<std::string> got(run.lines.begin(), run.lines.end());
    EXPECT_EQ(got, (std::multiset<std::string>{reply_error("1", c.kind),
                                               reply_error("\"two\"", c.kind)}));
  }
}

TEST_F(RelayTest, HeadersGoInTheirOrderWithTheSessionIdLast) {
  const std::string body = R"({"id":1,"result":{}})";
  RawServer server(
      {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nMcp-Session-Id: s-9\r\n"
       "Content-Length: " +
       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body});
  store_token("tok");
  Run run = relay(server.url(), R"({"id":1,"method":"initialize"})"
                                "\n"
                                R"({"id":2,"method":"x"})"
                                "\n");
  EXPECT_EQ(run.code, 0);
  auto heads = server.heads();
  ASSERT_EQ(heads.size(), 3u);  // initialize, the call, the DELETE
  EXPECT_TRUE(heads[0].starts_with("POST /mcp HTTP/1.1\r\n"));
  EXPECT_EQ(heads[0].find("Mcp-Session-Id"), std::string::npos);
  auto at = [&](const std::string& head, const char* line) {
    auto pos = head.find(std::string("\r\n") + line + "\r\n");
    EXPECT_NE(pos, std::string::npos) << line << " missing in\n" << head;
    return pos;
  };
  const std::string& call = heads[1];
  auto type = at(call, "Content-Type: application/json");
  auto accept = at(call, "Accept: application/json, text/event-stream");
  auto auth = at(call, "Authorization: Bearer tok");
  auto sid = at(call, "Mcp-Session-Id: s-9");
  EXPECT_LT(type, accept);
  EXPECT_LT(accept, auth);
  EXPECT_LT(auth, sid);
  EXPECT_EQ(call.find("User-Agent"), std::string::npos);
  EXPECT_EQ(call.find("Accept-Encoding"), std::string::npos);
  EXPECT_TRUE(heads[2].starts_with("DELETE /mcp HTTP/1.1\r\n"));
  at(heads[2], "Mcp-Session-Id: s-9");
  at(heads[2], "Authorization: Bearer tok");
}

// The token is for the server it was stored for: a redirect elsewhere loses it, a redirect on
// the same server keeps it.
TEST_F(RelayTest, AuthorizationDoesNotFollowARedirectToAnotherOrigin) {
  ToolServer elsewhere;
  ToolServer home([&](httplib::Server& http) {
    http.Post("/away", [&](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(elsewhere.url(), 307);
    });
    http.Post("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/mcp", 307);
    });
  });
  store_token("secret-token");
  Run away = relay(home.url("/away"), R"({"id":1,"method":"tools/list"})"
                                      "\n");
  EXPECT_EQ(away.lines.size(), 1u);
  ASSERT_EQ(elsewhere.log().size(), 1u);
  EXPECT_FALSE(elsewhere.log()[0].authorization);
  EXPECT_EQ(elsewhere.log()[0].body, R"({"id":1,"method":"tools/list"})");

  Run moved = relay(home.url("/moved"), R"({"id":1,"method":"tools/list"})"
                                        "\n");
  EXPECT_EQ(moved.lines.size(), 1u);
  ASSERT_EQ(home.log().size(), 1u);
  EXPECT_EQ(home.log()[0].authorization, "Bearer secret-token");
}

TEST_F(RelayTest, ATokenWithALineBreakInsideIsNotSentAsHeaders) {
  ToolServer server;
  store_token("abc\r\nX-Injected: 1");
  Run run = relay(server.url(), R"({"id":1,"method":"tools/list"})"
                                "\n");
  EXPECT_EQ(run.code, 0);
  ASSERT_EQ(server.log().size(), 1u);
  EXPECT_FALSE(server.log()[0].authorization);
}

}  // namespace
}  // namespace vellumar::cli::testing
