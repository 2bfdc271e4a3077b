#pragma once
#include <string_view>

namespace vellumar::platform {

// The operating system and processor the program was built for, as short lower-case words
// ("linux", "windows"; "x86_64", "aarch64").
std::string_view os_word();
std::string_view arch_word();

}  // namespace vellumar::platform
