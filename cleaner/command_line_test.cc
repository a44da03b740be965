/*
 * Checks the joining and trimming of the command tail against a table of cases, and upper-casing
 * against one string of mixed bytes.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace board {
namespace {

TEST(CommandLine, TheTailIsTheArgumentsJoinedWithoutLeadingBlanks) {
  const struct {
    std::vector<std::string> arguments;
    std::string tail;
  } cases[] = {
      {{}, ""},
      {{"C:\\PCB\\GEN\\DIR15"}, "C:\\PCB\\GEN\\DIR15"},
      {{" \t /srv/dir1"}, "/srv/dir1"},
      {{"/srv/dir1", "extra words"}, "/srv/dir1 extra words"},
      {{"  ", "\t"}, ""},
      {{"trailing  "}, "trailing  "},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandTail(c.arguments), c.tail);
}

TEST(CommandLine, UpperCaseTouchesOnlyTheLettersAToZ) {
  // The backquote and the brace border a to z, and the at sign precedes A, so a range one too wide
  // would show.
  std::string text = "/srv/bbs/gen/dir15.abc-z{}@`\x82\xe9";
  UpperCase(text);
  EXPECT_EQ(text, "/SRV/BBS/GEN/DIR15.ABC-Z{}@`\x82\xe9");
}

}  // namespace
}  // namespace board
