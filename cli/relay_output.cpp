#include "cli/relay_output.h"

#include <nlohmann/json.hpp>

#include "cli/compact_json.h"
#include "cli/json_scan.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::cli {

void RelayOutput::write_line(std::string_view line) {
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void relay_write_message(RelayOutput& out, std::string_view compact) { out.write_line(compact); }

void relay_emit(RelayOutput& out, std::string_view text) {
  text = workspace::trim_unicode(text);
  if (text.empty()) return;
  // What the server wrote compactly already goes on as it came, without being written again.
  auto scan = json_scan(text);
  if (!scan) return;
  if (scan->compact) {
    if (!scan->is_array) return relay_write_message(out, text);
    for (std::string_view element : scan->elements) relay_write_message(out, element);
    return;
  }
  auto value = compact_json(text);
  if (!value) return;
  if (!value->is_array) {
    relay_write_message(out, value->text);
    return;
  }
  for (const auto& element : value->elements) relay_write_message(out, element);
}

void relay_error_reply(RelayOutput& out, const std::optional<std::string>& id,
                       std::string_view message) {
  if (!id) return;
  // Built as text so that the id goes back exactly as the agent wrote it.
  std::string quoted = nlohmann::json(std::string(message))
                           .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  relay_write_message(out, "{\"jsonrpc\":\"2.0\",\"id\":" + *id +
                               ",\"error\":{\"code\":-32000,\"message\":" + quoted + "}}");
}

}  // namespace vellumar::cli
