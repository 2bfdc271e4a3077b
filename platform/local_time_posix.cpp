#include "platform/local_time.h"

#include <time.h>

#include <ctime>

namespace vellumar::platform {

std::chrono::seconds utc_offset(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // The zone is read anew each time, so that a changed TZ (tests fix one) takes effect.
  ::tzset();
  if (!::localtime_r(&t, &local)) return std::chrono::seconds(0);
  return std::chrono::seconds(local.tm_gmtoff);
}

}  // namespace vellumar::platform
