#include "cli/commands.h"
#include "core/workspace/bounded_read.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/vault.h"
#include "platform/credentials.h"

namespace vellumar::cli {
namespace ws = workspace;

namespace {

constexpr std::string_view kLawKey = "law-oc";

// A key or token, with room to spare; what passes this is refused before it is held.
constexpr std::size_t kMaxSecretInput = 64 * 1024;

// All of standard input as UTF-8 text; empty when it is not UTF-8.
Result<std::string> read_stdin() {
  std::string bytes = TRY(ws::read_stream_bounded(stdin, kMaxSecretInput));
  if (ws::utf8_sanitize(bytes) != bytes) return std::string();
  return bytes;
}

}  // namespace

// Secrets come only from standard input and are never echoed.
CommandReply cmd_secret(const CliArgs& args) {
  const auto& words = args.words;
  std::string name = words.size() > 2 ? words[2] : std::string(kLawKey);
  std::string_view action = words.size() > 1 ? std::string_view(words[1]) : "";
  if (action == "delete") {
    if (auto removed = ws::vault_delete(name); !removed) return reply_fail(removed.error());
    return reply_ok(name + ": 지웠습니다");
  }
  if (action == "set") {
    auto input = read_stdin();
    if (!input) return reply_fail(input.error());
    std::string value(ws::trim_unicode(*input));
    if (value.empty())
      return reply_fail("값을 표준 입력으로 주세요(예: 파일에서 리다이렉트). 명령줄에 적지 않습니다.");
    if (auto stored = ws::vault_set(name, value); !stored) return reply_fail(stored.error());
    return reply_ok(name + ": " + std::string(platform::credential_store_name()) + "에 넣었습니다");
  }
  // The status always concerns the law tool's key.
  return reply_ok(std::string(kLawKey) + ": " + (ws::vault_has(std::string(kLawKey)) ? "있음" : "없음"));
}

}  // namespace vellumar::cli
