// SPDX-License-Identifier: MIT
#pragma once

// The screen of the DOS programs: every operation of the screen model performed on the real
// screen as it happens, text at the cursor through the BIOS teletype, direct writes into
// video memory, so that the model needs no drawing of its own.
#include <cstdint>
#include <string_view>

#include "screen/display.h"
#include "screen/text_screen.h"
#include "video_adapter.h"

namespace board::dos {

// Performs the model's operations with the BIOS and video memory, page 0.
class DosDisplay final : public Display, private ScreenOperations {
 public:
  DosDisplay() = default;

  // Teletype output is performed through Operations(); the model's own stream is not needed.
  void OnGlyph(uint8_t, uint8_t) override {}
  void OnControl(uint8_t) override {}
  // Every change is on the screen already.
  void Changed(const TextScreen&) override {}
  void Flush(const TextScreen&) override {}
  // The last screen stays as it is.
  void Finish(const TextScreen&) override {}
  ScreenOperations* Operations() override { return this; }

 private:
  void Teletype(uint8_t byte, uint8_t attribute) override;
  void Clear(uint8_t attribute) override;
  void SetCursor(board::CursorPosition position) override;
  void WriteCells(int row, int column, std::string_view text, int attribute) override;
  // The adapter, detected at the first direct write and kept for the run.
  const VideoAdapter& Adapter();

  VideoAdapter adapter_{};
  bool detected_ = false;
};

}  // namespace board::dos
