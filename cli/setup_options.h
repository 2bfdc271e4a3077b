#pragma once
// The set-up choices of the console's setup command, read from its options.
#include "cli/cli_args.h"
#include "core/install/setup_run.h"

namespace vellumar::cli {

install::Options setup_options(const CliArgs& args);

}  // namespace vellumar::cli
