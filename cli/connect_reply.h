#pragma once
// How the console shows the outcome of registering a tool or a module: a text and a JSON object.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/registry/connect.h"

namespace vellumar::cli {

std::string connect_outcome_text(const registry::ConnectOutcome& o);
nlohmann::ordered_json connect_outcome_json(const registry::ConnectOutcome& o);

std::string module_outcome_text(const registry::ModuleOutcome& o);
nlohmann::ordered_json module_outcome_json(const registry::ModuleOutcome& o);

}  // namespace vellumar::cli
