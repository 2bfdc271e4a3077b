/*
 * Holds the fixed table of front-end commands and answers two questions about it: which row
 * belongs to a name, and which mode its body runs in. Each row points to a small array of argument
 * keys, or to none, and the argument check reads those arrays before a body runs. Everything is
 * constexpr data with static storage, so the spans and row pointers handed out stay valid for the
 * whole run and can be read from several threads without a lock.
 */
#include "app/shell/command_names.h"

#include <algorithm>

namespace vellumar::app {
namespace {

// These arrays stand at namespace scope because the rows keep only spans to them. Here both ends
// of the range may be left out, as with ics_export and state.
constexpr ArgSpec k_academic_add[] = {{"from", ArgType::OptText}, {"to", ArgType::OptText}};
constexpr ArgSpec k_auth_code[] = {{"code", ArgType::Text}};
constexpr ArgSpec k_auth_console[] = {{"ai", ArgType::Text}};
constexpr ArgSpec k_auth_login[] = {{"ai", ArgType::Text}, {"email", ArgType::Text}};
constexpr ArgSpec k_board_apply[] = {{"cmd", ArgType::Object}};
constexpr ArgSpec k_brief_post[] = {{"kind", ArgType::Text}};
constexpr ArgSpec k_calendar_add[] = {{"name", ArgType::Text}, {"url", ArgType::Text}};
// Unlike academic_add, both ends are required here, so a null "from" is rejected.
constexpr ArgSpec k_calendar_range[] = {{"from", ArgType::Text}, {"to", ArgType::Text}};
// There is no optional Bool type: the caller has to send true or false, and leaving the key out is
// a rejection rather than false.
constexpr ArgSpec k_calendar_refresh[] = {{"force", ArgType::Bool}};
constexpr ArgSpec k_calendar_remove[] = {{"name", ArgType::Text}};
constexpr ArgSpec k_chat_limits[] = {{"ai", ArgType::Text}};
constexpr ArgSpec k_chat_load[] = {{"id", ArgType::Text}};
constexpr ArgSpec k_chat_models[] = {{"ai", ArgType::Text}};
constexpr ArgSpec k_chat_open_app[] = {{"conv", ArgType::Text}, {"ai", ArgType::Text}};
constexpr ArgSpec k_chat_remove[] = {{"id", ArgType::Text}};
constexpr ArgSpec k_chat_save_paste[] = {{"name", ArgType::Text}, {"data", ArgType::Text}};
// The first three keys must be there; the other four may be null or absent, so the body has to
// cope without them. subModels is checked only for being an object, not for what its entries hold.
constexpr ArgSpec k_chat_send[] = {{"conv", ArgType::Text}, {"ai", ArgType::Text}, {"message", ArgType::Text}, {"model", ArgType::OptText}, {"perm", ArgType::OptText}, {"subModels", ArgType::OptObject}, {"scope", ArgType::OptText}};
constexpr ArgSpec k_chat_stop[] = {{"conv", ArgType::Text}};
constexpr ArgSpec k_disconnect[] = {{"tools", ArgType::Bool}};
constexpr ArgSpec k_drive_open[] = {{"path", ArgType::Text}};
constexpr ArgSpec k_folder_info[] = {{"root", ArgType::Text}};
constexpr ArgSpec k_google_calendar[] = {{"id", ArgType::Text}, {"on", ArgType::Bool}};
constexpr ArgSpec k_google_refresh[] = {{"force", ArgType::Bool}};
constexpr ArgSpec k_google_set_client[] = {{"text", ArgType::Text}};
constexpr ArgSpec k_ics_export[] = {{"from", ArgType::OptText}, {"to", ArgType::OptText}};
constexpr ArgSpec k_law_key_set[] = {{"value", ArgType::Text}};
constexpr ArgSpec k_legacy_merge[] = {{"id", ArgType::Text}};
constexpr ArgSpec k_legacy_uninstall[] = {{"id", ArgType::Text}};
constexpr ArgSpec k_mcp_update[] = {{"id", ArgType::Text}};
// Object says nothing about the fields inside. The body has to check those itself, as it does for
// board_apply, school_save and setup_run.
constexpr ArgSpec k_me_save[] = {{"me", ArgType::Object}};
// Keys must match the front end's spelling letter by letter, so this one is camel case, like
// subModels in chat_send.
constexpr ArgSpec k_meal_of[] = {{"officeCode", ArgType::Text}, {"code", ArgType::Text}, {"ymd", ArgType::OptText}};
constexpr ArgSpec k_notify_done[] = {{"title", ArgType::Text}, {"body", ArgType::Text}};
constexpr ArgSpec k_outputs_keep[] = {{"conv", ArgType::Text}, {"paths", ArgType::TextList}};
constexpr ArgSpec k_pick_folder[] = {{"start", ArgType::OptText}};
constexpr ArgSpec k_plain_remove[] = {{"file", ArgType::Text}};
constexpr ArgSpec k_prereq_install[] = {{"id", ArgType::Text}};
constexpr ArgSpec k_quick_start[] = {{"email", ArgType::Text}};
constexpr ArgSpec k_refs_open[] = {{"url", ArgType::Text}};
// Only the id may be missing. An empty note still has to be sent, as "".
constexpr ArgSpec k_refs_put[] = {{"id", ArgType::OptText}, {"group", ArgType::Text}, {"name", ArgType::Text}, {"url", ArgType::Text}, {"note", ArgType::Text}};
constexpr ArgSpec k_refs_remove[] = {{"id", ArgType::Text}};
constexpr ArgSpec k_refs_upload[] = {{"name", ArgType::OptText}, {"note", ArgType::OptText}};
// Even a single path has to come as a list, such as ["a.pdf"]; a bare string has the wrong type.
constexpr ArgSpec k_refs_upload_paths[] = {{"paths", ArgType::TextList}, {"note", ArgType::OptText}};
constexpr ArgSpec k_remote_connect[] = {{"id", ArgType::Text}};
constexpr ArgSpec k_remote_set_token[] = {{"id", ArgType::Text}, {"token", ArgType::Text}};
constexpr ArgSpec k_school_save[] = {{"school", ArgType::Object}};
constexpr ArgSpec k_school_search[] = {{"name", ArgType::Text}, {"office", ArgType::OptText}};
constexpr ArgSpec k_setup_run[] = {{"options", ArgType::Object}};
constexpr ArgSpec k_skill_pref[] = {{"ai", ArgType::Text}, {"name", ArgType::Text}, {"pref", ArgType::Text}};
constexpr ArgSpec k_skill_read[] = {{"ai", ArgType::Text}, {"name", ArgType::Text}};
constexpr ArgSpec k_skill_save[] = {{"ai", ArgType::Text}, {"name", ArgType::Text}, {"text", ArgType::Text}};
// The same key is a Bool in calendar_refresh and google_refresh, but here it is a list of pairs,
// such as [["a","b"]]. An empty list also fits the type.
constexpr ArgSpec k_skills_fix[] = {{"force", ArgType::TextPairs}};
constexpr ArgSpec k_state[] = {{"from", ArgType::OptText}, {"to", ArgType::OptText}};

// Rows must stay sorted bytewise by name, since the lookup is a binary search and a misplaced row
// could become unfindable. The underscore (0x5F) sorts before lower-case letters, so me_save comes
// before meal_of and skill_save before skills_check; a name that is the start of another, like
// refs_upload and refs_upload_paths, goes first. An empty {} means that no argument is checked. A
// new command with arguments needs its array above and its row at the right place here.
constexpr CommandRow kRows[] = {
    {"about", Answer::Inline, {}},
    {"academic_add", Answer::Blocking, k_academic_add},
    {"auth_code", Answer::Task, k_auth_code},
    {"auth_console", Answer::Task, k_auth_console},
    {"auth_login", Answer::Blocking, k_auth_login},
    {"auth_status", Answer::Blocking, {}},
    {"backup_make", Answer::Blocking, {}},
    {"backup_restore", Answer::Blocking, {}},
    {"board_apply", Answer::Task, k_board_apply},
    {"brief_post", Answer::Task, k_brief_post},
    {"calendar_add", Answer::Task, k_calendar_add},
    {"calendar_list", Answer::Task, {}},
    {"calendar_range", Answer::Blocking, k_calendar_range},
    {"calendar_refresh", Answer::Task, k_calendar_refresh},
    {"calendar_remove", Answer::Task, k_calendar_remove},
    {"chat_find", Answer::Blocking, {}},
    {"chat_limits", Answer::Blocking, k_chat_limits},
    {"chat_list", Answer::Task, {}},
    {"chat_load", Answer::Task, k_chat_load},
    {"chat_models", Answer::Blocking, k_chat_models},
    {"chat_new_id", Answer::Synchronous, {}},
    {"chat_open_app", Answer::Blocking, k_chat_open_app},
    {"chat_remove", Answer::Task, k_chat_remove},
    {"chat_save_paste", Answer::Blocking, k_chat_save_paste},
    {"chat_send", Answer::Blocking, k_chat_send},
    {"chat_stop", Answer::Blocking, k_chat_stop},
    {"check", Answer::Task, {}},
    {"db_organized", Answer::Task, {}},
    {"disconnect", Answer::Task, k_disconnect},
    {"drive_check", Answer::Task, {}},
    {"drive_map", Answer::Task, {}},
    {"drive_open", Answer::Task, k_drive_open},
    {"drive_recent", Answer::Task, {}},
    {"folder_info", Answer::Task, k_folder_info},
    {"google_calendar", Answer::Task, k_google_calendar},
    {"google_login", Answer::Blocking, {}},
    {"google_logout", Answer::Task, {}},
    {"google_refresh", Answer::Task, k_google_refresh},
    {"google_set_client", Answer::Task, k_google_set_client},
    {"google_status", Answer::Task, {}},
    {"ics_export", Answer::Blocking, k_ics_export},
    {"law_key_set", Answer::Task, k_law_key_set},
    {"law_key_status", Answer::Task, {}},
    {"legacy_list", Answer::Task, {}},
    {"legacy_merge", Answer::Blocking, k_legacy_merge},
    {"legacy_uninstall", Answer::Task, k_legacy_uninstall},
    {"mcp_update", Answer::Blocking, k_mcp_update},
    {"mcp_updates", Answer::Blocking, {}},
    {"me_get", Answer::Task, {}},
    {"me_save", Answer::Task, k_me_save},
    {"meal_of", Answer::Blocking, k_meal_of},
    {"notify_done", Answer::Synchronous, k_notify_done},
    {"onboard_done", Answer::Task, {}},
    {"onboard_get", Answer::Task, {}},
    {"outputs_keep", Answer::Task, k_outputs_keep},
    {"pick_any_file", Answer::Blocking, {}},
    {"pick_attach_files", Answer::Blocking, {}},
    {"pick_attach_folder", Answer::Blocking, {}},
    {"pick_folder", Answer::Blocking, k_pick_folder},
    {"plain_find", Answer::Task, {}},
    {"plain_import", Answer::Task, {}},
    {"plain_remove", Answer::Task, k_plain_remove},
    {"prereq_check", Answer::Task, {}},
    {"prereq_install", Answer::Blocking, k_prereq_install},
    {"privacy_apply", Answer::Task, {}},
    {"privacy_plan", Answer::Task, {}},
    {"quick_start", Answer::Blocking, k_quick_start},
    {"refs_form_dir", Answer::Task, {}},
    {"refs_list", Answer::Task, {}},
    {"refs_open", Answer::Task, k_refs_open},
    {"refs_put", Answer::Task, k_refs_put},
    {"refs_remove", Answer::Task, k_refs_remove},
    {"refs_upload", Answer::Blocking, k_refs_upload},
    {"refs_upload_paths", Answer::Blocking, k_refs_upload_paths},
    {"remote_connect", Answer::Task, k_remote_connect},
    {"remote_list", Answer::Task, {}},
    {"remote_set_token", Answer::Task, k_remote_set_token},
    {"school_get", Answer::Task, {}},
    {"school_offices", Answer::Inline, {}},
    {"school_save", Answer::Blocking, k_school_save},
    {"school_search", Answer::Task, k_school_search},
    {"school_today", Answer::Blocking, {}},
    {"school_week", Answer::Blocking, {}},
    {"setup_plan", Answer::Task, {}},
    {"setup_run", Answer::Task, k_setup_run},
    {"skill_pref", Answer::Task, k_skill_pref},
    {"skill_read", Answer::Task, k_skill_read},
    {"skill_save", Answer::Task, k_skill_save},
    {"skills_check", Answer::Task, {}},
    {"skills_fix", Answer::Task, k_skills_fix},
    {"skills_list", Answer::Task, {}},
    {"state", Answer::Task, k_state},
    {"update_check", Answer::Task, {}},
    {"update_install", Answer::Task, {}},
};

}  // namespace

// The array's length travels in the span, so callers need no separate count.
std::span<const CommandRow> command_rows() { return kRows; }

// lower_bound gives the first row not less than the name, which need not be a match: "chat" lands
// on chat_find, fails the comparison and gives null. A name after the last row lands on the end,
// which is why that is tested before the row is read.
const CommandRow* find_command_row(std::string_view name) {
  auto it = std::lower_bound(std::begin(kRows), std::end(kRows), name,
                             [](const CommandRow& r, std::string_view n) { return r.name < n; });
  return it != std::end(kRows) && it->name == name ? &*it : nullptr;
}

// Four ways of answering shrink to three modes. Inline and Synchronous both become Direct, so
// about and chat_new_id get the same mode, and a caller who must tell them apart has to look at
// row.answer. The switch has no default, which lets compilers warn when a new enumerator isn't
// handled.
CommandMode row_mode(const CommandRow& row) {
  switch (row.answer) {
    case Answer::Inline:
    case Answer::Synchronous: return CommandMode::Direct;
    case Answer::Task: return CommandMode::Task;
    case Answer::Blocking: return CommandMode::Blocking;
  }
  // Reached only if answer holds a value outside the four enumerators; it also gives every path a
  // return value.
  return CommandMode::Task;
}

}  // namespace vellumar::app
