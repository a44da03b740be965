// SPDX-License-Identifier: MIT
#include "scanned_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fault_injecting_file_system.h"
#include "file_contents.h"
#include "files/dos_errors.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

// The names a list's bytes give, counted and kept as Read does, fed in pieces of `piece`.
ScannedNames NamesOf(std::string_view bytes, size_t longest_name = 255, size_t piece = 3) {
  ScannedNames names;
  for (const bool counting : {true, false}) {
    names.StartPass(counting, longest_name);
    for (size_t at = 0; at < bytes.size(); at += piece) names.Take(bytes.substr(at, piece));
    names.Finish();
  }
  names.Sort();
  return names;
}

TEST(ScannedNamesTest, EachLineNamesItsFileWhateverItsDirectoryBlanksAndLineEnds) {
  const struct {
    const char* name;
    std::string list;
    std::vector<std::string> listed;
    std::vector<std::string> not_listed;
    size_t names;
    int64_t too_long;
  } cases[] = {
      {"CR LF", "FOO.ZIP\r\nBAR.ARJ\r\n", {"FOO.ZIP", "BAR.ARJ"}, {"FOO", "ZIP", "BAZ.ZIP"}, 2, 0},
      {"LF, no end", "foo.zip\nbar.arj", {"FOO.ZIP", "bar.arj", "Bar.Arj"}, {"BAR.AR"}, 2, 0},
      {"lone CR", "FOO.ZIP\rBAR.ARJ\r", {"FOO.ZIP", "BAR.ARJ"}, {}, 2, 0},
      {"paths",
       "/srv/up/FOO.ZIP\nC:\\PCB\\UP\\BAR.ARJ\r\nD:BAZ.LZH\n./QUX.ZIP\n",
       {"FOO.ZIP", "BAR.ARJ", "BAZ.LZH", "QUX.ZIP"},
       {"/srv/up/FOO.ZIP", "C:\\PCB\\UP\\BAR.ARJ"},
       4,
       0},
      {"blanks and empty lines",
       "  FOO.ZIP \t\r\n\r\n \t \n\nC:\\UP\\  BAR.ARJ  \n",
       {"FOO.ZIP", "BAR.ARJ"},
       {" FOO.ZIP", "FOO.ZIP "},
       2,
       0},
      {"a directory alone", "/srv/up/\n", {}, {""}, 0, 0},
      {"Ctrl-Z ends the data",
       "FOO.ZIP\r\n\x1A"
       "BAR.ARJ\r\n",
       {"FOO.ZIP"},
       {"BAR.ARJ"},
       1,
       0},
      {"Ctrl-Z after a name", "FOO.ZIP\x1A", {"FOO.ZIP"}, {"FOO.ZIP\x1A"}, 1, 0},
      {"wildcards are names",
       "*.ZIP\nFOO?.ARJ\n",
       {"*.ZIP", "foo?.arj"},
       {"FOO.ZIP", "FOO1.ARJ"},
       2,
       0},
      {"listed twice", "FOO.ZIP\nfoo.zip\n", {"FOO.ZIP"}, {}, 2, 0},
      {"empty", "", {}, {"FOO.ZIP"}, 0, 0},
      {"code page bytes as they are",
       "\x82T\x82.ZIP\n",
       {"\x82T\x82.ZIP", "\x82t\x82.zip"},
       {"\x90T\x90.ZIP"},
       1,
       0},
      {"a line longer than a path",
       std::string(kLongestScannedLine, '/') + "FOO.ZIP\nBAR.ARJ\n",
       {"BAR.ARJ"},
       {"FOO.ZIP"},
       1,
       1},
      {"a line as long as a path",
       std::string(kLongestScannedLine - 7, '/') + "FOO.ZIP\n",
       {"FOO.ZIP"},
       {},
       1,
       0},
      {"a name longer than a name",
       std::string(256, 'A') + "\n" + std::string(255, 'B') + "\n",
       {std::string(255, 'B')},
       {std::string(256, 'A'), std::string(255, 'A')},
       1,
       1},
  };
  for (const auto& c : cases) {
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{5000}}) {
      const ScannedNames names = NamesOf(c.list, 255, piece);
      EXPECT_EQ(names.Names(), c.names) << c.name;
      EXPECT_EQ(names.TooLong(), c.too_long) << c.name;
      for (const std::string& name : c.listed) EXPECT_TRUE(names.Contains(name)) << c.name << name;
      for (const std::string& name : c.not_listed) {
        EXPECT_FALSE(names.Contains(name)) << c.name << ": " << name;
      }
    }
  }
}

TEST(ScannedNamesTest, ALongestNameOfTwelveTakesDosNamesOnly) {
  const ScannedNames names = NamesOf("FILENAME.ZIP\nLONGFILENAME.ZIP\n  SHORT.ARJ   \n", 12);
  EXPECT_EQ(names.Names(), 2u);
  EXPECT_EQ(names.TooLong(), 1);
  EXPECT_TRUE(names.Contains("filename.zip"));
  EXPECT_TRUE(names.Contains("SHORT.ARJ"));
  EXPECT_FALSE(names.Contains("LONGFILENAME.ZIP"));
}

// "F<number>.ZIP", appended piece by piece (GCC 12 warns wrongly about a chain of + there).
std::string NumberedName(int number) {
  std::string name = "F";
  name += std::to_string(number);
  name += ".ZIP";
  return name;
}

TEST(ScannedNamesTest, ManyNamesAreAllFoundAndNoOtherInASortedTable) {
  std::string list;
  for (int i = 99999; i >= 0; --i) {
    list += "/srv/up/";
    list += NumberedName(i * 7);
    list += '\n';
  }
  const ScannedNames names = NamesOf(list, 255, 65536);
  EXPECT_EQ(names.Names(), 100000u);
  for (int i = 0; i < 100000; ++i) {
    ASSERT_TRUE(names.Contains(NumberedName(i * 7))) << i;
    if (i % 7 != 0) {
      ASSERT_FALSE(names.Contains(NumberedName(i))) << i;
    }
  }
}

TEST(ScannedNamesTest, ReadTakesOnlyARegularFileAndSaysWhyNot) {
  ScratchDirectory scratch("scanned-names-test");
  const fs::path list = scratch.Path() / "scanned.lst";
  WriteAll(list, "FOO.ZIP\r\nBAR.ARJ\r\n\x1A");
  const struct {
    std::string path;
    size_t most_names;
    ScannedNames::Reading reading;
    DosErrorNumber error;
  } cases[] = {
      {list.string(), 2, ScannedNames::Reading::kRead, dos::kNone},
      {list.string(), 1, ScannedNames::Reading::kTooManyNames, dos::kNone},
      {(scratch.Path() / "absent").string(), 2, ScannedNames::Reading::kUnreadable,
       dos::kFileNotFound},
      // A directory is not opened as a file; the number its refusal gets is the system's.
      {scratch.Path().string(), 2, ScannedNames::Reading::kUnreadable, dos::kNone},
  };
  for (const auto& c : cases) {
    ScannedNames names;
    DosErrorNumber error = dos::kNone;
    const ScannedNames::Reading reading =
        names.Read(RealFileSystem(), c.path, c.most_names, 255, error);
    EXPECT_EQ(reading, c.reading) << c.path;
    if (c.reading == ScannedNames::Reading::kUnreadable && c.error != dos::kNone) {
      EXPECT_EQ(error, c.error) << c.path;
    }
    if (c.reading == ScannedNames::Reading::kUnreadable) {
      EXPECT_NE(error, dos::kNone) << c.path;
    }
    if (reading == ScannedNames::Reading::kRead) {
      EXPECT_EQ(names.Names(), 2u);
      EXPECT_TRUE(names.Contains("bar.arj"));
    }
  }
}

TEST(ScannedNamesTest, AFailedReadIsAnUnreadableList) {
  ScratchDirectory scratch("scanned-names-test");
  const fs::path list = scratch.Path() / "scanned.lst";
  WriteAll(list, "FOO.ZIP\n");
  FaultInjectingFileSystem files(RealFileSystem());
  files.FailCall(FaultInjectingFileSystem::Operation::kRead, 1, dos::kDataError);
  ScannedNames names;
  DosErrorNumber error = dos::kNone;
  EXPECT_EQ(names.Read(files, list.string(), 10, 255, error), ScannedNames::Reading::kUnreadable);
  EXPECT_EQ(error, dos::kDataError);
}

}  // namespace
}  // namespace board
