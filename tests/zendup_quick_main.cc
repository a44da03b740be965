// zendup with a one-second retry countdown, for the end-to-end tests of the retry notice.
#include <string>
#include <vector>

#include "cleaner.h"
#include "layer.h"
#include "platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  board::Platform platform = board::MakeRealPlatform();
  board::Layer layer(platform.files, *platform.display, platform.clock, *platform.keys);
  return board::RunCleaner(layer, arguments, board::CountdownPace{1, 1});
}
