#include "directory_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "dos_errors.h"
#include "fault_injecting_file_system.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using Operation = FaultInjectingFileSystem::Operation;

class DirectoryLockTest : public ::testing::Test {
 protected:
  void SetUp() override { directory_ = scratch_.Path().string(); }
  ScratchDirectory scratch_{"directory-lock-test"};
  std::string directory_;
};

TEST_F(DirectoryLockTest, ASecondProcessWaitsUntilTheLockIsReleased) {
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
    const DirectoryLock second = DirectoryLock::Acquire(RealFileSystem(), directory_);
    (void)!write(from_child[1], second.Held() ? "c" : "f", 1);
    _exit(0);
  }
  close(to_child[0]);
  close(from_child[1]);
  auto lock = std::make_unique<DirectoryLock>(DirectoryLock::Acquire(RealFileSystem(), directory_));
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

TEST_F(DirectoryLockTest, IsReleasedWhenItGoesOrMoves) {
  DirectoryLock first = DirectoryLock::Acquire(RealFileSystem(), directory_);
  ASSERT_TRUE(first.Held());
  DirectoryLock moved = std::move(first);
  EXPECT_FALSE(first.Held());
  EXPECT_TRUE(moved.Held());
  fs::create_directory(directory_ + "/other");
  moved = DirectoryLock::Acquire(RealFileSystem(), directory_ + "/other");
  EXPECT_TRUE(moved.Held());
  // The directory's lock went with the assignment, so it can be taken again at once.
  const DirectoryLock again = DirectoryLock::Acquire(RealFileSystem(), directory_);
  EXPECT_TRUE(again.Held());
}

TEST_F(DirectoryLockTest, IsNotHeldWhenTheDirectoryCannotBeLocked) {
  EXPECT_FALSE(DirectoryLock::Acquire(RealFileSystem(), directory_ + "/missing").Held());

  FaultInjectingFileSystem files;
  files.FailCall(Operation::kHoldLock, 1, dos::kLockViolation);
  EXPECT_FALSE(DirectoryLock::Acquire(files, directory_).Held());
  EXPECT_EQ(files.Calls(Operation::kReleaseLock), 0);
}

}  // namespace
}  // namespace board
