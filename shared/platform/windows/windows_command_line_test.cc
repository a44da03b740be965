// SPDX-License-Identifier: MIT
#include "windows_command_line.h"

#include <gtest/gtest.h>

namespace board {
namespace {

// Runs ArgumentsOf over a table of whole command lines, program name included, and compares the
// words it returns in order; a failing case prints its line.
TEST(WindowsCommandLineTest, SplitsAsTheCRuntimeDoes) {
  struct Case {
    const wchar_t* line;
    std::vector<std::string> words;
  };
  // In a\\"b c" the two backslashes before the quote become one and the quote opens, giving the
  // single word a\b c.
  const Case cases[] = {
      {L"zendup.exe", {}},
      {L"zendup.exe C:\\PCB\\GEN\\DIR15", {"C:\\PCB\\GEN\\DIR15"}},
      {L"\"C:\\Program Files\\zendup.exe\" --wait=5  DIR15", {"--wait=5", "DIR15"}},
      {L"zendup.exe \"C:\\My Board\\DIR15\"", {"C:\\My Board\\DIR15"}},
      {L"zendup.exe a\"b c\"d", {"ab cd"}},
      {L"zendup.exe \"\"", {""}},
      {L"zendup.exe a\\\\\"b c\"", {"a\\b c"}},
      {L"zendup.exe a\\\"b", {"a\"b"}},
      {L"zendup.exe C:\\DIR\\", {"C:\\DIR\\"}},
      {L"zendup.exe\tx", {"x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArgumentsOf(c.line), c.words) << testing::PrintToString(std::wstring(c.line));
  }
}

}  // namespace
}  // namespace board
