#include "core/workspace/bounded_read.h"

#include <cerrno>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "core/workspace/system_error_text.h"
#include "platform/file_open.h"

namespace vellumar::workspace {
namespace fs = std::filesystem;

namespace {

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string system_text(int err) { return errno_text(err ? err : EIO); }

enum class Outcome { done, too_large, failed };

// Reads to the end or one byte past the bound, whichever comes first.
Outcome read_up_to(std::FILE* in, std::size_t max_bytes, std::string& out, int& err) {
  char buf[1 << 16];
  for (;;) {
    const std::size_t room = max_bytes - out.size() + 1;  // one byte more tells "too large"
    const std::size_t n = std::fread(buf, 1, room < sizeof buf ? room : sizeof buf, in);
    out.append(buf, n);
    if (out.size() > max_bytes) return Outcome::too_large;
    if (n == 0) {
      if (std::ferror(in)) {
        err = errno;
        return Outcome::failed;
      }
      return Outcome::done;
    }
  }
}

std::string bound_text(std::size_t max_bytes) {
  return fmt::format("{}까지 읽습니다", size_text(max_bytes));
}

}  // namespace

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024, kMiB = kKiB * 1024;
  auto in_units = [&](std::size_t unit, std::string_view name) {
    if (bytes % unit == 0) return fmt::format("{} {}", bytes / unit, name);
    return fmt::format("{:.1f} {}", static_cast<double>(bytes) / static_cast<double>(unit), name);
  };
  if (bytes >= kMiB) return in_units(kMiB, "MiB");
  if (bytes >= kKiB) return in_units(kKiB, "KiB");
  return fmt::format("{} 바이트", bytes);
}

Result<std::string> read_file_bounded(const fs::path& file, std::size_t max_bytes) {
  errno = 0;
  std::unique_ptr<std::FILE, FileClose> f(platform::open_file(file, "rb"));
  if (!f) return fail(system_text(errno));
  std::string out;
  std::error_code ec;
  // A regular file says its size: no read is needed to refuse it, and the rest comes in one piece.
  if (fs::is_regular_file(file, ec)) {
    const auto size = fs::file_size(file, ec);
    if (!ec && size > max_bytes)
      return fail(fmt::format("「{}」 파일이 너무 큽니다({})", file.filename().string(),
                              bound_text(max_bytes)));
    if (!ec) out.reserve(static_cast<std::size_t>(size));
  }
  int err = 0;
  switch (read_up_to(f.get(), max_bytes, out, err)) {
    case Outcome::done: return out;
    case Outcome::too_large:
      return fail(fmt::format("「{}」 파일이 너무 큽니다({})", file.filename().string(),
                              bound_text(max_bytes)));
    case Outcome::failed: break;
  }
  return fail(system_text(err));
}

Result<std::string> read_stream_bounded(std::FILE* in, std::size_t max_bytes) {
  std::string out;
  int err = 0;
  switch (read_up_to(in, max_bytes, out, err)) {
    case Outcome::done: return out;
    case Outcome::too_large:
      return fail(fmt::format("입력이 너무 큽니다({})", bound_text(max_bytes)));
    case Outcome::failed: break;
  }
  return fail(system_text(err));
}

}  // namespace vellumar::workspace
