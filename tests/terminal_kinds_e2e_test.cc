// SPDX-License-Identifier: MIT
// The real programs on terminals that are not UTF-8 ANSI screens: a dumb terminal gets the log
// line and no escape sequence, a Latin-1 one its own bytes and ASCII stand-ins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board_files.h"
#include "file_contents.h"
#include "file_holder.h"
#include "pty_harness.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

using namespace board_files;

class TerminalKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::canonical(scratch_.Path());
    WriteAll(directory_ / "DIR1", kStampedListing);
    WriteAll(directory_ / "UPDESC.1", kDescription);
  }

  ScratchDirectory scratch_{"terminal-kinds"};
  fs::path directory_;
};

// A terminal that takes no escape sequences is no screen: the run writes its log line there.
TEST_F(TerminalKindsTest, ADumbTerminalGetsTheLogLineAndNoEscapeSequence) {
  const struct {
    std::string program;
    std::vector<std::string> term;  // the TERM entry, or none
    std::string line;
  } cases[] = {
      {"zendup", {"TERM=dumb"}, "DIR1: 1 warning removed in 2 lines, old listing kept as DIR1.BAK"},
      {"zendup", {}, "DIR1: 1 warning removed in 2 lines, old listing kept as DIR1.BAK"},
      {"zendup", {"TERM="}, "DIR1: 1 warning removed in 2 lines, old listing kept as DIR1.BAK"},
      {"moktap", {"TERM=dumb"}, "UPDESC.1: stamped"},
      {"moktap", {}, "UPDESC.1: stamped"},
  };
  for (const auto& c : cases) {
    const std::string label = c.program + " " + (c.term.empty() ? "without TERM" : c.term[0]);
    WriteAll(directory_ / "DIR1", kStampedListing);
    WriteAll(directory_ / "UPDESC.1", kDescription);
    fs::remove(directory_ / "DIR1.BAK");
    PtyOptions options;
    options.argv = {c.program == "zendup" ? ZENDUP_PATH : MOKTAP_PATH};
    if (c.program == "zendup") options.argv.push_back("DIR1");
    options.environment = {"LC_ALL=C.UTF-8", "PCBNODE=1", "PATH=/usr/bin:/bin"};
    options.environment.insert(options.environment.end(), c.term.begin(), c.term.end());
    options.working_directory = directory_.string();
    PtySession session(options);
    EXPECT_TRUE(session.Wait().ExitedWith(0)) << label << ": " << session.Wait();
    // Standard error is the terminal; the line ends as a terminal ends it.
    EXPECT_EQ(session.Output(), c.program + ": " + directory_.string() + "/" + c.line + "\r\n")
        << label;
    if (c.program == "zendup") {
      EXPECT_EQ(ReadAll(directory_ / "DIR1"), kCleanListing) << label;
    }
  }
}

// Makes the Latin-1 locale en_US.ISO-8859-1 in `directory` (for LOCPATH); false when the
// locale sources or localedef are missing.
bool MakeLatin1Locale(const fs::path& directory) {
  if (!fs::exists("/usr/share/i18n/locales/en_US")) return false;
  const std::string command = "localedef -i en_US -f ISO-8859-1 '" +
                              (directory / "en_US.ISO-8859-1").string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// In a Latin-1 locale no UTF-8 goes out: the box of the retry notice and the banner's line come
// as + - |, and no byte above 7Fh stands where Latin-1 would take it as a control code.
TEST_F(TerminalKindsTest, ALatin1TerminalGetsNoUtf8) {
  const fs::path locales = directory_ / "locales";
  fs::create_directory(locales);
  if (!MakeLatin1Locale(locales)) GTEST_SKIP() << "no Latin-1 locale can be made (locales)";
  FileHolder holder((directory_ / "DIR1").string(), Hold::kRead);
  ASSERT_TRUE(holder.Held());
  PtyOptions options;
  options.argv = {ZENDUP_QUICK_PATH, "DIR1"};
  options.environment = {"TERM=xterm", "LOCPATH=" + locales.string(), "LANG=en_US.ISO-8859-1",
                         "PATH=/usr/bin:/bin"};
  options.working_directory = directory_.string();
  options.utf8 = false;
  options.timeout = std::chrono::seconds(30);
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText("<Any Key to Abort>")) << session.ScreenText();
  holder.LetGo();
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
  EXPECT_EQ(ReadAll(directory_ / "DIR1"), kCleanListing);

  const std::string screen = session.ScreenText();
  EXPECT_EQ(session.TrimmedRowText(4), std::string(6, ' ') + std::string(68, '-')) << screen;
  EXPECT_EQ(session.RowText(18).substr(13, 54), "+" + std::string(52, '-') + "+") << screen;
  EXPECT_EQ(session.RowText(21).substr(13, 1), "|") << screen;
  EXPECT_EQ(session.RowText(24).substr(13, 54), "+" + std::string(52, '-') + "+") << screen;
  EXPECT_NE(session.RowText(19).find("Sharing Violation Attempting to Update"), std::string::npos)
      << screen;
  for (const char c : session.Output()) {
    ASSERT_LT(static_cast<uint8_t>(c), 0x80) << "a byte of UTF-8 or a C1 control: " << screen;
  }
}

}  // namespace
}  // namespace board
