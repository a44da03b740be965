// SPDX-License-Identifier: MIT
#include "files/file_claim.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "fake_clock.h"
#include "fault_injecting_file_system.h"
#include "files/dos_errors.h"
#include "scratch_directory.h"

namespace board {
namespace {

using Operation = FaultInjectingFileSystem::Operation;

class FileClaimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = scratch_.Path().string();
    name_ = directory_ + "/moktap.###";
  }
  ScratchDirectory scratch_{"file-claim-test"};
  std::string directory_;
  std::string name_;
};

TEST_F(FileClaimTest, ASecondProcessWaitsUntilTheLockIsReleased) {
  int to_child[2];
  int from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  // Forked before the lock is taken, so that the child holds no copy of its descriptor.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(60);  // a lock that is never released ends the child instead of hanging the run
    close(to_child[1]);
    close(from_child[0]);
    char go = 0;
    if (read(to_child[0], &go, 1) != 1) _exit(2);
    (void)!write(from_child[1], "w", 1);
    const FileClaim second = FileClaim::Take(RealReplacer(), name_, LockWait::kWait);
    (void)!write(from_child[1], second.Held() ? "c" : "f", 1);
    _exit(0);
  }
  close(to_child[0]);
  close(from_child[1]);
  auto lock = std::make_unique<FileClaim>(FileClaim::Take(RealReplacer(), name_, LockWait::kWait));
  EXPECT_TRUE(lock->Held());
  ASSERT_EQ(write(to_child[1], "g", 1), 1);
  char byte = 0;
  ASSERT_EQ(read(from_child[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'w');
  // Time for the child to take the lock if it could; it must not.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::string order = "p";
  lock.reset();
  while (read(from_child[0], &byte, 1) == 1) order += byte;
  close(from_child[0]);
  close(to_child[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(order, "pc");
}

TEST_F(FileClaimTest, IsReleasedWhenItGoesOrMoves) {
  FileClaim first = FileClaim::Take(RealReplacer(), name_, LockWait::kNoWait);
  ASSERT_TRUE(first.Held());
  FileClaim moved = std::move(first);
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): the test's point
  EXPECT_FALSE(first.Held());
  EXPECT_TRUE(moved.Held());
  moved = FileClaim::Take(RealReplacer(), directory_ + "/other.###", LockWait::kNoWait);
  EXPECT_TRUE(moved.Held());
  // The first file's claim went with the assignment, so it can be taken again at once.
  const FileClaim again = FileClaim::Take(RealReplacer(), name_, LockWait::kNoWait);
  EXPECT_TRUE(again.Held());
}

TEST_F(FileClaimTest, AClaimWithoutWaitingIsRefusedWhileAnotherHoldsTheFile) {
  const FileClaim first = FileClaim::Take(RealReplacer(), name_, LockWait::kNoWait);
  ASSERT_TRUE(first.Held());
  const FileClaim second = FileClaim::Take(RealReplacer(), name_, LockWait::kNoWait);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(second.Error(), dos::kSharingViolation);
}

TEST_F(FileClaimTest, IsNotHeldWhenTheFileCannotBeClaimed) {
  const FileClaim missing =
      FileClaim::Take(RealReplacer(), directory_ + "/missing/moktap.###", LockWait::kWait);
  EXPECT_FALSE(missing.Held());
  EXPECT_EQ(missing.Error(), dos::kPathNotFound);

  FaultInjectingFileSystem files;
  files.FailCall(Operation::kClaimFile, 1, dos::kLockViolation);
  const FileClaim refused = FileClaim::Take(files, name_, LockWait::kWait);
  EXPECT_FALSE(refused.Held());
  EXPECT_EQ(refused.Error(), dos::kLockViolation);
  EXPECT_EQ(files.Calls(Operation::kReleaseClaim), 0);
}

// A claim another holder keeps is tried again until the wait is over, then given up with the
// holder's sharing violation; one let go meanwhile is taken at the next try.
TEST_F(FileClaimTest, AClaimWithinAWaitGivesUpWhenTheWaitIsOver) {
  Replacer& replacer = RealReplacer();
  FakeClock clock;
  FileClaim holder = FileClaim::Take(replacer, name_, LockWait::kNoWait);
  ASSERT_TRUE(holder.Held());
  const FileClaim refused = FileClaim::TakeWithin(replacer, clock, name_, std::chrono::seconds(2));
  EXPECT_FALSE(refused.Held());
  EXPECT_EQ(refused.Error(), dos::kSharingViolation);
  EXPECT_GE(clock.Now(), std::chrono::seconds(2));
  EXPECT_LT(clock.Now(), std::chrono::seconds(3));
  holder.Release();
  const std::chrono::nanoseconds before = clock.Now();
  const FileClaim taken = FileClaim::TakeWithin(replacer, clock, name_, std::chrono::seconds(2));
  EXPECT_TRUE(taken.Held());
  EXPECT_EQ(clock.Now(), before);
}

}  // namespace
}  // namespace board
