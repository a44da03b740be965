// SPDX-License-Identifier: MIT
#pragma once

// Headless DOSBox runs on a scratch C: drive for the DOS tests. A test puts programs and files
// on the drive, runs a batch of DOS commands in one session (the screen stays from one
// program to the next, so SCRDUMP can save it last), and reads files, the screen dump and
// the exit codes back.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scratch_directory.h"
#include "screen_dump.h"

namespace board {

// The emulated video hardware.
enum class DosMachine { kVga, kEga, kCga, kHercules };

// How a DOSBox run ended.
enum class DosboxEnd { kExited, kTimedOut, kNotStarted };

// The batch line that saves the screen into SCREEN.DMP (SCRDUMP.COM is always on the drive).
inline constexpr std::string_view kDumpScreen = "SCRDUMP";

// One scratch C: drive and the DOSBox runs on it, one at a time.
class DosboxSession {
 public:
  // A fresh drive holding the test programs (SCRDUMP.COM, PROBE.COM, CONSOLE.COM,
  // CLNMEM.EXE, RTCHECK.EXE), for the given machine.
  explicit DosboxSession(DosMachine machine = DosMachine::kVga);

  // The host directory mounted as C:.
  [[nodiscard]] const std::filesystem::path& Drive() const { return drive_; }
  // Mounts the host directory `directory` as drive `letter` in the runs from now on.
  void MountDrive(char letter, const std::filesystem::path& directory);
  // Copies MOKTAP.EXE and ZENDUP.EXE from the DOS build onto C:\.
  void InstallBoardPrograms();
  // Copies a program or file onto C:\ under its own (upper-case) name.
  void Install(const std::filesystem::path& file);
  // Makes C:\name hold exactly `bytes`.
  void WriteFile(std::string_view dos_name, std::string_view bytes) const;
  // The bytes of C:\name; nullopt when DOS left no such file.
  [[nodiscard]] std::optional<std::string> ReadFile(std::string_view dos_name) const;

  // Writes `lines` as C:\RUN.BAT (after @ECHO OFF, with CR LF) and runs it through CALL in
  // one DOSBox session, killed after `limit`.
  [[nodiscard]] DosboxEnd RunBatch(const std::vector<std::string>& lines,
                                   std::chrono::seconds limit = std::chrono::seconds(30));
  // The screen SCRDUMP saved in the last run; nullopt when there is none.
  [[nodiscard]] std::optional<ScreenDump> Screen() const;
  // What DOSBox wrote to its standard output and error in the last run.
  [[nodiscard]] std::string Log() const;

  // Batch lines that run `command` and write the ERRORLEVEL it leaves to ERRLEVEL.TXT, with
  // one label per level (IF ERRORLEVEL n means "n or above"); one use per batch.
  [[nodiscard]] static std::vector<std::string> RecordingExitCode(std::string_view command);
  // The "name=value" lines a test program wrote into C:\RESULT.TXT, as name -> value.
  [[nodiscard]] std::map<std::string, std::string> Findings() const;

  // The level RecordingExitCode wrote in the last run.
  [[nodiscard]] std::optional<int> ExitCode() const;

 private:
  ScratchDirectory scratch_;
  std::filesystem::path drive_;
  DosMachine machine_;
  std::vector<std::pair<char, std::filesystem::path>> other_drives_;
};

}  // namespace board
