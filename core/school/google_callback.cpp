#include "core/school/google_callback.h"

#include <fmt/format.h>

#include "core/workspace/ascii_text.h"
#include "core/workspace/html_escape.h"

namespace vellumar::school {

namespace {

// The n-th (0-based) word separated by white space, or empty.
std::string_view word(std::string_view text, int n) {
  std::size_t i = 0;
  for (int k = 0;; ++k) {
    while (i < text.size() && workspace::is_ascii_space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !workspace::is_ascii_space(text[i])) ++i;
    if (start == i) return {};
    if (k == n) return text.substr(start, i - start);
  }
}

}  // namespace

std::optional<std::string> callback_query(std::string_view request_line) {
  if (request_line.size() < 4 || !request_line.starts_with("GET ")) return std::nullopt;
  std::string_view target = word(request_line, 1);
  std::size_t q = target.find('?');
  if (target.substr(0, q) != kCallbackPath) return std::nullopt;
  return q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
}

std::string login_page(std::string_view title, std::string_view message) {
  return fmt::format(
      "<!doctype html><meta charset=\"utf-8\"><title>VELLUMAR</title><body style=\"margin:0;"
      "height:100vh;display:grid;place-items:center;font-family:'Malgun Gothic',sans-serif;"
      "background:#f6f7f9;color:#1c2330\"><div style=\"text-align:center\"><h2>{}</h2><p "
      "style=\"color:#5b6472\">{}</p></div>",
      workspace::html_escape(title), workspace::html_escape(message));
}

std::string http_reply(int status, std::string_view body) {
  std::string_view reason = status == 200 ? "OK" : status == 400 ? "Bad Request" : "Not Found";
  return fmt::format(
      "HTTP/1.1 {} {}\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\n"
      "Connection: close\r\nCache-Control: no-store\r\n\r\n{}",
      status, reason, body.size(), body);
}

}  // namespace vellumar::school
