#pragma once
// The one error of every reader and writer of agent configuration files.
#include <expected>
#include <string>

namespace vellumar::registry {

struct RegistryError {
  enum class Kind { io, read, shape, busy, verify };
  Kind kind = Kind::read;
  // io: the system's description; read/shape: the text; verify: the path; busy: empty.
  std::string text;

  static RegistryError io(std::string t) { return {Kind::io, std::move(t)}; }
  static RegistryError read(std::string t) { return {Kind::read, std::move(t)}; }
  static RegistryError shape(std::string t) { return {Kind::shape, std::move(t)}; }
  static RegistryError busy() { return {Kind::busy, {}}; }
  static RegistryError verify(std::string path) { return {Kind::verify, std::move(path)}; }

  bool operator==(const RegistryError&) const = default;
};

template <class T>
using RegistryResult = std::expected<T, RegistryError>;

// The Korean message the teacher sees for an error.
std::string registry_error_text(const RegistryError& e);

}  // namespace vellumar::registry
