// SPDX-License-Identifier: MIT
#pragma once

// The BIOS data area at segment 0040h: the timer tick count, the keyboard type-ahead buffer
// and the video bytes the layer looks at.
#include <cstdint>

#include "far_memory.h"

namespace board::dos {

// The segment and the offsets within it of the bytes and words below.
inline constexpr uint16_t kBiosDataSegment = 0x0040;
inline constexpr uint16_t kKeyboardHead = 0x001A;
inline constexpr uint16_t kKeyboardTail = 0x001C;
inline constexpr uint16_t kKeyboardBufferStart = 0x001E;
inline constexpr uint16_t kCrtPortLow = 0x0063;
inline constexpr uint16_t kTimerTicks = 0x006C;
inline constexpr uint16_t kScreenRows = 0x0084;

// The low word of the timer tick count, which the timer interrupt advances 18.2 times a second.
inline uint16_t TimerTicks() { return PeekWord(kBiosDataSegment, kTimerTicks); }

// The whole tick count since midnight; read it with interrupts off.
inline uint32_t TimerTicksLong() {
  return PeekWord(kBiosDataSegment, kTimerTicks) |
         uint32_t{PeekWord(kBiosDataSegment, kTimerTicks + 2)} << 16;
}

// The keyboard buffer's tail pointer: where the BIOS puts the next key.
inline uint16_t KeyboardTail() { return PeekWord(kBiosDataSegment, kKeyboardTail); }

// The keyboard buffer's head pointer: the next key to be read.
inline uint16_t KeyboardHead() { return PeekWord(kBiosDataSegment, kKeyboardHead); }

// Whether a key waits in the type-ahead buffer.
inline bool KeyWaiting() { return KeyboardHead() != KeyboardTail(); }

// Drops every typed key: both pointers back to the buffer's start, with interrupts off so the
// keyboard interrupt never sees them half-written.
inline void EmptyKeyboardBuffer() {
  DisableInterrupts();
  PokeWord(kBiosDataSegment, kKeyboardHead, kKeyboardBufferStart);
  PokeWord(kBiosDataSegment, kKeyboardTail, kKeyboardBufferStart);
  EnableInterrupts();
}

// The low byte of the CRT controller's port: B4h on a monochrome adapter, D4h on colour.
inline uint8_t CrtPortLow() { return PeekByte(kBiosDataSegment, kCrtPortLow); }

// The screen's last row number (rows - 1), kept by EGA and later BIOSes.
inline uint8_t ScreenRowsByte() { return PeekByte(kBiosDataSegment, kScreenRows); }

}  // namespace board::dos
