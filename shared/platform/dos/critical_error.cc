// SPDX-License-Identifier: MIT
#include "critical_error.h"

// Written by the handler, which runs inside DOS; read by the frame after the call returns.
extern "C" {
volatile uint8_t board_critical_error_mark;
volatile uint8_t board_critical_error_code;
volatile uint8_t board_critical_error_dos_major;
volatile uint16_t board_critical_error_extended;
void board_critical_error_handler();
}

// The handler runs on DOS's stack with DS unknown (it takes the data segment from the word
// the start-up left in the code segment), so it is plain 16-bit code that touches
// only the four values above. Function 59h is one of the few DOS allows inside it; it
// destroys DS and ES, which are saved around everything.
asm(R"(
  .section .text.board_critical_error_handler, "ax", @progbits
  .code16
  .globl board_critical_error_handler
board_critical_error_handler:
  pushw %ds
  pushw %es
  pushal
  movw %cs:board_dos_data_segment, %ax
  movw %ax, %ds
  movw %di, %ax
  movb %al, board_critical_error_code
  movw $0, board_critical_error_extended
  cmpb $3, board_critical_error_dos_major
  jb 1f
  movw $0x5900, %ax
  xorw %bx, %bx
  int $0x21
  movw %cs:board_dos_data_segment, %bx
  movw %bx, %ds
  movw %ax, board_critical_error_extended
1:
  movb $1, board_critical_error_mark
  popal
  popw %es
  popw %ds
  movb $0, %al
  iretw
  .code16gcc
)");

namespace board::dos {

namespace {

constexpr uint8_t kCriticalErrorInterrupt = 0x24;

}  // namespace

CriticalErrorFrame::CriticalErrorFrame() : saved_(GetVector(kCriticalErrorInterrupt)) {
  board_critical_error_dos_major = ReadDosVersion().major;
  board_critical_error_mark = 0;
  SetVector(kCriticalErrorInterrupt,
            {CodeSegment(),
             static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&board_critical_error_handler))});
}

CriticalErrorFrame::~CriticalErrorFrame() { SetVector(kCriticalErrorInterrupt, saved_); }

bool CriticalErrorFrame::TakeError(CriticalError& error) {
  if (board_critical_error_mark == 0) return false;
  board_critical_error_mark = 0;
  error = {board_critical_error_code, board_critical_error_extended};
  return true;
}

}  // namespace board::dos
