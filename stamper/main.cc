#include <unistd.h>

#include "layer.h"
#include "platform.h"
#include "stamper.h"

int main() {
  board::EnvironmentBlock environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  board::Platform platform = board::MakeRealPlatform();
  board::Layer layer(platform.files, *platform.display, platform.clock, *platform.keys);
  return board::RunStamper(layer, environment);
}
