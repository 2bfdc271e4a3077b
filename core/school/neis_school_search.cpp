#include "core/school/neis_school_search.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/school/neis.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/tls_client.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::school {

using json = nlohmann::json;

namespace {

constexpr std::string_view kBadShape = "답의 꼴이 다릅니다";
constexpr std::array<std::string_view, 17> kOfficeCodes = {
    "B10", "C10", "D10", "E10", "F10", "G10", "H10", "I10", "J10",
    "K10", "M10", "N10", "P10", "Q10", "R10", "S10", "T10"};

std::string trimmed_text(const json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || !it->is_string()) return {};
  return std::string(workspace::trim_unicode(it->get<std::string>()));
}

workspace::School school_of_row(const json& row) {
  workspace::School s;
  if (!row.is_object()) return s;
  s.office_code = trimmed_text(row, "ATPT_OFCDC_SC_CODE");
  s.office = trimmed_text(row, "ATPT_OFCDC_SC_NM");
  s.district = trimmed_text(row, "JU_ORG_NM");
  s.code = trimmed_text(row, "SD_SCHUL_CODE");
  s.name = trimmed_text(row, "SCHUL_NM");
  s.kind = trimmed_text(row, "SCHUL_KND_SC_NM");
  s.address = trimmed_text(row, "ORG_RDNMA");
  s.tel = trimmed_text(row, "ORG_TELNO");
  s.fax = trimmed_text(row, "ORG_FAXNO");
  s.homepage = trimmed_text(row, "HMPG_ADRES");
  s.zip = trimmed_text(row, "ORG_RDNZC");
  s.founded = trimmed_text(row, "FOND_YMD");
  s.found_kind = trimmed_text(row, "FOND_SC_NM");
  return s;
}

}  // namespace

bool is_office_code(std::string_view code) {
  return std::find(kOfficeCodes.begin(), kOfficeCodes.end(), code) != kOfficeCodes.end();
}

Result<SchoolSearchReply> school_search(std::string_view raw_name, const std::optional<std::string>& office) {
  std::string name(workspace::trim_unicode(raw_name));
  if (workspace::utf8_length(name) < 2) return fail("학교 이름을 두 글자 이상 적어 주세요");
  NeisParams params;
  if (office && is_office_code(*office)) params.emplace_back("ATPT_OFCDC_SC_CODE", *office);
  params.insert(params.end(), {{"Type", "json"}, {"pIndex", "1"}, {"pSize", "5"}, {"SCHUL_NM", name}});
  auto reply = neis_send(fmt::format("{}/hub/schoolInfo?{}", neis_origin(), form_urlencode(params)));
  if (!reply)
    return fail(fmt::format(
        "나이스 교육정보 개방 포털에 닿지 못했습니다({}). 인터넷 연결을 확인해 주세요. 학교는 나중에 설정 → "
        "우리 학교에서 골라도 됩니다.",
        reply.error()));
  if (reply->status >= 400) return fail(fmt::format("포털이 {} 로 답했습니다", reply->status));
  if (reply->too_large) return fail("답을 받지 못했습니다(response too big for into_string)");
  std::string body = workspace::utf8_lossy(reply->body);
  json doc = workspace::parse_json_bounded(body);
  if (doc.is_discarded()) return fail(fmt::format("답을 읽지 못했습니다({})", workspace::json_fault(body)));
  if (!doc.is_object()) return fail(std::string(kBadShape));
  if (auto result = doc.find("RESULT"); result != doc.end()) {
    std::string code;
    if (result->is_object()) {
      auto c = result->find("CODE");
      code = c != result->end() && c->is_string() ? c->get<std::string>() : "";
    }
    if (code == "INFO-200") return SchoolSearchReply{};
    std::string message;
    if (result->is_object()) {
      auto m = result->find("MESSAGE");
      if (m != result->end() && m->is_string()) message = m->get<std::string>();
    }
    return fail(std::string(workspace::trim_unicode(code + " " + message)));
  }
  auto list = doc.find("schoolInfo");
  if (list == doc.end() || !list->is_array()) return fail(std::string(kBadShape));
  SchoolSearchReply out;
  std::uint64_t count = 0;
  for (const auto& element : *list) {
    if (!element.is_object()) continue;
    if (auto head = element.find("head"); head != element.end() && head->is_array()) {
      for (const auto& h : *head) {
        if (!h.is_object()) continue;
        auto n = h.find("list_total_count");
        if (n != h.end() && n->is_number_unsigned()) count = n->get<std::uint64_t>();
      }
    }
    if (auto rows = element.find("row"); rows != element.end() && rows->is_array())
      for (const auto& row : *rows) out.schools.push_back(school_of_row(row));
  }
  out.total = std::max<std::uint64_t>(count, out.schools.size());
  return out;
}

nlohmann::ordered_json school_search_to_json(const SchoolSearchReply& reply) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["total"] = reply.total;
  nlohmann::ordered_json schools = nlohmann::ordered_json::array();
  for (const auto& s : reply.schools) schools.push_back(workspace::school_to_json(s));
  out["schools"] = std::move(schools);
  return out;
}

}  // namespace vellumar::school
