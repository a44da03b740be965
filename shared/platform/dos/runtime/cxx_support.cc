// SPDX-License-Identifier: MIT
// What the C++ language and the header-only library need at run time without exceptions:
// exit handlers, the end of the program, and the reports for what would have thrown.
#include <bits/functexcept.h>

#include <cstddef>
#include <cstdint>

#include "../dos_calls.h"
#include "runtime.h"

extern "C" {
void* __dso_handle = &__dso_handle;
}

namespace {

struct ExitHandler {
  void (*function)(void*);
  void* argument;
};

// Static destructors register here; the count fixes how many objects with static storage
// and a destructor a program may have.
constexpr size_t kExitHandlers = 64;
ExitHandler exit_handlers[kExitHandlers];
size_t exit_handler_count = 0;

void WriteConsole(const char* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  (void)board::dos::WriteHandle(2, text, static_cast<uint16_t>(length));
}

}  // namespace

namespace board::dos {

void FailProgram(const char* message) {
  WriteConsole("\r\n");
  WriteConsole(message);
  WriteConsole("\r\n");
  ExitProcess(3);
}

}  // namespace board::dos

extern "C" {

int __cxa_atexit(void (*function)(void*), void* argument, void*) {
  if (exit_handler_count == kExitHandlers) return -1;
  exit_handlers[exit_handler_count++] = {function, argument};
  return 0;
}

[[noreturn]] void exit(int status) {
  while (exit_handler_count != 0) {
    const ExitHandler handler = exit_handlers[--exit_handler_count];
    handler.function(handler.argument);
  }
  board::dos::ExitProcess(static_cast<uint8_t>(status));
}

[[noreturn]] void abort() { board::dos::FailProgram("Abnormal program termination"); }

[[noreturn]] void __cxa_pure_virtual() { board::dos::FailProgram("Pure virtual function called"); }

[[noreturn]] void __cxa_deleted_virtual() {
  board::dos::FailProgram("Deleted virtual function called");
}

[[noreturn]] void __stack_chk_fail() { board::dos::FailProgram("Stack overwritten"); }

}  // extern "C"

namespace std {

// Each would throw in a hosted program; here it reports and ends the program.
void __throw_bad_exception() { board::dos::FailProgram("bad_exception"); }
void __throw_bad_alloc() { board::dos::FailProgram("Out of memory"); }
void __throw_bad_array_new_length() { board::dos::FailProgram("bad_array_new_length"); }
void __throw_bad_cast() { board::dos::FailProgram("bad_cast"); }
void __throw_bad_typeid() { board::dos::FailProgram("bad_typeid"); }
void __throw_logic_error(const char* what) { board::dos::FailProgram(what); }
void __throw_domain_error(const char* what) { board::dos::FailProgram(what); }
void __throw_invalid_argument(const char* what) { board::dos::FailProgram(what); }
void __throw_length_error(const char* what) { board::dos::FailProgram(what); }
void __throw_out_of_range(const char* what) { board::dos::FailProgram(what); }
void __throw_out_of_range_fmt(const char* format, ...) { board::dos::FailProgram(format); }
void __throw_runtime_error(const char* what) { board::dos::FailProgram(what); }
void __throw_range_error(const char* what) { board::dos::FailProgram(what); }
void __throw_overflow_error(const char* what) { board::dos::FailProgram(what); }
void __throw_underflow_error(const char* what) { board::dos::FailProgram(what); }
void __throw_bad_function_call() { board::dos::FailProgram("bad_function_call"); }
void __throw_system_error(int) { board::dos::FailProgram("system_error"); }

// A failed library assertion (older and newer libstdc++ names).
[[noreturn]] void __replacement_assert(const char*, int, const char*, const char* condition) {
  board::dos::FailProgram(condition);
}
[[noreturn]] void __glibcxx_assert_fail(const char*, int, const char*,
                                        const char* condition) noexcept {
  board::dos::FailProgram(condition);
}

}  // namespace std
