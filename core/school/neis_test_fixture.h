#pragma once
// A stand-in for the NEIS service: a loopback server that answers each service with the body
// and status the test sets, logging every request.
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <string>

#include "core/workspace/profile.h"
#include "testsupport/loopback_server.h"
#include "testsupport/temp_home.h"

namespace vellumar::school {

inline std::string testdata_file(const std::string& name) {
  return testing::read_file(std::filesystem::path(VELLUMAR_TESTDATA) / name);
}

class NeisTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    server_.server().Get(R"(/hub/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mu_);
      if (auto huge = spaces_.find(req.matches[1]); huge != spaces_.end()) {
        testing::reply_with_spaces(res, huge->second, sent_);
        return;
      }
      if (late_.contains(req.matches[1])) {
        lock.unlock();  // the test's client gives up first
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        return;
      }
      auto it = answers_.find(req.matches[1]);
      if (it == answers_.end()) {
        res.status = 404;
        return;
      }
      res.status = it->second.first;
      res.set_content(it->second.second, "application/json");
    });
    server_.start();
    set_env("VELLUMAR_TEST_NEIS", server_.url("/"));
  }

  void answer(const std::string& service, std::string body, int status = 200) {
    std::lock_guard lock(mu_);
    answers_[service] = {status, std::move(body)};
  }

  // No answer within the one second that the client is given (VELLUMAR_TEST_NEIS_SECONDS).
  void answer_late(const std::string& service) {
    std::lock_guard lock(mu_);
    late_.insert(service);
    set_env("VELLUMAR_TEST_NEIS_SECONDS", "1");
  }

  // A reply of `total` spaces, made as it is sent; `sent` counts what the client took.
  void answer_spaces(const std::string& service, std::size_t total) {
    std::lock_guard lock(mu_);
    spaces_[service] = total;
    sent_ = 0;
  }
  std::size_t sent() const { return sent_; }

  std::vector<testing::LoggedRequest> requests() const { return server_.requests(); }

  static workspace::School school() {
    workspace::School s;
    s.office_code = "J10";
    s.code = "7530000";
    s.name = "별빛초등학교";
    return s;
  }

 private:
  testing::LoopbackServer server_;
  std::mutex mu_;
  std::map<std::string, std::pair<int, std::string>> answers_;
  std::map<std::string, std::size_t> spaces_;
  std::set<std::string> late_;
  std::atomic<std::size_t> sent_{0};
};

}  // namespace vellumar::school
