#include "core/workspace/bounded_read.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/memory_bound.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;

constexpr std::size_t kBound = 16u << 20;

TEST(SizeText, UnitsAsTheTextsGiveThem) {
  EXPECT_EQ(size_text(300), "300 바이트");
  EXPECT_EQ(size_text(1536), "1.5 KiB");
  EXPECT_EQ(size_text(4u << 20), "4 MiB");
  EXPECT_EQ(size_text((8u << 20) + (1u << 19)), "8.5 MiB");
}

// Inputs of gigabytes (a sparse file, a device, a pipe that never ends) in a process that may
// take only six times the bound more: each read stops one byte past it.
TEST(BoundedRead, HugeInputsStopAtTheBound) {
  testing::TempDir dir;
  const fs::path sparse = dir.path() / "04 학사일정.md";
  { std::FILE* f = std::fopen(sparse.c_str(), "wb"); std::fclose(f); }
  fs::resize_file(sparse, std::uintmax_t{2} << 30);
  const fs::path fits = dir.path() / "fits.md";
  { std::FILE* f = std::fopen(fits.c_str(), "wb"); std::fclose(f); }
  fs::resize_file(fits, kBound);

  // The writer learns that the reader has gone from EPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::FILE* reader = ::fdopen(ends[0], "rb");
  // The writer allocates nothing of its own: a thread's first allocation makes it an arena of
  // 64 MiB, and made after the bound below it would take most of the bound's room.
  const std::string chunk(1 << 16, 'x');
  std::jthread writer([fd = ends[1], &chunk] {
    for (std::size_t sent = 0; sent < (std::size_t{1} << 30); sent += chunk.size())
      if (::write(fd, chunk.data(), chunk.size()) <= 0) break;  // the reader has gone
    ::close(fd);
  });

  {
    struct CloseReader {
      std::FILE* f;
      ~CloseReader() { std::fclose(f); }
    } close_reader{reader};
    testing::MemoryBound bound(6 * kBound);
    auto big = read_file_bounded(sparse, kBound);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), "「04 학사일정.md」 파일이 너무 큽니다(16 MiB까지 읽습니다)");
    auto zero = read_file_bounded("/dev/zero", kBound);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error(), "「zero」 파일이 너무 큽니다(16 MiB까지 읽습니다)");
    auto piped = read_stream_bounded(reader, kBound);
    ASSERT_FALSE(piped);
    EXPECT_EQ(piped.error(), "입력이 너무 큽니다(16 MiB까지 읽습니다)");
    auto exact = read_file_bounded(fits, kBound);
    ASSERT_TRUE(exact) << exact.error();
    EXPECT_EQ(exact->size(), kBound);
  }

  auto missing = read_file_bounded(dir.path() / "none.md", kBound);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "파일이나 폴더가 없습니다");
}

}  // namespace
}  // namespace vellumar::workspace
