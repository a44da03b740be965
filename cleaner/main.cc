#include <string>
#include <vector>

#include "cleaner.h"
#include "layer.h"
#include "platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  board::Platform platform = board::MakeRealPlatform();
  board::Layer layer(platform.files, *platform.display, platform.clock, *platform.keys);
  return board::RunCleaner(layer, arguments);
}
