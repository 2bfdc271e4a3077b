// The board's lock file against entries that only POSIX file systems let a user plant.
#include <sys/stat.h>

#include <chrono>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
namespace fs = std::filesystem;

class BoardLockTest : public testing::TempHomeTest {};

// A pipe planted at the lock file's name once held every board writer for ever.
TEST_F(BoardLockTest, APipeAtTheLockFileHoldsNoWriter) {
  fs::create_directories(data());
  ASSERT_EQ(::mkfifo((data() / "board.json.lock").c_str(), 0600), 0);
  auto run = testing::run_program(VELLUMAR_CLI_PATH, {"board", "log", "방과후", "신청서 정리"},
                                  {.time_limit = std::chrono::seconds(20)});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.code, 0) << run.out;
  auto board = nlohmann::json::parse(testing::read_file(data() / "board.json"));
  EXPECT_EQ(board["log"][0]["text"], "신청서 정리");
}

}  // namespace
}  // namespace vellumar::cli
