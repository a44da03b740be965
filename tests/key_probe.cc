// SPDX-License-Identifier: MIT
// A test program for the keyboard on a real terminal: shows a line, pauses one second, then
// shows the next key (as hex) and how long the pause took. With "linger" it then sleeps a
// while, so that a test can interrupt it.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "program/layer.h"
#include "program/platform.h"

namespace {

std::string Hex(std::string_view bytes) {
  if (bytes.empty()) return "none";
  std::string text;
  for (char c : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const bool linger = argc > 1 && std::string_view(argv[1]) == "linger";
  board::Platform platform = board::MakeRealPlatform(argc, argv);
  board::Layer layer(platform.files, platform.replacer, *platform.display, platform.clock,
                     *platform.keys);
  layer.console.PrintLine("Pausing for a key");
  const std::chrono::nanoseconds start = platform.clock.Now();
  layer.keyboard.Pause(1);
  const std::chrono::nanoseconds took = platform.clock.Now() - start;
  layer.console.PrintLine("Key: " + Hex(layer.keyboard.ReadKey()));
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(took);
  layer.console.PrintLine("Pause took " + std::to_string(milliseconds.count()) + " ms");
  if (linger) {
    layer.console.PrintLine("Lingering");
    layer.console.Flush();
    platform.clock.SleepFor(std::chrono::seconds(30));
  }
  return layer.EndProgram(0);
}
