// SPDX-License-Identifier: MIT
// CONSOLE.COM: the layer's console over the DOS display, keyboard and clock, for the DOSBox
// tests. The first word of the command tail names the exercise; KEYS writes its findings as
// "name=value" lines into RESULT.TXT.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "bios_clock.h"
#include "bios_data.h"
#include "bios_video.h"
#include "console_script.h"
#include "dos_calls.h"
#include "dos_display.h"
#include "dos_key_source.h"
#include "far_memory.h"
#include "keys/keyboard.h"
#include "program_prefix.h"
#include "screen/console.h"
#include "screen/text_screen.h"

namespace {

using namespace board;

// Appends "name=value" lines to RESULT.TXT.
void Report(uint16_t handle, std::string_view name, int64_t value) {
  std::string line(name);
  line += '=';
  line += NumberText(value).substr(value < 0 ? 0 : 1);
  line += "\r\n";
  (void)dos::WriteHandle(handle, line.data(), static_cast<uint16_t>(line.size()));
}

// Puts a key into the BIOS buffer as the keyboard interrupt would (INT 16h function 05h).
void StuffKey(uint16_t scan_and_character) {
  asm volatile("int $0x16" : : "a"(uint16_t{0x0500}), "c"(scan_and_character) : "memory");
}

// Pause and ReadKey over the BIOS buffer, DOS direct console input and the BIOS clock.
void ExerciseKeys(Console& console) {
  const uint16_t report = dos::CreateHandle("RESULT.TXT", 0).value;
  dos::BiosClock clock;
  dos::DosKeySource keys(clock);
  Keyboard keyboard(console, keys, clock);
  // A key typed before the pause is thrown away and does not end it.
  StuffKey(0x1E61);
  const uint16_t start = dos::TimerTicks();
  keyboard.Pause(1);
  Report(report, "pause_ticks", static_cast<uint16_t>(dos::TimerTicks() - start));
  Report(report, "after_pause", static_cast<int64_t>(keyboard.ReadKey().size()));
  StuffKey(0x1E41);
  StuffKey(0x3B00);
  const std::string letter = keyboard.ReadKey();
  const std::string function_key = keyboard.ReadKey();
  Report(report, "letter", letter.size() == 1 ? letter[0] : -1);
  Report(report, "f1_length", static_cast<int64_t>(function_key.size()));
  Report(report, "f1_scan", function_key.size() == 2 ? function_key[1] : -1);
  Report(report, "none", static_cast<int64_t>(keyboard.ReadKey().size()));
  // The clock sleeps whole ticks: two seconds are 36 or 37 of them.
  const uint16_t before_sleep = dos::TimerTicks();
  clock.SleepFor(std::chrono::seconds(2));
  Report(report, "sleep_ticks", static_cast<uint16_t>(dos::TimerTicks() - before_sleep));
  (void)dos::CloseHandle(report);
}

// ReadKey from a redirected standard input: each byte a key, as DOS reads them.
void ExerciseRedirectedKeys(Console& console) {
  const uint16_t report = dos::CreateHandle("RESULT.TXT", 0).value;
  dos::BiosClock clock;
  dos::DosKeySource keys(clock);
  Keyboard keyboard(console, keys, clock);
  for (const char* name : {"first", "second", "third"}) {
    const std::string key = keyboard.ReadKey();
    Report(report, name, key.empty() ? -1 : static_cast<uint8_t>(key[0]));
  }
  (void)dos::CloseHandle(report);
}

// ClearScreen on the screen size the BIOS reports: the 8x8 font gives an EGA 43 rows and a
// VGA 50; a CGA knows no such call and keeps 25. The attribute of a cell of the last row the
// BIOS counts, and of a cell past row 25 (on a CGA, page 1, which the clear leaves alone).
void ExerciseClearSize(Console& console) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               :
               : "a"(uint16_t{0x1112}), "b"(uint16_t{0})
               : "ecx", "edx", "esi", "edi", "memory");
  const uint16_t segment = dos::CrtPortLow() == 0xB4 ? 0xB000 : 0xB800;
  dos::PokeByte(segment, 30 * 160 + 1, 0x07);
  console.SetColor(15, 1);
  console.ClearScreen();
  const int rows = dos::ReadVideoMode().columns == 80 ? dos::ScreenRowsByte() + 1 : 0;
  const uint16_t report = dos::CreateHandle("RESULT.TXT", 0).value;
  Report(report, "rows", rows);
  Report(report, "last_row", dos::PeekByte(segment, static_cast<uint16_t>((rows - 1) * 160 + 1)));
  Report(report, "row_31", dos::PeekByte(segment, 30 * 160 + 1));
  (void)dos::CloseHandle(report);
  // Back to 80x25 for whatever runs next.
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               :
               : "a"(uint16_t{0x0003})
               : "ebx", "ecx", "edx", "esi", "edi", "memory");
}

std::string_view FirstWord(std::string_view tail) {
  while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
  return tail.substr(0, tail.find(' '));
}

}  // namespace

int main() {
  char buffer[128];
  const std::string_view exercise =
      FirstWord(std::string_view(buffer, dos::ReadCommandTail(buffer, sizeof buffer)));
  static TextScreen screen;
  static dos::DosDisplay display;
  Console console(screen, display);
  if (exercise == "PAINT") {
    PaintScript(console);
  } else if (exercise == "CONTINUE") {
    ContinueScript(console);
  } else if (exercise == "KEYS") {
    ExerciseKeys(console);
  } else if (exercise == "CLEARSIZE") {
    ExerciseClearSize(console);
  } else if (exercise == "STDIN") {
    ExerciseRedirectedKeys(console);
  } else {
    return 2;
  }
  return 0;
}
