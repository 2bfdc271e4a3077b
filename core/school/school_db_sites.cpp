#include <array>

#include <fmt/format.h>

#include "core/school/school_db.h"

namespace vellumar::school {

namespace {

struct Office {
  std::string_view code;
  std::string_view name;
  std::string_view label;  // the office's label in its public web addresses
};

constexpr std::array<Office, 17> kOffices = {{
    {"B10", "서울", "sen"}, {"C10", "부산", "pen"}, {"D10", "대구", "dge"},
    {"E10", "인천", "ice"}, {"F10", "광주", "gen"}, {"G10", "대전", "dje"},
    {"H10", "울산", "use"}, {"I10", "세종", "sje"}, {"J10", "경기", "goe"},
    {"K10", "강원", "gwe"}, {"M10", "충북", "cbe"}, {"N10", "충남", "cne"},
    {"P10", "전북", "jbe"}, {"Q10", "전남", "jne"}, {"R10", "경북", "gbe"},
    {"S10", "경남", "gne"}, {"T10", "제주", "jje"},
}};

// Gyeongbuk's office lives under its own domain, not under go.kr.
constexpr std::string_view kGyeongbukEdufine = "https://klef.gbe.kr";

}  // namespace

std::optional<Sites> office_work_sites(std::string_view office_code) {
  for (const auto& o : kOffices) {
    if (o.code != office_code) continue;
    return Sites{fmt::format("{}교육청", o.name), fmt::format("https://{}.neis.go.kr", o.label),
                 o.code == "R10" ? std::string(kGyeongbukEdufine)
                                 : fmt::format("https://klef.{}.go.kr", o.label),
                 fmt::format("https://{}.eduptl.kr", o.label)};
  }
  return std::nullopt;
}

}  // namespace vellumar::school
