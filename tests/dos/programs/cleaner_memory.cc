// SPDX-License-Identifier: MIT
// CLNMEM.EXE: the cleaner as ZENDUP.EXE runs it, then the most heap and stack it used as
// "name=value" lines in RESULT.TXT.
#include <string>

#include "cleaner.h"
#include "console.h"
#include "dos_calls.h"
#include "layer.h"
#include "platform.h"
#include "runtime.h"

int main(int argc, char** argv) {
  int exit_code = 0;
  {
    board::Platform platform = board::MakeRealPlatform(argc, argv);
    board::Layer layer(platform);
    exit_code = board::RunCleaner(layer, platform.arguments);
  }
  const uint16_t report = board::dos::CreateHandle("RESULT.TXT", 0).value;
  const std::string lines =
      "heap=" + board::NumberText(static_cast<int64_t>(board::dos::HeapPeakUse())).substr(1) +
      "\r\nstack=" + board::NumberText(static_cast<int64_t>(board::dos::StackPeakUse())).substr(1) +
      "\r\nfree=" + board::NumberText(static_cast<int64_t>(board::dos::HeapFreeBytes())).substr(1) +
      "\r\n";
  (void)board::dos::WriteHandle(report, lines.data(), static_cast<uint16_t>(lines.size()));
  (void)board::dos::CloseHandle(report);
  return exit_code;
}
