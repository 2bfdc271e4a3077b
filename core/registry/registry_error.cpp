#include "core/registry/registry_error.h"

#include <fmt/format.h>

namespace vellumar::registry {

std::string registry_error_text(const RegistryError& e) {
  switch (e.kind) {
    case RegistryError::Kind::io:
      return fmt::format("파일을 다루지 못했습니다: {}", e.text);
    case RegistryError::Kind::read:
      return fmt::format("설정 파일을 읽지 못했습니다: {}", e.text);
    case RegistryError::Kind::shape:
      return e.text;
    case RegistryError::Kind::busy:
      return "다른 프로그램이 설정 파일을 계속 고치고 있어 쓰지 못했습니다";
    case RegistryError::Kind::verify:
      return fmt::format(
          "썼는데 다시 읽으니 그 내용이 아닙니다(다른 프로그램이 곧바로 되썼거나 다른 곳으로 "
          "돌려짐): {}",
          e.text);
  }
  return e.text;
}

}  // namespace vellumar::registry
