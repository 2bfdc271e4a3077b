#include "app/workspace/ics_commands.h"

#include <system_error>

#include <fmt/format.h>

#include "app/shell/body_helpers.h"
#include "app/workspace/command_args.h"
#include "core/school/academic.h"
#include "core/school/google_encode.h"
#include "core/workspace/date_ymd.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/system_error_text.h"
#include "core/workspace/text_utf8.h"
#include "platform/known_folders.h"

namespace vellumar::app {
namespace fs = std::filesystem;
namespace {

constexpr ArgSpec kExportArgs[] = {{"from", ArgType::OptText}, {"to", ArgType::OptText}};

std::string utc_stamp(std::chrono::system_clock::time_point t) {
  auto secs = std::chrono::floor<std::chrono::seconds>(t);
  auto day = std::chrono::floor<std::chrono::days>(secs);
  std::chrono::year_month_day ymd{day};
  std::chrono::hh_mm_ss hms{secs - day};
  return fmt::format("{}T{:02}{:02}{:02}Z", school::date_compact(ymd), hms.hours().count(),
                     hms.minutes().count(), hms.seconds().count());
}

// The first 12 bytes of SHA-256("<start>|<name trimmed>") in hex: the same event keeps its UID
// from one export to the next.
std::string event_hash(const school::AcademicSpan& span) {
  std::string digest =
      school::sha256_digest(school::date_compact(span.start) + "|" + std::string(workspace::trim_unicode(span.name)));
  std::string hex;
  for (std::size_t i = 0; i < 12 && i < digest.size(); ++i)
    hex += fmt::format("{:02x}", static_cast<unsigned char>(digest[i]));
  return hex;
}

bool name_taken(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

std::string school_ics_text(std::string_view calendar_name,
                            const std::vector<school::AcademicSpan>& spans,
                            std::chrono::system_clock::time_point stamp) {
  std::string out;
  auto line = [&out](std::string_view text) { out += school::ics_fold_line(text); };
  line("BEGIN:VCALENDAR");
  line("VERSION:2.0");
  line("PRODID:-//VELLUMAR//School Calendar//KO");
  line("CALSCALE:GREGORIAN");
  line("METHOD:PUBLISH");
  line("X-WR-CALNAME:" + school::ics_escape_text(calendar_name));
  line("X-WR-TIMEZONE:Asia/Seoul");
  const std::string dtstamp = utc_stamp(stamp);
  for (const school::AcademicSpan& span : spans) {
    line("BEGIN:VEVENT");
    line("UID:" + school::date_compact(span.start) + "-" + event_hash(span) + "@vellumar");
    line("DTSTAMP:" + dtstamp);
    line("DTSTART;VALUE=DATE:" + school::date_compact(span.start));
    line("DTEND;VALUE=DATE:" + school::date_compact(span.end));
    line("SUMMARY:" + school::ics_escape_text(span.name));
    line("TRANSP:TRANSPARENT");
    line("END:VEVENT");
  }
  line("END:VCALENDAR");
  return out;
}

fs::path ics_target_dir(const workspace::KnownDirs& dirs) {
  std::error_code ec;
  fs::path desktop = platform::user_folder(platform::UserFolder::desktop, dirs.home);
  if (fs::is_directory(desktop, ec)) return desktop;
  return dirs.home;
}

fs::path ics_file_name(const fs::path& dir, std::chrono::year_month_day today) {
  const std::string base = "학사일정 " + workspace::date_ymd(today);
  fs::path plain = dir / fs::path(base + ".ics");
  if (!name_taken(plain)) return plain;
  for (int n = 2; n <= 999; ++n) {
    fs::path numbered = dir / fs::path(fmt::format("{} ({}).ics", base, n));
    if (!name_taken(numbered)) return numbered;
  }
  return plain;
}

Result<Json> write_school_ics(const workspace::KnownDirs& dirs, const std::optional<workspace::School>& school,
                              std::chrono::year_month_day from, std::chrono::year_month_day to) {
  const fs::path data = workspace::data_dir();
  const std::chrono::year_month_day today = school::local_today();
  const fs::path dir = ics_target_dir(dirs);
  school::AcademicDays days = school::academic_days(data, school, from, to, today);
  if (days.days.empty()) return fail(days.note.value_or("그 기간에 학사일정이 없습니다."));
  const std::string calendar_name = (school ? school->name : std::string()) + " 학사일정";
  const fs::path file = ics_file_name(dir, today);
  std::vector<school::AcademicSpan> spans = school::academic_spans(days.days);
  const std::string text = school_ics_text(calendar_name, spans, std::chrono::system_clock::now());

  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(workspace::system_error_text(ec));
  // Through a temporary file: a calendar program never reads half an export.
  if (auto written = workspace::replace_file(file, text); !written)
    return fail(fmt::format("파일을 쓰지 못했습니다({})", written.error()));
  Json reply = Json::object();
  reply["path"] = workspace::utf8_sanitize(file.string());
  reply["days"] = days.days.size();
  reply["events"] = spans.size();
  reply["error"] = days.note ? Json(*days.note) : Json(nullptr);
  return reply;
}

Result<Json> ics_export(const Json& args, CommandContext&) {
  TRY(check_args("ics_export", kExportArgs, args));
  auto range = TRY(school::resolve_date_range(opt_text_arg(args, "from"), opt_text_arg(args, "to"),
                                              school::local_today()));
  workspace::KnownDirs dirs = TRY(require_user_dirs());
  std::optional<workspace::School> school = workspace::school_load(dirs.roaming);
  return write_school_ics(dirs, school, range.first, range.second);
}

}  // namespace vellumar::app
