// SPDX-License-Identifier: MIT
#include "windows_file_system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "file_contents.h"
#include "file_holder.h"
#include "files/dos_errors.h"
#include "scratch_directory.h"
#include "windows_calls.h"

namespace board {
namespace {

namespace fs = std::filesystem;

// Runs the Windows file system on real files in a scratch directory and checks what it leaves on
// the disk. The tests prepare files with plain helpers or direct Win32 calls, act through one file
// system object, then read the result back past it. They go from error numbers, status and share
// modes to replacements, claims and names. A claim is a locked handle that follows its file
// through renames, so the claim tests move files under a held claim and ask which file was
// reached.
class WindowsFileSystemTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (scratch_.Path() / name).string(); }

  ScratchDirectory scratch_{"windows-files"};
  // Declared after the directory, so it is destroyed first: its read-ahead and write-behind are
  // gone before the directory object is.
  WindowsFileSystem files_;
};

TEST_F(WindowsFileSystemTest, Win32RefusalsAnswerDosNumbers) {
  WriteAll(Path("FILE"), "x");
  fs::create_directory(scratch_.Path() / "SUB");
  struct Case {
    const char* name;
    std::string path;
    Creation creation;
    DosErrorNumber error;
  };
  // The missing directory is asked for with kCreateIfMissing, since OPEN_ALWAYS makes a missing
  // file but never a missing directory. The existing directory is refused because Open does not
  // pass FILE_FLAG_BACKUP_SEMANTICS, without which CreateFileW opens no directory.
  const Case cases[] = {
      {"a missing file", Path("ABSENT"), Creation::kExistingOnly, dos::kFileNotFound},
      {"a missing directory", Path("NOWHERE\\FILE"), Creation::kCreateIfMissing,
       dos::kPathNotFound},
      {"a directory opened as a file", Path("SUB"), Creation::kExistingOnly, dos::kAccessDenied},
      {"a new file of a name that exists", Path("FILE"), Creation::kCreateNew, dos::kFileExists},
  };
  for (const Case& c : cases) {
    const SysResult<int> opened =
        files_.Open(c.path, Access::kRead, Sharing::kCompatibility, c.creation);
    EXPECT_EQ(opened.error, c.error) << c.name;
    if (opened.ok()) (void)files_.Close(opened.value);
  }
  // Rename looks at the Win32 error before mapping it: 183 would otherwise become kAccessDenied,
  // and the caller could not tell a taken name from a refusal.
  EXPECT_EQ(files_.Rename(Path("FILE"), Path("SUB"), RenameMode::kNoReplace), dos::kRenameTarget);
  EXPECT_EQ(files_.Status(Path("ABSENT"), LinkHandling::kFollow).error, dos::kFileNotFound);
}

// The status is read from ntdll's classes of file information, which GetFileInformationByHandle
// is made of: it must say what that call says, for a file, a read-only hidden file of two
// names and a directory, and name one volume for all of them.
TEST_F(WindowsFileSystemTest, AnOpenFilesStatusIsWhatWin32SaysOfIt) {
  WriteAll(Path("LISTING"), "twelve bytes");
  WriteAll(Path("HIDDEN"), "x");
  // The second name makes the link count 2, so a status that always answered 1 would fail below.
  ASSERT_TRUE(CreateHardLinkW((scratch_.Path() / "SECOND").c_str(),
                              (scratch_.Path() / "HIDDEN").c_str(), nullptr));
  ASSERT_TRUE(SetFileAttributesW((scratch_.Path() / "HIDDEN").c_str(),
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  fs::create_directory(scratch_.Path() / "SUB");
  struct Case {
    const char* name;
    FileKind kind;
  };
  const Case cases[] = {{"LISTING", FileKind::kRegular},
                        {"HIDDEN", FileKind::kRegular},
                        {"SUB", FileKind::kDirectory}};
  std::optional<uint64_t> volume;
  for (const Case& c : cases) {
    // An access of 0 is enough to ask for the status, and FILE_FLAG_BACKUP_SEMANTICS is what lets
    // the same call open SUB, a directory.
    const HANDLE handle =
        CreateFileW((scratch_.Path() / c.name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << c.name;
    BY_HANDLE_FILE_INFORMATION win32{};
    ASSERT_TRUE(GetFileInformationByHandle(handle, &win32)) << c.name;
    const WindowsResult<WindowsStatus> status = RealWindowsCalls().StatusOf(handle);
    const WindowsResult<WindowsStatus> without = StatusWithoutVolume(handle);
    CloseHandle(handle);
    ASSERT_TRUE(status.ok() && without.ok()) << c.name;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 4294967298.
    const auto join = [](DWORD high, DWORD low) { return uint64_t{high} << 32 | low; };
    EXPECT_EQ(status.value.kind, c.kind) << c.name;
    EXPECT_EQ(status.value.attributes, win32.dwFileAttributes) << c.name;
    EXPECT_EQ(status.value.links, win32.nNumberOfLinks) << c.name;
    EXPECT_EQ(status.value.identity.file_index, join(win32.nFileIndexHigh, win32.nFileIndexLow))
        << c.name;
    EXPECT_EQ(static_cast<uint64_t>(status.value.identity.size),
              join(win32.nFileSizeHigh, win32.nFileSizeLow))
        << c.name;
    const FILETIME& written = win32.ftLastWriteTime;
    // A FILETIME counts steps of 100 nanoseconds from 1601. Taking off the steps up to 1970 and
    // multiplying by 100 gives nanoseconds since 1970: a count of 116444736000000001 becomes 100.
    EXPECT_EQ(status.value.identity.modified_ns,
              (static_cast<int64_t>(join(written.dwHighDateTime, written.dwLowDateTime)) -
               116444736000000000) *
                  100)
        << c.name;
    // Empty for the first file, which has nothing to agree with; each later file is held against
    // the one before it.
    if (volume) {
      EXPECT_EQ(status.value.identity.volume, *volume) << c.name;
    }
    volume = status.value.identity.volume;
    // Without the volume, the rest is the same.
    FileIdentity same = without.value.identity;
    EXPECT_EQ(same.volume, 0u) << c.name;
    // With the one field that may differ filled in, the identities can be compared whole, so size,
    // time and file index are all covered.
    same.volume = status.value.identity.volume;
    EXPECT_EQ(same, status.value.identity) << c.name;
    EXPECT_EQ(without.value.attributes, status.value.attributes) << c.name;
  }
  // The read-only attribute goes, because Windows refuses to delete a read-only file and the
  // directory has to be cleared.
  EXPECT_EQ(SetFileAttributesW((scratch_.Path() / "HIDDEN").c_str(), FILE_ATTRIBUTE_NORMAL), TRUE);

  // The layer's statuses of one file agree, by name and through a handle, asked twice.
  const SysResult<FileStatus> named = files_.Status(Path("LISTING"), LinkHandling::kNoFollow);
  const SysResult<int> opened =
      files_.Open(Path("LISTING"), Access::kRead, Sharing::kDenyNone, Creation::kExistingOnly);
  ASSERT_TRUE(named.ok() && opened.ok());
  for (int ask = 0; ask < 2; ++ask) {
    const SysResult<FileStatus> held = files_.StatusOf(opened.value);
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(held.value.identity, named.value.identity) << ask;
  }
  EXPECT_EQ(Number(files_.Close(opened.value)), 0);
  const SysResult<FileStatus> kind = files_.StatusForKind(Path("SUB"), LinkHandling::kFollow);
  ASSERT_TRUE(kind.ok());
  EXPECT_EQ(kind.value.kind, FileKind::kDirectory);
  EXPECT_EQ(files_.StatusForKind(Path("ABSENT"), LinkHandling::kFollow).error, dos::kFileNotFound);
}

TEST_F(WindowsFileSystemTest, TheModeBytesSharingBecomesTheShareMode) {
  WriteAll(Path("LISTING"), "x");
  struct Case {
    Sharing first;
    Access second;
    bool second_opens;
  };
  // Each row follows from ShareModeOf: kDenyWrite becomes FILE_SHARE_READ, which admits a second
  // reader and refuses a second writer, and kDenyRead becomes FILE_SHARE_WRITE, which does the
  // reverse.
  const Case cases[] = {
      {Sharing::kDenyAll, Access::kRead, false},
      {Sharing::kDenyWrite, Access::kRead, true},
      {Sharing::kDenyWrite, Access::kWrite, false},
      {Sharing::kDenyRead, Access::kRead, false},
      {Sharing::kDenyRead, Access::kWrite, true},
      {Sharing::kDenyNone, Access::kReadWrite, true},
      {Sharing::kCompatibility, Access::kReadWrite, true},
  };
  for (const Case& c : cases) {
    const SysResult<int> first =
        files_.Open(Path("LISTING"), Access::kRead, c.first, Creation::kExistingOnly);
    ASSERT_TRUE(first.ok());
    // The second opener shares reading and writing, so its own share mode never conflicts with the
    // first one's read access. A refusal therefore comes from the first opener's mode.
    const SysResult<int> second =
        files_.Open(Path("LISTING"), c.second, Sharing::kDenyNone, Creation::kExistingOnly);
    EXPECT_EQ(second.ok(), c.second_opens) << static_cast<int>(c.first);
    if (second.ok()) {
      (void)files_.Close(second.value);
    } else {
      EXPECT_EQ(second.error, dos::kSharingViolation);
    }
    (void)files_.Close(first.value);
  }
}

TEST_F(WindowsFileSystemTest, TheReplacementKeepsTheTargetsAttributes) {
  WriteAll(Path("UPDESC.3"), "old");
  WriteAll(Path("UPDESC.TMP"), "new");
  const DWORD attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  ASSERT_TRUE(SetFileAttributesW((scratch_.Path() / "UPDESC.3").c_str(), attributes));
  // The target is made writable for the rename, as a read-only file cannot be replaced, and the
  // new file becomes read-only afterwards. The hidden attribute is put on the temporary before the
  // rename.
  const TemporaryResult result = files_.ReplaceByTemporary(Path("UPDESC.TMP"), Path("UPDESC.3"));
  EXPECT_EQ(result.end, TemporaryEnd::kReplaced) << Number(result.error);
  EXPECT_EQ(ReadAll(Path("UPDESC.3")), "new");
  EXPECT_FALSE(fs::exists(Path("UPDESC.TMP")));
  // Masked, because the system may set other attributes on the file, such as the archive one.
  EXPECT_EQ(GetFileAttributesW((scratch_.Path() / "UPDESC.3").c_str()) & attributes, attributes);
  SetFileAttributesW((scratch_.Path() / "UPDESC.3").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFileSystemTest, TheListingsBackupIsMadeAndTheCopyTakesItsAttributes) {
  WriteAll(Path("DIR15"), "old");
  WriteAll(Path("DIR15.###"), "new");
  const fs::path listing = scratch_.Path() / "DIR15";
  ASSERT_TRUE(SetFileAttributesW(listing.c_str(), FILE_ATTRIBUTE_READONLY));
  // Taken before the attempt, as the replacement compares the listing with this identity to notice
  // a change since the scan.
  const SysResult<FileStatus> scanned = files_.Status(Path("DIR15"), LinkHandling::kFollow);
  ASSERT_TRUE(scanned.ok());
  const AttemptResult result = files_.AttemptReplacement(
      {Path("DIR15"), Path("DIR15.###"), Path("DIR15.BAK")}, IdentityOf(scanned.value));
  EXPECT_EQ(result.outcome, AttemptOutcome::kReplaced) << Number(result.error);
  EXPECT_EQ(ReadAll(Path("DIR15")), "new");
  EXPECT_EQ(ReadAll(Path("DIR15.BAK")), "old");
  EXPECT_TRUE(GetFileAttributesW(listing.c_str()) & FILE_ATTRIBUTE_READONLY);
  // The backup holds the old listing and may be read-only too, so both names are made normal
  // before the directory is cleared.
  for (const char* name : {"DIR15", "DIR15.BAK"}) {
    SetFileAttributesW((scratch_.Path() / name).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(WindowsFileSystemTest, ARefusedStepOfTheReplacementLeavesTheListingAsItWas) {
  enum class Trouble { kBackupIsADirectory, kCopyHeldByAnotherOpener, kListingGone };
  const struct {
    const char* name;
    Trouble trouble;
    AttemptOutcome outcome;
  } cases[] = {
      {"the backup's name is a directory", Trouble::kBackupIsADirectory,
       AttemptOutcome::kBackupRefused},
      {"another opener holds the copy", Trouble::kCopyHeldByAnotherOpener,
       AttemptOutcome::kReplaceFailed},
      {"the listing is gone", Trouble::kListingGone, AttemptOutcome::kListingChanged},
  };
  const ReplacementPaths paths{Path("DIR15"), Path("DIR15.###"), Path("DIR15.BAK")};
  for (const auto& c : cases) {
    // The first case leaves a directory under the backup's name, so remove_all is used to give the
    // next case a free name. It accepts a name that is absent.
    fs::remove_all(paths.backup);
    WriteAll(paths.listing, "old");
    WriteAll(paths.copy, "new");
    // The scan comes before the trouble is made: for kListingGone, the listing must vanish between
    // the scan and the attempt.
    const SysResult<FileStatus> scanned = files_.Status(paths.listing, LinkHandling::kFollow);
    ASSERT_TRUE(scanned.ok());
    std::optional<FileHolder> holder;
    switch (c.trouble) {
      case Trouble::kBackupIsADirectory:
        fs::create_directory(paths.backup);
        break;
      case Trouble::kCopyHeldByAnotherOpener:
        holder.emplace(paths.copy, Hold::kRead);
        ASSERT_TRUE(holder->Held());
        break;
      case Trouble::kListingGone:
        fs::remove(paths.listing);
        break;
    }
    const AttemptResult result = files_.AttemptReplacement(paths, IdentityOf(scanned.value));
    // The holder lets go before the copy is read back here and written anew in the next round, so
    // its hold cannot disturb either.
    holder.reset();
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    EXPECT_EQ(ReadAll(paths.copy), "new") << c.name;
    // A listing that was removed has no contents to compare, and its outcome alone tells the
    // caller what happened.
    if (c.trouble != Trouble::kListingGone) {
      EXPECT_EQ(ReadAll(paths.listing), "old") << c.name;
      EXPECT_NE(Number(result.error), 0) << c.name;
    }
    if (c.trouble == Trouble::kCopyHeldByAnotherOpener) {
      // The backup made for the replacement is undone with it.
      EXPECT_FALSE(fs::exists(paths.backup)) << c.name;
    }
  }
}

TEST_F(WindowsFileSystemTest, AClaimedFileIsStillWrittenAndRenamedByItsHolder) {
  const SysResult<int> claim = files_.ClaimFile(Path("moktap.###"), LockWait::kNoWait);
  ASSERT_TRUE(claim.ok()) << Number(claim.error);
  // The holder's own channel writes the claimed file, and the replacement renames it.
  const SysResult<int> channel = files_.Open(Path("moktap.###"), Access::kWrite,
                                             Sharing::kCompatibility, Creation::kExistingOnly);
  // This open does not go through the name: Open finds the claim on the path and duplicates the
  // claim's handle, so no share mode is tested again.
  ASSERT_TRUE(channel.ok()) << Number(channel.error);
  ASSERT_TRUE(files_.Write(channel.value, "stamped", 7).ok());
  // Close also answers the error of a write made behind, so 0 here means that the seven bytes were
  // accepted.
  EXPECT_EQ(Number(files_.Close(channel.value)), 0);
  // The second claim opens the file, which is shared for all access, and is then refused by the
  // lock. ERROR_LOCK_VIOLATION is answered as kSharingViolation.
  EXPECT_EQ(files_.ClaimFile(Path("moktap.###"), LockWait::kNoWait).error, dos::kSharingViolation);
  // The rename succeeds with the claim still held, because the claim's handle was opened with
  // FILE_SHARE_DELETE.
  EXPECT_EQ(files_.ReplaceByTemporary(Path("moktap.###"), Path("UPDESC.3")).end,
            TemporaryEnd::kReplaced);
  files_.ReleaseClaim(claim.value);
  EXPECT_EQ(ReadAll(Path("UPDESC.3")), "stamped");
  EXPECT_FALSE(fs::exists(Path("moktap.###")));
  // A missing directory is answered at once; the claim's rounds of retrying are for a file being
  // removed, a link or a name that changed hands.
  EXPECT_EQ(files_.ClaimFile(Path("NOWHERE\\moktap.###"), LockWait::kNoWait).error,
            dos::kPathNotFound);
}

// The holder's opens of a claimed name reach the claimed file itself, as on Linux: a node that
// renames it away and puts a file of its own, or a second name of another file, under the name
// never has that file emptied or written.
TEST_F(WindowsFileSystemTest, OpensOfAClaimedNameReachTheClaimedFileWhateverTheNameHolds) {
  const fs::path copy = Path("DIR15.###");
  const fs::path moved = Path("MOVED");
  const fs::path other = Path("OTHER.DAT");
  enum class PutInstead { kItsOwnFile, kASecondName };
  for (const PutInstead put : {PutInstead::kItsOwnFile, PutInstead::kASecondName}) {
    const bool own = put == PutInstead::kItsOwnFile;
    WriteAll(other, "another file of the board");
    const SysResult<int> claim = files_.ClaimFile(copy.string(), LockWait::kNoWait);
    ASSERT_TRUE(claim.ok()) << Number(claim.error);
    // Moved by Win32 directly, so the file system is not told: its claim still lists DIR15.###
    // while the locked file is now called MOVED.
    ASSERT_TRUE(MoveFileExW(copy.c_str(), moved.c_str(), 0));
    if (own) {
      WriteAll(copy, "the node's own file");
    } else {
      // DIR15.### is now a second name of OTHER.DAT, so emptying whatever the name holds would
      // destroy that file's contents.
      ASSERT_TRUE(CreateHardLinkW(copy.c_str(), other.c_str(), nullptr));
    }
    // The first open empties the file and writes four bytes; the second must start at offset 0 and
    // write over them. A duplicated handle shares its file position with the claim's, so without
    // the seek in OpenClaimed the file would end as "copycopy".
    for (const Creation creation : {Creation::kEmptyExisting, Creation::kExistingOnly}) {
      const SysResult<int> channel =
          files_.Open(copy.string(), Access::kWrite, Sharing::kCompatibility, creation);
      ASSERT_TRUE(channel.ok()) << Number(channel.error);
      ASSERT_TRUE(files_.Write(channel.value, "copy", 4).ok());
      EXPECT_EQ(Number(files_.Close(channel.value)), 0);
    }
    EXPECT_EQ(ReadAll(moved), "copy") << own;
    EXPECT_EQ(ReadAll(other), "another file of the board") << own;
    if (own) {
      EXPECT_EQ(ReadAll(copy), "the node's own file");
    }
    // Closing the opens kept the claim.
    EXPECT_EQ(files_.ClaimFile(moved.string(), LockWait::kNoWait).error, dos::kSharingViolation);
    // Released before the names are removed, so that no open handle delays the removal and the
    // next round can use the same names.
    files_.ReleaseClaim(claim.value);
    fs::remove(moved);
    fs::remove(copy);
  }
}

TEST_F(WindowsFileSystemTest, AWaitingClaimIsGrantedOnlyOnceTheHolderLetsGo) {
  const SysResult<int> first = files_.ClaimFile(Path("moktap.###"), LockWait::kWait);
  ASSERT_TRUE(first.ok()) << Number(first.error);
  // Locks of two handles conflict also within one process, as between two nodes.
  std::atomic<bool> granted{false};
  // Written by the waiter and read here after the join, which orders the two; the flag alone is
  // looked at while the thread runs.
  SysResult<int> second;
  std::thread waiter([&] {
    second = files_.ClaimFile(Path("moktap.###"), LockWait::kWait);
    granted = true;
  });
  // Time for the waiter to reach the lock. A thread that starts late cannot fail the check below;
  // it merely makes it weaker.
  Sleep(200);
  EXPECT_FALSE(granted) << "the claim was granted while another held it";
  // The holder renames its file away, as the stamper does: the waiter's claim is on a new file
  // under the name.
  ASSERT_EQ(files_.ReplaceByTemporary(Path("moktap.###"), Path("UPDESC.3")).end,
            TemporaryEnd::kReplaced);
  // A waiter blocked on the old file now gets its lock, finds that the name no longer holds that
  // file, and goes round again to create and lock a new one.
  files_.ReleaseClaim(first.value);
  waiter.join();
  ASSERT_TRUE(second.ok()) << Number(second.error);
  const SysResult<FileStatus> claimed = files_.StatusOf(second.value);
  const SysResult<FileStatus> named = files_.Status(Path("moktap.###"), LinkHandling::kFollow);
  ASSERT_TRUE(claimed.ok() && named.ok());
  // Equal file indexes, one through the claim's handle and one through the name, show that the
  // waiter did not keep the file now called UPDESC.3.
  EXPECT_EQ(claimed.value.identity.file_index, named.value.identity.file_index);
  files_.ReleaseClaim(second.value);
}

// Names are their characters, whatever the code pages hold: a name outside them reaches its
// own file, never one whose name looks alike; a byte of code page 437 that begins no UTF-8
// sequence still reaches the file a DOS node named with it.
TEST_F(WindowsFileSystemTest, NamesAreTheirCharacters) {
  // Made through wide names, so the files carry exactly these characters and the layer's own
  // conversion plays no part in the setup.
  WriteAll(scratch_.Path() / L"\u00C7A.ZIP", "cedilla");
  WriteAll(scratch_.Path() / L"\u00D8RE.ZIP", "slashed");
  WriteAll(scratch_.Path() / L"ORE.ZIP", "plain");
  const std::string directory = scratch_.Path().string() + "\\";
  const auto contents = [&](const std::string& name) {
    const SysResult<int> opened =
        files_.Open(directory + name, Access::kRead, Sharing::kDenyNone, Creation::kExistingOnly);
    // The DOS number goes into the text, so a failed comparison shows why the open was refused.
    if (!opened.ok()) return std::string("error ") + std::to_string(Number(opened.error));
    char buffer[16];
    const SysResult<size_t> read = files_.Read(opened.value, buffer, sizeof buffer);
    (void)files_.Close(opened.value);
    // The buffer has no terminating NUL, so the length comes from the read.
    return std::string(buffer, read.value);
  };
  // C3 98 is the UTF-8 form of U+00D8. A conversion to a code page lacking it could fall back to a
  // plain O and open ORE.ZIP instead.
  EXPECT_EQ(contents("\xC3\x98RE.ZIP"), "slashed");
  EXPECT_EQ(contents("ORE.ZIP"), "plain");
  // The literal is split because A is a hexadecimal digit and would otherwise be taken into the
  // escape before it.
  EXPECT_EQ(contents("\xC3\x87"
                     "A.ZIP"),
            "cedilla");
  // 80 cannot begin a UTF-8 sequence, so it is read as code page 437, where it is the same letter
  // U+00C7.
  EXPECT_EQ(contents("\x80"
                     "A.ZIP"),
            "cedilla");
  SysResult<std::vector<std::string>> names = files_.ListDirectory(scratch_.Path().string());
  ASSERT_TRUE(names.ok());
  // The system's order of names is not fixed. Sorted by bytes, O (4F) comes before C3 87, and that
  // before C3 98.
  std::sort(names.value.begin(), names.value.end());
  EXPECT_EQ(names.value, (std::vector<std::string>{"ORE.ZIP",
                                                   "\xC3\x87"
                                                   "A.ZIP",
                                                   "\xC3\x98RE.ZIP"}));
}

TEST_F(WindowsFileSystemTest, TheRealPathIsFullAndTheListingIsTheDirectorysNames) {
  WriteAll(Path("Upload.Zip"), "x");
  const SysResult<std::string> real = files_.RealPath(Path("UPLOAD.ZIP"));
  ASSERT_TRUE(real.ok());
  EXPECT_EQ(real.value.substr(1, 2), ":\\");
  // The handle's final path may give the stored spelling, while the path built from the name asked
  // for can keep its capitals, so both are accepted.
  EXPECT_TRUE(real.value.ends_with("\\Upload.Zip") || real.value.ends_with("\\UPLOAD.ZIP"))
      << real.value;
  EXPECT_EQ(files_.RealPath(Path("ABSENT")).error, dos::kFileNotFound);
  const SysResult<std::vector<std::string>> names = files_.ListDirectory(scratch_.Path().string());
  ASSERT_TRUE(names.ok());
  // The search also finds "." and "..", which ListDirectory drops.
  EXPECT_EQ(names.value, std::vector<std::string>{"Upload.Zip"});
}

}  // namespace
}  // namespace board
