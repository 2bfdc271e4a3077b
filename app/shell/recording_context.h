#pragma once
// A call context for tests: no window, and every event kept in order. Bodies may emit from
// their worker threads, so the list is behind a lock.
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell/command.h"

namespace vellumar::app {

class RecordingContext : public CommandContext {
 public:
  void emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mu_);
    events_.emplace_back(std::string(event), payload);
  }
  void* window() override { return nullptr; }

  std::vector<std::pair<std::string, Json>> events() const {
    std::lock_guard lock(mu_);
    return events_;
  }

  // The payloads of one event, in order.
  std::vector<Json> payloads(std::string_view event) const {
    std::lock_guard lock(mu_);
    std::vector<Json> out;
    for (const auto& [name, payload] : events_)
      if (name == event) out.push_back(payload);
    return out;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::pair<std::string, Json>> events_;
};

}  // namespace vellumar::app
