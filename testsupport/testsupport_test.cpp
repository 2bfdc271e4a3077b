#include <gtest/gtest.h>

#include "testsupport/loopback_server.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::testing {
namespace {

TEST(RunProgram, PassesArgsEnvAndStdinAndCapturesAll) {
  ScopedEnv keep("VELLUMAR_PROBE_GONE", "here");
  auto run = run_program("/bin/sh",
                         {"-c", "printf '%s|' \"$1\" \"$VELLUMAR_PROBE_SET\" \"${VELLUMAR_PROBE_GONE-unset}\"; "
                                "cat >&2; exit 4",
                          "sh", "가 \"나\""},
                         {.env = {{"VELLUMAR_PROBE_SET", "설정"}, {"VELLUMAR_PROBE_GONE", std::nullopt}},
                          .stdin_bytes = "입력"});
  EXPECT_EQ(run.start_error, "");
  EXPECT_EQ(run.out, "가 \"나\"|설정|unset|");
  EXPECT_EQ(run.err, "입력");
  EXPECT_EQ(run.code, 4);
  EXPECT_FALSE(run.timed_out);

  auto missing = run_program("/nonexistent/program", {});
  EXPECT_EQ(missing.start_error, "No such file or directory");
}

TEST(LoopbackServer, ServesOnItsOwnPortAndLogsRequests) {
  LoopbackServer a, b;
  EXPECT_NE(a.port(), b.port());
  a.server().Get("/x", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain");
  });
  a.start();
  httplib::Client client("127.0.0.1", a.port());
  auto res = client.Get("/x?q=1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "ok");
  auto log = a.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path, "/x");
  EXPECT_EQ(log[0].target, "/x?q=1");
  EXPECT_EQ(log[0].params.find("q")->second, "1");
}

}  // namespace
}  // namespace vellumar::testing
