#pragma once
// The teacher profile: read it with the built-in duty names, and save the fields the teacher
// edits.
#include <array>
#include <string_view>

#include "app/shell/command.h"

namespace vellumar::app {

inline constexpr std::array<std::string_view, 16> kDutyNames = {
    "교무", "연구", "학년부", "담임", "정보", "방과후", "돌봄", "생활인권",
    "과학", "체육", "보건", "특수", "진로", "독서·도서관", "안전", "늘봄"};

Result<Json> me_get(const Json& args, CommandContext& ctx);
Result<Json> me_save(const Json& args, CommandContext& ctx);

CommandTable profile_commands();

}  // namespace vellumar::app
