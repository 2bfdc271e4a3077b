#pragma once
// A thread with a chosen stack size that can tell whether its body has returned, so that a
// list of running workers can be pruned without waiting.
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/result.h"

namespace vellumar::platform {

class SizedThread {
 public:
  // Starts `body` on a new thread; the error is the system's description of the failure.
  [[nodiscard]] static Result<SizedThread> start(std::size_t stack_bytes,
                                                 std::function<void()> body);

  SizedThread(SizedThread&&) noexcept;
  SizedThread& operator=(SizedThread&&) noexcept;
  SizedThread(const SizedThread&) = delete;
  SizedThread& operator=(const SizedThread&) = delete;
  // Waits for a thread that was not joined yet: a worker is never left running unowned.
  ~SizedThread();

  // True once the body has returned (joining is then immediate).
  bool finished() const;
  void join();

  struct State;

 private:
  explicit SizedThread(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vellumar::platform
