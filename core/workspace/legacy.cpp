#include "core/workspace/legacy.h"

#include <system_error>

namespace vellumar::workspace {
namespace fs = std::filesystem;

namespace {

bool exists_entry(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

struct Kind {
  const char* id;
  const char* label;
  const char* folder;
  const char* program;
  const char* uninstaller;
  const char* note;
};

constexpr Kind kApps[] = {
    {"quillforge", "Quillforge", "Quillforge", "Quillforge.exe", "Uninstall Quillforge.exe",
     "공문서 앱 Quillforge 입니다. 켤 때마다 Antigravity 의 한글 문서 도구를 자기 판으로 바꿔 "
     "적어, VELLUMAR 가 붙인 판과 엇갈릴 수 있습니다."},
    {"noctila", "NOCTILA", "NOCTILA", "NOCTILA.exe", "Uninstall NOCTILA.exe",
     "상황판 앱 NOCTILA 입니다. 상황판·세컨드 브레인·캘린더가 모두 VELLUMAR 안에 들어와 따로 "
     "켤 필요가 없습니다."},
};

}  // namespace

std::vector<LegacyProgram> legacy_programs(const fs::path& local) {
  std::vector<LegacyProgram> found;
  fs::path prior = local / "VellumarPrior" / "app";
  std::error_code ec;
  // A link or junction in its place does not count.
  if (fs::is_directory(fs::symlink_status(prior, ec)))
    found.push_back({"vellumar1", "VELLUMAR 1.x", prior, std::nullopt,
                     "예전 VELLUMAR(1.x)입니다. 도구·AI 연결·업무 폴더는 지금 VELLUMAR 가 그대로 "
                     "씁니다. 1.x 프로그램 폴더는 더 쓰지 않으니 지워도 됩니다."});
  for (const Kind& kind : kApps) {
    fs::path folder = local / "Programs" / kind.folder;
    if (!exists_entry(folder / kind.program)) continue;
    std::optional<fs::path> uninstaller;
    if (exists_entry(folder / kind.uninstaller)) uninstaller = folder / kind.uninstaller;
    found.push_back({kind.id, kind.label, folder, uninstaller, kind.note});
  }
  return found;
}

}  // namespace vellumar::workspace
