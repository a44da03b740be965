// SPDX-License-Identifier: MIT
#include "files/dos_names.h"

#include <gtest/gtest.h>

#include <string>

namespace board {
namespace {

TEST(DosPatternTest, MatchesWildcardsWithoutRegardToCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"DIR15", "dir15", true},
      {"DIR15", "DIR150", false},
      {"DIR1", "DIR15", false},
      {"DIR?", "DIR15", false},
      {"DIR??", "dir15", true},
      {"?", "", false},
      {"DIR*", "dir15", true},
      {"DIR*", "DIR", true},
      {"*", "anything", true},
      {"*.BAK", "dir15.bak", true},
      {"*.BAK", "dir15.bakx", false},
      {"*.BAK", "dir15", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"a*b", "abb", true},
      {"*b", "a", false},
      {"**x", "x", true},
      {"UP*.?", "updesc.3", true},
      // "NAME.*" also finds NAME without an extension, as DOS does, and "*.*" every name.
      {"*.*", "UPDESC", true},
      {"*.*", "UPDESC.3", true},
      {"UPDESC.*", "updesc", true},
      {"UPDESC.*", "UPDESCX", false},
      {"U?.*", "UPDESC", false},
      // Only ASCII letters are folded.
      {"\xC9T\xC9", "\xE9t\xE9", false},
      {"\xC9*", "\xC9t\xC9", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(DosPatternTest, TellsWildcardsAndUpperCases) {
  EXPECT_TRUE(HasWildcard("DIR*"));
  EXPECT_TRUE(HasWildcard("DIR?5"));
  EXPECT_FALSE(HasWildcard("DIR15.BAK"));
  EXPECT_EQ(UpperAscii("c:\\pcb\\gen\\dir15 \xe9"), "C:\\PCB\\GEN\\DIR15 \xe9");
}

// What DOS would cut or refuse names no file: a node text longer than an extension, a name
// with two extensions, characters DOS names cannot hold.
TEST(DosPatternTest, TellsNamesDosCanHold) {
  const struct {
    const char* name;
    bool fits;
  } cases[] = {
      {"UPDESC.1", true},
      {"UPDESC.100", true},
      {"UPDESC.1000", false},
      {"UPDESC.99999", false},
      {"UPDESC", true},
      {"UPDESC.", true},
      {"DIR15.###", true},
      {"DIR15.LST", true},
      {"DIR15.LST.###", false},
      {"DIRECTORY", false},
      {"ABCDEFGH.IJK", true},
      {".", true},
      {"..", true},
      {".BAK", false},
      {"", false},
      {"UPDESC.1 2", false},
      {"UPDESC.1+", false},
      {"UPDESC.\x01", false},
      {"DIR*", true},
      {"UPDESC.\xe9", true},
  };
  for (const auto& c : cases) EXPECT_EQ(FitsDosName(c.name), c.fits) << c.name;
}

}  // namespace
}  // namespace board
