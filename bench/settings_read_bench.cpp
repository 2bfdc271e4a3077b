// Reading a hostile settings.json: one object of 100,000 members besides the profile. The one-pass
// reader the settings use, against the JSON library's own ordered reader (which looks every new
// member up in the members before it).
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/workspace/profile.h"
#include "core/workspace/settings.h"
#include "core/workspace/file_replace.h"

namespace {

std::string hostile_settings(int members) {
  std::string text = R"({"profile": {"name": "김교사", "kit_root": "/자료"}, "hostile": {)";
  for (int i = 0; i < members; ++i) text += fmt::format("{}\"k{}\": {}", i ? ", " : "", i, i);
  return text + "}}";
}

void BM_SettingsRead(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "vellumar-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path roaming = dir;
  const auto file = vellumar::workspace::settings_path(roaming);
  std::filesystem::create_directories(file.parent_path());
  if (!vellumar::workspace::write_file_bytes(file, hostile_settings(static_cast<int>(state.range(0))))) {
    state.SkipWithError("settings not written");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(vellumar::workspace::profile_load(roaming));
  std::filesystem::remove_all(roaming);
}
BENCHMARK(BM_SettingsRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LibraryOrderedReader(benchmark::State& state) {
  const std::string text = hostile_settings(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text, nullptr, false));
}
BENCHMARK(BM_LibraryOrderedReader)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
