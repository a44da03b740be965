// SPDX-License-Identifier: MIT
// Windows XP has no GetTickCount64, which the posix-thread runtime of the compilers imports. This
// definition of the runtime's import slot is linked into each program in its place, so that the
// programs start on XP: it calls GetTickCount64 where the system has it, and counts GetTickCount's
// wraps where it has not.
#include <windows.h>

namespace {

using TickCall = ULONGLONG(WINAPI*)();

// Plain globals, no function-local statics: their guard would wait on the thread runtime,
// which calls here.
TickCall system_call = nullptr;
bool looked_up = false;
DWORD last_ticks = 0;
ULONGLONG wraps = 0;

ULONGLONG WINAPI TickCount64() {
  if (!looked_up) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel != nullptr) {
      system_call = reinterpret_cast<TickCall>(
          reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount64")));
    }
    looked_up = true;
  }
  if (system_call != nullptr) return system_call();
  // GetTickCount wraps after 49.7 days; a long wait sees every wrap.
  const DWORD now = GetTickCount();
  if (now < last_ticks) wraps += ULONGLONG{1} << 32;
  last_ticks = now;
  return wraps + now;
}

}  // namespace

// The import slot's name as the runtime refers to it: decorated as stdcall on 32-bit.
#ifdef _WIN64
#define BOARD_TICK_SLOT "__imp_GetTickCount64"
#else
#define BOARD_TICK_SLOT "__imp__GetTickCount64@0"
#endif
extern "C" {
TickCall xp_tick_count_slot __asm__(BOARD_TICK_SLOT) = &TickCount64;
}
