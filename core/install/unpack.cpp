#include "core/install/unpack.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include "core/workspace/archive_path.h"
#include "core/workspace/utf8.h"
#include "platform/utf8_names.h"

namespace vellumar::install {
namespace fs = std::filesystem;

namespace {

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using Archive = std::unique_ptr<archive, ArchiveFree>;

std::string archive_text(archive* a) {
  const char* s = archive_error_string(a);
  return s ? s : "알 수 없는 오류";
}

// The entry's name with backslashes read as "/"; none when the reader could not read it.
std::optional<std::string> read_entry_name(archive_entry* e) {
  const char* utf8 = archive_entry_pathname_utf8(e);
  const char* raw = utf8 ? utf8 : archive_entry_pathname(e);
  if (!raw) return std::nullopt;
  std::string name = raw;
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

std::string entry_name(archive_entry* e) { return read_entry_name(e).value_or(""); }

// The bytes of a name read one byte a character (ISO-8859-1): every code point is one byte.
// None when a code point lies above U+00FF, which such a reading never gives.
std::optional<std::string> latin1_bytes(std::string_view read) {
  std::string bytes;
  for (std::size_t pos = 0; pos < read.size();) {
    const char32_t c = workspace::utf8_next(read, pos);
    if (c > 0xFF) return std::nullopt;
    bytes += static_cast<char>(c);
  }
  return bytes;
}

// True when the bytes are CP949's shape: ASCII, or a lead byte 0x81..0xFE followed by a trail byte
// 0x41..0x5A, 0x61..0x7A or 0x81..0xFE.
bool cp949_shaped(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) continue;
    if (lead == 0x80 || lead == 0xFF || i + 1 == bytes.size()) return false;
    const auto trail = static_cast<unsigned char>(bytes[++i]);
    if (!((trail >= 0x41 && trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A) || (trail >= 0x81 && trail <= 0xFE)))
      return false;
  }
  return true;
}

// Zip tools that mark no name as UTF-8 write it in their system's code page; for the teacher's
// Korean Windows PC that is CP949. The reader cannot say whether a name carried the mark, so the
// archive is read twice side by side: once taking unmarked names as CP949, once one byte a
// character. A marked name (or a plain ASCII one) reads the same both times; an unmarked one is
// kept as its bytes when those are UTF-8 (as other systems' tools write it), else as CP949.
class ZipNames {
 public:
  // False when this system cannot read CP949 or the archive does not open a second time.
  bool open(archive* as_cp949, const fs::path& zip) {
    bytes_.reset(archive_read_new());
    archive_read_support_format_zip(bytes_.get());
    return archive_read_set_format_option(as_cp949, "zip", "hdrcharset", "CP949") == ARCHIVE_OK &&
           archive_read_set_format_option(bytes_.get(), "zip", "hdrcharset", "ISO-8859-1") == ARCHIVE_OK &&
           workspace::archive_read_open_path(bytes_.get(), zip, 65536) == ARCHIVE_OK;
  }

  // Moves the second reading to the next entry; its reader's text when it does not keep step.
  Result<void> next() {
    archive_entry* e;
    const int r = archive_read_next_header(bytes_.get(), &e);
    if (r < ARCHIVE_WARN || r == ARCHIVE_EOF)
      return fail(fmt::format("zip 을 열지 못했습니다: {}", archive_text(bytes_.get())));
    byte_name_ = read_entry_name(e);
    return {};
  }

  // The name of the entry that both readings stand at; `cp949_warned` says the first reading
  // could not take the name as CP949. Bytes that are no CP949 give none: some systems' readers
  // put a stand-in character in their place without a word.
  Result<std::string> name(archive* cp949_reader, archive_entry* cp949_entry, bool cp949_warned) const {
    std::optional<std::string> as_cp949 = read_entry_name(cp949_entry);
    if (!byte_name_ || (as_cp949 && *as_cp949 == *byte_name_)) {
      if (!as_cp949) return fail(fmt::format("zip 항목의 이름을 읽지 못했습니다: {}", archive_text(cp949_reader)));
      return *as_cp949;
    }
    auto bytes = latin1_bytes(*byte_name_);
    if (bytes && workspace::is_valid_utf8(*bytes)) return *bytes;
    if (!as_cp949 || cp949_warned || !bytes || !cp949_shaped(*bytes))
      return fail(fmt::format("zip 항목의 이름을 읽지 못했습니다(UTF-8 도 CP949 도 아님): {}",
                              workspace::utf8_lossy(bytes.value_or(*byte_name_))));
    return *as_cp949;
  }

 private:
  Archive bytes_{nullptr};
  std::optional<std::string> byte_name_;
};

// The entry's execute bits on the written file, for each class that may read it (so the umask
// the file was made under still holds); set-user, set-group and sticky bits are never taken.
// A program left without them would be reported installed and then fail to start.
Result<void> keep_execute_bits(const fs::path& file, archive_entry* e) {
  const auto execute = static_cast<fs::perms>(archive_entry_perm(e)) &
                       (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  if (execute == fs::perms::none) return {};
  std::error_code ec;
  const fs::perms now = fs::status(file, ec).permissions();
  fs::perms add = fs::perms::none;
  if ((now & fs::perms::owner_read) != fs::perms::none) add |= execute & fs::perms::owner_exec;
  if ((now & fs::perms::group_read) != fs::perms::none) add |= execute & fs::perms::group_exec;
  if ((now & fs::perms::others_read) != fs::perms::none) add |= execute & fs::perms::others_exec;
  if (!ec && add != fs::perms::none) fs::permissions(file, add, fs::perm_options::add, ec);
  if (ec) return fail(fmt::format("실행 권한을 붙이지 못했습니다({}): {}", ec.message(), file.filename().string()));
  return {};
}

std::string system_text(int err) { return std::generic_category().message(err); }

// Creates or truncates `file` and copies the entry's data into it.
Result<void> write_entry_file(archive* a, const fs::path& file, std::string_view broken_prefix) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return fail(ec.message());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return fail(system_text(errno ? errno : EIO));
  const void* buf;
  size_t size;
  la_int64_t offset;
  for (;;) {
    int r = archive_read_data_block(a, &buf, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return fail(fmt::format("{}{}", broken_prefix, archive_text(a)));
    out.write(static_cast<const char*>(buf), static_cast<std::streamsize>(size));
    if (!out) return fail(system_text(errno ? errno : EIO));
  }
  out.close();
  if (!out) return fail(system_text(errno ? errno : EIO));
  return {};
}

Result<void> make_folder(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(ec.message());
  return {};
}

bool is_link(archive_entry* e) {
  return archive_entry_filetype(e) == AE_IFLNK || archive_entry_hardlink(e) != nullptr ||
         archive_entry_symlink(e) != nullptr;
}

}  // namespace

bool plain_relative(std::string_view rel) {
  if (rel.empty()) return false;
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    std::string_view part = rel.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(":\\") != std::string_view::npos ||
        part.find('\0') != std::string_view::npos)
      return false;
    start = end + 1;
  }
  return true;
}

Result<void> unzip_folder(const fs::path& zip, std::string_view prefix, const fs::path& to) {
  // Names marked as UTF-8 are read as UTF-8 whatever the locale.
  platform::Utf8NamesOnThisThread utf8_names;
  Archive a(archive_read_new());
  archive_read_support_format_zip(a.get());
  ZipNames names;
  const bool two_readings = names.open(a.get(), zip);
  if (workspace::archive_read_open_path(a.get(), zip, 65536) != ARCHIVE_OK)
    return fail(fmt::format("zip 을 열지 못했습니다: {}", archive_text(a.get())));
  if (!two_readings) return fail("zip 을 열지 못했습니다: 이 시스템이 CP949 이름을 읽지 못합니다");
  const std::string head = std::string(prefix) + "/";
  archive_entry* e;
  for (;;) {
    int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return fail(fmt::format("zip 을 열지 못했습니다: {}", archive_text(a.get())));
    TRY(names.next());
    // An entry passed over for its name would leave the install short while it says done.
    const std::string name = TRY(names.name(a.get(), e, r == ARCHIVE_WARN));
    std::string rest = name.starts_with(head) ? name.substr(head.size()) : std::string();
    const bool folder = rest.ends_with('/') || archive_entry_filetype(e) == AE_IFDIR;
    std::string rel = rest;
    while (rel.ends_with('/')) rel.pop_back();
    if (!rest.empty() && plain_relative(rel)) {
      if (is_link(e)) return fail(fmt::format("zip 에 밖으로 나가려는 항목이 있습니다: {}", name));
      if (folder) {
        TRY(make_folder(to / rel));
      } else if (archive_entry_filetype(e) == AE_IFREG) {
        TRY(write_entry_file(a.get(), to / rel, "zip 을 열지 못했습니다: "));
        TRY(keep_execute_bits(to / rel, e));
      } else {
        return fail(fmt::format("zip 에 풀 수 없는 항목이 있습니다: {}", name));
      }
      continue;
    }
    std::string bare = name;
    while (bare.ends_with('/')) bare.pop_back();
    if (bare == prefix || name.empty()) continue;
    if (name.find("..") != std::string::npos || name.starts_with('/') ||
        name.find(':') != std::string::npos)
      return fail(fmt::format("zip 에 밖으로 나가려는 항목이 있습니다: {}", name));
  }
  return {};
}

Result<void> untar_package(const fs::path& tgz, const fs::path& to) {
  Archive a(archive_read_new());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (workspace::archive_read_open_path(a.get(), tgz, 32768) != ARCHIVE_OK)
    return fail(fmt::format("tgz 를 열지 못했습니다: {}", archive_text(a.get())));
  archive_entry* e;
  bool first = true;
  for (;;) {
    int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN)
      return fail((first ? "tgz 를 열지 못했습니다: " : "tgz 가 깨졌습니다: ") +
                  archive_text(a.get()));
    first = false;
    const std::string name = entry_name(e);
    // The names are checked as bytes: the reader's own conversion depends on the locale.
    if (!workspace::is_valid_utf8(name))
      return fail(fmt::format("tgz 항목 이름이 UTF-8 이 아닙니다: {}", workspace::utf8_lossy(name)));
    size_t slash = name.find('/');
    std::string rel = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    while (rel.ends_with('/')) rel.pop_back();
    if (rel.empty()) continue;
    if (!plain_relative(rel))
      return fail(fmt::format("tgz 에 밖으로 나가려는 항목이 있습니다: {}", name));
    switch (archive_entry_filetype(e)) {
      case AE_IFREG:
        if (archive_entry_hardlink(e)) break;  // a hard link is a link, never written
        TRY(write_entry_file(a.get(), to / rel, "tgz 가 깨졌습니다: "));
        TRY(keep_execute_bits(to / rel, e));
        break;
      case AE_IFDIR: TRY(make_folder(to / rel)); break;
      default: break;
    }
  }
  return {};
}

}  // namespace vellumar::install
