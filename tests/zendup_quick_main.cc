// SPDX-License-Identifier: MIT
// zendup with a one-second retry countdown, for the end-to-end tests of the retry notice.
#include "cleaner.h"
#include "program/layer.h"
#include "program/platform.h"

int main(int argc, char** argv) {
  board::Platform platform = board::MakeRealPlatform(argc, argv);
  board::Layer layer(platform);
  return board::RunCleaner(layer, platform.arguments, board::CountdownPace{1, 1});
}
