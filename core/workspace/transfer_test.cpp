#include "core/workspace/transfer.h"

#include <gtest/gtest.h>

#include "testsupport/loopback_server.h"

namespace vellumar::workspace {
namespace {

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

}  // namespace
}  // namespace vellumar::workspace
