// SPDX-License-Identifier: MIT
// TICKS.COM: appends the BIOS tick count (0040:006C, 18.2 a second) as a decimal line to the
// file the command tail names, for benchmarks that time programs inside one DOSBox session.
#include <string>

#include "bios_data.h"
#include "dos_calls.h"
#include "program_prefix.h"

using namespace board::dos;

int main() {
  char tail[128];
  std::string name(tail, ReadCommandTail(tail, sizeof tail));
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  if (name.empty()) name = "TICKS.TXT";
  uint32_t ticks = TimerTicksLong();
  std::string line;
  do {
    line.insert(line.begin(), static_cast<char>('0' + ticks % 10));
    ticks /= 10;
  } while (ticks != 0);
  line += "\r\n";
  constexpr board::DosErrorNumber kNoError{};
  DosAnswer file = OpenHandle(name.c_str(), 1);
  if (file.error != kNoError) file = CreateHandle(name.c_str(), 0);
  if (file.error != kNoError) return 1;
  (void)SeekHandle(file.value, SeekOrigin::kEnd, 0);
  (void)WriteHandle(file.value, line.data(), static_cast<uint16_t>(line.size()));
  return CloseHandle(file.value) == kNoError ? 0 : 1;
}
