// SPDX-License-Identifier: MIT
#include "dos_replacement.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cleaner.h"
#include "fake_clock.h"
#include "file_contents.h"
#include "files/dos_errors.h"
#include "files/dos_names.h"
#include "model_display.h"
#include "program/layer.h"
#include "scratch_directory.h"

namespace board::dos {
namespace {

namespace fs = std::filesystem;

// What a test machine does when a call would run after it was stopped.
struct MachineStopped {};

// DOS's calls over real files in a scratch directory, with the refusals DOS gives (a held
// file under SHARE, a rename refused) on chosen calls, and a machine that stops after a
// chosen number of changes to the disk.
class FakeDosCalls final : public ReplacementCalls {
 public:
  // kCount sizes the counters below and, in a table of cases, means that no call is refused.
  enum class Call { kOpenExclusively, kRename, kDelete, kCount };

  explicit FakeDosCalls(FileSystem& files) : files_(files) {}

  // The `nth` call of `call` from now on (1 for the next one) is refused with `error`.
  void Refuse(Call call, int nth, DosErrorNumber error) {
    // Stored as a number counted from the fake's start: after three renames, `nth` 1 refuses
    // rename 4.
    refusals_.push_back({call, calls_[static_cast<size_t>(call)] + nth, error});
  }
  // The machine stops right before the change to the disk after `changes` more.
  void StopAfter(int changes) { stop_after_ = changes_ + changes; }
  void KeepRunning() { stop_after_.reset(); }
  [[nodiscard]] int Changes() const { return changes_; }

  SysResult<uint16_t> Attributes(const std::string& name) override {
    if (!fs::exists(name)) return {0, kFileNotFound};
    // The host's files have no DOS attributes, so a map holds them by name; a name never set reads
    // as 0.
    return {attributes_[name], kNone};
  }
  DosErrorNumber SetAttributes(const std::string& name, uint16_t attributes) override {
    if (!fs::exists(name)) return kFileNotFound;
    // Counted after the check, as a call on a missing file changes nothing on the disk.
    Change();
    attributes_[name] = attributes;
    return kNone;
  }
  DosErrorNumber Delete(const std::string& name) override {
    // The refusal is asked for first, so the call counts even when the file is missing.
    if (const DosErrorNumber error = Refusal(Call::kDelete); error != kNone) return error;
    if (!fs::exists(name)) return kFileNotFound;
    Change();
    fs::remove(name);
    return kNone;
  }
  DosErrorNumber Rename(const std::string& from, const std::string& to) override {
    if (const DosErrorNumber error = Refusal(Call::kRename); error != kNone) return error;
    if (!fs::exists(from)) return kFileNotFound;
    // DOS renames over nothing.
    if (fs::exists(to)) return kAccessDenied;
    Change();
    fs::rename(from, to);
    return kNone;
  }
  DosErrorNumber OpenExclusively(const std::string& name) override {
    if (const DosErrorNumber error = Refusal(Call::kOpenExclusively); error != kNone) return error;
    return fs::exists(name) ? kNone : kFileNotFound;
  }
  SysResult<FileIdentity> Identity(const std::string& name) override {
    const SysResult<FileStatus> status = files_.Status(name, LinkHandling::kFollow);
    return {status.value.identity, status.error};
  }
  DosErrorNumber WriteCommitted(const std::string& name, std::string_view bytes) override {
    // The journal's write is one change, so a stop here leaves either the whole journal or none.
    Change();
    WriteAll(name, bytes);
    return kNone;
  }
  SysResult<std::string> ReadSmall(const std::string& name) override {
    if (!fs::exists(name)) return {{}, kFileNotFound};
    return {ReadAll(name), kNone};
  }
  std::vector<std::string> FindNames(const std::string& pattern) override {
    const fs::path path(pattern);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path.parent_path())) {
      // Bare names, as DOS gives them; the caller joins the directory on again.
      const std::string name = entry.path().filename().string();
      if (MatchesDosPattern(path.filename().string(), name)) names.push_back(name);
    }
    return names;
  }
  std::string FullName(const std::string& name) override {
    // Worked out without a look at the file, and in capitals, so that two spellings of one path
    // compare equal.
    return UpperAscii(fs::absolute(name).lexically_normal().string());
  }

 private:
  struct Refused {
    Call call;
    int on_call;
    DosErrorNumber error;
  };
  DosErrorNumber Refusal(Call call) {
    // Counted before the search, so the first call is number 1, and a refused call counts too:
    // with 1 and 2 refused, the third goes through.
    const int number = ++calls_[static_cast<size_t>(call)];
    for (const Refused& refused : refusals_) {
      if (refused.call == call && refused.on_call == number) return refused.error;
    }
    return kNone;
  }
  void Change() {
    // Thrown before the change is made or counted. As changes_ then stays at the mark, each later
    // change throws too, until KeepRunning.
    if (stop_after_ && changes_ == *stop_after_) throw MachineStopped{};
    ++changes_;
  }

  FileSystem& files_;
  // One counter for each kind of call, never set back; a test that wants to count from 1 in each
  // case makes a new fake.
  std::array<int, static_cast<size_t>(Call::kCount)> calls_{};
  std::vector<Refused> refusals_;
  std::optional<int> stop_after_;
  int changes_ = 0;
  std::map<std::string, uint16_t> attributes_;
};

using Call = FakeDosCalls::Call;

// Each test gets its own scratch directory with a listing, its cleaned copy and an older backup,
// told apart by their texts, so that a check of the contents shows which file ended up under which
// name.
class DosReplacementTest : public ::testing::Test {
 protected:
  // Also called from inside tests, to put the three files back before the next case.
  void SetUp() override {
    paths_ = {Path("DIR15"), Path("DIR15.###"), Path("DIR15.BAK")};
    WriteAll(paths_.listing, "old listing");
    WriteAll(paths_.copy, "cleaned copy");
    WriteAll(paths_.backup, "older backup");
  }
  std::string Path(std::string_view name) const { return (scratch_.Path() / name).string(); }
  // nullopt for a missing file, so that it differs from an empty one.
  std::optional<std::string> Contents(std::string_view name) const {
    if (!fs::exists(Path(name))) return std::nullopt;
    return ReadAll(Path(name));
  }
  // The identity at the moment of the call: a test of a changed listing has to take it before the
  // change.
  FileIdentity Scanned() {
    return RealFileSystem().Status(paths_.listing, LinkHandling::kFollow).value.identity;
  }

  ScratchDirectory scratch_{"dos-replacement-test"};
  ReplacementPaths paths_;
  FakeDosCalls calls_{RealFileSystem()};
};

TEST_F(DosReplacementTest, TheListingReplacementAnswersDosRefusalsInItsOutcomes) {
  struct Case {
    const char* what;
    Call call;
    DosErrorNumber error;
    AttemptOutcome outcome;
    std::optional<std::string> listing, copy, backup;
  };
  // The first delete is that of the older backup, so refusing it leaves all three files as they
  // were; the journal's delete is the second and goes through.
  const Case cases[] = {
      {"nothing refused", Call::kCount, kNone, AttemptOutcome::kReplaced, "cleaned copy",
       std::nullopt, "old listing"},
      {"another node holds it under SHARE", Call::kOpenExclusively, kSharingViolation,
       AttemptOutcome::kHeldOpen, "old listing", "cleaned copy", "older backup"},
      {"the old backup cannot go", Call::kDelete, kAccessDenied, AttemptOutcome::kBackupRefused,
       "old listing", "cleaned copy", "older backup"},
      // Opened by a node between the check and the rename: the older backup is gone by then.
      {"the rename of the listing is refused", Call::kRename, kAccessDenied,
       AttemptOutcome::kHeldOpen, "old listing", "cleaned copy", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    FakeDosCalls calls(RealFileSystem());
    if (c.call != Call::kCount) calls.Refuse(c.call, 1, c.error);
    const AttemptResult result = AttemptReplacement(calls, paths_, Scanned());
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(Contents("DIR15"), c.listing);
    EXPECT_EQ(Contents("DIR15.###"), c.copy);
    EXPECT_EQ(Contents("DIR15.BAK"), c.backup);
    EXPECT_FALSE(fs::exists(Path("DIR15.JRN")));
  }
}

TEST_F(DosReplacementTest, ARefusedSecondRenamePutsTheListingBack) {
  // Rename 1 moves the listing to the backup, 2 would give the copy its name and is refused, 3
  // takes the backup back to DIR15 and goes through.
  calls_.Refuse(Call::kRename, 2, kAccessDenied);
  const AttemptResult result = AttemptReplacement(calls_, paths_, Scanned());
  EXPECT_EQ(result.outcome, AttemptOutcome::kReplaceFailed);
  EXPECT_EQ(Contents("DIR15"), "old listing");
  EXPECT_EQ(Contents("DIR15.###"), "cleaned copy");
  EXPECT_FALSE(fs::exists(Path("DIR15.JRN")));
}

TEST_F(DosReplacementTest, AListingChangedSinceTheScanIsNotReplaced) {
  const FileIdentity scanned = Scanned();
  // The new text has 28 bytes against 11, so the identity differs by size even when both writes
  // get the same time.
  WriteAll(paths_.listing, "old listing, and a new entry");
  EXPECT_EQ(AttemptReplacement(calls_, paths_, scanned).outcome, AttemptOutcome::kListingChanged);
  EXPECT_EQ(Contents("DIR15"), "old listing, and a new entry");
  EXPECT_EQ(Contents("DIR15.###"), "cleaned copy");
}

TEST_F(DosReplacementTest, TheStamperReplacementKeepsTheDescriptionThroughRefusals) {
  struct Case {
    const char* what;
    int refused_rename;  // 0 for none
    TemporaryEnd end;
    std::string description;
  };
  // Rename 1 moves UPDESC.3 to moktap.OLD, 2 gives the stamped file its name. With 2 refused,
  // rename 3 brings the plain file back.
  for (const Case& c :
       {Case{"nothing refused", 0, TemporaryEnd::kReplaced, "stamped"},
        Case{"the first rename refused", 1, TemporaryEnd::kRenameRefused, "plain"},
        Case{"the second rename refused", 2, TemporaryEnd::kRenameRefused, "plain"}}) {
    SCOPED_TRACE(c.what);
    WriteAll(Path("UPDESC.3"), "plain");
    WriteAll(Path("moktap.###"), "stamped");
    FakeDosCalls calls(RealFileSystem());
    (void)calls.SetAttributes(Path("UPDESC.3"), 0x21);
    if (c.refused_rename != 0) calls.Refuse(Call::kRename, c.refused_rename, kAccessDenied);
    EXPECT_EQ(ReplaceFileByTemporary(calls, Path("moktap.###"), Path("UPDESC.3")).end, c.end);
    EXPECT_EQ(Contents("UPDESC.3"), c.description);
    // The description keeps its attributes.
    EXPECT_EQ(calls.Attributes(Path("UPDESC.3")).value, 0x21);
    for (const char* leftover : {"moktap.OLD", "moktap.JRN"}) {
      EXPECT_FALSE(fs::exists(Path(leftover))) << leftover;
    }
    // A refused replacement leaves the temporary; after a good one there is nothing to remove,
    // which is no error.
    fs::remove(Path("moktap.###"));
  }
}

// Stops the machine before each change to the disk in turn; the next look at the target
// finds it whole, the old or the new file, with no journal left behind.
TEST_F(DosReplacementTest, AMachineStoppedAtAnyStepLeavesAStateTheNextRunFinishes) {
  struct Case {
    const char* what;
    std::string target, old_bytes, new_bytes;
    // Takes the fake as an argument, and the listing's case reads the scan's identity only when
    // run, since each round writes the files anew.
    std::function<void(FakeDosCalls&)> replace;
  };
  const Case cases[] = {
      {"the listing replacement", "DIR15", "old listing", "cleaned copy",
       [&](FakeDosCalls& calls) { (void)AttemptReplacement(calls, paths_, Scanned()); }},
      {"the stamper's replacement", "UPDESC.3", "plain", "stamped",
       [&](FakeDosCalls& calls) {
         (void)ReplaceFileByTemporary(calls, Path("moktap.###"), Path("UPDESC.3"));
       }},
  };
  for (const Case& c : cases) {
    // Goes on until a run ends without a stop, so the number of steps need not be known. The
    // listing's replacement makes 7 changes: the journal, two for the old backup (attributes,
    // delete), two renames, two for the journal's removal. Stops 0 to 6 throw and 7 runs through.
    for (int stop = 0;; ++stop) {
      SCOPED_TRACE(std::string(c.what) + ", stopped after " + std::to_string(stop) + " changes");
      SetUp();
      WriteAll(Path("UPDESC.3"), "plain");
      WriteAll(Path("moktap.###"), "stamped");
      FakeDosCalls calls(RealFileSystem());
      calls.StopAfter(stop);
      bool stopped = false;
      try {
        c.replace(calls);
      } catch (const MachineStopped&) {
        stopped = true;
      }
      // Without this the first change of the recovery would throw again, outside the try.
      calls.KeepRunning();
      (void)FinishReplacementsOf(calls, Path(c.target));
      const std::optional<std::string> target = Contents(c.target);
      ASSERT_TRUE(target.has_value());
      // Either text will do, as it depends on the stop: after 3 changes DIR15 is still there and
      // stays old; after 4 it has become the backup, and the recovery gives the copy its name.
      EXPECT_TRUE(*target == c.old_bytes || *target == c.new_bytes) << *target;
      for (const char* journal : {"DIR15.JRN", "moktap.JRN"}) {
        EXPECT_FALSE(fs::exists(Path(journal))) << journal;
      }
      // The listing replacement keeps the old listing as the backup once it went ahead.
      if (c.target == "DIR15" && *target == c.new_bytes) {
        EXPECT_EQ(Contents("DIR15.BAK"), "old listing");
      }
      if (c.target == "UPDESC.3") {
        // The stamper keeps no old file, whether the replacement or the recovery ended it.
        EXPECT_FALSE(fs::exists(Path("moktap.OLD")));
      }
      // Left after the checks, so that the run without a stop is checked as well.
      if (!stopped) break;
    }
  }
}

// The cleaner's retry through the portable layer, with the DOS replacement answering DOS's
// refusals: while the listing is held it shows the notice and tries again, then replaces it.
TEST_F(DosReplacementTest, TheCleanerRetriesWhileDosRefusesAndThenReplaces) {
  // The DOS replacements beside the real file system; claims are the real ones.
  class DosReplacer final : public Replacer {
   public:
    explicit DosReplacer(ReplacementCalls& calls) : calls_(calls) {}
    TemporaryResult ReplaceByTemporary(const std::string& t, const std::string& g) override {
      return ReplaceFileByTemporary(calls_, t, g);
    }
    AttemptResult AttemptReplacement(const ReplacementPaths& paths,
                                     const FileIdentity& scanned) override {
      // Without `dos::` the name would mean this method, which takes other arguments.
      return dos::AttemptReplacement(calls_, paths, scanned);
    }
    SysResult<int> ClaimFile(const std::string& p, LockWait w) override {
      return real_.ClaimFile(p, w);
    }
    void ReleaseClaim(int lock) override { real_.ReleaseClaim(lock); }

   private:
    ReplacementCalls& calls_;
    Replacer& real_ = RealReplacer();
  };
  const std::string stamp = " \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";
  // The first 32 characters end with one blank after the date. There the stamp takes the place of
  // the description, which goes to the next line; the cleaner has to bring back this line.
  const std::string entry = "FILENAME.ZIP     1234  12-01-26  Description";
  const std::string listing =
      entry.substr(0, 32) + stamp + "\r\n" + std::string(31, ' ') + "| Description\r\n";
  struct Case {
    const char* what;
    Call call;
    DosErrorNumber error;
  };
  for (const Case& c :
       {Case{"SHARE refuses the exclusive open", Call::kOpenExclusively, kSharingViolation},
        Case{"DOS refuses the rename", Call::kRename, kAccessDenied}}) {
    SCOPED_TRACE(c.what);
    WriteAll(paths_.listing, listing);
    // The fixture's copy and backup go, so that those found afterwards are the cleaner's own.
    fs::remove(paths_.copy);
    fs::remove(paths_.backup);
    FakeDosCalls calls(RealFileSystem());
    // Refused on the first two attempts, as while a node reads the listing.
    calls.Refuse(c.call, 1, c.error);
    // Numbers 1 and 2 from the start: each attempt ends at its refused call, so the third attempt
    // makes call 3. In the rename case, calls 3 and 4 are then the two renames of the replacement.
    calls.Refuse(c.call, 2, c.error);
    DosReplacer replacer(calls);
    ModelDisplay display;
    FakeClock clock;
    Layer layer(RealFileSystem(), replacer, display, clock);
    // Four pauses of 18 ticks are 72, near 4 seconds at about 18.2 ticks a second, above the 3
    // checked below.
    EXPECT_EQ(RunCleaner(layer, {paths_.listing}, CountdownPace{2, 1}), 0);
    // Two countdowns of two pauses of 18 ticks each ran before the third attempt.
    EXPECT_GE(clock.Now(), std::chrono::seconds(3));
    EXPECT_EQ(Contents("DIR15"), entry + "\r\n");
    EXPECT_EQ(Contents("DIR15.BAK"), listing);
    EXPECT_FALSE(fs::exists(paths_.copy));
  }
}

}  // namespace
}  // namespace board::dos
