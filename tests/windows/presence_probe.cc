// SPDX-License-Identifier: MIT
// A test program for how the Windows platform sees a run: answers the TerminalPresence it
// chose as its exit code, 20 plus its number (20 a console, 21 a console beside a log, 22
// none), so that a test can start it with and without a console and standard error elsewhere.
#include "program/platform.h"

int main(int argc, char** argv) {
  const board::Platform platform = board::MakeRealPlatform(argc, argv);
  return 20 + static_cast<int>(platform.terminal);
}
