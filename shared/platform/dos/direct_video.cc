// SPDX-License-Identifier: MIT
#include "direct_video.h"

#include "bios_data.h"
#include "bios_video.h"
#include "far_memory.h"

namespace board::dos {

namespace {

constexpr uint16_t kCgaStatusPort = 0x3DA;

// Waits out a retrace in progress, then, with interrupts off, for the start of the next one,
// so the write falls into the retrace.
template <typename Write>
void Synchronised(const VideoAdapter& adapter, Write write) {
  if (adapter.retrace == RetraceWait::kNone) {
    write();
    return;
  }
  while ((InByte(kCgaStatusPort) & 1) != 0) {
  }
  DisableInterrupts();
  while ((InByte(kCgaStatusPort) & 1) == 0) {
  }
  write();
  EnableInterrupts();
}

}  // namespace

VideoAdapter DetectAdapter() {
  const uint8_t port = CrtPortLow();
  if (port == 0xB4) return ChooseAdapter({port, false, false});
  const bool display_combination = DisplayCombinationAnswered();
  return ChooseAdapter(
      {port, display_combination, !display_combination && EgaInformationAnswered()});
}

void WriteCellCharacter(const VideoAdapter& adapter, uint16_t offset, uint8_t character) {
  Synchronised(adapter, [&] { PokeByte(adapter.segment, offset, character); });
}

void WriteCell(const VideoAdapter& adapter, uint16_t offset, uint8_t character, uint8_t attribute) {
  Synchronised(adapter, [&] {
    PokeWord(adapter.segment, offset, static_cast<uint16_t>(attribute << 8 | character));
  });
}

}  // namespace board::dos
