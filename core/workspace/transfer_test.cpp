#include "core/workspace/transfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/loopback_listener.h"
#include "testsupport/loopback_server.h"

namespace vellumar::workspace {
namespace {

TransferOutcome transfer_get(std::string url) {
  TransferRequest r;
  r.url = std::move(url);
  return transfer(r);
}

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = server_.server();
    // /hop/N redirects to /hop/N-1 with a body of its own; /hop/0 answers.
    s.Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      int n = std::stoi(req.matches[1]);
      if (n == 0) {
        res.set_content("arrived", "text/plain");
      } else {
        res.set_redirect(server_.url("/hop/" + std::to_string(n - 1)));
        res.set_content("moved", "text/plain");
      }
    });
    s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(1000, 'x'), "text/plain");
    });
    server_.start();
  }

  TransferRequest request(const std::string& path) {
    TransferRequest r;
    r.url = server_.url(path);
    return r;
  }

  testing::LoopbackServer server_;
};

TEST_F(TransferTest, RedirectsByHandPassEachTargetThroughTheCheck) {
  std::vector<std::string> seen;
  auto r = request("/hop/2");
  r.hop_check = [&](std::string_view url) -> Result<void> {
    seen.emplace_back(url);
    return {};
  };
  TransferOutcome ok = transfer(r);
  ASSERT_EQ(ok.failure, TransferFailure::none) << ok.text;
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "arrived");
  EXPECT_EQ(seen, (std::vector<std::string>{server_.url("/hop/1"), server_.url("/hop/0")}));

  // A refused target is never requested.
  r.hop_check = [](std::string_view) -> Result<void> { return fail("막힘"); };
  size_t before = server_.requests().size();
  TransferOutcome refused = transfer(r);
  EXPECT_EQ(refused.failure, TransferFailure::hop_refused);
  EXPECT_EQ(refused.text, "막힘");
  EXPECT_EQ(server_.requests().size(), before + 1);

  r.hop_check = [](std::string_view) -> Result<void> { return {}; };
  r.max_redirects = 1;
  EXPECT_EQ(transfer(r).failure, TransferFailure::too_many_redirects);
}

TEST_F(TransferTest, BodyCapAndPieces) {
  auto capped = request("/big");
  capped.max_body = 999;
  EXPECT_EQ(transfer(capped).failure, TransferFailure::too_large);
  capped.max_body = 1000;
  EXPECT_EQ(transfer(capped).body.size(), 1000u);

  // Pieces carry only the final body, not the redirects' own.
  std::string pieces;
  auto streamed = request("/hop/1");
  streamed.hop_check = [](std::string_view) -> Result<void> { return {}; };
  streamed.piece = [&](std::string_view piece) -> Result<void> {
    pieces += piece;
    return {};
  };
  TransferOutcome ok = transfer(streamed);
  ASSERT_EQ(ok.failure, TransferFailure::none) << ok.text;
  EXPECT_EQ(pieces, "arrived");
  EXPECT_TRUE(ok.body.empty());

  streamed.piece = [](std::string_view) -> Result<void> { return fail("디스크 가득"); };
  TransferOutcome stopped = transfer(streamed);
  EXPECT_EQ(stopped.failure, TransferFailure::piece);
  EXPECT_EQ(stopped.text, "디스크 가득");
}

// A server of raw bytes: takes one connection, reads what arrives first, writes `answer` and
// closes.
class RawServer {
 public:
  explicit RawServer(std::string answer) : listener_(*platform::LoopbackListener::open()) {
    thread_ = std::thread([this, answer = std::move(answer)] {
      auto conn = listener_.accept();
      if (!conn || !*conn) return;
      char buf[4096];
      (void)(*conn)->read(buf, sizeof buf);
      (*conn)->write_all(answer);
    });
  }
  ~RawServer() { thread_.join(); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(*listener_.port()) + "/"; }

 private:
  platform::LoopbackListener listener_;
  std::thread thread_;
};

// What reaches a teacher is Korean; the library's own words follow only where they tell a
// technician something ours do not.
TEST(TransferTexts, FailuresAreToldInKorean) {
  struct Case {
    const char* what;
    std::function<TransferOutcome()> run;
    TransferFailure failure;
    std::string text;  // the whole text, or its start when it ends in ": "
  };
  testing::LoopbackServer body_cut;
  body_cut.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(1000, "text/plain", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // half the promised body, then the connection goes
      sink.write(std::string(500, 'x').data(), 500);
      return true;
    });
  });
  body_cut.start();
  const std::string closed_port = [] {
    auto l = *platform::LoopbackListener::open();
    return std::to_string(*l.port());  // closed again when `l` goes
  }();
  const Case cases[] = {
      {"nothing listens", [&] { return transfer_get("http://127.0.0.1:" + closed_port + "/"); },
       TransferFailure::connect, "서버(127.0.0.1:" + closed_port + ")에 연결하지 못했습니다"},
      {"no answer at all", [] { RawServer s(""); return transfer_get(s.url()); },
       TransferFailure::other, "서버가 아무 답도 하지 않고 연결을 끊었습니다"},
      {"not HTTP", [] { RawServer s("hello there\r\n\r\n"); return transfer_get(s.url()); },
       TransferFailure::bad_reply, "서버의 답이 HTTP 가 아닙니다"},
      {"body broken off", [&] { return transfer_get(body_cut.url("/")); }, TransferFailure::other,
       "연결이 중간에 끊겼습니다: "},
      {"address", [] { return transfer_get("http://[::1"); }, TransferFailure::bad_url,
       "주소를 읽지 못했습니다"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TransferOutcome out = c.run();
    EXPECT_EQ(out.failure, c.failure);
    if (c.text.ends_with(": ")) EXPECT_TRUE(out.text.starts_with(c.text)) << out.text;
    else EXPECT_EQ(out.text, c.text);
  }
}

// The library's own words follow ours: they say what was wrong with the certificate.
TEST(TransferTexts, AnUntrustedCertificateIsATlsFailure) {
  testing::LoopbackServer tls(testing::LoopbackServer::Scheme::https);
  tls.server().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
  tls.start();
  TransferOutcome out = transfer_get(tls.url("/"));
  EXPECT_EQ(out.failure, TransferFailure::tls);
  EXPECT_TRUE(out.text.starts_with("보안 연결(TLS)을 맺지 못했습니다: ")) << out.text;
  EXPECT_EQ(transfer_failure_kind(out.failure), "Connection Failed");
}

}  // namespace
}  // namespace vellumar::workspace
