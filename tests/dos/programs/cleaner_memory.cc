// SPDX-License-Identifier: MIT
// CLNMEM.EXE: the cleaner as ZENDUP.EXE runs it, then the most heap and stack it used as
// "name=value" lines in RESULT.TXT.
#include <cstddef>

#include "cleaner.h"
#include "dos_calls.h"
#include "program/layer.h"
#include "program/platform.h"
#include "runtime.h"

namespace {

// Appends "name=value" and CR LF to `out` at `used`, the value in decimal: in little code,
// which this program shares the cleaner's code segment with.
void AppendResult(char* out, size_t& used, const char* name, size_t value) {
  while (*name != '\0') out[used++] = *name++;
  out[used++] = '=';
  char digits[12];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out[used++] = digits[--count];
  out[used++] = '\r';
  out[used++] = '\n';
}

}  // namespace

int main(int argc, char** argv) {
  int exit_code = 0;
  {
    board::Platform platform = board::MakeRealPlatform(argc, argv);
    board::Layer layer(platform);
    exit_code = board::RunCleaner(layer, platform.arguments);
  }
  const uint16_t report = board::dos::CreateHandle("RESULT.TXT", 0).value;
  char lines[64];
  size_t used = 0;
  AppendResult(lines, used, "heap", board::dos::HeapPeakUse());
  AppendResult(lines, used, "stack", board::dos::StackPeakUse());
  AppendResult(lines, used, "free", board::dos::HeapFreeBytes());
  (void)board::dos::WriteHandle(report, lines, static_cast<uint16_t>(used));
  (void)board::dos::CloseHandle(report);
  return exit_code;
}
