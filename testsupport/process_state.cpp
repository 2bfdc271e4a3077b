#include "testsupport/process_state.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/process.h"
#include "testsupport/temp_home.h"

namespace vellumar::testing {
namespace {

// Up to 30 s on a loaded machine; a passing test waits a few naps.
constexpr int kNaps = 3000;
constexpr auto kNap = std::chrono::milliseconds(10);

}  // namespace

std::vector<int> wait_for_pids(const std::vector<std::filesystem::path>& files) {
  std::vector<int> pids(files.size(), 0);
  for (int nap = 0; nap < kNaps; ++nap) {
    bool all = true;
    for (size_t i = 0; i < files.size(); ++i)
      if (pids[i] <= 0 && (pids[i] = std::atoi(read_file(files[i]).c_str())) <= 0) all = false;
    if (all) break;
    std::this_thread::sleep_for(kNap);
  }
  return pids;
}

bool all_gone(const std::vector<int>& pids) {
  auto every_one_gone = [&] {
    for (int pid : pids)
      if (pid > 0 && !process_gone(pid)) return false;
    return true;
  };
  for (int nap = 0; nap < kNaps; ++nap) {
    if (every_one_gone()) return true;
    std::this_thread::sleep_for(kNap);
  }
  for (int pid : pids)
    if (pid > 0 && !process_gone(pid)) platform::kill_process_tree(pid);
  return false;
}

}  // namespace vellumar::testing
