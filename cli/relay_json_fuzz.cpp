// Fuzz target: the relay's one-pass JSON scan against the full reader it stands in for. Both
// accept the same texts; a text the scan calls compact is exactly what the reader writes again,
// element by element for an array; the request id and "initialize" read the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/compact_json.h"
#include "cli/json_scan.h"
#include "cli/relay_forward.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/utf8.h"

using namespace vellumar;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The relay reads only lines that are UTF-8.
  if (!workspace::is_valid_utf8(text)) return 0;
  const auto scan = cli::json_scan(text);
  const auto full = cli::compact_json(text);
  check(scan.has_value() == full.has_value());
  if (!scan) return 0;
  check(scan->is_array == full->is_array);
  if (scan->compact) {
    check(workspace::trim_unicode(text) == full->text);
    check(scan->elements.size() == full->elements.size());
    for (std::size_t i = 0; i < scan->elements.size(); ++i) check(scan->elements[i] == full->elements[i]);
  }
  const cli::LineFacts facts = cli::line_facts(text);
  check(facts.id == full->id);
  check(facts.initialize == full->initialize);
  return 0;
}
