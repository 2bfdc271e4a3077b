#include "app/shell/app_config.h"

#include <string>

namespace vellumar::app {

AppContext build_context(const AssetData& files) {
  return AppContext{.window = {},
                    .policy = std::string(kPolicyBase) + " " + std::string(kIpcOrigin),
                    .assets = AssetTable(files)};
}

}  // namespace vellumar::app
