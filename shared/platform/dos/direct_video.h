// SPDX-License-Identifier: MIT
#pragma once

// Cell writes straight into text-mode video memory, page 0, after the one-time detection.
#include <cstdint>

#include "video_adapter.h"

namespace board::dos {

// Asks the BIOS data area and the BIOS which adapter is present.
[[nodiscard]] VideoAdapter DetectAdapter();

// Writes the character byte of the cell at `offset` (a byte offset, even); the attribute stays.
void WriteCellCharacter(const VideoAdapter& adapter, uint16_t offset, uint8_t character);

// Writes the character and the attribute of the cell at `offset` together.
void WriteCell(const VideoAdapter& adapter, uint16_t offset, uint8_t character, uint8_t attribute);

}  // namespace board::dos
