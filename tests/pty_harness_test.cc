// SPDX-License-Identifier: MIT
// The pseudo-terminal harness itself, on /bin/sh, so that the program tests stand on a
// harness known to read screens, colours and the cursor right.
#include "pty_harness.h"
#include "scratch_directory.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace board {
namespace {

namespace fs = std::filesystem;

// Runs short shell scripts in a PtySession and checks the emulated screen, the reported end and
// the redirected files. Shell() wraps a script in options with a small fixed environment, and a
// test that needs more changes those options before it constructs the session. Rows and cells are
// compared after Wait(), which reads the output to its end, so that the screen is complete by
// then. The fixture supplies a scratch directory to the test that uses files.
PtyOptions Shell(std::string script) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", std::move(script)};
  options.environment = {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"};
  return options;
}

class PtyHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override { directory_ = scratch_.Path(); }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  ScratchDirectory scratch_{"pty-harness"};
  fs::path directory_;
};

TEST_F(PtyHarnessTest, ReadsCellsColoursAndCursor) {
  PtySession session(Shell(R"(printf '\033[0;31;44mAB\033[0;92;40;5mC\033[0m\r\nxy\033[1;97mZ')"));
  ASSERT_TRUE(session.Wait().ExitedWith(0)) << session.ScreenText();

  EXPECT_EQ(session.TrimmedRowText(1), "ABC");
  EXPECT_EQ(session.TrimmedRowText(2), "xyZ");
  // RowText keeps empty cells as blanks, and this row holds only ASCII, so 80 columns give 80
  // bytes.
  EXPECT_EQ(session.RowText(1).size(), 80u);
  struct Case {
    int row, column, foreground, background;
    bool blink, bold;
  };
  // SGR 31 and 44 are palette indexes 1 and 4; the bright codes 92 and 97 are 92 - 90 + 8 = 10 and
  // 97 - 90 + 8 = 15. The reset before the line break puts x back to the default colours, -1, and
  // Z sets no background.
  const Case cases[] = {
      {1, 1, 1, 4, false, false},   {1, 2, 1, 4, false, false},   {1, 3, 10, 0, true, false},
      {1, 4, -1, -1, false, false}, {2, 1, -1, -1, false, false}, {2, 3, 15, -1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cell " << c.row << "," << c.column);
    EXPECT_EQ(session.ForegroundAt(c.row, c.column), c.foreground);
    EXPECT_EQ(session.BackgroundAt(c.row, c.column), c.background);
    EXPECT_EQ(session.BlinkAt(c.row, c.column), c.blink);
    EXPECT_EQ(session.BoldAt(c.row, c.column), c.bold);
  }
  EXPECT_EQ(session.Cursor(), (PtyCursor{2, 4}));
  EXPECT_NE(session.Output().find("\x1b[0;92;40;5m"), std::string::npos);
}

TEST_F(PtyHarnessTest, GivesTheCodePage437ByteOfEachCell) {
  // The doubled backslashes leave the octal escapes to the shell's printf, which emits the UTF-8
  // of U+263A, U+2550 and U+20AC.
  PtySession session(Shell("printf '\\342\\230\\272\\342\\225\\220 \\342\\202\\254a'"));
  ASSERT_TRUE(session.Wait().ExitedWith(0));
  EXPECT_EQ(session.TrimmedRowText(1), "☺═ €a");
  EXPECT_EQ(session.Cp437At(1, 1), 0x01);
  EXPECT_EQ(session.Cp437At(1, 2), 0xCD);
  EXPECT_EQ(session.Cp437At(1, 3), 0x20);
  EXPECT_EQ(session.Cp437At(1, 4), -1);  // no code page 437 glyph
  EXPECT_EQ(session.Cp437At(1, 5), 'a');
  EXPECT_EQ(session.Cp437At(1, 6), 0x20);  // never written
  EXPECT_EQ(session.Cp437At(26, 1), -1);
}

TEST_F(PtyHarnessTest, RunsWithTheGivenEnvironmentDirectoryAndRedirections) {
  std::ofstream(directory_ / "input") << "first line\nsecond\n";
  // Standard output is a file here, so the second printf reaches the screen through /dev/tty. The
  // prefix "yes|first line|" takes 15 columns, which leaves 65 for the directory's path on row 1.
  PtyOptions options = Shell(
      "read line; printf 'to stdout'; printf '%s|%s|%s' \"$ONLY\" \"$line\" \"$(pwd)\" "
      ">/dev/tty; exit 3");
  options.environment = {"PATH=/usr/bin:/bin", "ONLY=yes"};
  options.working_directory = directory_.string();
  options.stdin_path = (directory_ / "input").string();
  options.stdout_path = (directory_ / "output").string();
  PtySession session(options);
  EXPECT_TRUE(session.Wait().ExitedWith(3));
  EXPECT_EQ(session.TrimmedRowText(1), "yes|first line|" + directory_.string());
  EXPECT_EQ(ReadFile(directory_ / "output"), "to stdout");
}

TEST_F(PtyHarnessTest, InteractsWithARunningProgram) {
  PtySession session(Shell("printf 'name? '; read n; printf 'hello %s' \"$n\""));
  ASSERT_TRUE(session.WaitForText("name?")) << session.ScreenText();
  // The terminal's input mode turns the carriage return into the line end that read waits for, and
  // its echo puts "Bob" on row 1 and moves the greeting to row 2.
  session.SendInput("Bob\r");
  EXPECT_TRUE(session.Wait().ExitedWith(0));
  EXPECT_EQ(session.TrimmedRowText(1), "name? Bob");
  EXPECT_EQ(session.TrimmedRowText(2), "hello Bob");
  EXPECT_FALSE(session.WaitForText("never shown", std::chrono::milliseconds(100)));
}

TEST_F(PtyHarnessTest, AnswersTheProgramsQueries) {
  // The program asks where the cursor is and reads the terminal's answer.
  PtySession session(
      Shell("stty -icanon -echo min 6; printf '\\033[3;4H\\033[6n'; "
            "reply=$(dd bs=1 count=6 2>/dev/null); printf '\\r\\n[%s]' \"$reply\" | tr '\\033' E"));
  ASSERT_TRUE(session.Wait().ExitedWith(0)) << session.ScreenText();
  // The reply ESC [ 3 ; 4 R is six bytes, as many as dd reads. Echo is off so that it shows only
  // where printf puts it, one row below row 3, with tr making ESC a visible E.
  EXPECT_EQ(session.TrimmedRowText(4), "[E[3;4R]");
}

TEST_F(PtyHarnessTest, ReportsSignalsAndKillsAProgramPastItsLimit) {
  PtySession killed(Shell("kill -TERM $$"));
  const PtyExit signalled = killed.Wait();
  EXPECT_EQ(signalled.kind, PtyExit::Kind::kSignaled) << signalled;
  EXPECT_EQ(signalled.code, SIGTERM);

  // With exec, sleep takes over the shell's process, so the kill at the limit hits it directly and
  // leaves no child holding the terminal open.
  PtyOptions options = Shell("printf started; exec sleep 60");
  options.timeout = std::chrono::milliseconds(500);
  PtySession hanging(options);
  const PtyExit timed_out = hanging.Wait();
  EXPECT_EQ(timed_out.kind, PtyExit::Kind::kTimedOut) << timed_out;
  EXPECT_EQ(hanging.TrimmedRowText(1), "started");

  PtyOptions missing;
  missing.argv = {"/nonexistent/program"};
  PtySession not_found(missing);
  // A path that cannot be executed ends as kExited with the shell's customary code 127, not as
  // kNotStarted.
  EXPECT_TRUE(not_found.Wait().ExitedWith(127));
}

}  // namespace
}  // namespace board
