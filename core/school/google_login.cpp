#include "core/school/google_login.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/school/google_callback.h"
#include "core/school/google_client.h"
#include "core/school/google_encode.h"
#include "core/school/google_endpoints.h"
#include "core/school/google_http.h"
#include "core/workspace/json_member.h"
#include "core/workspace/open_url.h"
#include "core/workspace/utf8.h"
#include "core/workspace/vault.h"

namespace vellumar::school {

using json = nlohmann::ordered_json;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr auto kReceiveLimit = std::chrono::seconds(10);
constexpr std::size_t kReadBuffer = 8 * 1024;
// A request line or header longer than this is not a browser's redirect.
constexpr std::size_t kMaxLine = 64 * 1024;

// Reads lines of one connection through a buffer.
class LineReader {
 public:
  explicit LineReader(platform::LoopbackConnection& conn) : conn_(conn) {}

  // Bytes up to and including the first line feed, or up to the end of the stream; false when
  // a read fails (time limit included) or the line grows too long.
  bool read_line(std::string& line) {
    line.clear();
    for (;;) {
      if (pos_ < buffer_.size()) {
        std::size_t lf = buffer_.find('\n', pos_);
        std::size_t end = lf == std::string::npos ? buffer_.size() : lf + 1;
        line.append(buffer_, pos_, end - pos_);
        pos_ = end;
        if (lf != std::string::npos) return true;
        if (line.size() > kMaxLine) return false;
      }
      buffer_.resize(kReadBuffer);
      pos_ = 0;
      auto n = conn_.read(buffer_.data(), buffer_.size());
      if (!n) return false;
      buffer_.resize(*n);
      if (*n == 0) return true;
    }
  }

 private:
  platform::LoopbackConnection& conn_;
  std::string buffer_;
  std::size_t pos_ = 0;
};

// E-mail address and name from the userinfo endpoint; any failure just leaves them absent.
LoginResult read_identity(const std::string& access_token) {
  LoginResult who;
  auto client = google_agent();
  if (!client) return who;
  auto reply = google_api_get(*client, google_endpoints().userinfo, access_token);
  if (!reply) return who;
  who.email = workspace::json_text_at(*reply, "email");
  who.name = workspace::json_text_at(*reply, "name");
  return who;
}

// Everything after the redirect was recognised: state check, code exchange, identity, vault.
Result<LoginResult> finish_callback(const LoginStart& start, const std::string& query) {
  FormPairs pairs = query_decode(query);
  const std::string* state = query_value(pairs, "state");
  if (!state || *state != start.state)
    return fail("로그인 요청이 맞지 않습니다. VELLUMAR 에서 다시 눌러 주세요.");
  if (const std::string* error = query_value(pairs, "error"))
    return fail("Google 에서 거절됨: " + *error);
  const std::string* code = query_value(pairs, "code");
  if (!code) return fail("Google 이 코드를 주지 않았습니다.");
  auto client = google_client_load();
  if (!client) return fail("클라이언트 정보가 보관소에 없습니다.");

  json reply = TRY(google_token_post({{"code", *code},
                                      {"client_id", client->id},
                                      {"client_secret", client->secret},
                                      {"redirect_uri", start.redirect_uri},
                                      {"grant_type", "authorization_code"},
                                      {"code_verifier", start.verifier}}));
  auto refresh = workspace::json_text_at(reply, "refresh_token");
  if (!refresh || refresh->empty())
    return fail(fmt::format("갱신 토큰을 받지 못했습니다. {} → 보안 → 타사 액세스에서 이 앱을 지운 뒤 "
                            "다시 로그인하세요.",
                            kGoogleAccountSite));
  Token token;
  token.refresh_token = *refresh;
  token.access_token = workspace::json_text_at(reply, "access_token").value_or("");
  LoginResult who = read_identity(token.access_token);
  token.expiry = google_token_expiry(reply, now_millis());
  token.email = who.email;
  token.name = who.name;
  TRY(google_token_save(token));
  return who;
}

}  // namespace

Result<LoginStart> google_login_start() {
  auto client = google_client_load();
  if (!client) return fail("먼저 Google OAuth 클라이언트 JSON 을 넣어 주세요.");
  auto listener = platform::LoopbackListener::open();
  if (!listener) return fail("돌아올 자리를 열지 못했습니다: " + listener.error());
  // Returning early drops the listener, which closes it.
  std::uint16_t port = TRY(listener->port());
  std::string verifier = base64url(TRY(random_bytes(48)));
  std::string state = base64url(TRY(random_bytes(18)));
  std::string redirect = fmt::format("http://127.0.0.1:{}{}", port, kCallbackPath);
  std::string challenge = base64url(sha256_digest(verifier));

  const std::pair<std::string_view, std::string_view> params[] = {
      {"client_id", client->id},
      {"redirect_uri", redirect},
      {"response_type", "code"},
      {"scope", kGoogleScope},
      {"access_type", "offline"},
      {"prompt", "consent"},
      {"state", state},
      {"code_challenge", challenge},
      {"code_challenge_method", "S256"},
  };
  std::string url = google_endpoints().auth + "?";
  for (std::size_t i = 0; i < std::size(params); ++i) {
    if (i) url += '&';
    url += params[i].first;
    url += '=';
    url += percent_encode(params[i].second);
  }
  return LoginStart{std::move(url), std::move(state), std::move(verifier), std::move(redirect),
                    std::move(*listener)};
}

Result<void> open_login_page(std::string_view auth_url) {
  if (workspace::test_google_base()) return {};
  return workspace::open_url(auth_url);
}

Result<LoginResult> google_login_finish(LoginStart start, long long limit_seconds) {
  // The listener closes whatever happens, when `start` goes out of scope.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  TRY(start.listener.set_nonblocking());
  for (;;) {
    auto accepted = start.listener.accept();
    if (!accepted) return fail(accepted.error());
    if (!*accepted) {
      if (std::chrono::steady_clock::now() >= deadline)
        return fail("10분 안에 로그인이 끝나지 않았습니다. 다시 눌러 주세요.");
      std::this_thread::sleep_for(kPollInterval);
      continue;
    }
    platform::LoopbackConnection conn = std::move(**accepted);
    conn.set_blocking_with_receive_limit(kReceiveLimit);
    LineReader reader(conn);
    std::string request_line;
    if (!reader.read_line(request_line) || !workspace::is_valid_utf8(request_line)) continue;
    for (std::string header; reader.read_line(header) && header.size() > 2;) {
    }
    auto query = callback_query(request_line);
    if (!query) {
      conn.write_all(http_reply(404, ""));
      continue;
    }
    auto outcome = finish_callback(start, *query);
    if (outcome) {
      conn.write_all(http_reply(
          200, login_page("Google 로그인 완료",
                          outcome->email.value_or("") + " · 이 창을 닫고 VELLUMAR 로 돌아가세요.")));
    } else {
      conn.write_all(http_reply(400, login_page("로그인하지 못했습니다", outcome.error())));
    }
    return outcome;
  }
}

std::string with_login_hint(std::string_view auth_url, std::string_view email) {
  std::string url(auth_url);
  if (email.empty() || url.find("login_hint=") != std::string::npos) return url;
  url += url.find('?') != std::string::npos ? '&' : '?';
  url += "login_hint=";
  url += percent_encode(email);
  return url;
}

}  // namespace vellumar::school
