// SPDX-License-Identifier: MIT
#include "windows_worker.h"

namespace board {

namespace {

// How long a wait spins before it sleeps, in performance-counter ticks; none on a machine
// of one processor, where the thread to be waited for cannot run while the waiter spins.
LONGLONG SpinTicks() {
  static const LONGLONG kTicks = [] {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    LARGE_INTEGER frequency{};
    if (system.dwNumberOfProcessors < 2 || !QueryPerformanceFrequency(&frequency)) return 0LL;
    return frequency.QuadPart / 1000;  // 1 ms
  }();
  return kTicks;
}

LONGLONG Now() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

WindowsSignal::~WindowsSignal() {
  if (event_ != nullptr) CloseHandle(event_);
}

bool WindowsSignal::Open() {
  event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event_ != nullptr;
}

void WindowsSignal::Raise() {
  if (state_.exchange(kRaised, std::memory_order_acq_rel) == kSleeping) SetEvent(event_);
}

void WindowsSignal::Wait() {
  const LONGLONG spin = SpinTicks();
  if (spin > 0) {
    const LONGLONG until = Now() + spin;
    for (int round = 1;; ++round) {
      if (state_.load(std::memory_order_acquire) == kRaised) {
        state_.store(kLowered, std::memory_order_relaxed);
        return;
      }
      YieldProcessor();
      if (round % 64 == 0 && Now() >= until) break;
    }
  }
  int lowered = kLowered;
  // Raised meanwhile: the exchange fails and there is nothing to sleep for.
  if (state_.compare_exchange_strong(lowered, kSleeping, std::memory_order_acq_rel)) {
    WaitForSingleObject(event_, INFINITE);
  }
  state_.store(kLowered, std::memory_order_relaxed);
}

WindowsWorker::~WindowsWorker() {
  if (state_ != State::kRunning) return;
  Await();
  stopping_ = true;
  start_.Raise();
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
}

bool WindowsWorker::Available() {
  if (state_ == State::kNotStarted) {
    state_ = State::kUnavailable;
    if (start_.Open() && done_.Open()) {
      thread_ = CreateThread(nullptr, 64 * 1024, &WindowsWorker::WorkOf, this,
                             STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
      if (thread_ != nullptr) state_ = State::kRunning;
    }
  }
  return state_ == State::kRunning;
}

void WindowsWorker::Start() {
  busy_ = true;
  start_.Raise();
}

void WindowsWorker::Await() {
  if (!busy_) return;
  done_.Wait();
  busy_ = false;
}

DWORD WINAPI WindowsWorker::WorkOf(void* worker) {
  static_cast<WindowsWorker*>(worker)->Work();
  return 0;
}

void WindowsWorker::Work() {
  for (;;) {
    start_.Wait();
    if (stopping_) return;
    job_(context_);
    done_.Raise();
  }
}

}  // namespace board
