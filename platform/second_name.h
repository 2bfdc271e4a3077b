#pragma once
// A second name of a file (a hard link): once the first name is replaced by a rename, the old
// bytes stay under the second one without being written again.
#include <filesystem>
#include <system_error>

namespace vellumar::platform {

// Makes `name` a second name of `file`. Refused (operation not supported) where `file` is a
// link, a junction or another reparse point, whose second name would go on following what it
// points at; on Windows refused (resource busy) while another program holds the file open;
// "file exists" where `name` is taken; the system's error where the file system keeps no
// second names (FAT drives, network shares).
std::error_code link_second_name(const std::filesystem::path& file,
                                 const std::filesystem::path& name);

}  // namespace vellumar::platform
