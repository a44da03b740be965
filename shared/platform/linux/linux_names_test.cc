// SPDX-License-Identifier: MIT
#include "files/dos_names.h"
#include "scratch_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace board {
namespace {

namespace fs = std::filesystem;

// A scratch directory that is the current directory while a test runs.
class DosNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = scratch_.Path().string();
    previous_ = fs::current_path();
    fs::current_path(directory_);
    for (const char* name : {"UPDESC.3", "UPDESC", "abc", "ABC", "Abc", "DATA", "SUB/FILE.TXT",
                             "SUB/Deeper/Leaf", "\xC9T\xC9"}) {
      fs::create_directories(fs::path(name).parent_path().empty() ? "."
                                                                  : fs::path(name).parent_path());
      std::ofstream(name) << "x";
    }
    fs::create_directory("Data");
    fs::create_symlink("nowhere", "dangling");
    fs::create_symlink("SUB", "sublink");
  }
  void TearDown() override { fs::current_path(previous_); }

  ScratchDirectory scratch_{"dos-names-test"};
  std::string directory_;
  fs::path previous_;
};

TEST_F(DosNamesTest, ResolvesNamesAsADosDriveWould) {
  const struct {
    const char* name;
    const char* path;
    NameStatus status;
  } cases[] = {
      {"UPDESC.3", "UPDESC.3", NameStatus::kFound},
      {"updesc.3", "UPDESC.3", NameStatus::kFound},
      {"UPDESC.", "UPDESC", NameStatus::kFound},
      {"upDesc.", "UPDESC", NameStatus::kFound},
      {"UPDESC.4", "UPDESC.4", NameStatus::kNew},
      {"new.", "new", NameStatus::kNew},
      {"moktap.###", "moktap.###", NameStatus::kNew},
      // Several matches: the exact one, else the first in byte order.
      {"abc", "abc", NameStatus::kFound},
      {"Abc", "Abc", NameStatus::kFound},
      {"aBC", "ABC", NameStatus::kFound},
      // Component by component, keeping a new name as given in the directory found.
      {"sub/file.txt", "SUB/FILE.TXT", NameStatus::kFound},
      {"Sub/deeper/LEAF", "SUB/Deeper/Leaf", NameStatus::kFound},
      {"sub/New.Txt", "SUB/New.Txt", NameStatus::kNew},
      {"sub//file.txt", "SUB/FILE.TXT", NameStatus::kFound},
      {"sublink/file.txt", "sublink/FILE.TXT", NameStatus::kFound},
      // A directory on the way must be one: the file DATA sorts before the directory Data.
      {"data/x", "Data/x", NameStatus::kNew},
      {"missing/x", "missing/x", NameStatus::kDirectoryMissing},
      {"missing/deeper/x", "missing/deeper/x", NameStatus::kDirectoryMissing},
      {"abc/x", "abc/x", NameStatus::kDirectoryMissing},
      {"sub/missing/x", "sub/missing/x", NameStatus::kDirectoryMissing},
      // "." and ".." are not extensions, and dots only never become them.
      {".", ".", NameStatus::kFound},
      {"sub/..", "SUB/..", NameStatus::kFound},
      {"./updesc.3", "./UPDESC.3", NameStatus::kFound},
      {"sub/../abc", "SUB/../abc", NameStatus::kFound},
      {"...", "...", NameStatus::kNew},
      {"abc..", "abc..", NameStatus::kNew},
      // A symbolic link is an entry of its own, whether it leads anywhere or not.
      {"dangling", "dangling", NameStatus::kFound},
      {"DANGLING", "dangling", NameStatus::kFound},
      // Only ASCII letters are folded.
      {"\xC9t\xC9", "\xC9T\xC9", NameStatus::kFound},
      {"\xE9t\xE9", "\xE9t\xE9", NameStatus::kNew},
      // A backslash is an ordinary byte here.
      {"sub\\file.txt", "sub\\file.txt", NameStatus::kNew},
      {"", "", NameStatus::kNew},
  };
  for (const auto& c : cases) {
    const ResolvedName resolved = ResolveDosName(RealFileSystem(), c.name);
    EXPECT_EQ(resolved.path, c.path) << c.name;
    EXPECT_EQ(resolved.status, c.status) << c.name;
  }
}

TEST_F(DosNamesTest, ResolvesAbsoluteNames) {
  const std::string base = directory_ + "/";
  const ResolvedName found = ResolveDosName(RealFileSystem(), base + "sub/deeper/leaf");
  EXPECT_EQ(found.path, base + "SUB/Deeper/Leaf");
  EXPECT_EQ(found.status, NameStatus::kFound);

  const ResolvedName fresh = ResolveDosName(RealFileSystem(), base + "SUB/deeper/UPDESC.");
  EXPECT_EQ(fresh.path, base + "SUB/Deeper/UPDESC");
  EXPECT_EQ(fresh.status, NameStatus::kNew);

  // The scratch directory itself is matched without regard to case.
  std::string shouting = directory_;
  shouting.replace(0, 4, "/TMP");
  const ResolvedName upper = ResolveDosName(RealFileSystem(), shouting + "/Sub/File.Txt");
  EXPECT_EQ(upper.path, base + "SUB/FILE.TXT");
  EXPECT_EQ(upper.status, NameStatus::kFound);

  EXPECT_EQ(ResolveDosName(RealFileSystem(), base + "nothing/x").status,
            NameStatus::kDirectoryMissing);
  EXPECT_EQ(ResolveDosName(RealFileSystem(), "/").status, NameStatus::kFound);
}

}  // namespace
}  // namespace board
