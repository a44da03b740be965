// SPDX-License-Identifier: MIT
#include "windows_worker.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

namespace board {
namespace {

// What a job does: how long it takes, and a count of the jobs run.
struct Jobs {
  DWORD sleep_ms = 0;
  std::atomic<int> run{0};
  std::atomic<bool> overlapped{false};
  std::atomic<bool> in_job{false};
  static void Run(void* context) {
    auto* jobs = static_cast<Jobs*>(context);
    if (jobs->in_job.exchange(true)) jobs->overlapped = true;
    if (jobs->sleep_ms > 0) Sleep(jobs->sleep_ms);
    jobs->run.fetch_add(1);
    jobs->in_job = false;
  }
};

TEST(WindowsWorkerTest, EachJobStartedIsDoneOnceAwaitedWhetherEitherSideSleeps) {
  Jobs jobs;
  WindowsWorker worker(&Jobs::Run, &jobs);
  ASSERT_TRUE(worker.Available());
  // Short jobs and gaps are waited out spinning; those past the spin, asleep on the event.
  struct Pace {
    DWORD job_ms;
    DWORD gap_ms;
  };
  const Pace paces[] = {{0, 0}, {5, 0}, {0, 5}, {5, 5}};
  int started = 0;
  for (const Pace& pace : paces) {
    jobs.sleep_ms = pace.job_ms;
    for (int round = 0; round < 50; ++round) {
      if (pace.gap_ms > 0) Sleep(pace.gap_ms);
      worker.Start();
      ++started;
      EXPECT_TRUE(worker.Busy());
      worker.Await();
      EXPECT_FALSE(worker.Busy());
      ASSERT_EQ(jobs.run.load(), started) << pace.job_ms << " " << pace.gap_ms;
    }
  }
  // Awaiting with nothing in flight returns at once.
  worker.Await();
  EXPECT_EQ(jobs.run.load(), started);
  EXPECT_FALSE(jobs.overlapped.load());
}

TEST(WindowsWorkerTest, EndingWaitsForTheJobInFlight) {
  Jobs jobs;
  jobs.sleep_ms = 20;
  {
    WindowsWorker worker(&Jobs::Run, &jobs);
    ASSERT_TRUE(worker.Available());
    worker.Start();
  }
  EXPECT_EQ(jobs.run.load(), 1);
}

}  // namespace
}  // namespace board
