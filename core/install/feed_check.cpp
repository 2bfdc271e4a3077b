#include "core/install/update_feed.h"

#include <fmt/format.h>

#include "core/registry/install_stamp.h"
#include "core/workspace/version_parse.h"

namespace vellumar::install {

bool newer_than_running(std::string_view version) {
  auto theirs = workspace::version_parse(version);
  auto ours = workspace::version_parse(registry::kProgramVersion);
  if (!theirs || !ours) return false;
  return *theirs > *ours;
}

Result<UpdateStatus> feed_check() {
  const std::string current(registry::kProgramVersion);
  std::string feed = update_feed_url();
  if (feed.empty()) return UpdateStatus{current, "", std::nullopt, false};
  TRY(feed_url_check(feed, feed));
  HttpClient client = TRY(feed_agent());
  auto reply = client.get(feed, [&](std::string_view hop) { return feed_url_check(hop, feed); },
                          BodyCap{kMaxLatestBytes});
  if (!reply) {
    if (reply.error().kind != HttpError::body)
      return fail(fmt::format("업데이트 주소에 닿지 못했습니다: {}", reply.error().text));
    return fail(reply.error().text);
  }
  auto latest = latest_read(reply->body);
  if (!latest) return fail(fmt::format("latest.json 을 읽지 못했습니다: {}", latest.error()));
  bool newer = newer_than_running(latest->version);
  return UpdateStatus{current, feed, std::move(*latest), newer};
}

}  // namespace vellumar::install
