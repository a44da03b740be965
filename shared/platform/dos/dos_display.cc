// SPDX-License-Identifier: MIT
#include "dos_display.h"

#include "bios_data.h"
#include "bios_video.h"
#include "direct_video.h"

namespace board::dos {

namespace {

constexpr uint8_t kFirstGlyph = 0x20;

}  // namespace

void DosDisplay::Teletype(uint8_t byte, uint8_t attribute) {
  // The teletype keeps a cell's attribute, so a printable byte first gets a blank in the
  // current colour; control bytes are the teletype's alone (glyphs keep the cell's colour).
  if (byte >= kFirstGlyph) WriteCharacterAndAttribute(' ', attribute, 1);
  dos::Teletype(static_cast<char>(byte));
}

void DosDisplay::Clear(uint8_t attribute) {
  // The size as the BIOS has it now: its column count, and its own row count where an EGA
  // or later keeps one.
  const uint8_t columns = ReadVideoMode().columns;
  const uint8_t last_row = EgaInformationAnswered() ? ScreenRowsByte() : uint8_t{24};
  ScrollUp(0, attribute, {0, 0}, {last_row, static_cast<uint8_t>(columns == 0 ? 0 : columns - 1)});
  dos::SetCursor({0, 0});
}

void DosDisplay::SetCursor(board::CursorPosition position) {
  dos::SetCursor({static_cast<uint8_t>(position.row), static_cast<uint8_t>(position.column)});
}

void DosDisplay::WriteCells(int row, int column, std::string_view text, int attribute) {
  const VideoAdapter& adapter = Adapter();
  const int columns = ReadVideoMode().columns;
  auto offset = static_cast<uint16_t>(row * 2 * columns + 2 * column);
  const bool keep = (attribute & 0xFF) == kKeepAttribute;
  const auto new_attribute = static_cast<uint8_t>(attribute & 0xFF);
  for (const char character : text) {
    if (keep) {
      WriteCellCharacter(adapter, offset, static_cast<uint8_t>(character));
    } else {
      WriteCell(adapter, offset, static_cast<uint8_t>(character), new_attribute);
    }
    offset = static_cast<uint16_t>(offset + 2);
  }
}

const VideoAdapter& DosDisplay::Adapter() {
  if (!detected_) {
    adapter_ = DetectAdapter();
    detected_ = true;
  }
  return adapter_;
}

}  // namespace board::dos
