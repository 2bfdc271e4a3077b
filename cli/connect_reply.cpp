#include "cli/connect_reply.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vellumar::cli {
using nlohmann::ordered_json;
using registry::ConnectOutcome;
using registry::ModuleOutcome;
using registry::PutResult;

namespace {

ordered_json written_json(const std::optional<PutResult>& w) {
  ordered_json j = ordered_json::object();
  if (!w) return j;
  j["path"] = w->path.string();
  j["backup"] = w->backup ? ordered_json(w->backup->string()) : ordered_json(nullptr);
  j["changed"] = w->changed;
  return j;
}

std::string backup_shown(const std::optional<PutResult>& w, const char* none) {
  return w && w->backup ? w->backup->string() : none;
}

ordered_json result(const char* word) {
  ordered_json j = ordered_json::object();
  j["result"] = word;
  return j;
}

}  // namespace

std::string connect_outcome_text(const ConnectOutcome& o) {
  using Kind = ConnectOutcome::Kind;
  switch (o.kind) {
    case Kind::same: return "이미 연결됨";
    case Kind::refreshed: return fmt::format("다시 연결됨 (백업: {})", backup_shown(o.written, "없음"));
    case Kind::wrote: return fmt::format("{} (백업: {})", o.decision, backup_shown(o.written, "새 파일"));
    case Kind::kept: return o.decision;
    case Kind::no_app: return "그 AI 가 이 프로필에 없음";
    case Kind::not_installed: return "도구 미설치";
    case Kind::missing_runtime: return fmt::format("띄울 프로그램이 없어 적지 않음: {}", o.path.string());
  }
  return "";
}

ordered_json connect_outcome_json(const ConnectOutcome& o) {
  using Kind = ConnectOutcome::Kind;
  switch (o.kind) {
    case Kind::same: return result("same");
    case Kind::refreshed: {
      ordered_json j = result("refreshed");
      j["written"] = written_json(o.written);
      return j;
    }
    case Kind::wrote: {
      ordered_json j = result("wrote");
      j["decision"] = o.decision;
      j["written"] = written_json(o.written);
      return j;
    }
    case Kind::kept: {
      ordered_json j = result("kept");
      j["decision"] = o.decision;
      return j;
    }
    case Kind::no_app: return result("no-app");
    case Kind::not_installed: return result("not-installed");
    case Kind::missing_runtime: {
      ordered_json j = result("missing-runtime");
      j["path"] = o.path.string();
      return j;
    }
  }
  return result("same");
}

std::string module_outcome_text(const ModuleOutcome& o) {
  using Kind = ModuleOutcome::Kind;
  switch (o.kind) {
    case Kind::wrote: return "적음";
    case Kind::migrated: return "평문 토큰을 보관소로 옮기고 중계로 바꿈";
    case Kind::same: return "이미 연결됨";
    case Kind::kept_others: return "같은 이름이 이미 있어 그대로 둠";
    case Kind::no_app: return "그 AI 가 없음";
    case Kind::missing_runtime: return fmt::format("띄울 프로그램이 없어 적지 않음: {}", o.path.string());
    case Kind::need_token: return "토큰이 보관소에 없어 적지 않음(secret set remote/<이름>)";
  }
  return "";
}

ordered_json module_outcome_json(const ModuleOutcome& o) {
  using Kind = ModuleOutcome::Kind;
  switch (o.kind) {
    case Kind::wrote:
    case Kind::migrated: {
      ordered_json j = result(o.kind == Kind::wrote ? "wrote" : "migrated");
      j["written"] = written_json(o.written);
      return j;
    }
    case Kind::same: return result("same");
    case Kind::kept_others: return result("kept-others");
    case Kind::no_app: return result("no-app");
    case Kind::missing_runtime: {
      ordered_json j = result("missing-runtime");
      j["path"] = o.path.string();
      return j;
    }
    case Kind::need_token: return result("need-token");
  }
  return result("same");
}

}  // namespace vellumar::cli
