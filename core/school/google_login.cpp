#include "core/school/google_login.h"

#include <chrono>
#include <thread>
#include <vector>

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
// While a connection is still sending, it is looked at again this soon.
constexpr auto kBusyPoll = std::chrono::milliseconds(5);
// The whole request head of one connection must arrive within this: a connection that sends a
// line now and then holds nothing up, and the next one is served meanwhile.
constexpr auto kConnectionLimit = std::chrono::seconds(10);
constexpr auto kReplyLimit = std::chrono::seconds(10);
constexpr std::size_t kReadBuffer = 8 * 1024;
// A request line or header longer than this is not a browser's redirect, nor is a head longer
// than the other; past the number of connections the oldest gives way.
constexpr std::size_t kMaxLine = 64 * 1024;
constexpr std::size_t kMaxHead = 256 * 1024;
constexpr std::size_t kMaxPending = 32;

// One connection whose request head is still arriving.
struct Pending {
  platform::LoopbackConnection conn;
  std::chrono::steady_clock::time_point deadline;
  std::string head;
  bool ended = false;  // the peer closed its side
};

enum class Head { incomplete, whole, broken };

// The request line is the bytes up to and including the first line feed (or to the end of the
// stream); the header lines follow up to one of at most two bytes, or to the end of the stream.
Head head_state(const Pending& p, std::string& request_line) {
  const std::size_t lf = p.head.find('\n');
  if (lf == std::string::npos) {
    if (p.ended) {
      request_line = p.head;
      return Head::whole;
    }
    return p.head.size() > kMaxLine ? Head::broken : Head::incomplete;
  }
  request_line = p.head.substr(0, lf + 1);
  for (std::size_t pos = lf + 1;;) {
    const std::size_t next = p.head.find('\n', pos);
    if (next == std::string::npos) {
      if (p.ended) return Head::whole;
      return p.head.size() - pos > kMaxLine ? Head::broken : Head::incomplete;
    }
    if (next + 1 - pos <= 2) return Head::whole;
    pos = next + 1;
  }
}

// Takes what has arrived on the connection; false when it failed or sent too much.
bool take_available(Pending& p, bool& progressed) {
  char buffer[kReadBuffer];
  while (!p.ended) {
    auto n = p.conn.read_available(buffer, sizeof buffer);
    if (!n) return false;
    if (!*n) return true;  // nothing more for now
    progressed = true;
    if (**n == 0) {
      p.ended = true;
      break;
    }
    p.head.append(buffer, **n);
    if (p.head.size() > kMaxHead) return false;
  }
  return true;
}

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
  using Clock = std::chrono::steady_clock;
  // The listener closes whatever happens, when `start` goes out of scope.
  const auto deadline = Clock::now() + std::chrono::seconds(limit_seconds);
  TRY(start.listener.set_nonblocking());
  // Connections are served side by side on this thread: none can hold up another.
  std::vector<Pending> pending;
  for (;;) {
    bool progressed = false;
    for (;;) {
      auto accepted = start.listener.accept();
      if (!accepted) return fail(accepted.error());
      if (!*accepted) break;
      progressed = true;
      Pending p{std::move(**accepted), Clock::now() + kConnectionLimit};
      if (!p.conn.set_nonblocking()) continue;
      if (pending.size() >= kMaxPending) pending.erase(pending.begin());
      pending.push_back(std::move(p));
    }
    const auto now = Clock::now();
    for (auto it = pending.begin(); it != pending.end();) {
      std::string request_line;
      Head state = take_available(*it, progressed) ? head_state(*it, request_line) : Head::broken;
      // Past its time a connection is answered on its request line alone, or dropped.
      if (state == Head::incomplete && now >= it->deadline)
        state = request_line.empty() ? Head::broken : Head::whole;
      if (state == Head::incomplete) {
        ++it;
        continue;
      }
      platform::LoopbackConnection conn = std::move(it->conn);
      it = pending.erase(it);
      if (state == Head::broken || !workspace::is_valid_utf8(request_line)) continue;
      conn.set_blocking_with_receive_limit(kReplyLimit);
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
    if (Clock::now() >= deadline) return fail("10분 안에 로그인이 끝나지 않았습니다. 다시 눌러 주세요.");
    if (!progressed) std::this_thread::sleep_for(pending.empty() ? kPollInterval : kBusyPoll);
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
