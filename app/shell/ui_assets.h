#pragma once
// The front-end files compiled into the program by the build step.
#include "app/shell/asset_data.h"

namespace vellumar::app {

const AssetData& ui_assets();

}  // namespace vellumar::app
