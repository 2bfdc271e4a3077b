#include "core/install/installer_download.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "core/install/digest.h"
#include "core/install/text_case.h"
#include "core/registry/tools.h"
#include "core/workspace/version_parse.h"

namespace vellumar::install {
namespace fs = std::filesystem;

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
  const fs::path final_path = folder / *name;
  fs::path part = final_path;
  part.replace_extension(".part");

  HttpClient client = TRY(feed_agent());
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  if (!out) return fail(std::generic_category().message(errno ? errno : EIO));
  Sha256 digest;
  auto reply = client.get_pieces(
      latest.url, [&](std::string_view hop) { return feed_url_check(hop, feed); },
      [&](std::string_view piece) -> Result<void> {
        digest.update(piece);
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (!out) return fail(std::generic_category().message(errno ? errno : EIO));
        return {};
      });
  out.close();
  auto drop_part = [&] { fs::remove(part, ec); };
  if (!reply) {
    drop_part();
    if (reply.error().kind == HttpError::request)
      return fail(fmt::format("받지 못했습니다: {}", reply.error().text));
    return fail(reply.error().text);
  }
  if (!out) {
    drop_part();
    return fail(std::generic_category().message(errno ? errno : EIO));
  }
  if (digest.hex_digest() != to_lower_text(latest.sha256)) {
    drop_part();
    return fail("받은 파일이 latest.json 의 sha256 과 다릅니다 — 버렸습니다");
  }
  fs::rename(part, final_path, ec);
  if (ec) {
    drop_part();
    return fail(ec.message());
  }
  return final_path;
}

}  // namespace vellumar::install
