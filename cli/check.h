#pragma once
// The console's reading of the check report: one line per tool and target, the verdict, and
// the exit code.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/command_reply.h"
#include "core/registry/check_report.h"

namespace vellumar::cli {

// 2 when a configuration file could not be read; 1 when a present agent lacks a required tool
// or still has our own entry under an old name; else 0.
int check_exit_code(const std::vector<registry::CheckTarget>& targets);

// The report text without a final line break; `short_form` gives one summary line per target.
std::string print_check_report(const registry::CheckReport& report,
                               const std::filesystem::path& local, bool short_form);

// `check drive`: the Drive for desktop check; code 1 when a next step is named.
CommandReply check_drive(const CliArgs& args);

}  // namespace vellumar::cli
