// SPDX-License-Identifier: MIT
// MOKTAP.EXE and ZENDUP.EXE in headless DOSBox against the Linux build, on one table of cases
// each: the bytes they leave in the board's files, the screens they leave (cell by cell
// against the screen model of the same run on Linux, on a colour, a CGA and a Hercules
// adapter), and an upload batch as a board runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cleaner.h"
#include "cleaner_command_line.h"
#include "dosbox_session.h"
#include "fake_clock.h"
#include "file_contents.h"
#include "model_display.h"
#include "program/layer.h"
#include "program/platform.h"
#include "program_run.h"
#include "scratch_directory.h"
#include "stamper.h"
#include "stamper_command_line.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

const std::string kStamp = " \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";
const std::string kIndent(31, ' ');
const std::string kEntry = "FILENAME.ZIP     1234  12-01-26  A description of the upload";
const std::string kStamped = kEntry.substr(0, 32) + kStamp;
const std::string kContinuation = kIndent + "| A description of the upload";

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// One file the program reads and rewrites, by its DOS name and its Linux name.
struct FileCase {
  const char* what;
  std::string dos_name;    // as the DOS program is given it (and as the batch line names it)
  std::string linux_name;  // the same file in the Linux run's directory
  std::string bytes;
};

// Upload descriptions, one per node, for the stamper.
std::vector<FileCase> DescriptionCases() {
  const std::string long_text(3000, 'd');
  return {
      {"a first line with text past column 33", "UPDESC.1", "UPDESC.1",
       Lines({kEntry, kContinuation})},
      {"a first line of exactly 32", "UPDESC.2", "UPDESC.2", Lines({kEntry.substr(0, 32), "next"})},
      {"a short first line", "UPDESC.3", "UPDESC.3", Lines({"short", "next"})},
      {"an empty description", "UPDESC.4", "UPDESC.4", ""},
      {"no line end, then Ctrl-Z", "UPDESC.5", "UPDESC.5", kEntry + "\x1A" + "after"},
      {"lines longer than a DOS channel buffer", "UPDESC.6", "UPDESC.6",
       Lines({kEntry + long_text, long_text}) + long_text},
  };
}

// Listings for the cleaner; the last one is named with a drive letter and backslashes.
std::vector<FileCase> ListingCases() {
  const std::string long_text(3000, 'l');
  return {
      {"stamped entries", "DIR1", "DIR1",
       Lines({"", "   Demo Board", kStamped, kContinuation, kEntry, kStamped, kContinuation})},
      {"the continuation mend", "DIR2", "DIR2",
       Lines({kStamped, kEntry, kStamped, "abc", kStamped, kIndent + "|", "end"})},
      {"Ctrl-Z ends the data", "DIR3", "DIR3",
       Lines({kStamped, kContinuation}) + "\x1A" + Lines({kStamped, kContinuation})},
      {"no stamps", "DIR4", "DIR4", Lines({kEntry, kEntry, "end"})},
      // A stamped line longer than a channel's buffer is kept as it is (the stamper writes
      // none): with 1 KB on DOS and 1 MB on Linux, that is the one length where they part.
      {"lines longer than a DOS channel buffer", "DIR5", "DIR5",
       Lines({kStamped, kIndent + "|" + long_text, long_text, kStamped, kContinuation})},
      {"a path with a drive letter and backslashes", "C:\\PCB\\GEN\\DIR15", "C:\\PCB\\GEN\\DIR15",
       Lines({"header", kStamped, kContinuation, "end"})},
  };
}

// The host file behind a DOS name on the session's drive.
fs::path DrivePath(const DosboxSession& session, std::string_view dos_name) {
  std::string name(dos_name);
  if (name.rfind("C:\\", 0) == 0) name.erase(0, 3);
  std::replace(name.begin(), name.end(), '\\', '/');
  return session.Drive() / name;
}

// The bytes of a file on the drive by its DOS name; nullopt when there is none.
std::optional<std::string> ReadDrive(const DosboxSession& session, std::string_view dos_name) {
  const fs::path path = DrivePath(session, dos_name);
  if (!fs::exists(path)) return std::nullopt;
  return ReadAll(path);
}

// Writes a case's file onto the drive, making its directories.
void PutOnDrive(const DosboxSession& session, const FileCase& file) {
  const fs::path path = DrivePath(session, file.dos_name);
  fs::create_directories(path.parent_path());
  WriteAll(path, file.bytes);
}

// Every regular file below a directory, by its path relative to it, upper-cased as DOS
// shows names.
std::set<std::string> FilesBelow(const fs::path& directory) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    std::string name = fs::relative(entry.path(), directory).string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    names.insert(name);
  }
  return names;
}

// A run of the Linux build's program in a directory of its own.
class LinuxRun {
 public:
  explicit LinuxRun(const std::vector<FileCase>& files) {
    for (const FileCase& file : files) WriteAll(Path(file.linux_name), file.bytes);
  }
  int Run(const std::string& program, const std::vector<std::string>& arguments,
          const std::vector<std::string>& environment) const {
    ProgramLaunch launch;
    launch.argv = {program};
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    launch.environment = environment;
    launch.directory = scratch_.Path().string();
    return RunProgram(launch);
  }
  [[nodiscard]] fs::path Path(std::string_view name) const { return scratch_.Path() / name; }
  [[nodiscard]] std::optional<std::string> Bytes(std::string_view name) const {
    if (!fs::exists(Path(name))) return std::nullopt;
    return ReadAll(Path(name));
  }

 private:
  ScratchDirectory scratch_{"dos-programs-linux"};
};

// The screen the portable program leaves on Linux, on a model that starts blank as after
// CLS, in a directory holding `files`.
template <typename Program>
TextScreen LinuxScreen(const std::vector<FileCase>& files, Program program) {
  ScratchDirectory scratch("dos-programs-screen");
  for (const FileCase& file : files) WriteAll(scratch.Path() / file.linux_name, file.bytes);
  const fs::path previous = fs::current_path();
  fs::current_path(scratch.Path());
  ModelDisplay display;
  FakeClock clock;
  Layer layer(RealFileSystem(), RealReplacer(), display, clock);
  program(layer);
  fs::current_path(previous);
  return layer.screen;
}

TEST(DosProgramsDosboxTest, TheStamperWritesWhatTheLinuxBuildWritesOnEveryNode) {
  const std::vector<FileCase> cases = DescriptionCases();
  DosboxSession session;
  session.InstallBoardPrograms();
  std::vector<std::string> batch;
  const LinuxRun linux_run(cases);
  // Node 9 has no description: nothing may be made for it. Each node's batch runs twice on
  // DOS, as on a retried upload: the second run leaves the one stamp as it is.
  for (const int node : {1, 2, 3, 4, 5, 6, 9}) {
    batch.push_back("SET PCBNODE=" + std::to_string(node));
    batch.push_back("MOKTAP");
    batch.push_back("MOKTAP");
    (void)linux_run.Run(MOKTAP_PATH, {}, {"PCBNODE=" + std::to_string(node)});
  }
  for (const FileCase& file : cases) PutOnDrive(session, file);
  const std::set<std::string> before = FilesBelow(session.Drive());
  ASSERT_EQ(session.RunBatch(batch, std::chrono::seconds(60)), DosboxEnd::kExited) << session.Log();
  for (const FileCase& file : cases) {
    SCOPED_TRACE(file.what);
    const std::optional<std::string> dos_bytes = session.ReadFile(file.dos_name);
    ASSERT_TRUE(dos_bytes.has_value());
    EXPECT_EQ(dos_bytes, linux_run.Bytes(file.linux_name));
    EXPECT_NE(*dos_bytes, file.bytes) << "stamped";
  }
  // No temporary, journal, lock or file for the missing node stays behind.
  std::set<std::string> after = FilesBelow(session.Drive());
  after.erase("RUN.BAT");
  EXPECT_EQ(after, before);
}

TEST(DosProgramsDosboxTest, TheCleanerWritesWhatTheLinuxBuildWritesForEveryListing) {
  const std::vector<FileCase> cases = ListingCases();
  DosboxSession session;
  session.InstallBoardPrograms();
  const LinuxRun linux_run(cases);
  std::vector<std::string> batch;
  for (const FileCase& file : cases) {
    PutOnDrive(session, file);
    batch.push_back("ZENDUP " + file.dos_name);
    (void)linux_run.Run(ZENDUP_PATH, {file.linux_name}, {});
  }
  ASSERT_EQ(session.RunBatch(batch, std::chrono::seconds(60)), DosboxEnd::kExited) << session.Log();
  for (const FileCase& file : cases) {
    SCOPED_TRACE(file.what);
    EXPECT_EQ(ReadDrive(session, file.dos_name), linux_run.Bytes(file.linux_name));
    EXPECT_EQ(ReadDrive(session, file.dos_name + ".BAK"),
              linux_run.Bytes(file.linux_name + ".BAK"));
    EXPECT_FALSE(fs::exists(DrivePath(session, file.dos_name + ".###")));
    EXPECT_FALSE(fs::exists(DrivePath(session, file.dos_name + ".JRN")));
  }
  // The one without stamps was left alone and got no backup.
  EXPECT_EQ(session.ReadFile("DIR4"), cases[3].bytes);
  EXPECT_FALSE(session.ReadFile("DIR4.BAK").has_value());
}

TEST(DosProgramsDosboxTest, ScreensEqualTheLinuxScreensCellByCellOnEveryAdapter) {
  const FileCase description = DescriptionCases()[0];
  const FileCase listing = ListingCases()[0];
  const FileCase no_stamps = ListingCases()[3];
  const FileCase scanned_list{"a scanned list", "SCANNED.LST", "SCANNED.LST", "OTHER.ZIP\r\n"};
  // A path of 63 characters: the first status line runs on into a second row. On Linux the
  // same name is one file name holding backslashes, so that both screens show the same text.
  const std::string deep_name =
      "C:\\PCBOARD\\FILES\\GENERAL\\UPLOADS\\SCANNED\\LISTINGS\\AREA001\\DIR15";
  const FileCase deep_listing{"a listing of a deep directory", deep_name, deep_name, listing.bytes};
  struct Case {
    const char* what;
    std::vector<FileCase> files;
    std::vector<std::string> batch;  // after CLS
    TextScreen expected;
  };
  const Case cases[] = {
      {"the stamper's banner and status line",
       {description},
       {"SET PCBNODE=1", "MOKTAP"},
       LinuxScreen({description},
                   [](Layer& layer) { (void)RunStamper(layer, {"PCBNODE=1"}, {}); })},
      {"the stamper's missing-file screen",
       {},
       {"SET PCBNODE=7", "MOKTAP"},
       LinuxScreen({}, [](Layer& layer) { (void)RunStamper(layer, {"PCBNODE=7"}, {}); })},
      {"the cleaner's banner, status lines and counters",
       {listing},
       {"ZENDUP DIR1"},
       LinuxScreen({listing}, [](Layer& layer) { (void)RunCleaner(layer, {"DIR1"}); })},
      {"the cleaner's no-stamps line",
       {no_stamps},
       {"ZENDUP  dir4"},
       LinuxScreen({no_stamps}, [](Layer& layer) { (void)RunCleaner(layer, {"dir4"}); })},
      {"the cleaner's fourth row with a scanned list",
       {listing, scanned_list},
       {"ZENDUP --scanned=SCANNED.LST DIR1"},
       LinuxScreen({listing, scanned_list},
                   [](Layer& layer) {
                     (void)RunCleaner(layer, {"--scanned=SCANNED.LST", "DIR1"});
                   })},
      {"the cleaner's fourth row below a path of two rows",
       {deep_listing, scanned_list},
       {"ZENDUP --scanned=SCANNED.LST " + deep_name},
       LinuxScreen({deep_listing, scanned_list},
                   [&](Layer& layer) {
                     (void)RunCleaner(layer, {"--scanned=SCANNED.LST", deep_name});
                   })},
      {"the cleaner's missing-file screen",
       {},
       {"ZENDUP DIR9"},
       LinuxScreen({}, [](Layer& layer) { (void)RunCleaner(layer, {"DIR9"}); })},
  };
  struct Machine {
    const char* name;
    DosMachine machine;
  };
  for (const Machine& machine : {Machine{"vga", DosMachine::kVga}, Machine{"cga", DosMachine::kCga},
                                 Machine{"hercules", DosMachine::kHercules}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(machine.name) + ": " + c.what);
      DosboxSession session(machine.machine);
      session.InstallBoardPrograms();
      for (const FileCase& file : c.files) PutOnDrive(session, file);
      std::vector<std::string> batch = {"CLS"};
      batch.insert(batch.end(), c.batch.begin(), c.batch.end());
      batch.emplace_back(kDumpScreen);
      ASSERT_EQ(session.RunBatch(batch), DosboxEnd::kExited) << session.Log();
      const std::optional<ScreenDump> dump = session.Screen();
      ASSERT_TRUE(dump.has_value());
      EXPECT_THAT(Differences(*dump, c.expected), IsEmpty());
    }
  }
}

TEST(DosProgramsDosboxTest, AnUploadBatchSetsTheNodeCallsMoktapAndSeesItsExitCode) {
  const FileCase description = DescriptionCases()[0];
  struct Case {
    const char* what;
    std::string node;
    bool temporary_blocked;  // a directory in the way of moktap.### makes the run fail
  };
  for (const Case& c :
       {Case{"a description to stamp", "1", false}, Case{"no description for the node", "8", false},
        Case{"no temporary file can be made", "1", true}}) {
    SCOPED_TRACE(c.what);
    const LinuxRun linux_run({description});
    if (c.temporary_blocked) fs::create_directory(linux_run.Path("moktap.###"));
    const int linux_exit_code = linux_run.Run(MOKTAP_PATH, {}, {"PCBNODE=" + c.node});
    EXPECT_EQ(linux_exit_code != 0, c.temporary_blocked);

    DosboxSession session;
    session.InstallBoardPrograms();
    PutOnDrive(session, description);
    if (c.temporary_blocked) fs::create_directory(session.Drive() / "MOKTAP.###");
    std::vector<std::string> batch = {"SET PCBNODE=" + c.node};
    const std::vector<std::string> recorded = DosboxSession::RecordingExitCode("MOKTAP");
    batch.insert(batch.end(), recorded.begin(), recorded.end());
    ASSERT_EQ(session.RunBatch(batch), DosboxEnd::kExited) << session.Log();
    EXPECT_EQ(session.ExitCode(), linux_exit_code);
    EXPECT_EQ(session.ReadFile("UPDESC.1"), linux_run.Bytes("UPDESC.1"));
  }
}

// A wildcard cleans every matching listing in turn and leaves the cleaner's own backups,
// copies and journals alone, as do further names on the command tail; the exit code is the
// most serious one of the run.
TEST(DosProgramsDosboxTest, AWildcardCleansEveryListingAndLeavesTheBackupsAlone) {
  const std::vector<FileCase> cases = ListingCases();
  const std::vector<FileCase> files = {
      {"stamped", "C:\\PCB\\GEN\\DIR1", "DIR1", cases[0].bytes},
      {"stamped too", "C:\\PCB\\GEN\\DIR15", "DIR15", cases[1].bytes},
      {"no stamps", "C:\\PCB\\GEN\\DIR4", "DIR4", cases[3].bytes},
      {"an old backup", "C:\\PCB\\GEN\\DIR4.BAK", "DIR4.BAK", cases[0].bytes},
      {"a leftover journal", "C:\\PCB\\GEN\\DIR9.JRN", "DIR9.JRN", "C:\\X\r\n"},
      {"not matched", "C:\\PCB\\GEN\\OTHER", "OTHER", cases[0].bytes},
  };
  const LinuxRun linux_run(files);
  EXPECT_EQ(linux_run.Run(ZENDUP_PATH, {"DIR1", "DIR15", "DIR4", "DIR4.BAK", "DIR9.JRN"}, {}), 0);
  DosboxSession session;
  session.InstallBoardPrograms();
  for (const FileCase& file : files) PutOnDrive(session, file);
  fs::create_directory(DrivePath(session, "C:\\PCB\\GEN\\DIRS"));
  std::vector<std::string> batch = DosboxSession::RecordingExitCode("ZENDUP C:\\PCB\\GEN\\DIR*");
  ASSERT_EQ(session.RunBatch(batch, std::chrono::seconds(60)), DosboxEnd::kExited) << session.Log();
  EXPECT_EQ(session.ExitCode(), 0);
  for (const FileCase& file : files) {
    SCOPED_TRACE(file.what);
    EXPECT_EQ(ReadDrive(session, file.dos_name), linux_run.Bytes(file.linux_name));
  }
  EXPECT_EQ(ReadDrive(session, "C:\\PCB\\GEN\\DIR1.BAK"), cases[0].bytes);
  EXPECT_EQ(ReadDrive(session, "C:\\PCB\\GEN\\DIR15.BAK"), cases[1].bytes);
  EXPECT_EQ(FilesBelow(DrivePath(session, "C:\\PCB\\GEN")),
            (std::set<std::string>{"DIR1", "DIR1.BAK", "DIR15", "DIR15.BAK", "DIR4", "DIR4.BAK",
                                   "DIR9.JRN", "OTHER"}));

  // Two names on the command tail, one held by a directory: each one in turn, exit code 1.
  WriteAll(DrivePath(session, "C:\\PCB\\GEN\\DIR1"), cases[0].bytes);
  batch = DosboxSession::RecordingExitCode("ZENDUP C:\\PCB\\GEN\\DIRS C:\\PCB\\GEN\\DIR1");
  ASSERT_EQ(session.RunBatch(batch, std::chrono::seconds(60)), DosboxEnd::kExited) << session.Log();
  EXPECT_EQ(session.ExitCode(), 1);
  EXPECT_EQ(ReadDrive(session, "C:\\PCB\\GEN\\DIR1"), linux_run.Bytes("DIR1"));
}

// A scanned list names the uploads whose stamps go, as on Linux: named with a drive and
// backslashes on the command tail, in DIR /B's CR LF lines with a Ctrl-Z, a path or not. DOS
// keeps at most 200 names beside the cleaner's buffers: one more is refused with exit code 1,
// and nothing changes.
TEST(DosProgramsDosboxTest, AScannedListKeepsTheStampsOfUploadsItDoesNotName) {
  const std::string other = "OTHER.ARJ   " + kStamped.substr(12);
  std::string listing =
      Lines({"header", kStamped, kContinuation, other, kContinuation, kEntry, "end"});
  // Longer than the channels' blocks, so that both take all their memory.
  while (listing.size() < 64 * 1024) listing += Lines({kEntry, kEntry});
  std::string two_hundred;
  // Names as long as DOS names are, for the most memory.
  for (int i = 0; i < 199; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "NAME%04d.ZIP\r\n", i);
    two_hundred += name;
  }
  const struct {
    const char* what;
    std::string list;
    int exit_code;
  } cases[] = {
      {"one of two named", "C:\\PCB\\UPLOAD\\filename.zip\r\n\x1A", 0},
      {"both named among 200", two_hundred + "other.arj", 0},
      {"none named", "\r\nFILENAME\r\n*.*\r\n", 0},
      {"201 names", two_hundred + "OTHER.ARJ\r\nFILENAME.ZIP\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<FileCase> files = {
        {"the listing", "C:\\PCB\\GEN\\DIR15", "DIR15", listing},
        {"the scanned list", "C:\\PCB\\SCANNED.LST", "SCANNED.LST", c.list}};
    const LinuxRun linux_run(files);
    if (c.exit_code == 0) {
      EXPECT_EQ(linux_run.Run(ZENDUP_PATH, {"--scanned=SCANNED.LST", "DIR15"}, {}), 0);
    }
    DosboxSession session;
    session.InstallBoardPrograms();
    for (const FileCase& file : files) PutOnDrive(session, file);
    ASSERT_EQ(session.RunBatch(DosboxSession::RecordingExitCode(
                  "CLNMEM --scanned=C:\\PCB\\SCANNED.LST C:\\PCB\\GEN\\DIR15")),
              DosboxEnd::kExited)
        << session.Log();
    EXPECT_EQ(session.ExitCode(), c.exit_code);
    EXPECT_EQ(ReadDrive(session, "C:\\PCB\\GEN\\DIR15"), linux_run.Bytes("DIR15"));
    EXPECT_EQ(ReadDrive(session, "C:\\PCB\\GEN\\DIR15.BAK"), linux_run.Bytes("DIR15.BAK"));
    EXPECT_EQ(FilesBelow(DrivePath(session, "C:\\PCB\\GEN")).size(),
              linux_run.Bytes("DIR15.BAK") ? 2u : 1u);
    // The names' table beside the two channels' 16 KB blocks still leaves the heap 2 KB.
    const std::map<std::string, std::string> found = session.Findings();
    EXPECT_LT(std::stoi(found.at("heap")) + 2048, std::stoi(found.at("free")));
  }
}

// The cleaner streams: the heap and stack it needs do not grow with the listing, and both
// stay well inside the data segment.
TEST(DosProgramsDosboxTest, TheCleanersMemoryDoesNotGrowWithTheListing) {
  std::string small_listing;
  while (small_listing.size() < 16 * 1024)
    small_listing += Lines({kStamped, kContinuation, kEntry});
  std::string big_listing;
  while (big_listing.size() < 2 * 1024 * 1024) big_listing += small_listing;
  std::vector<std::map<std::string, std::string>> findings;
  for (const std::string* listing : {&small_listing, &big_listing}) {
    DosboxSession session;
    const FileCase file{"a listing", "DIR15", "DIR15", *listing};
    PutOnDrive(session, file);
    const LinuxRun linux_run({file});
    (void)linux_run.Run(ZENDUP_PATH, {"DIR15"}, {});
    ASSERT_EQ(session.RunBatch({"CLNMEM DIR15"}), DosboxEnd::kExited) << session.Log();
    EXPECT_EQ(session.ReadFile("DIR15"), linux_run.Bytes("DIR15"));
    findings.push_back(session.Findings());
  }
  const auto number = [](const std::map<std::string, std::string>& found, const char* name) {
    return std::stoi(found.at(name));
  };
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(number(findings[0], "heap"), number(findings[1], "heap"));
  for (const auto& found : findings) {
    // The two channels' 16 KB buffers and a few KB besides.
    EXPECT_LT(number(found, "heap"), 2 * 16 * 1024 + 6 * 1024);
    // The stack's room in the data segment is 16 KB.
    EXPECT_LT(number(found, "stack"), 12 * 1024);
  }
}

// A machine stopped between the two renames of a replacement: the next run's first look at
// the file finds the journal and finishes (the complete copy takes the name) or rolls back
// (the kept original does), then goes on as usual.
TEST(DosProgramsDosboxTest, TheNextRunFinishesAReplacementAStoppedMachineLeftHalfDone) {
  const FileCase listing = ListingCases()[0];
  const FileCase description = DescriptionCases()[0];
  DosboxSession session;
  session.InstallBoardPrograms();
  const LinuxRun linux_run({listing, description});
  (void)linux_run.Run(ZENDUP_PATH, {"DIR1"}, {});
  (void)linux_run.Run(MOKTAP_PATH, {}, {"PCBNODE=1"});
  // The listing renamed to its backup, the cleaned copy not yet renamed.
  session.WriteFile("DIR1.BAK", listing.bytes);
  session.WriteFile("DIR1.###", *linux_run.Bytes("DIR1"));
  session.WriteFile("DIR1.JRN", "C:\\DIR1\r\nC:\\DIR1.###\r\nC:\\DIR1.BAK\r\nK\r\n");
  // The description renamed aside, and no stamped copy left: it goes back, then is stamped.
  session.WriteFile("MOKTAP.OLD", description.bytes);
  session.WriteFile("MOKTAP.JRN", "UPDESC.1\r\nmoktap.###\r\nmoktap.OLD\r\nD\r\n");
  ASSERT_EQ(session.RunBatch({"ZENDUP DIR1", "SET PCBNODE=1", "MOKTAP"}), DosboxEnd::kExited)
      << session.Log();
  EXPECT_EQ(session.ReadFile("DIR1"), linux_run.Bytes("DIR1"));
  EXPECT_EQ(session.ReadFile("DIR1.BAK"), listing.bytes);
  EXPECT_EQ(session.ReadFile("UPDESC.1"), linux_run.Bytes("UPDESC.1"));
  for (const char* leftover : {"DIR1.###", "DIR1.JRN", "MOKTAP.OLD", "MOKTAP.JRN", "MOKTAP.###"}) {
    EXPECT_FALSE(session.ReadFile(leftover).has_value()) << leftover;
  }
}

// Text on a dumped screen, and the attribute of its first character; nullopt when no row
// holds it.
std::optional<uint8_t> AttributeOfText(const ScreenDump& screen, std::string_view text) {
  for (int row = 0; row < ScreenDump::kRows; ++row) {
    const size_t at = screen.RowText(row).find(text);
    if (at != std::string::npos) return screen.At(row, static_cast<int>(at)).attribute;
  }
  return std::nullopt;
}

// DOS cuts a name to 8.3: PCBNODE=1000 would open UPDESC.100. A node text that is no DOS
// extension finds no file, as on Linux: the missing-file screen, exit code 0, nothing stamped.
TEST(DosProgramsDosboxTest, ANodeThatIsNoDosExtensionFindsNoDescription) {
  const FileCase description = DescriptionCases()[0];
  const struct {
    const char* node;
    const char* present;  // the only description on the drive
  } cases[] = {{"1000", "UPDESC.100"}, {"99999", "UPDESC.999"}, {"1.5", "UPDESC.1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    DosboxSession session;
    session.InstallBoardPrograms();
    session.WriteFile(c.present, description.bytes);
    std::vector<std::string> batch = {"SET PCBNODE=" + std::string(c.node)};
    const std::vector<std::string> recorded = DosboxSession::RecordingExitCode("MOKTAP");
    batch.insert(batch.end(), recorded.begin(), recorded.end());
    batch.emplace_back(kDumpScreen);
    ASSERT_EQ(session.RunBatch(batch), DosboxEnd::kExited) << session.Log();
    EXPECT_EQ(session.ExitCode(), 0);
    EXPECT_EQ(session.ReadFile(c.present), description.bytes);
    const std::optional<ScreenDump> screen = session.Screen();
    ASSERT_TRUE(screen.has_value());
    EXPECT_TRUE(AttributeOfText(*screen, "File Not Found!").has_value());
  }
}

// DIR15.LST.### and DIR15.LST.BAK are no DOS names, and any cut of them would be another
// listing's (DIR15's copy and backup): the listing is left as it is, the light-red line says
// why, exit code 1, and DIR15's backup stays DIR15's.
TEST(DosProgramsDosboxTest, AListingWithAnExtensionIsRefusedWithTheReason) {
  const std::string listing = Lines({kStamped, kContinuation, kEntry});
  DosboxSession session;
  session.InstallBoardPrograms();
  fs::create_directories(session.Drive() / "PCB" / "GEN");
  session.WriteFile("PCB/GEN/DIR15.LST", listing);
  session.WriteFile("PCB/GEN/DIR15.BAK", "DIR15's backup\r\n");
  std::vector<std::string> batch =
      DosboxSession::RecordingExitCode("ZENDUP C:\\PCB\\GEN\\DIR15.LST");
  batch.emplace_back(kDumpScreen);
  ASSERT_EQ(session.RunBatch(batch), DosboxEnd::kExited) << session.Log();
  EXPECT_EQ(session.ExitCode(), 1);
  EXPECT_EQ(session.ReadFile("PCB/GEN/DIR15.LST"), listing);
  EXPECT_EQ(session.ReadFile("PCB/GEN/DIR15.BAK"), "DIR15's backup\r\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(session.Drive() / "PCB" / "GEN")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("DIR15.LST", "DIR15.BAK"));
  const std::optional<ScreenDump> screen = session.Screen();
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(AttributeOfText(*screen, "Not a DOS Name"), std::optional<uint8_t>(0x0C));
}

// DOS text ends its lines in CR LF: the help and the version, as redirected into files.
TEST(DosProgramsDosboxTest, HelpAndVersionEndTheirLinesInCrLf) {
  const auto with_cr_lf = [](std::string_view text) {
    std::string ended;
    for (const char c : text) ended += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return ended;
  };
  DosboxSession session;
  session.InstallBoardPrograms();
  ASSERT_EQ(session.RunBatch({"ZENDUP --help > ZHELP.TXT", "MOKTAP --help > MHELP.TXT",
                              "ZENDUP --version > ZVER.TXT", "MOKTAP --version > MVER.TXT"}),
            DosboxEnd::kExited)
      << session.Log();
  EXPECT_EQ(session.ReadFile("ZHELP.TXT"), with_cr_lf(kCleanerUsage));
  EXPECT_EQ(session.ReadFile("MHELP.TXT"), with_cr_lf(kStamperUsage));
  for (const char* file : {"ZVER.TXT", "MVER.TXT"}) {
    const std::string version = session.ReadFile(file).value_or("");
    EXPECT_TRUE(version.ends_with("\r\n")) << file;
    EXPECT_EQ(version.find('\n'), version.find("\r\n") + 1) << file;
    size_t bare = 0;
    for (size_t at = 0; at < version.size(); ++at) {
      if (version[at] == '\n' && (at == 0 || version[at - 1] != '\r')) ++bare;
    }
    EXPECT_EQ(bare, 0u) << file;
  }
}

// DOS 2 runs one program at a time and has no sharing: the listing is opened without a
// sharing request there. Under DOS 2.11 and 3.0 both programs do their work and their exit
// codes say so.
TEST(DosProgramsDosboxTest, BothProgramsWorkUnderDos2AndDos3) {
  const FileCase listing = ListingCases()[0];
  const FileCase description = DescriptionCases()[0];
  const LinuxRun linux_run({listing, description});
  (void)linux_run.Run(ZENDUP_PATH, {listing.linux_name}, {});
  (void)linux_run.Run(MOKTAP_PATH, {}, {"PCBNODE=1"});
  for (const char* version : {"2 11", "3 0"}) {
    SCOPED_TRACE(version);
    DosboxSession session;
    session.InstallBoardPrograms();
    PutOnDrive(session, listing);
    PutOnDrive(session, description);
    for (const std::string& command : {"ZENDUP " + listing.dos_name, std::string("MOKTAP")}) {
      std::vector<std::string> batch = {"VER SET " + std::string(version), "SET PCBNODE=1"};
      const std::vector<std::string> recorded = DosboxSession::RecordingExitCode(command);
      batch.insert(batch.end(), recorded.begin(), recorded.end());
      ASSERT_EQ(session.RunBatch(batch), DosboxEnd::kExited) << session.Log();
      EXPECT_EQ(session.ExitCode(), 0) << command;
    }
    EXPECT_EQ(ReadDrive(session, listing.dos_name), linux_run.Bytes(listing.linux_name));
    EXPECT_EQ(ReadDrive(session, description.dos_name), linux_run.Bytes(description.linux_name));
  }
}

// A tmpfs of a few kilobytes on a scratch directory, for a full disk; not mounted where the
// test may not mount one (not root).
class SmallDrive {
 public:
  explicit SmallDrive(int kilobytes) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    mounted_ = mount("tmpfs", scratch_.Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDrive() {
    if (mounted_) (void)umount2(scratch_.Path().c_str(), MNT_DETACH);
  }
  SmallDrive(const SmallDrive&) = delete;
  SmallDrive& operator=(const SmallDrive&) = delete;

  [[nodiscard]] bool Mounted() const { return mounted_; }
  [[nodiscard]] const fs::path& Path() const { return scratch_.Path(); }

 private:
  ScratchDirectory scratch_{"small-drive"};
  bool mounted_ = false;
};

// A 160 KB drive as E: that holds the file and too little room for its copy. DOSBox reports
// every write there as done (its host writes fail later, unseen), so only the copy's length
// on the disk shows the loss: the copy goes, the file stays whole, the light-red line says
// why, exit code 1.
TEST(DosProgramsDosboxTest, AFullDriveLeavesTheFileWholeAndSaysSo) {
  // One stamp: the copy is nearly as long as the listing.
  std::string listing = Lines({kStamped, kContinuation});
  while (listing.size() < 100'000) listing += Lines({kEntry});
  std::string description = Lines({kEntry, kContinuation});
  while (description.size() < 90'000) description += Lines({kContinuation});
  const struct {
    const char* what;
    const char* file;
    const std::string& bytes;
    std::vector<std::string> before;  // batch lines before the program
    const char* command;
    std::vector<const char*> leftovers;
  } cases[] = {
      {"the cleaner",
       "DIR15",
       listing,
       {},
       "ZENDUP E:\\DIR15",
       {"DIR15.###", "DIR15.BAK", "DIR15.JRN"}},
      {"the stamper",
       "UPDESC.3",
       description,
       {"SET PCBNODE=3", "E:"},
       "C:\\MOKTAP",
       {"MOKTAP.###", "MOKTAP.OLD", "MOKTAP.JRN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SmallDrive small(160);
    if (!small.Mounted()) GTEST_SKIP() << "no tmpfs to be mounted (needs root)";
    WriteAll(small.Path() / c.file, c.bytes);
    DosboxSession session;
    session.InstallBoardPrograms();
    session.MountDrive('e', small.Path());
    std::vector<std::string> batch = c.before;
    std::vector<std::string> recorded = DosboxSession::RecordingExitCode(c.command);
    // The exit code is written on C:, which has room.
    recorded.insert(recorded.begin() + 1, "C:");
    batch.insert(batch.end(), recorded.begin(), recorded.end());
    batch.emplace_back(kDumpScreen);
    ASSERT_EQ(session.RunBatch(batch), DosboxEnd::kExited) << session.Log();
    EXPECT_EQ(session.ExitCode(), 1);
    EXPECT_EQ(ReadAll(small.Path() / c.file), c.bytes);
    for (const char* leftover : c.leftovers) {
      EXPECT_FALSE(fs::exists(small.Path() / leftover)) << leftover;
    }
    const std::optional<ScreenDump> screen = session.Screen();
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(AttributeOfText(*screen, "Disk Full"), std::optional<uint8_t>(0x0C));
  }
}

// The programs' data segment holds no object at offset 0: an object there would have the
// null pointer's address, and the library skips copying a constant from it (the journals of
// long names came out with bytes missing). The segment starts SS paragraphs (header word 7)
// into the image behind the 32-byte header.
TEST(DosProgramsDosboxTest, NoObjectOfTheProgramsLiesAtTheNullAddress) {
  DosboxSession session;
  session.InstallBoardPrograms();
  for (const char* program : {"MOKTAP.EXE", "ZENDUP.EXE"}) {
    const std::optional<std::string> image = session.ReadFile(program);
    ASSERT_TRUE(image.has_value() && image->size() > 32) << program;
    const auto byte = [&image](size_t at) { return static_cast<unsigned char>((*image)[at]); };
    const size_t header = 16 * (byte(8) | size_t{byte(9)} << 8);
    const size_t data = header + 16 * (byte(14) | size_t{byte(15)} << 8);
    ASSERT_GE(image->size(), data + 16) << program;
    EXPECT_EQ(image->substr(data, 16), std::string(16, '\0')) << program;
  }
}

}  // namespace
}  // namespace board
