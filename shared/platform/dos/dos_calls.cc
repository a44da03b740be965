// SPDX-License-Identifier: MIT
#include "dos_calls.h"

// Set by the start-up from what DOS hands over.
extern "C" uint16_t board_dos_prefix_segment;

namespace board::dos {

namespace {

// What DOS answers in AX with the carry flag set: its error number.
DosErrorNumber ErrorOf(bool carry, uint16_t ax) {
  // AX holds an error number only when carry is set; after a success it is a result or leftover,
  // so it is dropped here.
  return carry ? DosErrorNumber{ax} : DosErrorNumber{};
}

// On failure the value is 0 and AX moves to the error, so a caller cannot take an error number for
// a handle or a count.
DosAnswer Answer(bool carry, uint16_t ax) {
  return carry ? DosAnswer{0, ErrorOf(carry, ax)} : DosAnswer{ax, {}};
}

// Functions that take a name in DS:DX and a word in CX and answer in AX.
DosAnswer NameCall(uint16_t ax, const char* name, uint16_t cx) {
  bool carry;
  // The "memory" clobber is needed because DOS reads the name through a bare pointer: without it
  // the compiler could delay storing the name's bytes. CX is an output too, as a call may change
  // it.
  asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax), "+c"(cx) : "d"(name) : "cc", "memory");
  return Answer(carry, ax);
}

// Functions that take a handle in BX, a count in CX and a buffer in DS:DX.
DosAnswer HandleCall(uint16_t ax, uint16_t handle, const void* buffer, uint16_t count) {
  bool carry;
  // A read fills the buffer although the pointer is const here; the "memory" clobber makes the
  // compiler reload its bytes afterwards.
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(ax)
               : "b"(handle), "c"(count), "d"(buffer)
               : "cc", "memory");
  return Answer(carry, ax);
}

}  // namespace

DosAnswer OpenHandle(const char* name, uint8_t mode) {
  return NameCall(static_cast<uint16_t>(0x3D00 | mode), name, 0);
}

// Function 3Ch empties a file that already exists, where 5Bh in CreateNewHandle fails instead.
DosAnswer CreateHandle(const char* name, uint16_t attributes) {
  return NameCall(0x3C00, name, attributes);
}

DosAnswer CreateNewHandle(const char* name, uint16_t attributes) {
  return NameCall(0x5B00, name, attributes);
}

// Near the end of a file DOS answers with fewer bytes than asked, and at the end with 0, both
// without an error.
DosAnswer ReadHandle(uint16_t handle, void* buffer, uint16_t count) {
  return HandleCall(0x3F00, handle, buffer, count);
}

// A full disk shows as a count smaller than asked, with no error. A count of 0 writes nothing but
// cuts or extends the file to the current position.
DosAnswer WriteHandle(uint16_t handle, const void* bytes, uint16_t count) {
  return HandleCall(0x4000, handle, bytes, count);
}

// The offset travels in CX:DX and the new position comes back in DX:AX. An offset of -1 goes in as
// FFFFh:FFFFh; position 12345h returns as DX = 1, AX = 2345h.
SeekAnswer SeekHandle(uint16_t handle, SeekOrigin origin, int32_t offset) {
  const auto position = static_cast<uint32_t>(offset);
  uint16_t ax = static_cast<uint16_t>(0x4200 | static_cast<uint8_t>(origin));
  uint16_t dx = static_cast<uint16_t>(position);
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(ax), "+d"(dx)
               : "b"(handle), "c"(static_cast<uint16_t>(position >> 16))
               : "cc");
  if (carry) return {0, ErrorOf(carry, ax)};
  return {(uint32_t{dx} << 16) | ax, {}};
}

DosErrorNumber CloseHandle(uint16_t handle) {
  uint16_t ax = 0x3E00;
  bool carry;
  asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax) : "b"(handle) : "cc", "memory");
  return ErrorOf(carry, ax);
}

DosErrorNumber CommitHandle(uint16_t handle) {
  uint16_t ax = 0x6800;
  bool carry;
  asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax) : "b"(handle) : "cc", "memory");
  return ErrorOf(carry, ax);
}

DosErrorNumber DeleteName(const char* name) { return NameCall(0x4100, name, 0).error; }

DosErrorNumber RenameName(const char* old_name, const char* new_name) {
  uint16_t ax = 0x5600;
  bool carry;
  // The new name goes in ES:DI; ES is the program's segment only for the call.
  asm volatile("pushw %%es\n\tpushw %%ds\n\tpopw %%es\n\tint $0x21\n\tpopw %%es"
               : "=@ccc"(carry), "+a"(ax)
               : "d"(old_name), "D"(new_name)
               : "cc", "memory");
  return ErrorOf(carry, ax);
}

// The attributes come back in CX, not AX, so NameCall cannot serve here.
DosAnswer GetAttributes(const char* name) {
  uint16_t ax = 0x4300;
  uint16_t cx = 0;
  bool carry;
  asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax), "+c"(cx) : "d"(name) : "cc", "memory");
  return carry ? DosAnswer{0, ErrorOf(carry, ax)} : DosAnswer{cx, {}};
}

DosErrorNumber SetAttributes(const char* name, uint16_t attributes) {
  return NameCall(0x4301, name, attributes).error;
}

// DOS keeps this address and writes the results of FindFirst and FindNext there, so the buffer
// must be set before a search and outlive it.
void SetTransferArea(FindBuffer* buffer) {
  asm volatile("int $0x21" : : "a"(uint16_t{0x1A00}), "d"(buffer) : "memory");
}

DosErrorNumber FindFirst(const char* pattern, uint16_t attribute_mask) {
  return NameCall(0x4E00, pattern, attribute_mask).error;
}

// Carries on from the search state that FindFirst left in the transfer area; the area must still
// be in place and unaltered.
DosErrorNumber FindNext() {
  uint16_t ax = 0x4F00;
  bool carry;
  asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax) : : "cc", "memory");
  return ErrorOf(carry, ax);
}

// AL is the major and AH the minor version: DOS 3.30 answers 1E03h, giving 3 and 30.
DosVersion ReadDosVersion() {
  uint16_t ax = 0x3000;
  // BX and CX carry the OEM and serial numbers, which are not wanted.
  asm volatile("int $0x21" : "+a"(ax) : : "ebx", "ecx");
  return {static_cast<uint8_t>(ax), static_cast<uint8_t>(ax >> 8)};
}

// Describes the latest failure, so call it before another DOS call replaces that state. BX must go
// in as 0.
ExtendedError ReadExtendedError() {
  uint16_t ax = 0x5900;
  uint16_t bx = 0;
  uint16_t cx;
  // The call destroys DS, ES and BP besides the registers it answers in.
  asm volatile(
      "pushw %%ds\n\tpushw %%es\n\tpushl %%ebp\n\tint $0x21\n\tpopl %%ebp\n\tpopw %%es\n\tpopw "
      "%%ds"
      : "+a"(ax), "+b"(bx), "=c"(cx)
      :
      : "edx", "esi", "edi", "memory");
  // BH is the error class, BL the suggested action and CH the place of the error.
  return {ax, static_cast<uint8_t>(bx >> 8), static_cast<uint8_t>(bx),
          static_cast<uint8_t>(cx >> 8)};
}

// The vector comes back in ES:BX. ES is copied to AX before the program's own ES is restored, or
// the segment would be lost.
FarAddress GetVector(uint8_t interrupt) {
  uint16_t ax = static_cast<uint16_t>(0x3500 | interrupt);
  uint16_t bx;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%ax\n\tpopw %%es" : "+a"(ax), "=b"(bx));
  return {ax, bx};
}

// DOS wants the handler in DS:DX. Both halves are in registers before DS changes, so nothing is
// read from the program's data while DS points elsewhere.
void SetVector(uint8_t interrupt, FarAddress handler) {
  asm volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "a"(static_cast<uint16_t>(0x2500 | interrupt)), "d"(handler.offset),
                 "r"(handler.segment)
               : "memory");
}

// The size is in paragraphs of 16 bytes, so 1000h means 64 KB. On failure DOS puts the largest
// possible size in BX, which is dropped.
DosErrorNumber ResizeMemory(uint16_t segment, uint16_t paragraphs) {
  uint16_t ax = 0x4A00;
  uint16_t bx = paragraphs;
  bool carry;
  asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tint $0x21\n\tpopw %%es"
               : "=@ccc"(carry), "+a"(ax), "+b"(bx)
               : "r"(segment)
               : "cc", "memory");
  return ErrorOf(carry, ax);
}

// DL = FFh asks for input without waiting, and the zero flag means no key. A result of 0 is a real
// answer: the first half of an extended key, whose scan code the next call returns.
int DirectConsoleInput() {
  uint16_t ax = 0x0600;
  bool none;
  asm volatile("int $0x21" : "=@ccz"(none), "+a"(ax) : "d"(uint16_t{0xFF}) : "cc");
  return none ? -1 : (ax & 0xFF);
}

// The offset goes in CX:DX and the length in SI:DI, high words first; AL = 0 asks for a lock
// rather than an unlock.
DosErrorNumber LockRegion(uint16_t handle, uint32_t offset, uint32_t length) {
  uint16_t ax = 0x5C00;
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(ax)
               : "b"(handle), "c"(static_cast<uint16_t>(offset >> 16)),
                 "d"(static_cast<uint16_t>(offset)), "S"(static_cast<uint16_t>(length >> 16)),
                 "D"(static_cast<uint16_t>(length))
               : "cc");
  return ErrorOf(carry, ax);
}

// The date goes in the high word and the time in the low one, so a later stamp compares as the
// larger number. Times count in steps of two seconds.
FileTimeAnswer ReadFileTime(uint16_t handle) {
  uint16_t ax = 0x5700;
  uint16_t cx;
  uint16_t dx;
  bool carry;
  asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax), "=c"(cx), "=d"(dx) : "b"(handle) : "cc");
  if (carry) return {0, ErrorOf(carry, ax)};
  return {uint32_t{dx} << 16 | cx, {}};
}

// DOS writes the full path to ES:DI, so ES is set to the data segment for the call. `out` needs
// room for 128 bytes.
DosErrorNumber FullName(const char* name, char* out) {
  uint16_t ax = 0x6000;
  bool carry;
  asm volatile("pushw %%es\n\tpushw %%ds\n\tpopw %%es\n\tint $0x21\n\tpopw %%es"
               : "=@ccc"(carry), "+a"(ax)
               : "S"(name), "D"(out)
               : "cc", "memory");
  return ErrorOf(carry, ax);
}

// AL is FFh when input is ready and 0 when not; for input redirected from a file, 0 means its end.
bool StandardInputWaiting() {
  uint16_t ax = 0x4406;
  asm volatile("int $0x21" : "+a"(ax) : "b"(uint16_t{0}) : "cc");
  return (ax & 0xFF) != 0;
}

// DOS does not return from function 4Ch and no C++ destructors run, so buffered output must be
// written and changed vectors put back first.
void ExitProcess(uint8_t exit_code) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | exit_code)));
  __builtin_unreachable();
}

uint16_t PrefixSegment() { return board_dos_prefix_segment; }

// Supplies the segment half of a handler's address, as CriticalErrorFrame needs for SetVector.
uint16_t CodeSegment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

}  // namespace board::dos
