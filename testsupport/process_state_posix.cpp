#include "testsupport/process_state.h"

#include <fstream>
#include <string>

namespace vellumar::testing {

bool process_gone(int pid) {
  // An orphan may linger as a zombie when nothing reaps it; it no longer runs either way.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string pid_field, name, state;
  stat >> pid_field >> name >> state;
  return state == "Z" || state == "X";
}

}  // namespace vellumar::testing
