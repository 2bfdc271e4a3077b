/*
 * Takes the missing-file text from the C library and keeps the home message fixed.
 */
#include "testsupport/system_texts.h"

#include <cerrno>
#include <cstring>

namespace vellumar::testing {

std::string file_not_found_text() { return std::strerror(ENOENT); }

std::string no_user_dirs_text() { return "사용자 폴더(HOME)를 알 수 없습니다"; }

}  // namespace vellumar::testing
