#include "platform/loopback_listener.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/win32_text.h"

namespace vellumar::platform {

namespace {

// Socket handles keep to 32 bits (Windows shares them with 32-bit processes), so the int of
// the header holds them.
SOCKET sock(int fd) { return static_cast<SOCKET>(static_cast<unsigned>(fd)); }
int as_fd(SOCKET s) { return static_cast<int>(static_cast<unsigned>(s)); }

std::string socket_error() { return win32::error_text(static_cast<unsigned long>(WSAGetLastError())); }

bool start_winsock() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    WSADATA data;
    ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return ok;
}

void close_fd(int& fd) {
  if (fd >= 0) closesocket(sock(fd));
  fd = -1;
}

Result<sockaddr_in> own_address(int fd) {
  sockaddr_in addr{};
  int len = sizeof addr;
  if (getsockname(sock(fd), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return fail(socket_error());
  return addr;
}

}  // namespace

LoopbackConnection::LoopbackConnection(LoopbackConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

LoopbackConnection& LoopbackConnection::operator=(LoopbackConnection&& other) noexcept {
  if (this != &other) {
    close_fd(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LoopbackConnection::~LoopbackConnection() { close_fd(fd_); }

void LoopbackConnection::set_blocking_with_receive_limit(std::chrono::seconds limit) {
  u_long blocking = 0;
  ioctlsocket(sock(fd_), FIONBIO, &blocking);
  DWORD ms = static_cast<DWORD>(limit.count() * 1000);
  setsockopt(sock(fd_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

Result<std::size_t> LoopbackConnection::read(char* buffer, std::size_t size) {
  int n = recv(sock(fd_), buffer, static_cast<int>(std::min<std::size_t>(size, 1u << 30)), 0);
  if (n >= 0) return static_cast<std::size_t>(n);
  return fail(socket_error());
}

Result<void> LoopbackConnection::set_nonblocking() {
  u_long nonblocking = 1;
  if (ioctlsocket(sock(fd_), FIONBIO, &nonblocking) != 0) return fail(socket_error());
  return {};
}

Result<std::optional<std::size_t>> LoopbackConnection::read_available(char* buffer, std::size_t size) {
  int n = recv(sock(fd_), buffer, static_cast<int>(std::min<std::size_t>(size, 1u << 30)), 0);
  if (n >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(n));
  if (WSAGetLastError() == WSAEWOULDBLOCK) return std::optional<std::size_t>();
  return fail(socket_error());
}

void LoopbackConnection::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    int n = send(sock(fd_), bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1u << 30)), 0);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

Result<LoopbackListener> LoopbackListener::open() {
  if (!start_winsock()) return fail(socket_error());
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return fail(socket_error());
  // No other program may bind the same port beside this one.
  BOOL exclusive = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 128) != 0) {
    std::string text = socket_error();
    closesocket(s);
    return fail(text);
  }
  return LoopbackListener(as_fd(s));
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
  if (this != &other) {
    close_fd(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LoopbackListener::~LoopbackListener() { close_fd(fd_); }

void LoopbackListener::close() { close_fd(fd_); }

Result<std::uint16_t> LoopbackListener::port() const {
  sockaddr_in addr = TRY(own_address(fd_));
  return ntohs(addr.sin_port);
}

Result<std::string> LoopbackListener::address() const {
  sockaddr_in addr = TRY(own_address(fd_));
  char text[INET_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text)) return fail(socket_error());
  return std::string(text);
}

Result<void> LoopbackListener::set_nonblocking() {
  u_long nonblocking = 1;
  if (ioctlsocket(sock(fd_), FIONBIO, &nonblocking) != 0) return fail(socket_error());
  return {};
}

Result<std::optional<LoopbackConnection>> LoopbackListener::accept() {
  SOCKET s = ::accept(sock(fd_), nullptr, nullptr);
  if (s != INVALID_SOCKET) {
    // An accepted socket takes the listener's non-blocking mode; the caller sets its own.
    return std::optional<LoopbackConnection>(LoopbackConnection(as_fd(s)));
  }
  if (WSAGetLastError() == WSAEWOULDBLOCK) return std::optional<LoopbackConnection>();
  return fail(socket_error());
}

}  // namespace vellumar::platform
