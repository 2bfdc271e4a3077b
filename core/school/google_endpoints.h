#pragma once
// Where the Google calls go: Google's own services, or the test stand-in named by the test
// switches (VELLUMAR_TEST_VAULT with VELLUMAR_TEST_GOOGLE).
#include <string>
#include <string_view>

namespace vellumar::school {

struct GoogleEndpoints {
  std::string auth;
  std::string token;
  std::string userinfo;
  std::string calendar;
  std::string revoke;
};

// Built anew at each call, so a test switch set later takes effect.
GoogleEndpoints google_endpoints();

// The account site the teacher is sent to when Google gives no refresh token.
inline constexpr std::string_view kGoogleAccountSite = "myaccount.google.com";

}  // namespace vellumar::school
