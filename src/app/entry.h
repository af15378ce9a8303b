#pragma once

namespace qrx {

// Parses the command line, picks the console and the board, runs the main
// loop or a subcommand, and returns the process exit code.
int programMain(int argc, char** argv);

}  // namespace qrx
