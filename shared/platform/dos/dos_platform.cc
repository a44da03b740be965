// SPDX-License-Identifier: MIT
// The DOS programs' platform: INT 21h files, the BIOS tick clock, the screen through the BIOS
// and video memory as the last program left it, keys from the BIOS and DOS, and what DOS put
// into the program segment prefix.
#include <memory>

#include "bios_clock.h"
#include "bios_data.h"
#include "bios_video.h"
#include "dos_display.h"
#include "dos_key_source.h"
#include "far_memory.h"
#include "program/platform.h"
#include "program_prefix.h"

namespace board {

namespace {

constexpr uint16_t kMonochromeSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kEnvironmentLimit = 0x8000;

// Page 0 and the cursor, so that the model goes on from them.
std::unique_ptr<ScreenContents> ReadScreen() {
  auto contents = std::make_unique<ScreenContents>();
  const uint16_t segment = dos::CrtPortLow() == 0xB4 ? kMonochromeSegment : kColourSegment;
  const int columns = dos::ReadVideoMode().columns;
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int column = 0; column < TextScreen::kColumns && column < columns; ++column) {
      const auto offset = static_cast<uint16_t>(row * 2 * columns + 2 * column);
      const uint16_t cell = dos::PeekWord(segment, offset);
      contents->cells[static_cast<size_t>(row * TextScreen::kColumns + column)] = {
          static_cast<uint8_t>(cell), static_cast<uint8_t>(cell >> 8)};
    }
  }
  const dos::CursorPosition cursor = dos::ReadCursor();
  contents->cursor = {cursor.row, cursor.column};
  return contents;
}

// The NAME=value entries of the environment block, up to the empty one that ends it.
EnvironmentBlock ReadEnvironment() {
  EnvironmentBlock environment;
  const uint16_t segment = dos::EnvironmentSegment();
  if (segment == 0) return environment;
  std::string entry;
  for (uint16_t offset = 0; offset < kEnvironmentLimit; ++offset) {
    const auto byte = static_cast<char>(dos::PeekByte(segment, offset));
    if (byte != '\0') {
      entry += byte;
      continue;
    }
    if (entry.empty()) break;
    environment.push_back(std::move(entry));
    entry.clear();
  }
  return environment;
}

// The command tail's words, split at blanks and tabs as DOS programs split them.
std::vector<std::string> ReadArguments() {
  char tail[128];
  const size_t length = dos::ReadCommandTail(tail, sizeof tail);
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i <= length; ++i) {
    if (i < length && tail[i] != ' ' && tail[i] != '\t') {
      word += tail[i];
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  return words;
}

}  // namespace

Platform MakeRealPlatform(int /*argc*/, char** /*argv*/) {
  static dos::BiosClock clock;
  std::unique_ptr<ScreenContents> screen = ReadScreen();
  return Platform{RealFileSystem(),
                  RealReplacer(),
                  clock,
                  std::make_unique<dos::DosDisplay>(),
                  std::make_unique<dos::DosKeySource>(clock),
                  ReadEnvironment(),
                  ReadArguments(),
                  std::move(screen)};
}

}  // namespace board
