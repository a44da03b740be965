// Start-up of a tiny-model .COM program: DOS enters at offset 100h with CS = DS = ES = SS, the
// stack at the top of the segment. The entry makes the stack usable for 32-bit addressing
// and calls RunComProgram, which prepares C++ and runs main.
#include <cstdint>

#include "../dos_calls.h"

extern "C" {
extern char __bss_start[];
extern char __bss_end[];
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
[[noreturn]] void RunComProgram();
void exit(int status);
}

int main();

namespace board::dos {
void StartHeap();
}

// -m16 code addresses the stack through ESP, so its high half must be 0.
asm(R"(
  .section .text.com_entry, "ax", @progbits
  .code16
  .globl com_entry
com_entry:
  cld
  movzwl %sp, %esp
  andl $-4, %esp
  calll RunComProgram
  .code16gcc
)");

namespace {

// The whole 64 KB segment belongs to the program; DOS gets everything beyond it back.
constexpr uint16_t kProgramParagraphs = 0x1000;

}  // namespace

extern "C" void RunComProgram() {
  for (char* byte = __bss_start; byte != __bss_end; ++byte) *byte = 0;
  // The result does not matter: a smaller block than asked for cannot happen for a .COM
  // that DOS loaded, as it got all free memory.
  (void)board::dos::ResizeMemory(board::dos::ProgramSegment(), kProgramParagraphs);
  board::dos::StartHeap();
  for (auto* constructor = __init_array_start; constructor != __init_array_end; ++constructor) {
    (*constructor)();
  }
  exit(main());
  __builtin_unreachable();
}
