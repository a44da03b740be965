// SPDX-License-Identifier: MIT
// The console backend on a real (wine) console: the probe program run on the harness's
// pseudoconsole, its cells, colours, cursor and keys read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "harness_run.h"

namespace board {
namespace {

ConsoleDump RunProbe(const std::wstring& options, int expected_exit = 0) {
  return RunOnHarness(CONSOLE_PROBE_PATH, L"", options, expected_exit);
}

std::string Padded(std::string text, size_t cells) { return text + std::string(cells, ' '); }

TEST(ConsoleHarnessTest, ReadsBackTheCellsColoursAndCursorTheDisplayWrote) {
  const ConsoleDump dump = RunProbe(L"--keys 41:61:0 --when waiting");
  ASSERT_EQ(dump.rows.size(), 25u);
  ASSERT_EQ(dump.attributes.size(), 25u);
  // The line on the console before the display started stays, and the screen goes on below.
  EXPECT_EQ(dump.rows[0], Padded("C:\\BBS>probe", 80 - 12));
  EXPECT_EQ(dump.rows[1], Padded("\u2554\u2550\u2557 waiting \u2261", 80 - 13));
  EXPECT_EQ(dump.attributes[0].substr(0, 4), "0707");
  EXPECT_EQ(dump.attributes[1].substr(0, 28), "1E1E1E1E1E1E1E1E1E1E1E1E1E07");
  EXPECT_EQ(dump.rows[24].substr(79), "Z");
  EXPECT_EQ(dump.attributes[24].substr(156), "07CF");
  EXPECT_EQ(dump.cursor, "2 10");
}

struct InjectedKey {
  const char* name;
  const wchar_t* event;  // VK:CHARACTER:STATE in hex
  const char* read;      // the DOS key's bytes as the probe shows them
};

void PrintTo(const InjectedKey& key, std::ostream* out) { *out << key.name; }

class InjectedKeyTest : public testing::TestWithParam<InjectedKey> {};

TEST_P(InjectedKeyTest, ArrivesAsTheDosKey) {
  const ConsoleDump dump =
      RunProbe(std::wstring(L"--keys ") + GetParam().event + L" --when waiting");
  ASSERT_GE(dump.rows.size(), 4u);
  // The probe shows the key two rows below its banner.
  EXPECT_EQ(dump.rows[3], Padded(std::string("key: ") + GetParam().read,
                                 80 - 5 - std::string(GetParam().read).size()));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InjectedKeyTest,
    testing::Values(InjectedKey{"letter", L"41:61:0", "61"}, InjectedKey{"f1", L"70:0:0", "00 3B"},
                    InjectedKey{"shift_f1", L"70:0:10", "00 54"},
                    InjectedKey{"left", L"25:0:100", "00 4B"},
                    InjectedKey{"ctrl_left", L"25:0:108", "00 73"},
                    InjectedKey{"alt_x", L"58:78:2", "00 2D"},
                    InjectedKey{"ctrl_c_is_a_key", L"43:3:8", "03"},
                    InjectedKey{"shift_alone_then_a", L"10:0:10,41:41:10", "41"}),
    [](const testing::TestParamInfo<InjectedKey>& key) { return key.param.name; });

TEST(ConsoleHarnessTest, EndsAProgramThatTakesTooLongAndStillReadsTheScreen) {
  // No key comes, so the probe would wait ten seconds.
  const ConsoleDump dump = RunProbe(L"--timeout 4000", 124);
  ASSERT_GE(dump.rows.size(), 2u);
  EXPECT_EQ(dump.rows[1].substr(0, 9), "\u2554\u2550\u2557");
}

TEST(ConsoleHarnessTest, TheConsoleInputModeIsLeftAsFoundAlsoWhenCtrlCEndsTheProgram) {
  // A program that does not touch the console shows the mode a console starts with.
  const ConsoleDump untouched = RunOnHarness(WORD_SIZE_PROBE_PATH, L"", L"");
  ASSERT_FALSE(untouched.input_mode.empty());
  EXPECT_EQ(RunProbe(L"--keys 41:61:0 --when waiting").input_mode, untouched.input_mode);
  const ConsoleDump interrupted =
      RunOnHarness(CONSOLE_PROBE_PATH, L" --ctrl-c-interrupts", L"--keys 43:3:8 --when waiting");
  EXPECT_EQ(interrupted.rows.at(3).substr(0, 4), "    ") << "Ctrl-C ended the probe";
  EXPECT_EQ(interrupted.input_mode, untouched.input_mode);
}

TEST(ConsoleHarnessTest, AProgramWithoutAConsoleIsToldSo) {
  EXPECT_EQ(RunCommand(L"\"" + WindowsPath(CONSOLE_PROBE_PATH) + L"\"", DETACHED_PROCESS), 2);
}

}  // namespace
}  // namespace board
