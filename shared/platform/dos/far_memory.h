// SPDX-License-Identifier: MIT
#pragma once

// Memory outside the program's segment (video memory, the BIOS data area, the environment),
// I/O ports and the interrupt flag, reached through FS and a few instructions each.
#include <cstdint>

namespace board::dos {

// The byte at segment:offset.
inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "r"(uint32_t{offset})
               : "memory");
  return value;
}

// The word at segment:offset.
inline uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
               : "=r"(value)
               : "r"(segment), "r"(uint32_t{offset})
               : "memory");
  return value;
}

// Stores a byte at segment:offset.
inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
               :
               : "r"(segment), "r"(uint32_t{offset}), "q"(value)
               : "memory");
}

// Stores a word at segment:offset.
inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%1)"
               :
               : "r"(segment), "r"(uint32_t{offset}), "r"(value)
               : "memory");
}

// The byte an I/O port gives.
inline uint8_t InByte(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "d"(port));
  return value;
}

// Stops the keyboard and timer interrupts until EnableInterrupts.
inline void DisableInterrupts() { asm volatile("cli" : : : "memory"); }

// Lets interrupts in again.
inline void EnableInterrupts() { asm volatile("sti" : : : "memory"); }

// Idles the processor until the next interrupt (at the latest the next timer tick).
inline void IdleUntilInterrupt() { asm volatile("sti\n\thlt" : : : "memory"); }

}  // namespace board::dos
