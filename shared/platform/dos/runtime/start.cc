// SPDX-License-Identifier: MIT
// Start-up of a tiny-model .COM program: DOS enters at offset 100h with CS = DS = ES = SS, the
// stack at the top of the segment. The entry makes the stack usable for 32-bit addressing
// and calls RunComProgram, which prepares C++ and runs main.
#include <cstdint>

#include "../dos_calls.h"

extern "C" {
// The PSP's segment, set by the entry before anything else runs; in .data, so that clearing
// bss keeps it.
[[gnu::section(".data.board_dos_prefix_segment")]] uint16_t board_dos_prefix_segment = 0;
extern char __bss_start[];
extern char __bss_end[];
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
[[noreturn]] void RunComProgram();
void exit(int status);
}

// The program's main; DOS hands over no argument vector (the PSP holds the command tail).
int main(int argc, char** argv);

namespace board::dos {
void StartHeap();
}

// DOS enters with ES on the PSP. In a .COM all segments are the PSP's; in the small-model
// .EXE the data segment lies __data_paragraph paragraphs above CS and DOS has set SS to it.
// DS and ES are the data segment from here on; the PSP's segment and the data segment are
// kept (the latter in the code segment, for the critical-error handler). -m16 code
// addresses the stack through ESP, so its high half must be 0.
asm(R"(
  .section .text.com_entry, "ax", @progbits
  .code16
  .globl com_entry
  .globl board_dos_data_segment
com_entry:
  cld
  movw %es, %bx
  movw %cs, %ax
  addw $__data_paragraph, %ax
  movw %ax, %ds
  movw %ax, %es
  movw %ax, %cs:board_dos_data_segment
  movw %bx, board_dos_prefix_segment
  movzwl %sp, %esp
  andl $-4, %esp
  calll RunComProgram
board_dos_data_segment:
  .word 0
  .code16gcc
)");

namespace {

// The program keeps its data segment whole (64 KB) and all below it; DOS gets the rest back.
constexpr uint16_t kDataSegmentParagraphs = 0x1000;

}  // namespace

extern "C" void RunComProgram() {
  for (char* byte = __bss_start; byte != __bss_end; ++byte) *byte = 0;
  const uint16_t prefix = board_dos_prefix_segment;
  // The result does not matter: DOS loaded the program into a block that holds all of it.
  uint16_t data_segment;
  asm("movw %%ds, %0" : "=r"(data_segment));
  (void)board::dos::ResizeMemory(
      prefix, static_cast<uint16_t>(data_segment - prefix + kDataSegmentParagraphs));
  board::dos::StartHeap();
  for (auto* constructor = __init_array_start; constructor != __init_array_end; ++constructor) {
    (*constructor)();
  }
  static char* no_arguments[] = {nullptr};
  exit(main(0, no_arguments));
  __builtin_unreachable();
}
