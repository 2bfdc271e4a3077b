#pragma once
// An npm pin of an updatable tool and where it came from. Kept here because the tool status
// rows read pins while the pins themselves come from the install layer's lists.
#include <string>

namespace vellumar::registry {

struct Pin {
  std::string package;
  std::string version;
  std::string integrity;
};

struct PinEntry {
  std::string tool;
  Pin pin;
  std::string source;  // "업데이트 주소" (tools feed) or "설치본" (payload list)
};

}  // namespace vellumar::registry
