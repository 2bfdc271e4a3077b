#include "core/workspace/system_error_text.h"

#include <utility>

namespace vellumar::workspace {

std::string system_error_text(std::error_code ec) {
  using std::errc;
  static const std::pair<errc, const char*> kTexts[] = {
      {errc::no_such_file_or_directory, "파일이나 폴더가 없습니다"},
      {errc::permission_denied, "권한이 없습니다(다른 프로그램이 쓰고 있거나 읽기 전용일 수 있습니다)"},
      {errc::operation_not_permitted, "허락되지 않은 일입니다"},
      {errc::file_exists, "같은 이름이 이미 있습니다"},
      {errc::no_space_on_device, "디스크에 빈 자리가 없습니다"},
      {errc::read_only_file_system, "읽기만 되는 곳입니다"},
      {errc::directory_not_empty, "폴더가 비어 있지 않습니다"},
      {errc::is_a_directory, "파일이 아니라 폴더입니다"},
      {errc::not_a_directory, "폴더가 아닌 것이 길 중간에 있습니다"},
      {errc::filename_too_long, "이름이나 경로가 너무 깁니다"},
      {errc::device_or_resource_busy, "다른 프로그램이 쓰고 있습니다"},
      {errc::text_file_busy, "다른 프로그램이 쓰고 있습니다"},
      {errc::too_many_files_open, "열린 파일이 너무 많습니다"},
      {errc::too_many_files_open_in_system, "열린 파일이 너무 많습니다"},
      {errc::io_error, "디스크를 읽거나 쓰지 못했습니다"},
      {errc::cross_device_link, "다른 드라이브로는 옮길 수 없습니다"},
      {errc::invalid_argument, "쓸 수 없는 이름이나 값입니다"},
      {errc::not_enough_memory, "메모리가 모자랍니다"},
      {errc::file_too_large, "파일이 너무 큽니다"},
      {errc::too_many_symbolic_link_levels, "바로 가기가 너무 여러 번 이어집니다"},
      {errc::no_such_device, "드라이브를 찾지 못했습니다"},
      {errc::timed_out, "시간 안에 끝나지 않았습니다"},
      {errc::interrupted, "중간에 끊겼습니다"},
      {errc::broken_pipe, "상대 프로그램이 끝났습니다"},
  };
  for (const auto& [cond, text] : kTexts)
    if (ec == cond) return text;
#ifdef _WIN32
  // Windows' own codes, where the standard library does not map them to the portable ones.
  if (ec.category() == std::system_category()) {
    static const std::pair<int, errc> kWin32[] = {
        {2, errc::no_such_file_or_directory},  {3, errc::no_such_file_or_directory},
        {5, errc::permission_denied},          {32, errc::device_or_resource_busy},
        {33, errc::device_or_resource_busy},   {80, errc::file_exists},
        {183, errc::file_exists},              {112, errc::no_space_on_device},
        {145, errc::directory_not_empty},      {206, errc::filename_too_long},
        {123, errc::invalid_argument},         {17, errc::cross_device_link},
    };
    for (const auto& [code, cond] : kWin32)
      if (ec.value() == code) return system_error_text(std::make_error_code(cond));
  }
#endif
  return "시스템 오류 " + std::to_string(ec.value());
}

std::string errno_text(int err) { return system_error_text(std::error_code(err, std::generic_category())); }

}  // namespace vellumar::workspace
