#pragma once
// The four commands the shell answers itself: `about`, `school_offices`, `notify_done` and
// `chat_new_id`.
#include <string>
#include <string_view>

#include "app/shell/command.h"

namespace vellumar::app {

// {product, version, os, arch}; os and arch are those of the running build, as the console
// reports them.
Json about_record();

// The 17 education offices as [code, name] pairs, in the NEIS order.
Json school_offices_list();

CommandTable shell_commands();

}  // namespace vellumar::app
