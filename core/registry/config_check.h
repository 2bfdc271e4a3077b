#pragma once
// What a new text of an agent's file must pass before it takes the old one's place: the
// program's own reading of it, so that no edit leaves a file the program itself cannot read.
#include "core/registry/write_config.h"
#include "core/workspace/config_target.h"

namespace vellumar::registry {

// JSON files: the tolerant reader takes the whole text, top level an object (a blank text is an
// empty object).
ConfigCheck json_config_check();

// config.toml, which the program reads without a full TOML parser: every part the body reader
// cannot read to the end must stand, byte for byte, in the old text too (a teacher's value the
// reader does not know is no reason to refuse; an edit that breaks a part is).
ConfigCheck toml_config_check();

ConfigCheck config_check_for(workspace::FileFlavour flavour);

}  // namespace vellumar::registry
