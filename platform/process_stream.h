#pragma once
// Inside the process layer: what a reader thread does with the bytes of one piped stream,
// whatever system call read them.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace vellumar::platform {

// Hands complete lines (without "\n" and a "\r" before it) to the sink, or collects the bytes
// when there is none, within the ProcessSpec's limits; past them it drops and marks the output cut.
class StreamLines {
 public:
  StreamLines(const LineSink& sink, std::string* collected, std::mutex& collected_mu,
              std::size_t capture_limit, std::size_t line_limit, std::atomic<bool>& cut,
              const std::function<void()>& on_skip)
      : sink_(sink), collected_(collected), collected_mu_(collected_mu),
        capture_limit_(capture_limit), line_limit_(line_limit), cut_(cut), on_skip_(on_skip) {}

  void feed(std::string_view data);
  // The last line, when the stream ended without a line end.
  void finish();

 private:
  void deliver(std::string_view line);

  const LineSink& sink_;
  std::string* collected_;
  std::mutex& collected_mu_;
  std::size_t capture_limit_, line_limit_;
  std::atomic<bool>& cut_;
  const std::function<void()>& on_skip_;
  std::string pending_;
  bool skipping_ = false;  // inside a line past the limit, dropped up to its end
};

}  // namespace vellumar::platform
