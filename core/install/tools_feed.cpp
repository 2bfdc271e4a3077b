/*
 * Works out where the tools list lives, downloads it under a size cap, filters its pins and merges
 * them with those of a local manifest. A fetched body goes through the record check into a
 * FeedPinWalk, from which next_feed_pin hands out the members that feed_pin_ok accepts.
 * tools_status_list joins both sources and treats a failed fetch as an empty feed, so the
 * manifest's pins still give a status.
 */
#include "core/install/tools_feed.h"

#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/install/update_feed.h"
#include "core/registry/record_reader.h"
#include "platform/env.h"

namespace vellumar::install {
using nlohmann::json;

std::string tools_feed_url() {
  if (auto own = platform::get_env("VELLUMAR_TOOLS_FEED")) return *own;
  std::string feed = update_feed_url();
  // The cut at the last slash turns ".../a/latest.json" into ".../a/tools.json". Without a slash
  // the result is empty, which tools_feed_fetch reports as an error.
  size_t slash = feed.rfind('/');
  if (slash == std::string::npos) return "";
  return fmt::format("{}/tools.json", feed.substr(0, slash));
}

Result<std::vector<PinEntry>> tools_feed_fetch() {
  const std::string url = tools_feed_url();
  if (url.empty()) return fail("업데이트 주소가 없습니다");
  TRY(feed_url_check(url, url));
  HttpClient client = TRY(timed_agent(30));
  client.connect_seconds = 30;
  // The callback holds a redirect to the same rule as the first address, measured against the
  // configured url.
  auto reply = client.get(url, [&](std::string_view hop) { return feed_url_check(hop, url); },
                          BodyCap{kMaxToolsFeedBytes});
  if (!reply) {
    // A body error means the server did answer, so its text goes out without the "could not reach"
    // wording.
    if (reply.error().kind != HttpError::body)
      return fail(fmt::format("도구 목록(tools.json)에 닿지 못했습니다: {}", reply.error().text));
    return fail(reply.error().text);
  }
  return tools_feed_parse(reply->body);
}

static Result<FeedPinWalk> feed_walk(std::string_view body) {
  static const std::vector<registry::RecordShape> shapes = {
      {{}, {"tools"}}, {{"tools", "*"}, {"package", "version", "integrity"}}};
  json doc = TRY(registry::parse_records(body, shapes));
  const json* tools = TRY(registry::member_object(doc, "tools"));
  FeedPinWalk walk;
  for (const auto& [name, value] : tools->items()) {
    // A member that cannot be read as a pin fails the whole feed, while a readable one that
    // feed_pin_ok refuses is merely passed over later.
    auto pin = pin_from_json(value);
    if (!pin) return fail(fmt::format("\"tools\".\"{}\": {}", name, pin.error()));
    walk.members.emplace_back(name, std::move(*pin));
  }
  return walk;
}

Result<std::vector<PinEntry>> tools_feed_parse(std::string_view body) {
  auto walk = feed_walk(body);
  if (!walk) return fail(fmt::format("tools.json 을 읽지 못했습니다: {}", walk.error()));
  std::vector<PinEntry> pins;
  while (auto entry = next_feed_pin(*walk)) pins.push_back(std::move(*entry));
  return pins;
}

bool feed_pin_ok(std::string_view tool, const Pin& pin) {
  if (tool != "hwpx" && tool != "claude-hands" && tool != "kakao-pc") return false;
  if (!workspace::version_parse(pin.version)) return false;
  if (pin.integrity.size() < 7 || !pin.integrity.starts_with("sha512-")) return false;
  if (pin.package.empty()) return false;
  // Bytes are tested one by one, so capitals, spaces and the bytes of non-ASCII letters are
  // refused.
  for (char c : pin.package) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' || c == '/' ||
              c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<PinEntry> next_feed_pin(FeedPinWalk& walk) {
  while (walk.next < walk.members.size()) {
    // The index moves on before the test, so a refused member is not looked at twice.
    auto& [name, pin] = walk.members[walk.next++];
    if (feed_pin_ok(name, pin)) return PinEntry{name, pin, std::string(kFromFeed)};
  }
  return std::nullopt;
}

void drain_feed_pins(FeedPinWalk& walk) { walk.next = walk.members.size(); }

std::vector<PinEntry> payload_pins(const Manifest& m) {
  std::vector<PinEntry> pins;
  for (const auto& [name, pin] : m.npm) pins.push_back({name, pin, std::string(kFromPayload)});
  return pins;
}

std::vector<PinEntry> pins_merge(std::vector<PinEntry> feed, std::vector<PinEntry> payload) {
  std::map<std::string, PinEntry> kept;
  auto offer = [&](PinEntry&& p) {
    auto it = kept.find(p.tool);
    if (it == kept.end()) {
      // The key is copied out first because p is moved from in the same call.
      std::string name = p.tool;
      kept.emplace(std::move(name), std::move(p));
      return;
    }
    auto theirs = workspace::version_parse(p.pin.version);
    // An unparsable version cannot displace a kept pin, though it is kept when it comes first for
    // its tool.
    if (!theirs) return;
    auto ours = workspace::version_parse(it->second.pin.version);
    if (!ours || *ours < *theirs)
      it->second = std::move(p);
  };
  // The feed goes first, so at an equal version its pin stays.
  for (auto& p : feed) offer(std::move(p));
  for (auto& p : payload) offer(std::move(p));
  std::vector<PinEntry> out;
  for (auto& [name, p] : kept) out.push_back(std::move(p));
  return out;
}

std::vector<registry::ToolStatusRow> tools_status_list(const Manifest* m,
                                                       const std::filesystem::path& local) {
  auto feed = tools_feed_fetch();
  auto merged = pins_merge(feed ? std::move(*feed) : std::vector<PinEntry>{},
                           m ? payload_pins(*m) : std::vector<PinEntry>{});
  return registry::tools_status(local, merged);
}

}  // namespace vellumar::install
