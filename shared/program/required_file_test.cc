// SPDX-License-Identifier: MIT
#include "program/required_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "fault_injecting_file_system.h"
#include "file_contents.h"
#include "files/dos_errors.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using Operation = FaultInjectingFileSystem::Operation;

// A file found is present; no file, no directory for it or an empty name is missing; a look
// that fails for a reason of its own is refused, its cause kept by the helpers.
TEST(RequiredFileTest, AFileIsPresentMissingOrRefused) {
  ScratchDirectory scratch("required-file");
  const fs::path previous = fs::current_path();
  fs::current_path(scratch.Path());
  WriteAll("UPDESC.3", "entry\r\n");
  fs::create_directory("DIR15");
  const struct {
    const char* name;
    std::optional<Operation> failing;  // a call of the look that fails with a data error
    FilePresence presence;
  } cases[] = {
      {"UPDESC.3", std::nullopt, FilePresence::kPresent},
      {"updesc.3", std::nullopt, FilePresence::kPresent},
      {"UPDESC.*", std::nullopt, FilePresence::kPresent},
      {"UPDESC.4", std::nullopt, FilePresence::kMissing},
      {"DIR15", std::nullopt, FilePresence::kMissing},
      {"nodir/UPDESC.3", std::nullopt, FilePresence::kMissing},
      {"", std::nullopt, FilePresence::kMissing},
      {"UPDESC.*", Operation::kListDirectory, FilePresence::kRefused},
  };
  for (const auto& c : cases) {
    FaultInjectingFileSystem files;
    FileHelpers helpers(files);
    if (c.failing) files.FailCall(*c.failing, 1, dos::kDataError);
    EXPECT_EQ(RequireFile(helpers, c.name), c.presence) << c.name;
    if (c.presence == FilePresence::kRefused) {
      EXPECT_EQ(helpers.ErrorNumber(), dos::kDataError) << c.name;
    }
  }
  fs::current_path(previous);
}

}  // namespace
}  // namespace board
