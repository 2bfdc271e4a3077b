#include "app/workspace/workspace_daily.h"

#include "app/workspace/attach_commands.h"
#include "app/workspace/chat_commands.h"
#include "app/workspace/conversation_commands.h"
#include "app/workspace/model_commands.h"
#include "app/workspace/profile_commands.h"
#include "app/workspace/refs_commands.h"
#include "app/workspace/school_commands.h"

namespace vellumar::app {

CommandTable workspace_commands_daily() {
  CommandTable all;
  for (CommandTable part : {chat_commands(), conversation_commands(), model_commands(),
                            attach_commands(), refs_commands(), school_commands(),
                            profile_commands()})
    for (auto& spec : part) all.push_back(std::move(spec));
  return all;
}

}  // namespace vellumar::app
