#include "core/install/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testsupport/loopback_server.h"

namespace vellumar::install {
namespace {
using vellumar::testing::LoopbackServer;

Result<void> any_hop(std::string_view) { return {}; }

class HttpClientTest : public ::testing::Test {
 protected:
  LoopbackServer server;
  void SetUp() override {
    server.server().Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.url("/loop"));
    });
    server.server().Get("/hop", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content("redirect body", "text/plain");
      res.status = 302;
      res.set_header("Location", server.url("/data"));
    });
    server.server().Get("/data", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(100000, 'd'), "application/octet-stream");
    });
    // /slow/N waits a while, then redirects to /slow/N-1; /slow/0 answers.
    server.server().Get(R"(/slow/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      const int n = std::stoi(req.matches[1]);
      if (n == 0) res.set_content("arrived", "text/plain");
      else res.set_redirect(server.url("/slow/" + std::to_string(n - 1)));
    });
    server.start();
  }
};

TEST_F(HttpClientTest, RedirectsAreCountedAndEachHopChecked) {
  HttpClient client = *timed_agent(10);
  auto loop = client.get(server.url("/loop"), any_hop, BodyCap{1000});
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.error().kind, HttpError::request);
  EXPECT_EQ(loop.error().text, "넘겨주기(redirect)가 너무 많습니다");
  EXPECT_EQ(server.requests().size(), 6u);  // the first request and five redirects

  std::vector<std::string> hops;
  auto checked = client.get(
      server.url("/hop"),
      [&](std::string_view hop) -> Result<void> {
        hops.emplace_back(hop);
        return fail("막음");
      },
      BodyCap{1000});
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().text, "막음");
  EXPECT_EQ(hops, std::vector<std::string>{server.url("/data")});
}

TEST_F(HttpClientTest, BodyLimitAndPieces) {
  HttpClient client = *timed_agent(10);
  auto big = client.get(server.url("/data"), any_hop, BodyCap{97 * 1024});
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().kind, HttpError::too_large);
  EXPECT_EQ(big.error().text, "답이 너무 큽니다(97 KiB까지 받습니다)");
  auto fits = client.get(server.url("/data"), any_hop, BodyCap{100000});
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->body.size(), 100000u);

  std::string got;
  auto pieces = client.get_pieces(server.url("/hop"), any_hop, [&](std::string_view p) -> Result<void> {
    got += p;
    return {};
  });
  ASSERT_TRUE(pieces);
  EXPECT_EQ(got, std::string(100000, 'd'));  // the redirect's own body is not part of it

  auto stopped = client.get_pieces(server.url("/data"), any_hop,
                                   [](std::string_view) -> Result<void> { return fail("디스크 가득"); });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, HttpError::body);
  EXPECT_EQ(stopped.error().text, "디스크 가득");
}

// The request's time limit covers every hop together: three redirects of 0.7 s each pass a 2 s
// limit although no single hop does.
TEST_F(HttpClientTest, OneDeadlineForTheWholeRequest) {
  HttpClient client = *timed_agent(2);
  auto slow = client.get(server.url("/slow/3"), any_hop, BodyCap{1000});
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().kind, HttpError::request);
  EXPECT_EQ(slow.error().text, "2초 안에 끝나지 않았습니다");
  EXPECT_LE(server.requests().size(), 3u) << "the hop after the deadline is never asked";

  HttpClient patient = *timed_agent(10);
  auto arrived = patient.get(server.url("/slow/1"), any_hop, BodyCap{1000});
  ASSERT_TRUE(arrived) << arrived.error().text;
  EXPECT_EQ(arrived->body, "arrived");
}

TEST_F(HttpClientTest, AnErrorStatusIsToldInKorean) {
  HttpClient client = *timed_agent(10);
  auto missing = client.get(server.url("/none"), any_hop, BodyCap{1000});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, HttpError::request);
  EXPECT_EQ(missing.error().text, "서버가 HTTP 404 로 답했습니다");
}

}  // namespace
}  // namespace vellumar::install
