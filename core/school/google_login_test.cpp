#include "core/school/google_login.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/school/google_client.h"
#include "core/school/google_encode.h"
#include "core/school/google_fake_for_tests.h"
#include "core/workspace/vault.h"
#include "platform/shell.h"

namespace vellumar::school {
namespace {

using json = nlohmann::json;

class GoogleLoginTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("VELLUMAR_TEST_GOOGLE", google.base() + "//");
    ASSERT_TRUE(google_client_import(test::installed_client_file()));
  }

  struct Flow {
    std::future<Result<LoginResult>> done;
    int port = 0;
    std::string state;
  };

  Flow begin(long long limit = 30) {
    auto start = google_login_start();
    Flow flow;
    if (!start) {
      ADD_FAILURE() << start.error();
      return flow;
    }
    flow.port = *start->listener.port();
    flow.state = start->state;
    flow.done = std::async(std::launch::async, [s = std::move(*start), limit]() mutable {
      return google_login_finish(std::move(s), limit);
    });
    return flow;
  }

  // The browser's request to the listener.
  static httplib::Result browse(const Flow& flow, const std::string& target, const char* method = "GET") {
    httplib::Client browser("127.0.0.1", flow.port);
    browser.set_read_timeout(20, 0);
    if (std::string(method) == "POST") return browser.Post(target, "", "text/plain");
    return browser.Get(target);
  }

  std::string callback(const Flow& flow, const std::string& rest = "&code=c-1") {
    return "/auth/google/callback?state=" + flow.state + rest;
  }

  test::FakeGoogle google;
};

TEST_F(GoogleLoginTest, StartNeedsAClient) {
  ASSERT_TRUE(workspace::vault_delete("google/client"));
  auto start = google_login_start();
  ASSERT_FALSE(start);
  EXPECT_EQ(start.error(), "먼저 Google OAuth 클라이언트 JSON 을 넣어 주세요.");
}

TEST_F(GoogleLoginTest, AuthorizationAddressCarriesPkceAndStateInOrder) {
  platform::ShellOpenRecorder shell;
  auto start = google_login_start();
  ASSERT_TRUE(start);
  EXPECT_EQ(*start->listener.address(), "127.0.0.1");
  int port = *start->listener.port();
  EXPECT_GT(port, 0);
  EXPECT_EQ(start->redirect_uri, "http://127.0.0.1:" + std::to_string(port) + "/auth/google/callback");
  EXPECT_EQ(start->state.size(), 24u);
  EXPECT_EQ(start->verifier.size(), 64u);
  std::string expected =
      google.base() + "/auth?client_id=" + percent_encode(test::kTestClientId) +
      "&redirect_uri=" + percent_encode(start->redirect_uri) +
      "&response_type=code&scope=openid%20email%20profile%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcalendar.readonly"
      "&access_type=offline&prompt=consent&state=" + start->state +
      "&code_challenge=" + base64url(sha256_digest(start->verifier)) + "&code_challenge_method=S256";
  EXPECT_EQ(start->auth_url, expected);
  EXPECT_EQ(kGoogleScope.size(), 70u);

  auto second = google_login_start();
  ASSERT_TRUE(second);
  EXPECT_NE(second->state, start->state);
  EXPECT_NE(second->verifier, start->verifier);

  EXPECT_TRUE(open_login_page(start->auth_url));
  EXPECT_TRUE(shell.targets().empty());
}

TEST_F(GoogleLoginTest, StrayRequestsGet404AndTheCallbackSignsIn) {
  Flow flow = begin();
  ASSERT_TRUE(flow.done.valid());
  // A connection that closes at once, the browser's icon request and a POST do not end it.
  {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(flow.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    // A request line that is not UTF-8 is dropped without an answer.
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::string bad = "GET /auth/google/callback?state=" + flow.state + "&code=\xff HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::send(fd, bad.data(), bad.size(), 0), static_cast<ssize_t>(bad.size()));
    char answer[16];
    EXPECT_EQ(::recv(fd, answer, sizeof answer, 0), 0);  // closed, nothing sent
    ::close(fd);
  }
  auto icon = browse(flow, "/favicon.ico");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->status, 404);
  EXPECT_EQ(icon->get_header_value("Content-Length"), "0");
  auto post = browse(flow, callback(flow), "POST");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 404);

  auto page = browse(flow, callback(flow));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Google 로그인 완료"), std::string::npos);
  EXPECT_NE(page->body.find("teacher@school.kr · 이 창을 닫고 VELLUMAR 로 돌아가세요."), std::string::npos);
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");

  std::int64_t before = now_millis();
  auto result = flow.done.get();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->email, "teacher@school.kr");
  EXPECT_EQ(result->name, "김선생");
  auto token = google_token_load();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->refresh_token, "rt-1");
  EXPECT_EQ(token->access_token, "at-1");
  EXPECT_NEAR(static_cast<double>(token->expiry), static_cast<double>(before + 3540000), 5000.0);
  EXPECT_EQ(token->email, "teacher@school.kr");

  // The code exchange: six pairs in order, PKCE verifier included; userinfo with the bearer.
  auto log = google.server().requests();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].path, "/token");
  EXPECT_EQ(log[0].headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
  ASSERT_EQ(google.token_bodies().size(), 1u);
  std::string body = google.token_bodies()[0];
  EXPECT_TRUE(body.starts_with("code=c-1&client_id=" + percent_encode(test::kTestClientId) +
                                      "&client_secret=" + test::kTestClientSecret +
                                      "&redirect_uri=http%3A%2F%2F127.0.0.1%3A"));
  EXPECT_NE(body.find("%2Fauth%2Fgoogle%2Fcallback&grant_type=authorization_code&code_verifier="),
            std::string::npos);
  EXPECT_EQ(log[1].path, "/userinfo");
  EXPECT_EQ(log[1].headers.find("Authorization")->second, "Bearer at-1");

  // The listener is closed afterwards.
  httplib::Client late("127.0.0.1", flow.port);
  late.set_connection_timeout(1, 0);
  EXPECT_FALSE(late.Get("/auth/google/callback"));
}

// A local program that keeps a connection open, sending a header line now and then, once held
// the listener until it stopped; the browser's callback now comes through while it still sends.
TEST_F(GoogleLoginTest, AConnectionThatKeepsSendingHoldsNobodyUp) {
  Flow flow = begin();
  ASSERT_TRUE(flow.done.valid());
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(flow.port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  constexpr int kLines = 40;
  std::atomic<bool> signed_in{false};
  std::atomic<int> sent{0};
  std::thread holder([&] {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string line = "GET /slow HTTP/1.1\r\n";
    (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    for (; sent < kLines && !signed_in; ++sent) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      const std::string header = "X-Wait: " + std::to_string(sent.load()) + "\r\n";
      (void)::send(fd, header.data(), header.size(), MSG_NOSIGNAL);
    }
    ::close(fd);
  });
  while (sent < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));  // holding already
  auto page = browse(flow, callback(flow));
  const int lines_by_then = sent;
  signed_in = true;
  holder.join();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_LT(lines_by_then, kLines) << "the callback waited for the holder to stop";
  auto result = flow.done.get();
  ASSERT_TRUE(result) << result.error();
}

TEST_F(GoogleLoginTest, CallbackFailuresAnswer400AndStoreNothing) {
  ASSERT_TRUE(google_token_save(Token{"old", "", 0, {}, {}}));
  struct Case {
    std::string rest;  // after the state pair; a leading "!" replaces the state
    std::string error;
    std::function<void()> setup;
  } cases[] = {
      {"!state=other&error=x&code=c", "로그인 요청이 맞지 않습니다. VELLUMAR 에서 다시 눌러 주세요.", {}},
      {"!code=c", "로그인 요청이 맞지 않습니다. VELLUMAR 에서 다시 눌러 주세요.", {}},
      {"&error=access_denied&code=c", "Google 에서 거절됨: access_denied", {}},
      {"", "Google 이 코드를 주지 않았습니다.", {}},
      {"&code=c", "클라이언트 정보가 보관소에 없습니다.",
       [] { ASSERT_TRUE(workspace::vault_delete("google/client")); }},
      {"&code=c",
       "갱신 토큰을 받지 못했습니다. myaccount.google.com → 보안 → 타사 액세스에서 이 앱을 지운 뒤 다시 로그인하세요.",
       [this] { google.token = {200, R"({"access_token":"a","refresh_token":""})"}; }},
      {"&code=c", "Bad code (invalid_grant)",
       [this] { google.token = {400, R"({"error":"invalid_grant","error_description":"Bad code"})"}; }},
      {"&code=c", "invalid_client", [this] { google.token = {401, R"({"error":"invalid_client"})"}; }},
      {"&code=c", "토큰 응답 500", [this] { google.token = {500, "oops"}; }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(google_client_import(test::installed_client_file()));
    google.token = {200, R"({"access_token":"at-1","expires_in":3600})"};
    Flow flow = begin();
    ASSERT_TRUE(flow.done.valid());
    if (c.setup) c.setup();
    std::string target = c.rest.starts_with("!") ? "/auth/google/callback?" + c.rest.substr(1)
                                                 : callback(flow, c.rest);
    auto page = browse(flow, target);
    ASSERT_TRUE(page) << c.error;
    EXPECT_EQ(page->status, 400) << c.error;
    EXPECT_NE(page->body.find("로그인하지 못했습니다"), std::string::npos);
    auto result = flow.done.get();
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(google_token_load()->refresh_token, "old") << c.error;
  }
}

TEST_F(GoogleLoginTest, UserinfoFailureStillSignsIn) {
  google.userinfo = {500, "{}"};
  google.token = {200, R"({"access_token":"a","refresh_token":"r","expires_in":"soon"})"};
  Flow flow = begin();
  auto page = browse(flow, callback(flow));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<p style=\"color:#5b6472\"> · 이 창을 닫고"), std::string::npos);
  std::int64_t before = now_millis();
  auto result = flow.done.get();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->email);
  auto token = google_token_load();
  EXPECT_FALSE(token->email);
  EXPECT_NEAR(static_cast<double>(token->expiry), static_cast<double>(before + 3540000), 5000.0);
}

TEST_F(GoogleLoginTest, NoCallbackBeforeTheLimit) {
  auto start = google_login_start();
  ASSERT_TRUE(start);
  int port = *start->listener.port();
  auto result = google_login_finish(std::move(*start), 0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "10분 안에 로그인이 끝나지 않았습니다. 다시 눌러 주세요.");
  httplib::Client late("127.0.0.1", port);
  late.set_connection_timeout(1, 0);
  EXPECT_FALSE(late.Get("/"));
}

}  // namespace
}  // namespace vellumar::school

namespace vellumar::school {
namespace {

TEST(LoginHint, AddedOnceWithTheRightJoinAndOnlyForAnAccount) {
  struct Case {
    const char* url;
    const char* email;
    const char* want;
  };
  const Case cases[] = {
      {"https://g/auth?a=1", "kim+1@school.kr", "https://g/auth?a=1&login_hint=kim%2B1%40school.kr"},
      {"https://g/auth", "a.b_c-d~e@x", "https://g/auth?login_hint=a.b_c-d~e%40x"},
      {"https://g/auth?login_hint=other%40x", "kim@school.kr", "https://g/auth?login_hint=other%40x"},
      {"https://g/auth?a=1", "", "https://g/auth?a=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_login_hint(c.url, c.email), c.want) << c.url;
}

}  // namespace
}  // namespace vellumar::school
