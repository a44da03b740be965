// SPDX-License-Identifier: MIT
#pragma once

// The DOS services (INT 21h) the layer uses, one thin function each. Names are ASCIIZ texts
// in the program's own segment; DOS error numbers come back as DOS gives them, typed.
#include <cstdint>

namespace board {
// A DOS error number (dos_errors.h), declared here so that the start-up code, which has no
// use for the names, needs nothing more.
enum class DosErrorNumber : uint16_t;
}  // namespace board

namespace board::dos {

// The answer of a DOS call: a value (a handle, a count, attributes) or a DOS error number.
struct DosAnswer {
  uint16_t value;
  DosErrorNumber error;  // kNone when DOS reported success (carry clear)
};

// A DOS version, as function 30h reports it.
struct DosVersion {
  uint8_t major;
  uint8_t minor;
};

// A real-mode far address, as interrupt vectors hold it.
struct FarAddress {
  uint16_t segment;
  uint16_t offset;
};

// What function 59h tells about the last error.
struct ExtendedError {
  uint16_t code;
  uint8_t error_class;
  uint8_t action;
  uint8_t locus;
};

// A new file position, or a DOS error number.
struct SeekAnswer {
  uint32_t position;
  DosErrorNumber error;
};

// A file's last-written date and time as function 5700h gives them, or a DOS error number.
struct FileTimeAnswer {
  uint32_t date_and_time;  // the date in the high word, the time in the low word
  DosErrorNumber error;
};

// Where function 42h counts a seek from.
enum class SeekOrigin : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// The disk transfer area that find-first and find-next fill (DOS's layout, 43 bytes).
struct [[gnu::packed]] FindBuffer {
  uint8_t reserved[21];
  uint8_t attributes;
  uint16_t time;
  uint16_t date;
  uint32_t size;
  char name[13];
};
static_assert(sizeof(FindBuffer) == 43);

// Opens a file (3Dh); `mode` is the open-mode byte with access and sharing bits as DOS takes it.
[[nodiscard]] DosAnswer OpenHandle(const char* name, uint8_t mode);
// Creates or truncates a file (3Ch) with the given attributes.
[[nodiscard]] DosAnswer CreateHandle(const char* name, uint16_t attributes);
// Creates a file that must not exist yet (5Bh); error 80 when it does.
[[nodiscard]] DosAnswer CreateNewHandle(const char* name, uint16_t attributes);
// Reads up to `count` bytes (3Fh); the value is the number read, 0 at the end of the file.
[[nodiscard]] DosAnswer ReadHandle(uint16_t handle, void* buffer, uint16_t count);
// Writes `count` bytes (40h); a count of 0 truncates the file at its position.
[[nodiscard]] DosAnswer WriteHandle(uint16_t handle, const void* bytes, uint16_t count);
// Moves the file position (42h).
[[nodiscard]] SeekAnswer SeekHandle(uint16_t handle, SeekOrigin origin, int32_t offset);
// Closes a handle (3Eh); the DOS error number, kNone on success.
[[nodiscard]] DosErrorNumber CloseHandle(uint16_t handle);
// Writes DOS's buffers for the handle to the disk (68h, DOS 3.3); kNone on success.
[[nodiscard]] DosErrorNumber CommitHandle(uint16_t handle);
// Deletes a file (41h); kNone on success.
[[nodiscard]] DosErrorNumber DeleteName(const char* name);
// Renames or moves a file within a drive (56h); kNone on success.
[[nodiscard]] DosErrorNumber RenameName(const char* old_name, const char* new_name);
// The attributes of a file or directory (4300h).
[[nodiscard]] DosAnswer GetAttributes(const char* name);
// Sets the attributes of a file (4301h); kNone on success.
[[nodiscard]] DosErrorNumber SetAttributes(const char* name, uint16_t attributes);
// Points DOS's disk transfer area at `buffer` (1Ah).
void SetTransferArea(FindBuffer* buffer);
// Finds the first name matching `pattern` (4Eh) into the transfer area; kNone when found.
[[nodiscard]] DosErrorNumber FindFirst(const char* pattern, uint16_t attribute_mask);
// Finds the next match of the last FindFirst (4Fh); kNone when found, 18 when no more.
[[nodiscard]] DosErrorNumber FindNext();
// The DOS version (30h).
[[nodiscard]] DosVersion ReadDosVersion();
// The extended error of the last failed call (59h, DOS 3 and later).
[[nodiscard]] ExtendedError ReadExtendedError();
// An interrupt vector (35h).
[[nodiscard]] FarAddress GetVector(uint8_t interrupt);
// Sets an interrupt vector (25h).
void SetVector(uint8_t interrupt, FarAddress handler);
// Resizes the memory block at `segment` to `paragraphs` (4Ah); kNone on success.
[[nodiscard]] DosErrorNumber ResizeMemory(uint16_t segment, uint16_t paragraphs);
// A waiting console character without echo or Ctrl-C check (06h); -1 when none waits.
[[nodiscard]] int DirectConsoleInput();
// Locks `length` bytes of a file from `offset` for this process (5C00h, DOS 3 with SHARE);
// error 33 while another process holds a lock on them, 1 without SHARE.
[[nodiscard]] DosErrorNumber LockRegion(uint16_t handle, uint32_t offset, uint32_t length);
// The last-written date and time of an open file (5700h).
[[nodiscard]] FileTimeAnswer ReadFileTime(uint16_t handle);
// The full name DOS makes of `name` (60h): drive, path from the root, upper case, into `out`
// (128 bytes); kNone on success.
[[nodiscard]] DosErrorNumber FullName(const char* name, char* out);
// Whether a character waits on standard input: a key typed, or a redirected file not at its
// end (4406h on handle 0; unlike 0Bh it does not check for Ctrl-C).
[[nodiscard]] bool StandardInputWaiting();
// Ends the process with an exit code (4Ch).
[[noreturn]] void ExitProcess(uint8_t exit_code);
// The segment of the program's PSP.
[[nodiscard]] uint16_t PrefixSegment();
// The segment of the program's code, where its interrupt handlers are.
[[nodiscard]] uint16_t CodeSegment();

}  // namespace board::dos
