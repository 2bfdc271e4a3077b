#pragma once
// The NEIS open data service (keyless, one page of at most 100 rows): one GET per data set of a
// school, and the rule that turns a reply into its data rows.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/workspace/profile.h"
#include "core/workspace/tls_client.h"
#include "platform/result.h"

namespace vellumar::school {

using NeisParams = std::vector<std::pair<std::string, std::string>>;

// The most of one reply that is received; a longer one is refused while it arrives.
inline constexpr std::size_t kNeisMaxBody = 10 * 1024 * 1024;

// The service's origin; in test mode (VELLUMAR_TEST_VAULT set) VELLUMAR_TEST_NEIS, without its
// trailing "/", stands in for it.
std::string neis_origin();

// The query as application/x-www-form-urlencoded text.
std::string form_urlencode(const NeisParams& params);

// The requests of one view (a week's meals, the months of a school year, the day's school data):
// once one of them has gone unanswered to its time limit, the service is taken as not answering
// and the rest of the view fail at once instead of waiting as long again each.
struct NeisView {
  bool unanswered = false;
};

// One GET of the service's address: the response whatever its status, or why the exchange
// failed, in Korean ("서버에 연결하지 못함", "15초 안에 답이 없음", ...). 15 s for the whole
// exchange (in test mode VELLUMAR_TEST_NEIS_SECONDS may shorten it), a body of at most 10 MiB.
[[nodiscard]] Result<workspace::HttpResponse> neis_send(const std::string& url, NeisView* view = nullptr);

// GET origin/hub/<service>?Type=json&pSize=100&ATPT_OFCDC_SC_CODE=..&SD_SCHUL_CODE=..&<extra>.
// Gives the body (invalid UTF-8 replaced), or "나이스 공개 자료를 받지 못했습니다({})" for a failed
// exchange or an HTTP status of 400 or above, or "response too big for into_string" above 10 MiB.
[[nodiscard]] Result<std::string> neis_get(std::string_view service, const workspace::School& school,
                                           const NeisParams& extra, NeisView* view = nullptr);

// The rows of the service's first "row" array. "RESULT" decides first: "INFO-200" gives no
// rows, another code text is the error itself, a malformed "RESULT" an empty error.
[[nodiscard]] Result<std::vector<nlohmann::json>> neis_rows(std::string_view reply,
                                                            std::string_view service);

}  // namespace vellumar::school
