// SPDX-License-Identifier: MIT
#include "linux_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "fault_injecting_linux_calls.h"
#include "file_contents.h"
#include "files/channels.h"
#include "files/dos_errors.h"
#include "files/file_helpers.h"
#include "forwarding_linux_calls.h"
#include "model_display.h"
#include "scratch_directory.h"
#include "screen/console.h"
#include "screen/text_screen.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using Call = FaultInjectingLinuxCalls::Operation;

// The Linux file system over Linux calls that a test can make fail, in a scratch directory
// that is the current directory while a test runs.
class LinuxFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(scratch_.Path());
  }
  void TearDown() override { fs::current_path(previous_); }

  ScratchDirectory scratch_{"linux-file-system-test"};
  fs::path previous_;
  FaultInjectingLinuxCalls calls_;
  LinuxFileSystem files_{calls_};
};

TEST_F(LinuxFileSystemTest, ErrnoValuesReachTheChannelsAndHelpersAsDosCodes) {
  TextScreen screen;
  ModelDisplay display;
  Console console(screen, display);
  ChannelTable channels(files_, files_, console);
  console.AttachChannels(&channels);
  // A full disk, a file too large and a spent quota all read as the full disk of DOS.
  for (const int error : {ENOSPC, EFBIG, EDQUOT, EIO}) {
    WriteAll("out.txt", "");
    channels.RewriteFile("out.txt", 2);
    ASSERT_EQ(Number(channels.ErrCode()), 0);
    calls_.FailCall(Call::kWrite, 1, error);
    channels.WriteLine(2, "abcdef");
    channels.CloseFile(2);
    EXPECT_EQ(Number(channels.ChannelFault(2)), error == EIO ? 23 : 61) << "errno " << error;
  }

  FileHelpers helpers(files_);
  const struct {
    Call call;
    int error;
    uint16_t dos_error;
  } cases[] = {
      {Call::kUnlink, EACCES, 75}, {Call::kUnlink, EPERM, 75}, {Call::kUnlink, EROFS, 75},
      {Call::kUnlink, EBUSY, 87},  {Call::kRename, EXDEV, 74}, {Call::kRename, EEXIST, 58},
      {Call::kRename, EACCES, 75}, {Call::kRename, EBUSY, 87},
  };
  for (const auto& c : cases) {
    WriteAll("DIR15", "listing");
    calls_.FailCall(c.call, 1, c.error);
    if (c.call == Call::kUnlink) {
      helpers.DeleteFile("DIR15");
    } else {
      helpers.RenameFile("DIR15", "DIR16");
    }
    EXPECT_EQ(Number(helpers.DosError()), c.dos_error) << "errno " << c.error;
    EXPECT_EQ(ReadAll("DIR15"), "listing") << "errno " << c.error;
  }
}

// A gathered write writes its pieces in order with one call, and says how much of them a
// short write took.
TEST_F(LinuxFileSystemTest, AGatheredWriteWritesThePiecesInOrder) {
  const SysResult<int> opened =
      files_.Open("out.txt", Access::kWrite, Sharing::kCompatibility, Creation::kCreateNew);
  ASSERT_TRUE(opened.ok());
  const WritePiece pieces[] = {{"one ", 4}, {"two ", 4}, {"three", 5}};
  EXPECT_EQ(files_.WriteGathered(opened.value, pieces, 3).value, 13u);
  calls_.ShortWrite(1, 6);
  EXPECT_EQ(files_.WriteGathered(opened.value, pieces, 3).value, 6u);
  calls_.FailCall(Call::kWrite, 1, ENOSPC);
  EXPECT_EQ(files_.WriteGathered(opened.value, pieces, 3).error, dos::kDiskFull);
  EXPECT_EQ(calls_.Calls(Call::kWrite), 3);
  EXPECT_EQ(Number(files_.Close(opened.value)), 0);
  EXPECT_EQ(ReadAll("out.txt"), "one two threeone tw");
}

// Real calls that count the write-backs started.
class WriteBackCounter : public ForwardingLinuxCalls {
 public:
  WriteBackCounter() : ForwardingLinuxCalls(RealLinuxCalls()) {}
  void StartWriteBack(int fd) override {
    ++started;
    ForwardingLinuxCalls::StartWriteBack(fd);
  }
  int started = 0;
};

// A large write starts the disk writing what it wrote; a small one leaves it to the Sync.
TEST_F(LinuxFileSystemTest, ALargeWriteStartsTheDiskWriting) {
  WriteBackCounter calls;
  LinuxFileSystem files(calls);
  const SysResult<int> opened =
      files.Open("out.txt", Access::kWrite, Sharing::kCompatibility, Creation::kCreateNew);
  ASSERT_TRUE(opened.ok());
  const std::string block(512 * 1024, 'x');
  EXPECT_EQ(files.Write(opened.value, "line\r\n", 6).value, 6u);
  EXPECT_EQ(calls.started, 0);
  EXPECT_EQ(files.Write(opened.value, block.data(), block.size()).value, block.size());
  EXPECT_EQ(calls.started, 1);
  const WritePiece pieces[] = {{block.data(), block.size()}};
  EXPECT_EQ(files.WriteGathered(opened.value, pieces, 1).value, block.size());
  EXPECT_EQ(calls.started, 2);
  EXPECT_EQ(Number(files.Close(opened.value)), 0);
  EXPECT_EQ(ReadAll("out.txt").size(), 6 + 2 * block.size());
}

// A range is copied inside the kernel from where the caller says, to where the copy's file
// is, and the source's own position stays: 0 at its end; where the kernel copies no ranges
// between the two files the caller is told to copy by hand; a full disk is a full disk.
TEST_F(LinuxFileSystemTest, ARangeIsCopiedFromTheGivenOffsetToTheCopysPosition) {
  WriteAll("in.txt", "0123456789");
  const SysResult<int> in =
      files_.Open("in.txt", Access::kRead, Sharing::kCompatibility, Creation::kExistingOnly);
  const SysResult<int> out =
      files_.Open("out.txt", Access::kWrite, Sharing::kCompatibility, Creation::kCreateNew);
  ASSERT_TRUE(in.ok() && out.ok());
  char first[2];
  ASSERT_EQ(files_.Read(in.value, first, 2).value, 2u);
  EXPECT_EQ(files_.CopyRange(in.value, 4, out.value, 3).value, 3u);
  EXPECT_EQ(files_.CopyRange(in.value, 8, out.value, 5).value, 2u);
  EXPECT_EQ(files_.CopyRange(in.value, 10, out.value, 5).value, 0u);
  ASSERT_EQ(files_.Read(in.value, first, 2).value, 2u);
  EXPECT_EQ(std::string(first, 2), "23");
  calls_.FailCall(Call::kWrite, 1, EXDEV);
  EXPECT_EQ(files_.CopyRange(in.value, 0, out.value, 5).error, dos::kInvalidFunction);
  calls_.FailCall(Call::kWrite, 1, ENOSPC);
  EXPECT_EQ(files_.CopyRange(in.value, 0, out.value, 5).error, dos::kDiskFull);
  EXPECT_EQ(Number(files_.Close(in.value)), 0);
  EXPECT_EQ(Number(files_.Close(out.value)), 0);
  EXPECT_EQ(ReadAll("out.txt"), "45689");
}

// A listing cut short while its copy stands unwritten for it leaves a copy that cannot be
// made: a fault of both channels, whether the kernel or the channels copy the bytes.
TEST_F(LinuxFileSystemTest, AListingCutShortUnderAnUnwrittenCopyIsAFault) {
  for (const bool by_hand : {false, true}) {
    std::string listing;
    while (listing.size() < 100000) listing += "FILE.ZIP  1234  12-01-26  Text\r\n";
    WriteAll("LISTING", listing);
    WriteAll("COPY", "");
    TextScreen screen;
    ModelDisplay display;
    Console console(screen, display);
    ChannelTable channels(files_, files_, console);
    console.AttachChannels(&channels);
    channels.OpenFile("LISTING", 1, 0, mode_word::kInput);
    channels.RewriteFile("COPY", 2);
    channels.MirrorInput(1, 2);
    ASSERT_FALSE(channels.AtEnd(1));
    channels.PassPeekedLines(1, 2, LeadingPlainLines(channels.ReadAhead(1)).bytes);
    fs::resize_file("LISTING", 100);
    if (by_hand) calls_.FailCall(Call::kWrite, 1, EXDEV);
    channels.WriteLine(2, "changed");
    channels.CloseAll();
    EXPECT_EQ(channels.ChannelFault(2), dos::kDataError) << by_hand;
    EXPECT_EQ(channels.ChannelFault(1), dos::kDataError) << by_hand;
  }
}

TEST_F(LinuxFileSystemTest, ReplaceByTemporaryGivesTheTargetsModeAndFlushesTheDirectory) {
  WriteAll("LISTING", "old");
  ASSERT_EQ(chmod("LISTING", 0640), 0);
  WriteAll("copy.###", "new");
  EXPECT_EQ(files_.ReplaceByTemporary("copy.###", "LISTING").end, TemporaryEnd::kReplaced);
  EXPECT_EQ(ReadAll("LISTING"), "new");
  EXPECT_FALSE(fs::exists("copy.###"));
  EXPECT_EQ(fs::status("LISTING").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(calls_.Calls(Call::kOpenDirectory), 1);
  EXPECT_EQ(calls_.Calls(Call::kSync), 1);

  const struct {
    const char* name;
    Call failing;
    int error;
    TemporaryEnd end;
    uint16_t dos_error;
    const char* listing;  // what the target holds afterwards
  } cases[] = {
      // Only a privileged process may give a file away: the mode is still copied.
      {"a refused change of owner", Call::kChangeOwner, EPERM, TemporaryEnd::kReplaced, 0, "newer"},
      {"a refused change of mode", Call::kChangePermissions, EPERM,
       TemporaryEnd::kAttributesRefused, 5, "new"},
      {"a refused rename", Call::kRename, EACCES, TemporaryEnd::kRenameRefused, 5, "new"},
      // The rename stands, so it is no failure of the replacement.
      {"a failing directory flush", Call::kSync, EIO, TemporaryEnd::kReplaced, 0, "newer"},
  };
  for (const auto& c : cases) {
    WriteAll("LISTING", "new");
    ASSERT_EQ(chmod("LISTING", 0604), 0);
    WriteAll("copy.###", "newer");
    calls_.FailCall(c.failing, 1, c.error);
    const TemporaryResult result = files_.ReplaceByTemporary("copy.###", "LISTING");
    EXPECT_EQ(result.end, c.end) << c.name;
    EXPECT_EQ(Number(result.error), c.dos_error) << c.name;
    EXPECT_EQ(ReadAll("LISTING"), c.listing) << c.name;
    if (c.end == TemporaryEnd::kReplaced) {
      EXPECT_EQ(fs::status("LISTING").permissions(),
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read)
          << c.name;
    }
  }
}

TEST_F(LinuxFileSystemTest, ReplaceByTemporaryMakesAMissingTarget) {
  WriteAll("copy.###", "new");
  EXPECT_EQ(files_.ReplaceByTemporary("copy.###", "LISTING").end, TemporaryEnd::kReplaced);
  EXPECT_EQ(ReadAll("LISTING"), "new");
  EXPECT_FALSE(fs::exists("copy.###"));
}

TEST_F(LinuxFileSystemTest, ClaimFileClosesAndRemovesTheFileItCouldNotLock) {
  calls_.FailCall(Call::kLockExclusive, 1, ENOLCK);
  const SysResult<int> lock = files_.ClaimFile("moktap.###", LockWait::kWait);
  EXPECT_EQ(Number(lock.error), 33);
  EXPECT_EQ(calls_.Calls(Call::kClose), 1);
  EXPECT_FALSE(fs::exists("moktap.###"));

  const SysResult<int> held = files_.ClaimFile("moktap.###", LockWait::kWait);
  ASSERT_TRUE(held.ok());
  files_.ReleaseClaim(held.value);
  EXPECT_EQ(calls_.Calls(Call::kClose), 2);
}

TEST_F(LinuxFileSystemTest, ClaimFileFollowsTheNameWhenTheLastHolderMovedItsFile) {
  // The holder before us renames its file over its target just as our lock is granted.
  WriteAll("moktap.###", "the last holder's text");
  bool moved = false;
  calls_.BeforeEachCall([&](Call call) {
    if (call != Call::kStatusOf || moved) return;
    moved = true;
    fs::rename("moktap.###", "UPDESC.1");
  });
  const SysResult<int> held = files_.ClaimFile("moktap.###", LockWait::kWait);
  ASSERT_TRUE(held.ok());
  EXPECT_TRUE(moved);
  const SysResult<FileStatus> claimed = files_.StatusOf(held.value);
  const SysResult<FileStatus> named = files_.Status("moktap.###", LinkHandling::kNoFollow);
  ASSERT_TRUE(claimed.ok() && named.ok());
  EXPECT_EQ(claimed.value.identity.file_index, named.value.identity.file_index);
  EXPECT_EQ(ReadAll("UPDESC.1"), "the last holder's text");
  files_.ReleaseClaim(held.value);
}

TEST_F(LinuxFileSystemTest, WritesToAFullDeviceAnswerDiskFull) {
  const SysResult<int> full =
      files_.Open("/dev/full", Access::kWrite, Sharing::kCompatibility, Creation::kExistingOnly);
  if (!full.ok()) GTEST_SKIP() << "no /dev/full here";
  const SysResult<size_t> written = files_.Write(full.value, "x", 1);
  EXPECT_EQ(Number(written.error), 39);
  EXPECT_EQ(Number(files_.Close(full.value)), 0);
}

}  // namespace
}  // namespace board
