#pragma once
// Facts about the running process.
#include <string>
#include <vector>

namespace vellumar::platform {

// The operating system's id of this process.
long this_process_id();

// The program's arguments after its name, as UTF-8 (Windows hands them over as UTF-16; the
// narrow `argv` there is in the ANSI code page).
std::vector<std::string> this_process_args(int argc, char** argv);

// Standard input and output carry bytes as they are (Windows' C runtime would turn "\n" into
// "\r\n"), and a console shows them as UTF-8.
void use_byte_exact_stdio();

}  // namespace vellumar::platform
