/*
 * Takes the missing-file text from the system error code, while the USERPROFILE message is fixed.
 */
#include "testsupport/system_texts.h"

#include <windows.h>

#include "platform/win32_text.h"

namespace vellumar::testing {

std::string file_not_found_text() { return platform::win32::error_text(ERROR_FILE_NOT_FOUND); }

std::string no_user_dirs_text() { return "사용자 폴더(USERPROFILE)를 알 수 없습니다"; }

}  // namespace vellumar::testing
