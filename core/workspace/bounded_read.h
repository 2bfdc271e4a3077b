#pragma once
// Whole reads of outside input that stop at a bound fitted to the input: a file of the
// teacher's, a device or pipe named as one, standard input. What passes the bound is never
// taken into memory; the read fails with a Korean text that says the bound.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/result.h"

namespace vellumar::workspace {

// "4 MiB", "1.5 KiB" or "300 바이트": a size as the texts of bounds give it.
std::string size_text(std::size_t bytes);

// The whole file when it holds at most `max_bytes`. A longer one fails with "「<name>」 파일이
// 너무 큽니다(<bound>까지 읽습니다)"; one that cannot be opened or read with the system's
// reason in Korean.
[[nodiscard]] Result<std::string> read_file_bounded(const std::filesystem::path& file,
                                                    std::size_t max_bytes);

// A stream to its end, at most `max_bytes`: "입력이 너무 큽니다(<bound>까지 읽습니다)" past it,
// the system's reason in Korean when the read fails.
[[nodiscard]] Result<std::string> read_stream_bounded(std::FILE* in, std::size_t max_bytes);

}  // namespace vellumar::workspace
