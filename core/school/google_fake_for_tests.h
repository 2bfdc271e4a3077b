#pragma once
// For tests only: a loopback stand-in for Google's token, userinfo, calendar and revocation
// endpoints, reached through the test switches, and a client that plays the browser.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>

#include "testsupport/loopback_server.h"
#include "testsupport/temp_home.h"

namespace vellumar::school::test {

inline constexpr const char* kTestClientId =
    "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
inline constexpr const char* kTestClientSecret = "GOCSPX-abcdefghijklmnopqrstuvwxyz01";

inline std::string installed_client_file(const std::string& kind = "installed") {
  return "{\"" + kind + "\":{\"client_id\":\"" + kTestClientId +
         "\",\"project_id\":\"p\",\"client_secret\":\"" + kTestClientSecret +
         "\",\"redirect_uris\":[\"http://localhost\"]}}";
}

struct Reply {
  int status = 200;
  std::string body;
};

class FakeGoogle {
 public:
  FakeGoogle() {
    auto& s = server_.server();
    s.Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mu_);
        token_bodies_.push_back(req.body);
      }
      answer(token, res);
    });
    s.Get("/userinfo", [this](const httplib::Request&, httplib::Response& res) { answer(userinfo, res); });
    s.Post("/revoke", [this](const httplib::Request&, httplib::Response& res) { answer(revoke, res); });
    s.Get(R"(/calendar/v3/users/me/calendarList)",
          [this](const httplib::Request&, httplib::Response& res) { answer(calendar_list, res); });
    s.Get(R"(/calendar/v3/calendars/([^/]+)/events)",
          [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mu_);
            std::string id = req.matches[1];
            std::string page = req.has_param("pageToken") ? req.get_param_value("pageToken") : "";
            Reply r = events ? events(httplib::detail::decode_url(id, false), page) : Reply{404, "{}"};
            res.status = r.status;
            res.set_content(r.body, "application/json");
          });
    server_.start();
  }

  std::string base() const { return server_.url(""); }
  testing::LoopbackServer& server() { return server_; }
  // The bodies of the token requests, in order (the server's log is made before bodies arrive).
  std::vector<std::string> token_bodies() {
    std::lock_guard lock(mu_);
    return token_bodies_;
  }

  // Replies, changeable by the test before the call under test.
  Reply token{200, R"({"access_token":"at-1","refresh_token":"rt-1","expires_in":3600})"};
  Reply userinfo{200, R"({"email":"teacher@school.kr","name":"김선생"})"};
  Reply revoke{200, "{}"};
  Reply calendar_list{200, R"({"items":[]})"};
  // (calendar id, page token) -> reply
  std::function<Reply(const std::string&, const std::string&)> events;

 private:
  void answer(const Reply& r, httplib::Response& res) {
    std::lock_guard lock(mu_);
    res.status = r.status;
    res.set_content(r.body, "application/json");
  }
  std::mutex mu_;
  std::vector<std::string> token_bodies_;
  testing::LoopbackServer server_;
};

}  // namespace vellumar::school::test
