#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "core/school/neis_school_search.h"

namespace vellumar::cli {

CommandReply cmd_school(const CliArgs& args) {
  std::string name;
  for (std::size_t i = 1; i < args.words.size(); ++i) {
    if (i > 1) name += ' ';
    name += args.words[i];
  }
  auto found = school::school_search(name, std::nullopt);
  if (!found) return reply_fail(found.error());
  if (args.json) return reply_ok(json_pretty(school::school_search_to_json(*found)));
  if (found->schools.empty()) return {1, fmt::format("「{}」 학교를 찾지 못했습니다.", name)};
  std::string text = fmt::format("나이스 교육정보 개방 포털에서 「{}」 — {}곳\n", name, found->total);
  for (const auto& s : found->schools)
    text += fmt::format("\n  {} ({})\n    {} · {} · 학교 코드 {}\n", s.name, s.kind, s.office, s.district, s.code);
  if (found->schools.size() < found->total)
    text += fmt::format("\n{}곳 가운데 {}곳만 보입니다. 이름을 더 자세히 적어 주세요.", found->total,
                        found->schools.size());
  return reply_ok(trim_reply_end(text));
}

}  // namespace vellumar::cli
