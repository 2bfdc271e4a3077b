#include "core/registry/kit_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vellumar::registry {
namespace fs = std::filesystem;

static void walk(const fs::path& root, const fs::path& rel, std::vector<fs::path>& out) {
  std::error_code ec;
  fs::directory_iterator it(root / rel, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::directory_entry& entry = *it;
    fs::path child = rel / entry.path().filename();
    std::error_code kind_ec;
    if (!entry.is_symlink(kind_ec) && entry.is_directory(kind_ec)) {
      walk(root, child, out);
    } else {
      out.push_back(child);
    }
  }
}

std::vector<fs::path> list_files_sorted(const fs::path& folder) {
  std::vector<fs::path> files;
  walk(folder, fs::path(), files);
  // fs::path ordering compares component by component.
  std::sort(files.begin(), files.end());
  return files;
}

Result<std::string> read_bytes(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return fail(std::make_error_code(std::errc::is_a_directory).message());
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    int err = errno;
    return fail(std::error_code(err ? err : ENOENT, std::generic_category()).message());
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail(std::make_error_code(std::errc::io_error).message());
  return bytes;
}

Result<void> write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    int err = errno;
    return fail(std::error_code(err ? err : EIO, std::generic_category()).message());
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return fail(std::make_error_code(std::errc::io_error).message());
  return {};
}

Result<void> make_dirs(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  return {};
}

// Length of the valid UTF-8 sequence at i, or 0 when it is invalid.
static size_t utf8_seq(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  size_t n;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) { n = 3; lo = 0xA0; }
  else if (c >= 0xE1 && c <= 0xEC) n = 3;
  else if (c == 0xED) { n = 3; hi = 0x9F; }
  else if (c >= 0xEE && c <= 0xEF) n = 3;
  else if (c == 0xF0) { n = 4; lo = 0x90; }
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else if (c == 0xF4) { n = 4; hi = 0x8F; }
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    unsigned char b = static_cast<unsigned char>(s[i + k]);
    unsigned l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
  }
  return n;
}

bool valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t n = utf8_seq(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t n = utf8_seq(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool has_bom(std::string_view bytes) { return bytes.starts_with("\xEF\xBB\xBF"); }

std::string_view drop_bom(std::string_view bytes) {
  return has_bom(bytes) ? bytes.substr(3) : bytes;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  if (from.empty()) return std::string(text);
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace vellumar::registry
