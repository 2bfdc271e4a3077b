#pragma once
// A TCP listener on the loopback address 127.0.0.1 only, on a port the system picks, and the
// connections it accepts. Used where a browser must come back to this program (a sign-in
// redirect); nothing from another machine can reach it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vellumar::platform {

class LoopbackConnection {
 public:
  LoopbackConnection(LoopbackConnection&& other) noexcept;
  LoopbackConnection& operator=(LoopbackConnection&& other) noexcept;
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;
  ~LoopbackConnection();

  // Back to blocking reads that give up after `limit`; failures to set either are ignored.
  void set_blocking_with_receive_limit(std::chrono::seconds limit);
  // Reads that never wait, so that one thread can serve many connections side by side.
  [[nodiscard]] Result<void> set_nonblocking();
  // On a non-blocking connection: up to `size` bytes, 0 at the end of the stream, none while
  // nothing has arrived; any other failure gives the system's description.
  [[nodiscard]] Result<std::optional<std::size_t>> read_available(char* buffer, std::size_t size);
  // Up to `size` bytes; 0 at the end of the stream. A time-out or any other failure gives the
  // system's description.
  [[nodiscard]] Result<std::size_t> read(char* buffer, std::size_t size);
  // Writes everything it can; failures are ignored (the peer may have gone).
  void write_all(std::string_view bytes);

 private:
  friend class LoopbackListener;
  explicit LoopbackConnection(int fd) : fd_(fd) {}
  int fd_ = -1;
};

class LoopbackListener {
 public:
  // Binds 127.0.0.1 port 0 and listens (backlog 128). The error is the system's description of
  // the last failure.
  [[nodiscard]] static Result<LoopbackListener> open();

  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&& other) noexcept;
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  ~LoopbackListener();

  // The port and the numeric address the listener is bound to.
  [[nodiscard]] Result<std::uint16_t> port() const;
  [[nodiscard]] Result<std::string> address() const;
  [[nodiscard]] Result<void> set_nonblocking();
  // A waiting connection, or none when there is none ("would block").
  [[nodiscard]] Result<std::optional<LoopbackConnection>> accept();
  void close();
  bool is_open() const { return fd_ >= 0; }

 private:
  explicit LoopbackListener(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace vellumar::platform
