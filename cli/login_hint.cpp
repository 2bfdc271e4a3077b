#include "cli/login_hint.h"

#include "core/school/google_encode.h"

namespace vellumar::cli {

std::string with_login_hint(std::string_view auth_url, std::string_view email) {
  std::string url(auth_url);
  if (url.find("login_hint=") != std::string::npos) return url;
  url += url.find('?') != std::string::npos ? '&' : '?';
  url += "login_hint=";
  url += school::percent_encode(email);
  return url;
}

}  // namespace vellumar::cli
