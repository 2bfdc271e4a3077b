#include "core/school/google_endpoints.h"

#include "core/workspace/vault.h"

namespace vellumar::school {

GoogleEndpoints google_endpoints() {
  if (auto base = workspace::test_google_base()) {
    return {*base + "/auth", *base + "/token", *base + "/userinfo", *base + "/calendar/v3",
            *base + "/revoke"};
  }
  return {"https://accounts.google.com/o/oauth2/v2/auth", "https://oauth2.googleapis.com/token",
          "https://openidconnect.googleapis.com/v1/userinfo",
          "https://www.googleapis.com/calendar/v3", "https://oauth2.googleapis.com/revoke"};
}

}  // namespace vellumar::school
