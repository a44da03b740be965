// SPDX-License-Identifier: MIT
#pragma once

// Which video memory the direct cell writes use, and whether they wait for the retrace.
#include <cstdint>

namespace board::dos {

// Whether each direct cell write waits for the horizontal retrace (a plain CGA snows else).
enum class RetraceWait : uint8_t { kNone, kCgaRetrace };

// The outcome of the one-time adapter detection.
struct VideoAdapter {
  uint16_t segment;
  RetraceWait retrace;
};

// What the detection asks the machine.
struct AdapterAnswers {
  uint8_t crt_port_low;               // BIOS byte 0040:0063
  bool display_combination_answered;  // VGA or MCGA
  bool ega_information_answered;      // EGA
};

// Monochrome when the CRT controller sits at 3B4h; else colour memory, with the retrace wait
// only when neither the VGA/MCGA nor the EGA call is answered.
constexpr VideoAdapter ChooseAdapter(AdapterAnswers answers) {
  if (answers.crt_port_low == 0xB4) return {0xB000, RetraceWait::kNone};
  const bool plain_cga = !answers.display_combination_answered && !answers.ega_information_answered;
  return {0xB800, plain_cga ? RetraceWait::kCgaRetrace : RetraceWait::kNone};
}

}  // namespace board::dos
