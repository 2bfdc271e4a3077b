/*
 * Checks the helpers against real child processes and sockets. A scripted fake program writes what
 * it received into a temporary folder, where the test compares it byte for byte, and an HTTP
 * client calls a loopback server whose request log is then read.
 */
#include <gtest/gtest.h>

#include "testsupport/fake_program.h"
#include "testsupport/loopback_server.h"
#include "testsupport/run_program.h"
#include "testsupport/system_texts.h"
#include "testsupport/temp_home.h"

namespace vellumar::testing {
namespace {

TEST(RunProgram, PassesArgsEnvAndStdinAndCapturesAll) {
  // Set in the parent first, so its absence from env.txt shows that nullopt removed it for the
  // child.
  ScopedEnv keep("VELLUMAR_PROBE_GONE", "here");
  TempDir dir;
  const std::string at = dir.path().string() + "/";
  const auto program = place_fake_program(dir.path() / program_file_name("probe"),
                                          "args " + at + "args.bin\nput $VELLUMAR_PROBE_SET|\nenv " + at +
                                              "env.txt\nstdin " + at + "in.txt\necat " + at + "in.txt\nexit 4\n");
  auto run = run_program(program, {"가 \"나\"", ""},
                         {.env = {{"VELLUMAR_PROBE_SET", "설정"}, {"VELLUMAR_PROBE_GONE", std::nullopt}},
                          .stdin_bytes = "입력"});
  EXPECT_EQ(run.start_error, "");
  // Each argument ends in a NUL: 9 UTF-8 bytes plus one, then a lone NUL for the empty argument,
  // 11 in all. The explicit length keeps those NULs in the expected string.
  EXPECT_EQ(read_file(dir.path() / "args.bin"), std::string("가 \"나\"\0\0", 11));
  EXPECT_EQ(run.out, "설정|");
  EXPECT_EQ(read_file(dir.path() / "env.txt").find("VELLUMAR_PROBE_GONE="), std::string::npos);
  EXPECT_EQ(run.err, "입력");
  EXPECT_EQ(run.code, 4);
  EXPECT_FALSE(run.timed_out);

  auto missing = run_program(dir.path() / "nonexistent" / "program", {});
  EXPECT_EQ(missing.start_error, file_not_found_text());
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
  // The target keeps the query string that path leaves out.
  EXPECT_EQ(log[0].target, "/x?q=1");
  EXPECT_EQ(log[0].params.find("q")->second, "1");
}

}  // namespace
}  // namespace vellumar::testing
