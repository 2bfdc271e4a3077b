#pragma once
// The tools' self-check: every installed tool started the way an agent starts it.
#include <optional>
#include <string>
#include <vector>

#include "core/registry/probe.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::cli {

struct DoctorRow {
  std::string tool;
  std::string label;
  bool installed = false;
  std::optional<std::string> version;
  std::optional<registry::ProbeResult> hello;
  std::optional<std::string> error;
};

// `bare`: the children see only the system folders on their PATH.
std::vector<DoctorRow> tools_self_check(const workspace::KnownDirs& dirs, bool bare);
int doctor_exit_code(const std::vector<DoctorRow>& rows);
std::string print_doctor(const std::vector<DoctorRow>& rows, bool bare);
std::string write_doctor_json(const std::vector<DoctorRow>& rows);

}  // namespace vellumar::cli
