#include "app/workspace/academic_commands.h"
#include "app/workspace/board_commands.h"
#include "app/workspace/calendar_commands.h"
#include "app/workspace/drive_commands.h"
#include "app/workspace/google_commands.h"
#include "app/workspace/ical_commands.h"
#include "app/workspace/ics_commands.h"
#include "app/workspace/state_commands.h"
#include "app/workspace/workspace_calendar.h"

namespace vellumar::app {

CommandTable workspace_commands_calendar() {
  using M = CommandMode;
  return {
      {"calendar_range", M::Blocking, calendar_range},
      {"academic_add", M::Blocking, academic_add},
      {"ics_export", M::Blocking, ics_export},
      {"calendar_list", M::Task, calendar_list},
      {"calendar_add", M::Task, calendar_add},
      {"calendar_remove", M::Task, calendar_remove},
      {"calendar_refresh", M::Task, calendar_refresh},
      {"google_status", M::Task, google_status},
      {"google_set_client", M::Task, google_set_client},
      {"google_login", M::Blocking, google_login},
      {"google_refresh", M::Task, google_refresh},
      {"google_calendar", M::Task, google_calendar},
      {"google_logout", M::Task, google_logout},
      {"drive_check", M::Task, drive_check},
      {"drive_recent", M::Task, drive_recent},
      {"drive_map", M::Task, drive_map},
      {"drive_open", M::Task, drive_open},
      {"board_apply", M::Task, board_apply},
      {"brief_post", M::Task, brief_post},
      {"state", M::Task, state},
  };
}

}  // namespace vellumar::app
