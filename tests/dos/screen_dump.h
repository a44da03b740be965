// SPDX-License-Identifier: MIT
#pragma once

// The screen a DOS program left, as SCRDUMP.COM saved it: page 0 of video memory, the cursor,
// the video mode and the BIOS rows byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/text_screen.h"

namespace board {

// A parsed SCREEN.DMP.
class ScreenDump {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr size_t kBytes = kRows * kColumns * 2 + 6;

  // The dump in `bytes`; nullopt when it is not one (wrong size).
  static std::optional<ScreenDump> Parse(std::string_view bytes);

  // The cell at a zero-based position.
  [[nodiscard]] Cell At(int row, int column) const;
  // The characters of a zero-based row, trailing blanks removed.
  [[nodiscard]] std::string RowText(int row) const;
  // The BIOS cursor, zero-based.
  [[nodiscard]] CursorPosition Cursor() const;
  // The BIOS video mode (3 colour text, 7 monochrome text).
  [[nodiscard]] uint8_t Mode() const { return Byte(kRows * kColumns * 2 + 2); }
  // The column count the BIOS reports.
  [[nodiscard]] int Columns() const { return Byte(kRows * kColumns * 2 + 3); }
  // The BIOS rows byte at 0040:0084 (the last row's number).
  [[nodiscard]] uint8_t RowsByte() const { return Byte(kRows * kColumns * 2 + 4); }
  // The video segment the dump was read from: B800h or B000h.
  [[nodiscard]] uint16_t Segment() const {
    return static_cast<uint16_t>(Byte(kRows * kColumns * 2 + 5) << 8);
  }

 private:
  explicit ScreenDump(std::string_view bytes) : bytes_(bytes) {}
  [[nodiscard]] uint8_t Byte(size_t index) const { return static_cast<uint8_t>(bytes_[index]); }

  std::string bytes_;
};

// Every cell and the cursor where the dump differs from the model, one readable line each.
[[nodiscard]] std::vector<std::string> Differences(const ScreenDump& dump,
                                                   const TextScreen& expected);

}  // namespace board
