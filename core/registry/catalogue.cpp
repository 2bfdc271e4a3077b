#include "core/registry/catalogue.h"

#include <array>

namespace vellumar::registry {

namespace {

constexpr std::array<ModuleSpec, 3> kModules{{
    {"playwright", "새 크롬 창을 띄워 웹 일하기", "playwright", std::nullopt, std::nullopt},
    {"filesystem", "학교 자료 폴더 읽고 쓰기", "filesystem", std::nullopt, std::nullopt},
    {"pixellab", "픽셀 아트", "pixellab", "https://api.pixellab.ai/mcp",
     "https://www.pixellab.ai/pixellab-api"},
}};

}  // namespace

std::span<const ModuleSpec> module_specs() { return kModules; }

const ModuleSpec* module_by_id(std::string_view id) {
  for (const auto& m : kModules)
    if (m.id == id) return &m;
  return nullptr;
}

}  // namespace vellumar::registry
