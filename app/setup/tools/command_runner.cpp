// One set-up command as its own process, for the tests that start several at once or kill one
// in the middle: "command_runner <command> [<picked file>]" runs the command with no arguments,
// the file dialog answering with the picked file; the reply (or the error text) goes to standard
// output, exit 0 or 2.
#include <cstdio>
#include <string>

#include "app/setup/setup_commands.h"
#include "app/setup/setup_support.h"
#include "app/shell/recording_context.h"

int main(int argc, char** argv) {
  using namespace vellumar;
  if (argc < 2) return 64;
  const std::string name = argv[1];
  const std::optional<std::filesystem::path> picked =
      argc > 2 ? std::optional<std::filesystem::path>(argv[2]) : std::nullopt;
  app::setup_seams().pick_file = [&](const platform::PickOptions&) -> Result<std::optional<std::filesystem::path>> {
    return picked;
  };
  for (const auto& spec : app::setup_commands()) {
    if (spec.name != name) continue;
    app::RecordingContext ctx;
    auto reply = spec.body(app::Json::object(), ctx);
    const std::string text = reply ? reply->dump() : reply.error();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return reply ? 0 : 2;
  }
  return 64;
}
