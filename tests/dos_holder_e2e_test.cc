// SPDX-License-Identifier: MIT
// The real cleaner against a listing held open by a DOS program inside a headless DOSBox, as
// a board node holds it: the retry notice shows until the emulator ends, then the listing is
// replaced and backed up.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "file_contents.h"
#include "program_run.h"
#include "pty_harness.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

const std::string kStampedListing =
    "header\r\nFILENAME.ZIP     1234  12-01-26  \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED "
    "\xF0\r\n" +
    std::string(31, ' ') + "| Abcdefg\r\nend\r\n";
const std::string kCleanListing = "header\r\nFILENAME.ZIP     1234  12-01-26  Abcdefg\r\nend\r\n";

// HOLD.COM, loaded at CS:0100h: opens C:\DIR15 for reading, deny none, and idles forever so
// the emulator keeps the host file open; exits with code 1 when the open fails.
constexpr unsigned char kHoldProgram[] = {
    0xBA, 0x13, 0x01,  // 0100  mov dx, 0113h    ; DS:DX = file name
    0xB8, 0x40, 0x3D,  // 0103  mov ax, 3D40h    ; open, read only, deny none
    0xCD, 0x21,        // 0106  int 21h
    0x72, 0x04,        // 0108  jc 010Eh
    0xFB,              // 010A  sti
    0xF4,              // 010B  hlt              ; idle until the next timer tick
    0xEB, 0xFC,        // 010C  jmp 010Ah
    0xB8, 0x01, 0x4C,  // 010E  mov ax, 4C01h    ; exit with code 1
    0xCD, 0x21,        // 0111  int 21h
    'C',  ':',  '\\', 'D', 'I', 'R', '1', '5', 0x00,  // 0113  db 'C:\DIR15', 0
};

// Sound and MIDI off so the emulator needs no devices.
constexpr std::string_view kDosboxConf =
    "[sdl]\nfullscreen=false\noutput=surface\n"
    "[mixer]\nnosound=true\n"
    "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
    "[sblaster]\nsbtype=none\noplmode=none\n"
    "[gus]\ngus=false\n"
    "[midi]\nmpu401=none\nmididevice=none\n"
    "[dos]\nkeyboardlayout=none\n";

std::optional<fs::path> FindOnPath(std::string_view name) {
  const char* path = getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "");
  for (std::string directory; std::getline(directories, directory, ':');) {
    const fs::path candidate = fs::path(directory.empty() ? "." : directory) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// A file under /proc, or "" when it cannot be read: unlike an ifstream, a process that ends
// while it is read gives no exception.
std::string ReadProcFile(const fs::path& path) {
  std::string text;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  const bool failed = ferror(file) != 0;
  fclose(file);
  return failed ? std::string() : text;
}

// Whether a process of `group` has the file with this device and inode open.
bool GroupHasOpen(pid_t group, const struct stat& file) {
  std::error_code error;
  // Processes come and go during the scan: errors end a listing, they never throw.
  for (fs::directory_iterator process("/proc", error), end; !error && process != end;
       process.increment(error)) {
    const fs::path& path = process->path();
    const std::string name = path.filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat_text = ReadProcFile(path / "stat");
    const size_t name_end = stat_text.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(stat_text.substr(name_end + 1));
    std::string state;
    pid_t parent = 0;
    pid_t process_group = 0;
    if (!(fields >> state >> parent >> process_group) || process_group != group) continue;
    std::error_code fd_error;
    for (fs::directory_iterator fd(path / "fd", fd_error); !fd_error && fd != end;
         fd.increment(fd_error)) {
      struct stat target {};
      if (stat(fd->path().c_str(), &target) == 0 && target.st_dev == file.st_dev &&
          target.st_ino == file.st_ino) {
        return true;
      }
    }
  }
  return false;
}

// DOSBox running in its own session and process group; killed and reaped at the end.
class DosNode {
 public:
  DosNode(const fs::path& dosbox, const fs::path& directory)
      : log_(directory / "dosbox.log"), program_(StartProgram(Launch(dosbox, directory))) {}
  ~DosNode() { Stop(); }
  DosNode(const DosNode&) = delete;
  DosNode& operator=(const DosNode&) = delete;

  [[nodiscard]] pid_t Group() const { return program_.pid; }
  // False once DOSBox has ended (it does when HOLD.COM ends).
  [[nodiscard]] bool Running() {
    if (program_.pid < 0) return false;
    int status = 0;
    if (waitpid(program_.pid, &status, WNOHANG) != program_.pid) return true;
    program_.pid = -1;
    return false;
  }
  // Kills the whole process group and reaps DOSBox.
  void Stop() {
    if (program_.pid < 0) return;
    kill(-program_.pid, SIGKILL);
    // Also by pid: a child that has not yet called setsid is in no group of its own.
    kill(program_.pid, SIGKILL);
    (void)WaitForProgram(program_);
    program_.pid = -1;
  }
  [[nodiscard]] std::string Log() const { return ReadAll(log_); }

 private:
  // Mounts the directory as C:, runs HOLD.COM there, and ends DOSBox when it ends.
  ProgramLaunch Launch(const fs::path& dosbox, const fs::path& directory) const {
    ProgramLaunch launch;
    launch.argv = {dosbox.string(),
                   "-conf",
                   (directory / "dosbox.conf").string(),
                   "-c",
                   "mount c " + directory.string(),
                   "-c",
                   "c:",
                   "-c",
                   "HOLD.COM",
                   "-c",
                   "exit"};
    // HOME keeps DOSBox from touching the user's own configuration directory.
    launch.environment = {"HOME=" + directory.string(), "SDL_VIDEODRIVER=dummy",
                          "SDL_AUDIODRIVER=dummy"};
    launch.directory = directory.string();
    launch.stdout_path = log_.string();
    launch.stderr_path = log_.string();
    return launch;
  }

  fs::path log_;
  RunningProgram program_;
};

class DosNodeHolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = scratch_.Path();
    listing_ = directory_ / "DIR15";
    WriteAll(listing_, kStampedListing);
    chmod(listing_.c_str(), 0644);
    WriteAll(directory_ / "HOLD.COM",
             std::string_view(reinterpret_cast<const char*>(kHoldProgram), sizeof kHoldProgram));
    WriteAll(directory_ / "dosbox.conf", kDosboxConf);
  }

  ScratchDirectory scratch_{"dos-holder-e2e"};
  fs::path directory_;
  fs::path listing_;
};

TEST_F(DosNodeHolderTest, ListingHeldByADosProgramIsReplacedOnceTheNodeEnds) {
  const std::optional<fs::path> dosbox = FindOnPath("dosbox");
  if (!dosbox) GTEST_SKIP() << "dosbox is not on the PATH";
  struct stat listing_file {};
  ASSERT_EQ(stat(listing_.c_str(), &listing_file), 0);

  DosNode node(*dosbox, directory_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool held = false;
  while (!held && node.Running() && std::chrono::steady_clock::now() < deadline) {
    held = GroupHasOpen(node.Group(), listing_file);
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(held) << "DOSBox never held the listing open" << (node.Running() ? "" : " and ended")
                    << "; its log:\n"
                    << node.Log();

  PtyOptions options;
  options.argv = {ZENDUP_QUICK_PATH, listing_.string()};
  options.environment = {"TERM=xterm", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
  options.working_directory = directory_.string();
  options.timeout = std::chrono::seconds(30);
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText("<Any Key to Abort>")) << session.ScreenText();
  EXPECT_NE(session.RowText(19).find("Sharing Violation"), std::string::npos)
      << session.ScreenText();
  EXPECT_EQ(ReadAll(listing_), kStampedListing);

  node.Stop();
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait() << "\n" << session.ScreenText();
  EXPECT_EQ(ReadAll(listing_), kCleanListing);
  EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), kStampedListing);
}

}  // namespace
}  // namespace board
