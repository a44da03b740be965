// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <atomic>

namespace board {

// A signal from one thread to another that waits by spinning for a moment before it sleeps:
// the hand-offs of a block read ahead or written behind come a millisecond apart, and an
// event set and waited for costs a call to the system each, which under wine is a round
// trip to its server. Once raised, the next Wait returns at once; one thread raises, the
// other waits, in turn.
class WindowsSignal {
 public:
  WindowsSignal() = default;
  ~WindowsSignal();
  WindowsSignal(const WindowsSignal&) = delete;
  WindowsSignal& operator=(const WindowsSignal&) = delete;

  // Makes the event to sleep on: false when it cannot be had.
  [[nodiscard]] bool Open();
  // Wakes the thread waiting, or lets its next Wait return at once.
  void Raise();
  // Returns once the signal is raised, and lowers it.
  void Wait();

 private:
  enum State : int { kLowered, kRaised, kSleeping };
  std::atomic<int> state_{kLowered};
  HANDLE event_ = nullptr;
};

// A thread that does one job at a time for the program, which waits for it before it
// touches what the job uses: the reads ahead and writes behind of the file system.
class WindowsWorker {
 public:
  // The job: called on the thread each time it is started.
  using Job = void (*)(void* context);

  WindowsWorker(Job job, void* context) : job_(job), context_(context) {}
  // Waits for the job in flight and ends the thread.
  ~WindowsWorker();
  WindowsWorker(const WindowsWorker&) = delete;
  WindowsWorker& operator=(const WindowsWorker&) = delete;

  // Whether the thread runs, started on the first ask: false when it cannot be had.
  [[nodiscard]] bool Available();
  // Runs the job once on the thread; the worker must be available and idle.
  void Start();
  // Waits for the job started to end; returns at once when none is in flight.
  void Await();
  // Whether a job was started and not yet awaited.
  [[nodiscard]] bool Busy() const { return busy_; }

 private:
  // The thread's loop: the job each time it is started, until the worker ends.
  void Work();
  static DWORD WINAPI WorkOf(void* worker);

  Job job_;
  void* context_;
  enum class State { kNotStarted, kRunning, kUnavailable } state_ = State::kNotStarted;
  HANDLE thread_ = nullptr;
  WindowsSignal start_;  // a job is asked for, or the thread is to end
  WindowsSignal done_;   // the job asked for ended
  bool busy_ = false;
  bool stopping_ = false;
};

}  // namespace board
