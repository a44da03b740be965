// SPDX-License-Identifier: MIT
// The real programs' command lines without a terminal: what each prints where, its exit code,
// and that only a run touches the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "board_files.h"
#include "file_contents.h"
#include "program_run.h"
#include "pty_harness.h"
#include "scratch_directory.h"
#include "screen/ansi_display.h"

namespace board {
namespace {

namespace fs = std::filesystem;

using namespace board_files;
// Starts the real zendup and moktap with many command lines and checks the exit code, what went to
// standard output and to standard error, and which board files changed. ResetBoard lays out one
// stamped listing and one description, Run launches a program with its output sent to log files in
// the same directory, and ExpectFiles compares the directory with one of three expected states.
// The closing test starts the programs in a pseudo-terminal instead, to show that an answer draws
// no screen.
const std::string kVersionLine = std::string(" ") + BOARD_VERSION + "\n";
// Begins at the last separator, so it matches whatever the scratch directory is called. The
// listing is reported as DIR1, its name on disk, though the cases ask for dir1.
const std::string kCleaned = "/DIR1: 1 warning removed in 2 lines, old listing kept as DIR1.BAK\n";

// The states a run may leave the board in. ExpectFiles checks the full set of names for each, so a
// temporary file left behind fails any of them.
enum class Files { kUntouched, kListingCleaned, kDescriptionStamped };

// The exit code starts at -1, which no case expects. out stays empty when the caller sends
// standard output to a path of its own.
struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetBoard(); }

  // A stamped listing DIR1 and node 1's description, nothing else.
  void ResetBoard() const {
    // Removes by listing what is there, so a DIR1.BAK from the case before goes too. Logs are not
    // in that list and stay until the next run writes them.
    for (const std::string& name : Names()) fs::remove(scratch_.Path() / name);
    WriteAll(scratch_.Path() / "DIR1", kStampedListing);
    WriteAll(scratch_.Path() / "UPDESC.1", kDescription);
  }

  Outcome Run(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& stdout_path = "") {
    ProgramLaunch launch;
    // Any name other than "zendup" starts moktap.
    launch.argv = {program == "zendup" ? ZENDUP_PATH : MOKTAP_PATH};
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    // Node 1 makes UPDESC.1 the description that moktap looks for.
    launch.environment = {"PCBNODE=1", "PATH=/usr/bin:/bin"};
    launch.directory = scratch_.Path().string();
    launch.stdout_path = stdout_path.empty() ? Log("out") : stdout_path;
    launch.stderr_path = Log("err");
    Outcome outcome;
    outcome.exit_code = RunProgram(launch);
    // Read back just when it went to the log. A caller's path may be a device such as /dev/full,
    // which yields zero bytes without end when read.
    if (stdout_path.empty()) outcome.out = ReadAll(Log("out"));
    outcome.err = ReadAll(Log("err"));
    return outcome;
  }
  // The board's files, logs left out.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch_.Path())) {
      const std::string name = entry.path().filename().string();
      // Leaves out the files named by Log, which lie in the same directory as the board.
      if (name.rfind("log.", 0) != 0) names.push_back(name);
    }
    // A directory is iterated in no fixed order; sorted, the names can be compared with a
    // written-out list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The label is added to each message, since one loop calls this for many command lines.
  void ExpectFiles(Files files, const std::string& label) const {
    const std::string listing = ReadAll(scratch_.Path() / "DIR1");
    const std::string description = ReadAll(scratch_.Path() / "UPDESC.1");
    switch (files) {
      case Files::kUntouched:
        EXPECT_EQ(Names(), (std::vector<std::string>{"DIR1", "UPDESC.1"})) << label;
        EXPECT_EQ(listing, kStampedListing) << label;
        EXPECT_EQ(description, kDescription) << label;
        break;
      case Files::kListingCleaned:
        EXPECT_EQ(Names(), (std::vector<std::string>{"DIR1", "DIR1.BAK", "UPDESC.1"})) << label;
        EXPECT_EQ(listing, kCleanListing) << label;
        break;
      case Files::kDescriptionStamped:
        EXPECT_EQ(Names(), (std::vector<std::string>{"DIR1", "UPDESC.1"})) << label;
        // Looks for the words of the warning alone; the exact stamped layout is not compared here.
        EXPECT_NE(description.find("NEW UPLOAD HAS NOT BEEN SCANNED"), std::string::npos) << label;
        break;
    }
  }
  std::string Log(const std::string& name) const {
    return (scratch_.Path() / ("log." + name)).string();
  }

  ScratchDirectory scratch_{"command-line"};
};

TEST_F(CommandLineTest, EachProgramAnswersItsOptionsAndRunsOnEverythingElse) {
  // Arguments are read from the left, and the first that settles the matter wins: --version before
  // --bogus answers, --bogus before --help is an error. Options also count after a listing. After
  // "--" everything is a name, so --wait=5 becomes a listing that is not found. A lone "-" is a
  // name as well, while a name of blanks counts as none. moktap ignores plain words but still
  // refuses an unknown option among them.
  const struct {
    std::string program;
    std::vector<std::string> arguments;
    int exit_code;
    std::string out_begins;  // standard output begins with this
    std::string err_holds;   // standard error holds this ("" for nothing at all)
    Files files;
  } cases[] = {
      {"zendup", {"--help"}, 0, "Usage: zendup [OPTION]... LISTING...\n", "", Files::kUntouched},
      {"zendup", {"--help", "DIR1"}, 0, "Usage: zendup", "", Files::kUntouched},
      {"zendup", {"DIR1", "--version"}, 0, "zendup" + kVersionLine, "", Files::kUntouched},
      {"zendup", {"--version", "--bogus"}, 0, "zendup" + kVersionLine, "", Files::kUntouched},
      {"moktap", {"--help"}, 0, "Usage: moktap [OPTION]...\n", "", Files::kUntouched},
      {"moktap", {"--version"}, 0, "moktap" + kVersionLine, "", Files::kUntouched},
      {"zendup",
       {"--bogus", "--help"},
       64,
       "",
       "zendup: unrecognized option '--bogus'\nTry 'zendup --help' for more information.\n",
       Files::kUntouched},
      {"zendup",
       {"DIR1", "--wait"},
       64,
       "",
       "zendup: option '--wait' needs a value: --wait=SECONDS\n",
       Files::kUntouched},
      {"zendup",
       {"--wait=ten", "DIR1"},
       64,
       "",
       "zendup: --wait=ten: not a number of seconds",
       Files::kUntouched},
      {"zendup",
       {"--wait=-1", "DIR1"},
       64,
       "",
       "zendup: --wait=-1: not a number of seconds",
       Files::kUntouched},
      {"moktap", {"--bogus"}, 64, "", "moktap: unrecognized option '--bogus'\n", Files::kUntouched},
      {"moktap",
       {"--wait=ten"},
       64,
       "",
       "moktap: --wait=ten: not a number of seconds",
       Files::kUntouched},
      {"moktap", {"--wait=5"}, 0, "", "UPDESC.1: stamped\n", Files::kDescriptionStamped},
      {"zendup", {"--wait=5", "dir1"}, 0, "", kCleaned, Files::kListingCleaned},
      {"zendup", {"dir1", "--wait=0"}, 0, "", kCleaned, Files::kListingCleaned},
      {"zendup", {"--", "dir1"}, 0, "", kCleaned, Files::kListingCleaned},
      // A missing listing is logged by the name it was given.
      {"zendup", {"--", "--wait=5"}, 0, "", "/--wait=5: not found\n", Files::kUntouched},
      {"zendup",
       {},
       64,
       "",
       "zendup: no listing named\nTry 'zendup --help' for more information.\n",
       Files::kUntouched},
      {"zendup", {"  "}, 64, "", "zendup: no listing named\n", Files::kUntouched},
      {"zendup", {"-h"}, 64, "", "zendup: unrecognized option '-h'\n", Files::kUntouched},
      {"zendup",
       {"dir1", "-", "-version"},
       64,
       "",
       "zendup: unrecognized option '-version'\n",
       Files::kUntouched},
      {"zendup", {"-"}, 0, "", "/-: not found\n", Files::kUntouched},
      {"moktap", {}, 0, "", "/UPDESC.1: stamped\n", Files::kDescriptionStamped},
      {"moktap", {"any", "words"}, 0, "", "/UPDESC.1: stamped\n", Files::kDescriptionStamped},
      {"moktap", {"any", "-h"}, 64, "", "moktap: unrecognized option '-h'\n", Files::kUntouched},
      {"moktap", {"--", "--bogus"}, 0, "", "/UPDESC.1: stamped\n", Files::kDescriptionStamped},
  };
  for (const auto& c : cases) {
    // Each case starts from the same board, since the one before may have cleaned or stamped a
    // file.
    ResetBoard();
    std::string label = c.program;
    for (const std::string& argument : c.arguments) label += " " + argument;
    const Outcome outcome = Run(c.program, c.arguments);
    EXPECT_EQ(outcome.exit_code, c.exit_code) << label;
    EXPECT_TRUE(outcome.out.starts_with(c.out_begins)) << label << "\n" << outcome.out;
    // Any text starts with an empty string, so the check above proves nothing here; silence has to
    // be asked for separately.
    if (c.out_begins.empty()) {
      EXPECT_EQ(outcome.out, "") << label;
    }
    // The same holds for a search: an empty string is found everywhere, so an empty expectation is
    // read as no output at all.
    if (c.err_holds.empty()) {
      EXPECT_EQ(outcome.err, "") << label;
    } else {
      EXPECT_NE(outcome.err.find(c.err_holds), std::string::npos) << label << "\n" << outcome.err;
    }
    ExpectFiles(c.files, label);
  }
}

// Writing to /dev/full fails as on a full disk. With buffered output that may not show before the
// flush, so a program that ignored the result would return 0 after printing nothing.
TEST_F(CommandLineTest, AnAnswerThatCannotBeWrittenEndsInFailure) {
  for (const std::string program : {"zendup", "moktap"}) {
    for (const std::string option : {"--help", "--version"}) {
      EXPECT_EQ(Run(program, {option}, "/dev/full").exit_code, 1) << program << " " << option;
    }
  }
  ExpectFiles(Files::kUntouched, "full standard output");
}

TEST_F(CommandLineTest, OnATerminalTheAnswersDrawNoScreen) {
  // shown lists the terminal's rows that have text. An answer goes to standard output, here a
  // file, and leaves the terminal blank; a usage error goes to standard error and appears there as
  // two plain lines.
  const struct {
    std::string program;
    std::string option;
    int exit_code;
    std::string out_begins;          // standard output (a file) begins with this
    std::vector<std::string> shown;  // the terminal's rows that are not blank
  } cases[] = {
      {"zendup", "--help", 0, "Usage: zendup", {}},
      {"moktap", "--version", 0, "moktap" + kVersionLine, {}},
      {"zendup",
       "--bogus",
       64,
       "",
       {"zendup: unrecognized option '--bogus'", "Try 'zendup --help' for more information."}},
      {"moktap",
       "--bogus",
       64,
       "",
       {"moktap: unrecognized option '--bogus'", "Try 'moktap --help' for more information."}},
  };
  for (const auto& c : cases) {
    const std::string label = c.program + " " + c.option;
    PtyOptions options;
    options.argv = {c.program == "zendup" ? ZENDUP_PATH : MOKTAP_PATH, c.option};
    options.environment = {"TERM=xterm", "PCBNODE=1", "PATH=/usr/bin:/bin"};
    options.working_directory = scratch_.Path().string();
    options.stdout_path = Log("out");
    PtySession session(options);
    EXPECT_TRUE(session.Wait().ExitedWith(c.exit_code)) << label << ": " << session.Wait();
    EXPECT_TRUE(ReadAll(Log("out")).starts_with(c.out_begins)) << label;
    if (c.out_begins.empty()) {
      EXPECT_EQ(ReadAll(Log("out")), "") << label;
    }
    std::vector<std::string> shown;
    // Gathers the rows with text from top to bottom, so the comparison covers their order and any
    // row too many, but not where on the terminal they stand.
    for (int row = 1; row <= options.rows; ++row) {
      if (!session.TrimmedRowText(row).empty()) shown.push_back(session.TrimmedRowText(row));
    }
    EXPECT_EQ(shown, c.shown) << label;
    // Nothing but the terminal's restore may send escape sequences: no screen is drawn.
    std::string sent = session.Output();
    // Cuts out each occurrence of the restore sequence, searching again from the start after every
    // cut, until none is found.
    for (size_t at; (at = sent.find(kAnsiRestoreSequence)) != std::string::npos;) {
      sent.erase(at, kAnsiRestoreSequence.size());
    }
    // An escape character still present after that belongs to some other sequence, such as a
    // colour or a cursor move.
    EXPECT_EQ(sent.find('\x1b'), std::string::npos) << label;
    // The board is laid out once for this test, so a change made by one case would also show in
    // those after it.
    ExpectFiles(Files::kUntouched, label);
  }
}

}  // namespace
}  // namespace board
