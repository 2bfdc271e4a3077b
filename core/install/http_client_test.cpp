#include "core/install/http_client.h"

#include <gtest/gtest.h>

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
    server.start();
  }
};

TEST_F(HttpClientTest, RedirectsAreCountedAndEachHopChecked) {
  HttpClient client = *timed_agent(10);
  auto loop = client.get(server.url("/loop"), any_hop);
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.error().kind, HttpError::request);
  EXPECT_EQ(loop.error().text, "넘겨주기(redirect)가 너무 많습니다");
  EXPECT_EQ(server.requests().size(), 6u);  // the first request and five redirects

  std::vector<std::string> hops;
  auto checked = client.get(server.url("/hop"), [&](std::string_view hop) -> Result<void> {
    hops.emplace_back(hop);
    return fail("막음");
  });
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().text, "막음");
  EXPECT_EQ(hops, std::vector<std::string>{server.url("/data")});
}

TEST_F(HttpClientTest, BodyLimitAndPieces) {
  HttpClient client = *timed_agent(10);
  auto big = client.get(server.url("/data"), any_hop, 99999);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().kind, HttpError::too_large);
  auto fits = client.get(server.url("/data"), any_hop, 100000);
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

}  // namespace
}  // namespace vellumar::install
