#pragma once
// The tools feed "tools.json", which may allow newer npm versions of the updatable tools than
// the payload list, and the merge of both pin lists.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/install/manifest.h"
#include "core/registry/pin.h"
#include "core/registry/tools.h"
#include "platform/result.h"

namespace vellumar::install {

using registry::PinEntry;

inline constexpr std::string_view kFromFeed = "업데이트 주소";
inline constexpr std::string_view kFromPayload = "설치본";
// "tools.json" names three pins.
inline constexpr size_t kMaxToolsFeedBytes = 4 * 1024 * 1024;

// VELLUMAR_TOOLS_FEED when set, else "tools.json" beside the update feed's "latest.json".
std::string tools_feed_url();

[[nodiscard]] Result<std::vector<PinEntry>> tools_feed_fetch();
[[nodiscard]] Result<std::vector<PinEntry>> tools_feed_parse(std::string_view body);

bool feed_pin_ok(std::string_view tool, const Pin& pin);

// A walk over the feed's members in key order.
struct FeedPinWalk {
  std::vector<std::pair<std::string, Pin>> members;
  size_t next = 0;
};
// The next member that `feed_pin_ok` accepts, as a pin from the feed; none at the end.
std::optional<PinEntry> next_feed_pin(FeedPinWalk& walk);
void drain_feed_pins(FeedPinWalk& walk);

std::vector<PinEntry> payload_pins(const Manifest& manifest);

// At most one pin per tool, in tool-name order: a later pin replaces a kept one only when its
// version parses and is greater (or the kept one's does not parse).
std::vector<PinEntry> pins_merge(std::vector<PinEntry> feed, std::vector<PinEntry> payload);

std::vector<registry::ToolStatusRow> tools_status_list(const Manifest* manifest,
                                                       const std::filesystem::path& local);

}  // namespace vellumar::install
