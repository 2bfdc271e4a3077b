#include "platform/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "platform/env.h"
#include "platform/path_list.h"
#include "platform/process.h"

namespace vellumar::platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* kOpener = "xdg-open";

// Looked up as the start will look it up, so that a missing opener is said in words of its own.
bool opener_found() {
  const std::string path = get_env("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  for (const std::string& dir : split_path_list(path)) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / kOpener;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

Result<Child> start_opener(const std::string& target) {
  ProcessSpec spec;
  spec.program = kOpener;
  // A stored path that begins with "-" would be read as one of the opener's options; web
  // addresses never do.
  spec.args = {target.starts_with('-') ? "./" + target : target};
  spec.stdin_mode = Stdio::Null;
  spec.stdout_mode = Stdio::Null;
  spec.stderr_mode = Stdio::Null;
  return Child::spawn(std::move(spec));
}

}  // namespace

std::string_view file_manager_name() { return "파일 관리자"; }

int shell_open(const std::string& target) {
  if (auto answer = ShellOpenRecorder::record(target)) return *answer;
  auto child = start_opener(target);
  if (!child) return 2;  // the opener is missing or cannot run
  // Without a desktop session the opener may run the browser in the foreground; a browser
  // that is still open after a while counts as opened.
  auto status = child->wait(std::chrono::seconds(10));
  if (!status) {
    child->detach();
    return 0;
  }
  return status->code;
}

Result<void> shell_start(const std::string& target) {
  if (auto answer = ShellOpenRecorder::record(target)) {
    if (*answer != 0) return fail(std::system_category().message(*answer));
    return {};
  }
  if (!opener_found())
    return fail("파일을 여는 프로그램(xdg-open)이 이 PC 에 없습니다. xdg-utils 꾸러미를 설치해 주세요.");
  auto child = start_opener(target);
  if (!child) return fail(fmt::format("파일을 여는 프로그램(xdg-open)을 띄우지 못했습니다({})", child.error()));
  child->detach();
  return {};
}

}  // namespace vellumar::platform
