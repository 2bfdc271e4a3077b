#include "core/school/neis.h"

#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/workspace/json_bounds.h"
#include "core/workspace/loopback_address.h"
#include "core/workspace/tls_client.h"
#include "core/workspace/transfer.h"
#include "core/workspace/vault.h"
#include "platform/env.h"
#include "core/workspace/utf8.h"

namespace vellumar::school {

using json = nlohmann::json;

namespace {

constexpr std::string_view kOrigin = "https://open.neis.go.kr";
constexpr long kRequestSeconds = 15;
constexpr long kConnectSeconds = 30;
constexpr int kMaxRedirects = 5;

long request_seconds() {
  if (workspace::vault_test_mode())
    if (auto v = platform::get_env("VELLUMAR_TEST_NEIS_SECONDS")) {
      long n = std::atol(v->c_str());
      if (n >= 1 && n < kRequestSeconds) return n;
    }
  return kRequestSeconds;
}

// What went wrong, as the teacher reads it.
std::string failure_text(workspace::TransferFailure failure, long seconds) {
  using workspace::TransferFailure;
  switch (failure) {
    case TransferFailure::bad_url: return "주소가 잘못됨";
    case TransferFailure::unsupported_scheme: return "https 가 아닌 주소로 넘겨짐";
    case TransferFailure::dns: return "서버 이름을 찾지 못함";
    case TransferFailure::connect: return "서버에 연결하지 못함";
    case TransferFailure::too_many_redirects: return "넘겨주기가 너무 많음";
    case TransferFailure::bad_reply: return "서버의 답을 읽지 못함";
    case TransferFailure::proxy: return "프록시에 연결하지 못함";
    case TransferFailure::timed_out: return fmt::format("{}초 안에 답이 없음", seconds);
    default: return "네트워크 오류";
  }
}

}  // namespace

std::string neis_origin() {
  if (auto base = workspace::loopback_test_base("VELLUMAR_TEST_NEIS")) return *base;
  return std::string(kOrigin);
}

std::string form_urlencode(const NeisParams& params) {
  auto encode = [](std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
      if (std::isalnum(c) && c < 0x80) {
        out += static_cast<char>(c);
      } else if (c == '*' || c == '-' || c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += fmt::format("%{:02X}", c);
      }
    }
    return out;
  };
  std::string out;
  for (const auto& [name, value] : params) {
    if (!out.empty()) out += '&';
    out += encode(name) + "=" + encode(value);
  }
  return out;
}

Result<workspace::HttpResponse> neis_send(const std::string& url, NeisView* view) {
  if (view && view->unanswered) return fail("앞선 요청에 나이스가 답하지 않아 묻지 않음");
  (void)TRY(workspace::tls_client());  // prepares the transfer library once
  workspace::TransferRequest request;
  request.url = url;
  request.protocols = workspace::allowed_protocols(url);
  request.connect_seconds = kConnectSeconds;
  request.total_seconds = request_seconds();
  request.max_redirects = kMaxRedirects;
  request.max_body = kNeisMaxBody;
  workspace::TransferOutcome outcome = workspace::transfer(request);
  using workspace::TransferFailure;
  if (outcome.failure == TransferFailure::setup)
    return fail(fmt::format("보안 연결을 준비하지 못했습니다({})", outcome.text));
  if (outcome.failure == TransferFailure::too_large) return workspace::HttpResponse{outcome.status, true, {}, {}};
  if (outcome.failure != TransferFailure::none) {
    if (view && outcome.failure == TransferFailure::timed_out) view->unanswered = true;
    return fail(failure_text(outcome.failure, request.total_seconds));
  }
  return workspace::HttpResponse{outcome.status, false, std::move(outcome.body), std::move(outcome.headers)};
}

Result<std::string> neis_get(std::string_view service, const workspace::School& school,
                             const NeisParams& extra, NeisView* view) {
  NeisParams params = {{"Type", "json"},
                       {"pSize", "100"},
                       {"ATPT_OFCDC_SC_CODE", school.office_code},
                       {"SD_SCHUL_CODE", school.code}};
  params.insert(params.end(), extra.begin(), extra.end());
  std::string url = fmt::format("{}/hub/{}?{}", neis_origin(), service, form_urlencode(params));
  auto reply = neis_send(url, view);
  if (!reply) return fail(fmt::format("나이스 공개 자료를 받지 못했습니다({})", reply.error()));
  if (reply->status >= 400)
    return fail(fmt::format("나이스 공개 자료를 받지 못했습니다(HTTP status {})", reply->status));
  if (reply->too_large) return fail("response too big for into_string");
  return workspace::utf8_lossy(reply->body);
}

Result<std::vector<json>> neis_rows(std::string_view reply, std::string_view service) {
  json doc = workspace::parse_json_bounded(reply);
  if (doc.is_discarded()) {
    return fail(fmt::format("답을 읽지 못했습니다({})", workspace::json_fault(reply)));
  }
  if (!doc.is_object()) return std::vector<json>{};
  if (auto result = doc.find("RESULT"); result != doc.end()) {
    if (!result->is_object()) return fail("");
    auto code = result->find("CODE");
    if (code == result->end() || !code->is_string()) return fail("");
    if (code->get<std::string>() == "INFO-200") return std::vector<json>{};
    return fail(code->get<std::string>());
  }
  auto list = doc.find(std::string(service));
  if (list == doc.end() || !list->is_array()) return std::vector<json>{};
  for (const auto& element : *list) {
    if (!element.is_object()) continue;
    auto rows = element.find("row");
    if (rows == element.end() || !rows->is_array()) continue;
    return std::vector<json>(rows->begin(), rows->end());
  }
  return std::vector<json>{};
}

}  // namespace vellumar::school
