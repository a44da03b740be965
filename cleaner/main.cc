// SPDX-License-Identifier: MIT
#include "cleaner.h"
#include "program/layer.h"
#include "program/platform.h"

// Runs the cleaner on the real platform, which outlives the layer, and exits with its result.
int main(int argc, char** argv) {
  board::Platform platform = board::MakeRealPlatform(argc, argv);
  board::Layer layer(platform);
  return board::RunCleaner(layer, platform.arguments);
}
