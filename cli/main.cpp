#include "cli/run_command.h"

int main(int argc, char** argv) { return vellumar::cli::cli_main(argc, argv); }
