#include "platform/interrupt.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "testsupport/process_state.h"
#include "testsupport/temp_home.h"

namespace vellumar::platform {
namespace {

using vellumar::testing::process_gone;
using vellumar::testing::read_file;

// The signal comes after the child has started but before its id is watched, the moment a
// loaded machine stretches: it must still end the child before it ends this program.
TEST(InterruptsHeld, ASignalWhileAChildStartsEndsTheChildToo) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    vellumar::testing::TempDir dir;
    const auto pid_file = dir.path() / "child.pid";
    EXPECT_EXIT(
        {
          InterruptEndsTree guard;
          std::optional<Child> child;
          {
            InterruptsHeld held;
            ProcessSpec spec;
            spec.program = "sleep";
            spec.args = {"300"};
            auto started = Child::spawn(spec);
            if (!started) std::_Exit(3);
            child.emplace(std::move(*started));
            std::ofstream(pid_file) << child->pid() << "\n" << std::flush;
            ::raise(sig);
            guard.watch(child->pid());
          }  // the held signal is handled here
          std::_Exit(4);
        },
        ::testing::KilledBySignal(sig), "");
    const int pid = std::atoi(read_file(pid_file).c_str());
    ASSERT_GT(pid, 0);
    bool gone = false;
    for (int i = 0; i < 500 && !(gone = process_gone(pid)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone);
    if (!gone) ::kill(pid, SIGKILL);
  }
}

}  // namespace
}  // namespace vellumar::platform
