// SPDX-License-Identifier: MIT
// The stack protector's guard, drawn before the protector's runtime draws it. That runtime
// asks the CryptoAPI, which loads a provider and reads its settings from the registry: under
// wine 40-50 ms of every start of a program that runs once per upload or listing.
// RtlGenRandom (SystemFunction036, looked up: every Windows from XP on has it) gives bytes of
// the same generator without that, and the runtime keeps a guard it finds drawn. Linked into
// each program ahead of the runtime.
#include <windows.h>

extern "C" void* __stack_chk_guard;

namespace {

using RandomCall = BOOLEAN(WINAPI*)(PVOID, ULONG);

// Runs before the constructors of default priority, the runtime's among them. It has no
// guard of its own to check: the guard changes under it.
[[gnu::constructor(101), gnu::no_stack_protector]] void DrawStackGuard() {
  // Loaded already, as the runtime imports the CryptoAPI from it.
  const HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
  if (advapi == nullptr) return;
  const auto draw = reinterpret_cast<RandomCall>(
      reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036")));
  void* guard = nullptr;
  if (draw != nullptr && draw(&guard, sizeof guard) && guard != nullptr) {
    __stack_chk_guard = guard;
  }
}

}  // namespace
