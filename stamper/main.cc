#include <unistd.h>

#include <string>
#include <vector>

#include "layer.h"
#include "platform.h"
#include "stamper.h"

int main(int argc, char** argv) {
  board::EnvironmentBlock environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  board::Platform platform = board::MakeRealPlatform();
  board::Layer layer(platform.files, *platform.display, platform.clock, *platform.keys);
  return board::RunStamper(layer, environment, arguments);
}
