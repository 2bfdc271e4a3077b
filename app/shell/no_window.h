#pragma once
// A call context without a window, for bodies run outside the desktop (tests).
#include "app/shell/command.h"

namespace vellumar::app {

class NoWindow : public CommandContext {
 public:
  void emit(std::string_view, const Json&) override {}
  void* window() override { return nullptr; }
};

}  // namespace vellumar::app
