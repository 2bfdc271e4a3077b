#include "core/workspace/office_sites.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vellumar::workspace {

namespace {

// Addresses are listed only for offices whose sites were checked by hand; the others stay empty
// until someone confirms them, so the kit never hands an agent a guessed address.
constexpr std::string_view kOfficeTable = R"({
  "_": "교육청별 누리집 주소. 손으로 확인한 교육청만 checked 를 true 로 하고 urls 를 채운다. 이름이 바뀐 교육청은 옛 이름도 names 에 둔다.",
  "offices": {
    "B10": {"names": ["서울특별시교육청"], "checked": false, "urls": {}},
    "C10": {"names": ["부산광역시교육청"], "checked": false, "urls": {}},
    "D10": {"names": ["대구광역시교육청"], "checked": false, "urls": {}},
    "E10": {"names": ["인천광역시교육청"], "checked": false, "urls": {}},
    "F10": {"names": ["광주광역시교육청"], "checked": false, "urls": {}},
    "G10": {"names": ["대전광역시교육청"], "checked": false, "urls": {}},
    "H10": {"names": ["울산광역시교육청"], "checked": false, "urls": {}},
    "I10": {"names": ["세종특별자치시교육청"], "checked": false, "urls": {}},
    "J10": {"names": ["경기도교육청"], "checked": false, "urls": {}},
    "K10": {"names": ["강원도교육청", "강원특별자치도교육청"], "checked": false, "urls": {}},
    "M10": {"names": ["충청북도교육청"], "checked": false, "urls": {}},
    "N10": {"names": ["충청남도교육청"], "checked": false, "urls": {}},
    "P10": {"names": ["전라북도교육청", "전북특별자치도교육청"], "checked": false, "urls": {}},
    "Q10": {
      "names": ["전라남도교육청"],
      "checked": true,
      "source": "전라남도교육청 누리집과 업무포털 첫 화면에서 확인",
      "urls": {
        "나이스 주소": "https://jne.neis.go.kr",
        "업무포털 주소": "https://jne.eduptl.kr",
        "K에듀파인 주소": "https://klef.jne.go.kr",
        "나이스 업무지원 주소": "https://jne.neis.go.kr/jsp/main.jsp",
        "교육청 누리집": "https://www.jne.go.kr"
      }
    },
    "R10": {"names": ["경상북도교육청"], "checked": false, "urls": {}},
    "S10": {"names": ["경상남도교육청"], "checked": false, "urls": {}},
    "T10": {"names": ["제주특별자치도교육청"], "checked": false, "urls": {}}
  }
}
)";

const nlohmann::ordered_json& office_table() {
  static const nlohmann::ordered_json table = nlohmann::ordered_json::parse(kOfficeTable);
  return table;
}

}  // namespace

std::string_view office_table_json() { return kOfficeTable; }

std::optional<std::pair<std::string, std::string>> office_site_entry(std::string_view label,
                                                                     const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  return std::pair{fmt::format("{{{}}}", label), value.get<std::string>()};
}

std::vector<std::pair<std::string, std::string>> office_sites(std::string_view office_code) {
  std::vector<std::pair<std::string, std::string>> sites;
  const auto& offices = office_table()["offices"];
  auto office = offices.find(std::string(office_code));
  if (office == offices.end()) return sites;
  auto urls = office->find("urls");
  if (urls == office->end() || !urls->is_object()) return sites;
  for (const auto& [label, value] : urls->items())
    if (auto entry = office_site_entry(label, nlohmann::json(value))) sites.push_back(std::move(*entry));
  return sites;
}

}  // namespace vellumar::workspace
