// SPDX-License-Identifier: MIT
// The layer's console, keyboard and clock on the DOS display, keys and BIOS ticks, through
// CONSOLE.COM in headless DOSBox: the screen it leaves equals the screen model's for the
// same operations on every adapter, and the waits and keys behave as DOS's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console_script.h"
#include "dosbox_session.h"
#include "model_display.h"
#include "screen/console.h"
#include "screen/text_screen.h"

namespace board {
namespace {

using ::testing::IsEmpty;

TEST(DosConsoleDosboxTest, TheScreenEqualsTheModelOnEveryAdapter) {
  struct Case {
    const char* name;
    DosMachine machine;
  };
  TextScreen expected;
  ModelDisplay display;
  Console console(expected, display);
  PaintScript(console);
  ContinueScript(console);
  for (const Case& c : {Case{"vga", DosMachine::kVga}, Case{"ega", DosMachine::kEga},
                        Case{"cga", DosMachine::kCga}, Case{"hercules", DosMachine::kHercules}}) {
    SCOPED_TRACE(c.name);
    DosboxSession session(c.machine);
    // The second program goes on at the cursor the first one left.
    ASSERT_EQ(session.RunBatch({"CONSOLE PAINT", "CONSOLE CONTINUE", std::string(kDumpScreen)}),
              DosboxEnd::kExited)
        << session.Log();
    const std::optional<ScreenDump> dump = session.Screen();
    ASSERT_TRUE(dump.has_value());
    EXPECT_THAT(Differences(*dump, expected), IsEmpty());
  }
}

TEST(DosConsoleDosboxTest, PauseDiscardsEarlierKeysAndCountsTicksReadKeyTakesWhatDosGives) {
  DosboxSession session;
  ASSERT_EQ(session.RunBatch({"CONSOLE KEYS"}), DosboxEnd::kExited) << session.Log();
  std::map<std::string, std::string> findings = session.Findings();
  // Pause(1) waits 18 tick changes of which the first may come at once.
  EXPECT_THAT(findings["pause_ticks"], ::testing::AnyOf("17", "18"));
  EXPECT_EQ(findings["after_pause"], "0");
  EXPECT_EQ(findings["letter"], "65");
  EXPECT_EQ(findings["f1_length"], "2");
  EXPECT_EQ(findings["f1_scan"], "59");
  EXPECT_EQ(findings["none"], "0");
  EXPECT_THAT(findings["sleep_ticks"], ::testing::AnyOf("36", "37"));
}

TEST(DosConsoleDosboxTest, ReadKeyReadsARedirectedStandardInput) {
  DosboxSession session;
  session.WriteFile("KEYS.TXT", "q\x1b");
  ASSERT_EQ(session.RunBatch({"CONSOLE STDIN < KEYS.TXT"}), DosboxEnd::kExited) << session.Log();
  std::map<std::string, std::string> findings = session.Findings();
  EXPECT_EQ(findings["first"], "113");
  EXPECT_EQ(findings["second"], "27");
  EXPECT_EQ(findings["third"], "-1");
}

TEST(DosConsoleDosboxTest, ClearScreenBlanksTheRowsTheBiosReports) {
  struct Case {
    const char* name;
    DosMachine machine;
    std::string rows, row_31;
  };
  // On a CGA the rows byte is not the adapter's: 25 rows, and row 31 (page 1) stays as it was.
  for (const Case& c :
       {Case{"vga", DosMachine::kVga, "50", "31"}, Case{"ega", DosMachine::kEga, "43", "31"},
        Case{"cga", DosMachine::kCga, "", "7"}}) {
    SCOPED_TRACE(c.name);
    DosboxSession session(c.machine);
    ASSERT_EQ(session.RunBatch({"CONSOLE CLEARSIZE"}), DosboxEnd::kExited) << session.Log();
    std::map<std::string, std::string> findings = session.Findings();
    if (!c.rows.empty()) {
      EXPECT_EQ(findings["rows"], c.rows);
      EXPECT_EQ(findings["last_row"], "31");
    }
    EXPECT_EQ(findings["row_31"], c.row_31);
  }
}

}  // namespace
}  // namespace board
