// SPDX-License-Identifier: MIT
#include "program/layer.h"
#include "program/platform.h"
#include "stamper.h"

// Runs the stamper once over the real platform and makes its result the process's exit code.
int main(int argc, char** argv) {
  board::Platform platform = board::MakeRealPlatform(argc, argv);
  board::Layer layer(platform);
  return board::RunStamper(layer, platform.environment, platform.arguments);
}
