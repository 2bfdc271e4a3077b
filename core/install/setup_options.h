#pragma once
// The set-up choices as the desktop sends them: one JSON object whose keys may all be absent.
#include <string_view>

#include "core/install/setup_run.h"
#include "platform/result.h"

namespace vellumar::install {

// Unknown keys are ignored; a key with a value of the wrong type fails the whole decoding,
// before anything runs.
[[nodiscard]] Result<Options> options_from_json(std::string_view text);

}  // namespace vellumar::install
