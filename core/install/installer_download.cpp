#include "core/install/installer_download.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "core/install/digest.h"
#include "core/install/text_case.h"
#include "core/registry/tools.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/leftovers.h"
#include "core/workspace/version_parse.h"

namespace vellumar::install {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPartKind = ".part";

// Part files of downloads that were killed ("VELLUMAR-Setup-<v>.exe.part-<pid>-<n>"), and the
// one part file that earlier versions shared ("VELLUMAR-Setup-<v>.part").
void remove_dead_parts(const fs::path& folder) {
  workspace::remove_dead_leftovers(folder, [](std::string_view name) -> std::optional<long> {
    if (!name.starts_with("VELLUMAR-Setup-")) return std::nullopt;
    return workspace::temporary_run_pid(name, kPartKind);
  });
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    std::error_code kind_ec;
    if (entry.starts_with("VELLUMAR-Setup-") && entry.ends_with(".part") && it->is_regular_file(kind_ec)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace

fs::path updates_dir(const fs::path& local) { return local / "VELLUMAR" / "updates"; }

std::optional<std::string> installer_file_name(const Latest& latest) {
  auto v = workspace::version_parse(latest.version);
  if (!v) return std::nullopt;
  return fmt::format("VELLUMAR-Setup-{}.exe", registry::version_text(*v));
}

Result<fs::path> download_installer(const Latest& latest, std::string_view feed,
                                    const fs::path& folder) {
  TRY(feed_url_check(latest.url, feed));
  if (latest.sha256.size() != 64) return fail("latest.json 에 sha256 이 없어 받지 않습니다");
  auto name = installer_file_name(latest);
  if (!name) return fail("latest.json 의 판 번호를 읽지 못했습니다");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  remove_dead_parts(folder);
  const fs::path final_path = folder / *name;
  // This download's own part file: downloads at once never write into one file.
  const fs::path part = workspace::unique_temp_path(final_path, kPartKind);
  auto drop_part = [&] {
    std::error_code ignored;
    fs::remove(part, ignored);
  };

  HttpClient client = TRY(feed_agent());
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  if (!out) return fail(std::generic_category().message(errno ? errno : EIO));
  auto reply = client.get_pieces(
      latest.url, [&](std::string_view hop) { return feed_url_check(hop, feed); },
      [&](std::string_view piece) -> Result<void> {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (!out) return fail(std::generic_category().message(errno ? errno : EIO));
        return {};
      });
  out.close();
  if (!reply) {
    drop_part();
    if (reply.error().kind == HttpError::request)
      return fail(fmt::format("받지 못했습니다: {}", reply.error().text));
    return fail(reply.error().text);
  }
  if (!out) {
    const int err = errno ? errno : EIO;
    drop_part();
    return fail(std::generic_category().message(err));
  }
  // The digest of the file that is kept, as it lies on disk, not of the bytes as they came.
  auto digest = file_sha256(part);
  if (!digest) {
    drop_part();
    return fail(digest.error());
  }
  if (*digest != to_lower_text(latest.sha256)) {
    drop_part();
    return fail("받은 파일이 latest.json 의 sha256 과 다릅니다 — 버렸습니다");
  }
  fs::rename(part, final_path, ec);
  if (ec) {
    const std::string cause = ec.message();
    drop_part();
    // Windows refuses a rename over a file that another download is putting in place at the
    // same moment; when what lies there now is this same installer, it is kept all the same.
    if (auto there = file_sha256(final_path); there && *there == *digest) return final_path;
    return fail(cause);
  }
  return final_path;
}

}  // namespace vellumar::install
