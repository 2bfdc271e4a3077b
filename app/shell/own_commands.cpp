#include "app/shell/own_commands.h"

#include <array>
#include <utility>

#include "app/shell/app_config.h"
#include "core/chat/conversation.h"
#include "core/workspace/html_escape.h"
#include "platform/notify.h"
#include "platform/system_info.h"

namespace vellumar::app {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kOffices = {{
    {"B10", "서울특별시교육청"},
    {"C10", "부산광역시교육청"},
    {"D10", "대구광역시교육청"},
    {"E10", "인천광역시교육청"},
    {"F10", "전남광주통합특별시교육청(광주)"},
    {"G10", "대전광역시교육청"},
    {"H10", "울산광역시교육청"},
    {"I10", "세종특별자치시교육청"},
    {"J10", "경기도교육청"},
    {"K10", "강원특별자치도교육청"},
    {"M10", "충청북도교육청"},
    {"N10", "충청남도교육청"},
    {"P10", "전북특별자치도교육청"},
    {"Q10", "전남광주통합특별시교육청(전남)"},
    {"R10", "경상북도교육청"},
    {"S10", "경상남도교육청"},
    {"T10", "제주특별자치도교육청"},
}};

Result<Json> notify_done(const Json& args, CommandContext& ctx) {
  std::string title = args.at("title").get<std::string>();
  std::string body = args.at("body").get<std::string>();
  platform::flash_window(ctx.window());
  // The title is shown as plain text; the body may carry markup, so it is escaped.
  TRY(platform::show_notification(kIdentifier, title, workspace::html_escape(body)));
  return Json(nullptr);
}

Result<Json> chat_new_id(const Json&, CommandContext&) { return Json(chat::new_conversation_id()); }

}  // namespace

Json about_record() {
  return Json{{"product", kProduct},
              {"version", kVersion},
              {"os", platform::os_word()},
              {"arch", platform::arch_word()}};
}

Json school_offices_list() {
  Json list = Json::array();
  for (const auto& [code, name] : kOffices) list.push_back(Json::array({code, name}));
  return list;
}

CommandTable shell_commands() {
  return {
      {"about", CommandMode::Direct, [](const Json&, CommandContext&) -> Result<Json> { return about_record(); }},
      {"school_offices", CommandMode::Direct,
       [](const Json&, CommandContext&) -> Result<Json> { return school_offices_list(); }},
      {"notify_done", CommandMode::Direct, notify_done},
      {"chat_new_id", CommandMode::Direct, chat_new_id},
  };
}

}  // namespace vellumar::app
