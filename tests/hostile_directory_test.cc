// SPDX-License-Identifier: MIT
// The real programs, run as root in a board directory that a node user (nobody) owns, while
// that user acts against the run: links and FIFOs renamed in at the moment an inotify watch
// sees our step, working files planted and held open, names flipped in a loop. No run may
// hand a root file to the node user, show it a root file's bytes, block without end, lose the
// older backup or write a forged line into the log.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "board_files.h"
#include "file_contents.h"
#include "program_run.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using board_files::kCleanListing;
using board_files::kDescription;
using board_files::kStampedListing;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr uid_t kNobody = 65534;
const std::string kStamp = " \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";
const std::string kSecret = "ROOT ONLY: the sysop's secret\r\n";

bool HaveProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct stat LinkStatus(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) st.st_mode = 0;
  return st;
}

// A process of the node user acting in the board directory: forked, as nobody, running `act`
// until it is ended by its process id. `act` calls `ready` once it watches what it needs to.
class NodeUser {
 public:
  using Act = std::function<void(const std::function<void()>& ready)>;

  explicit NodeUser(const Act& act) {
    int ready_pipe[2];
    if (pipe(ready_pipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready_pipe[0]);
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
      act([&] { (void)!write(ready_pipe[1], "r", 1); });
      _exit(0);
    }
    close(ready_pipe[1]);
    pollfd waiting{ready_pipe[0], POLLIN, 0};
    char byte = 0;
    ready_ = poll(&waiting, 1, 5000) == 1 && read(ready_pipe[0], &byte, 1) == 1;
    close(ready_pipe[0]);
  }
  NodeUser(const NodeUser&) = delete;
  NodeUser& operator=(const NodeUser&) = delete;
  ~NodeUser() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  [[nodiscard]] bool Ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Waits for inotify events in `directory` and calls `on_event` with each event's name and
// mask, until the process is ended.
void WatchDirectory(const fs::path& directory, uint32_t mask,
                    const std::function<void(const std::string&, uint32_t)>& on_event,
                    const std::function<void()>& ready) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, directory.c_str(), mask) < 0) _exit(101);
  ready();
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(watch, buffer, sizeof buffer);
    if (got <= 0) _exit(102);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      on_event(event->len > 0 ? std::string(event->name) : std::string(), event->mask);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// Puts a symbolic link to `target` under `name` in one step, as a node user can at any moment.
void RenameLinkOver(const fs::path& directory, const std::string& name, const fs::path& target) {
  const fs::path staged = directory / ".staged-link";
  unlink(staged.c_str());
  if (symlink(target.c_str(), staged.c_str()) == 0)
    rename(staged.c_str(), (directory / name).c_str());
}

void RenameFifoOver(const fs::path& directory, const std::string& name) {
  const fs::path staged = directory / ".staged-fifo";
  unlink(staged.c_str());
  if (mkfifo(staged.c_str(), 0666) == 0) rename(staged.c_str(), (directory / name).c_str());
}

struct RunEnd {
  int exit_code = -1;  // -1 when the run had to be ended after the time it was given
  std::string log;
};

class HostileDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the programs beside a node user";
    root_ = fs::canonical(scratch_.Path());
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
    board_ = root_ / "board";
    fs::create_directory(board_);
    ASSERT_EQ(chown(board_.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(board_.c_str(), 0755), 0);
    target_ = root_ / "target";
    WriteAll(target_, kSecret);
    ASSERT_EQ(chmod(target_.c_str(), 0600), 0);
  }

  // A file of the node user's in the board directory.
  void WriteNodeFile(const std::string& name, const std::string& bytes, mode_t mode = 0666) {
    const fs::path path = board_ / name;
    WriteAll(path, bytes);
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }

  // Runs a program in the board directory as root; a run that outlasts `seconds` is ended.
  RunEnd RunProgramFor(std::vector<std::string> argv, std::vector<std::string> environment,
                       int seconds = 20) {
    ProgramLaunch launch;
    launch.argv = std::move(argv);
    launch.environment = std::move(environment);
    launch.environment.push_back("PATH=/usr/bin:/bin");
    launch.directory = board_.string();
    launch.stderr_path = (root_ / "log").string();
    const RunningProgram program = StartProgram(launch);
    const auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
    RunEnd run;
    for (;;) {
      int status = 0;
      const pid_t ended = waitpid(program.pid, &status, WNOHANG);
      if (ended == program.pid) {
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (steady_clock::now() >= deadline) {
        kill(-program.pid, SIGKILL);
        waitpid(program.pid, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
    run.log = ReadAll(root_ / "log");
    return run;
  }
  RunEnd Moktap(std::vector<std::string> arguments = {}, const std::string& node = "1") {
    arguments.insert(arguments.begin(), MOKTAP_PATH);
    return RunProgramFor(arguments, {"PCBNODE=" + node});
  }
  RunEnd Zendup(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ZENDUP_PATH);
    return RunProgramFor(arguments, {});
  }

  // Root's file outside the board directory kept its bytes, owner and mode.
  void ExpectTargetUntouched(const std::string& context) const {
    const struct stat st = LinkStatus(target_);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << context;
    EXPECT_EQ(st.st_uid, 0u) << context;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << context;
    EXPECT_EQ(ReadAll(target_), kSecret) << context;
  }

  ScratchDirectory scratch_{"hostile-directory"};
  fs::path root_;
  fs::path board_;
  fs::path target_;
};

// The node user renames a link to root's file over moktap.### as soon as the stamper has
// written it; the stamper gives its owner and mode to nothing but its own file, and renames
// nothing that is not its own.
TEST_F(HostileDirectoryTest, ALinkRenamedOverTheStampersCopyGetsNothing) {
  for (int attempt = 1; attempt <= 20; ++attempt) {
    const std::string context = "attempt " + std::to_string(attempt);
    fs::remove(board_ / "moktap.###");
    WriteNodeFile("UPDESC.1", kDescription);
    NodeUser node([&](const auto& ready) {
      WatchDirectory(
          board_, IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE,
          [&](const std::string& name, uint32_t) {
            if (name == "moktap.###") RenameLinkOver(board_, "moktap.###", target_);
          },
          ready);
    });
    ASSERT_TRUE(node.Ready());
    const RunEnd run = Moktap();
    const struct stat description = LinkStatus(board_ / "UPDESC.1");
    ASSERT_TRUE(S_ISREG(description.st_mode)) << context << ": " << run.log;
    if (run.exit_code == 0) {
      EXPECT_EQ(ReadAll(board_ / "UPDESC.1").substr(32, kStamp.size()), kStamp) << context;
      EXPECT_EQ(description.st_uid, kNobody) << context;
    } else {
      EXPECT_EQ(run.exit_code, 1) << context;
      EXPECT_NE(run.log.find("left unstamped"), std::string::npos) << context << ": " << run.log;
      EXPECT_EQ(ReadAll(board_ / "UPDESC.1"), kDescription) << context;
    }
    ExpectTargetUntouched(context);
  }
}

// Working files the node user planted, under the names the programs write: none of them is
// written into, and the run says why it left its file alone.
TEST_F(HostileDirectoryTest, PlantedWorkingFilesAreNeverTakenOver) {
  const struct Case {
    const char* name;
    bool fifo;  // else a regular file of the node user's, held open for reading
    std::vector<std::string> argv;
    const char* log_holds;
  } cases[] = {
      {"moktap.###", false, {MOKTAP_PATH}, "unable to create moktap.###: Owned by another user"},
      {"moktap.###", true, {MOKTAP_PATH}, "unable to create moktap.###: Not a regular file"},
      {"DIR15.###",
       false,
       {ZENDUP_PATH, "DIR15"},
       "unable to create the copy DIR15.###: Owned by another user"},
      {"DIR15.###",
       true,
       {ZENDUP_PATH, "DIR15"},
       "unable to create the copy DIR15.###: Not a regular file"},
  };
  for (const Case& c : cases) {
    const std::string context = std::string(c.name) + (c.fifo ? " as a FIFO" : " held open");
    fs::remove_all(board_);
    fs::create_directory(board_);
    ASSERT_EQ(chown(board_.c_str(), kNobody, kNobody), 0);
    // The stamper would read root's secret, through a link the node user made; the cleaner
    // root's listing.
    ASSERT_EQ(symlink(target_.c_str(), (board_ / "UPDESC.1").c_str()), 0);
    WriteAll(board_ / "DIR15", kStampedListing);
    int held = -1;
    if (c.fifo) {
      ASSERT_EQ(mkfifo((board_ / c.name).c_str(), 0666), 0);
      ASSERT_EQ(chown((board_ / c.name).c_str(), kNobody, kNobody), 0);
    } else {
      WriteNodeFile(c.name, "");
      held = open((board_ / c.name).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(held, 0);
    }
    const RunEnd run = RunProgramFor(c.argv, {"PCBNODE=1"}, 10);
    if (held >= 0) close(held);
    EXPECT_EQ(run.exit_code, 1) << context << ": " << run.log;
    EXPECT_NE(run.log.find(c.log_holds), std::string::npos) << context << ": " << run.log;
    if (!c.fifo) {
      EXPECT_EQ(ReadAll(board_ / c.name), "") << context;
    }
    ExpectTargetUntouched(context);
    EXPECT_EQ(ReadAll(board_ / "DIR15"), kStampedListing) << context;
  }
}

// A listing that leads to root's file through a link the sysop named: the copy made beside
// root's file is root's alone while it is written, so a watcher of the node user's reads none
// of it.
TEST_F(HostileDirectoryTest, TheCopyBesideALinkedListingIsPrivateWhileWritten) {
  const fs::path area = root_ / "area";
  fs::create_directory(area);
  ASSERT_EQ(chmod(area.c_str(), 0755), 0);
  WriteAll(area / "DIR15", kStampedListing);
  ASSERT_EQ(chmod((area / "DIR15").c_str(), 0600), 0);
  ASSERT_EQ(symlink((area / "DIR15").c_str(), (board_ / "DIR15").c_str()), 0);
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC | O_NONBLOCK), 0);
  {
    NodeUser watcher([&](const auto& ready) {
      WatchDirectory(
          area, IN_CREATE | IN_MODIFY,
          [&](const std::string& name, uint32_t) {
            const int fd = open((area / name).c_str(), O_RDONLY | O_NONBLOCK);
            if (fd < 0) return;
            char byte = 0;
            if (read(fd, &byte, 1) == 1) (void)!write(report[1], "read", 4);
            close(fd);
          },
          ready);
    });
    ASSERT_TRUE(watcher.Ready());
    const RunEnd run = Zendup({"DIR15"});
    EXPECT_EQ(run.exit_code, 0) << run.log;
  }
  char got[4];
  EXPECT_EQ(read(report[0], got, sizeof got), -1) << "the node user read the copy";
  close(report[0]);
  close(report[1]);
  EXPECT_EQ(ReadAll(area / "DIR15"), kCleanListing);
  EXPECT_EQ(LinkStatus(area / "DIR15").st_mode & 07777, 0600u);
}

// As soon as the cleaner opens the listing, the node user puts something else under its name:
// a link to root's file, a FIFO, a file of its own. The cleaner reads none of them, blocks on
// none, and leaves the name as the node user left it.
TEST_F(HostileDirectoryTest, AListingSwappedDuringTheScanIsLeftAlone) {
  const struct Case {
    const char* name;
    std::function<void()> swap;
  } cases[] = {
      {"a link to root's file", [&] { RenameLinkOver(board_, "DIR15", target_); }},
      {"a FIFO", [&] { RenameFifoOver(board_, "DIR15"); }},
      {"a file of the node user's",
       [&] {
         const fs::path staged = board_ / ".staged-file";
         WriteAll(staged, kStampedListing);
         rename(staged.c_str(), (board_ / "DIR15").c_str());
       }},
  };
  if (!HaveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  for (const Case& c : cases) {
    fs::remove(board_ / "DIR15");
    WriteAll(board_ / "DIR15", kStampedListing);
    NodeUser node([&](const auto& ready) {
      bool swapped = false;
      WatchDirectory(
          board_, IN_OPEN,
          [&](const std::string& name, uint32_t) {
            if (name != "DIR15" || swapped) return;
            swapped = true;
            c.swap();
          },
          ready);
    });
    ASSERT_TRUE(node.Ready());
    // Each read slowed down, so that the swap comes while the scan reads.
    const RunEnd run = RunProgramFor({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                      "inject=read:delay_exit=20000", ZENDUP_PATH, "DIR15"},
                                     {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(run.exit_code, 1) << c.name << ": " << run.log;
    EXPECT_NE(run.log.find("left alone"), std::string::npos) << c.name << ": " << run.log;
    EXPECT_FALSE(fs::exists(fs::symlink_status(board_ / "DIR15.###"))) << c.name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(board_ / "DIR15.BAK"))) << c.name;
    ExpectTargetUntouched(c.name);
  }
}

// The same swaps in a listing long enough to be read ahead of the scan, made at the moment the
// cleaner's copy is first written. The blocks read ahead come from the descriptor of the
// listing scanned, so no copy of it ever lands on what the name holds now: the run leaves
// the name as the node user left it, refuses a FIFO, or (when it saw the change before its
// swap) cleans the node's own file found there, its backup the file as the node put it.
TEST_F(HostileDirectoryTest, AListingSwappedWhileReadAheadGetsNoCopyOfTheOldOne) {
  std::string block;
  while (block.size() < 1024 * 1024) block += "FILE0001.ZIP      1234  12-01-26  Text\r\n";
  const std::string listing = kStampedListing + block + block + kStampedListing + block;
  const fs::path name = board_ / "DIR15";
  const struct Case {
    const char* name;
    std::function<void()> swap;
    std::function<bool()> as_left;  // whether the name holds what the swap put there
  } cases[] = {
      {"a link to root's file", [&] { RenameLinkOver(board_, "DIR15", target_); },
       [&] { return fs::is_symlink(name) && fs::read_symlink(name) == target_; }},
      {"a FIFO", [&] { RenameFifoOver(board_, "DIR15"); },
       [&] { return fs::is_fifo(fs::symlink_status(name)); }},
      {"a file of the node user's",
       [&] {
         const fs::path staged = board_ / ".staged-file";
         WriteAll(staged, kStampedListing);
         rename(staged.c_str(), name.c_str());
       },
       [&] {
         const std::string now = ReadAll(name);
         if (now == kStampedListing) return !fs::exists(fs::symlink_status(board_ / "DIR15.BAK"));
         return now == kCleanListing && ReadAll(board_ / "DIR15.BAK") == kStampedListing;
       }},
  };
  if (!HaveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  for (const Case& c : cases) {
    fs::remove(name);
    fs::remove(board_ / "DIR15.BAK");
    WriteNodeFile("DIR15", listing);
    NodeUser node([&](const auto& ready) {
      bool swapped = false;
      WatchDirectory(
          board_, IN_MODIFY,
          [&](const std::string& changed, uint32_t) {
            if (changed != "DIR15.###" || swapped) return;
            swapped = true;
            c.swap();
          },
          ready);
    });
    ASSERT_TRUE(node.Ready());
    // Each read slowed down, so that the scan still reads when the name changes.
    const RunEnd run = RunProgramFor({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                      "inject=read,pread64:delay_exit=20000", ZENDUP_PATH, "DIR15"},
                                     {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << c.name << ": " << run.log;
    EXPECT_TRUE(c.as_left()) << c.name << ": " << run.log;
    EXPECT_FALSE(fs::exists(fs::symlink_status(board_ / "DIR15.###"))) << c.name;
    ExpectTargetUntouched(c.name);
  }
}

// The node user, whose listing it is, cuts it short once the cleaner has read it, while the
// copy still stands unwritten for the listing's bytes: the copy cannot be made of bytes that
// are gone, so the cut listing stays as the node user left it, and no copy is left behind.
TEST_F(HostileDirectoryTest, AListingCutShortUnderItsUnwrittenCopyStaysAsTheNodeLeftIt) {
  std::string plain;
  while (plain.size() < 200000) plain += "FILE0001.ZIP      1234  12-01-26  Text\r\n";
  const std::string listing = plain + kStampedListing;
  const std::string cut = plain.substr(0, plain.size() / 2);
  if (!HaveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  for (int round = 0; round < 3; ++round) {
    fs::remove(board_ / "DIR15.BAK");
    WriteNodeFile("DIR15", listing);
    NodeUser node([&](const auto& ready) {
      bool done = false;
      WatchDirectory(
          board_, IN_ACCESS,
          [&](const std::string& name, uint32_t) {
            if (name != "DIR15" || done) return;
            done = true;
            (void)!truncate((board_ / "DIR15").c_str(), static_cast<off_t>(cut.size()));
          },
          ready);
    });
    ASSERT_TRUE(node.Ready());
    // Each read slowed down, so that the cut comes before the scan reaches the stamp.
    const RunEnd run = RunProgramFor({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                      "inject=read:delay_exit=20000", ZENDUP_PATH, "DIR15"},
                                     {"ASAN_OPTIONS=detect_leaks=0"});
    const std::string context = "round " + std::to_string(round) + ": " + run.log;
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << context;
    EXPECT_EQ(ReadAll(board_ / "DIR15"), cut) << context;
    EXPECT_FALSE(fs::exists(fs::symlink_status(board_ / "DIR15.###"))) << context;
    EXPECT_FALSE(fs::exists(fs::symlink_status(board_ / "DIR15.BAK"))) << context;
    ExpectTargetUntouched(context);
  }
}

// The node user rewrites a line in place, in the part of a listing the cleaner has just read
// ahead of the scan: those bytes are older than the listing now, so the run must see the
// change and scan again (or leave the listing alone), never swap in a copy without the line.
TEST_F(HostileDirectoryTest, ALineRewrittenInTheBlockReadAheadIsKept) {
  std::string block;
  while (block.size() < 1024 * 1024) block += "FILE0001.ZIP      1234  12-01-26  Text\r\n";
  const std::string listing = kStampedListing + block + block + kStampedListing + block;
  // A line well inside the second block, which the first read of the scan does not reach.
  const size_t line = listing.find("Text", listing.size() / 2);
  if (!HaveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  for (int round = 0; round < 3; ++round) {
    fs::remove(board_ / "DIR15.BAK");
    WriteNodeFile("DIR15", listing);
    NodeUser node([&](const auto& ready) {
      int reads = 0;
      WatchDirectory(
          board_, IN_ACCESS,
          [&](const std::string& name, uint32_t) {
            // The second read of the listing is the one ahead of the scan.
            if (name != "DIR15" || ++reads != 2) return;
            const int fd = open((board_ / "DIR15").c_str(), O_WRONLY);
            (void)!pwrite(fd, "NODE", 4, static_cast<off_t>(line));
            close(fd);
          },
          ready);
    });
    ASSERT_TRUE(node.Ready());
    // Each read slowed down, so that the scan is still going when the line is rewritten.
    const RunEnd run = RunProgramFor({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                      "inject=read,pread64:delay_exit=20000", ZENDUP_PATH, "DIR15"},
                                     {"ASAN_OPTIONS=detect_leaks=0"});
    const std::string context = "round " + std::to_string(round) + ": " + run.log;
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << context;
    EXPECT_NE(ReadAll(board_ / "DIR15").find("  NODE\r\n"), std::string::npos) << context;
    EXPECT_FALSE(fs::exists(fs::symlink_status(board_ / "DIR15.###"))) << context;
  }
}

// The node user flips a link to root's file and the cleaner's copy under one name, without a
// moment where the name is missing (RENAME_EXCHANGE in a loop). Root's file keeps its owner,
// mode and bytes, and the listing is always one whole file of the board's.
// The same with a hard link to root's file, which a node user can make where the kernel does
// not protect hard links (fs.protected_hardlinks=0; here root makes it for the node): the
// copy is written through its own descriptor only, so root's file is never emptied.
TEST_F(HostileDirectoryTest, FlippingALinkWithTheCopyReachesNoRootFile) {
  for (int attempt = 1; attempt <= 30; ++attempt) {
    const bool hard_link = attempt % 2 == 0;
    const std::string context =
        "attempt " + std::to_string(attempt) + (hard_link ? ", a hard link" : ", a symbolic link");
    for (const char* name : {"DIR15.###", "DIR15.BAK", "flip"}) fs::remove(board_ / name);
    WriteAll(board_ / "DIR15", kStampedListing);
    ASSERT_EQ(chmod((board_ / "DIR15").c_str(), 0644), 0);
    if (hard_link) {
      ASSERT_EQ(link(target_.c_str(), (board_ / "flip").c_str()), 0);
    }
    NodeUser node([&](const auto& ready) {
      if (!hard_link && symlink(target_.c_str(), (board_ / "flip").c_str()) != 0) _exit(103);
      ready();
      for (;;) {
        (void)renameat2(AT_FDCWD, (board_ / "DIR15.###").c_str(), AT_FDCWD,
                        (board_ / "flip").c_str(), RENAME_EXCHANGE);
      }
    });
    ASSERT_TRUE(node.Ready());
    const RunEnd run = Zendup({"DIR15"});
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << context << ": " << run.log;
    ASSERT_TRUE(S_ISREG(LinkStatus(board_ / "DIR15").st_mode)) << context;
    const std::string listing = ReadAll(board_ / "DIR15");
    EXPECT_TRUE(listing == kStampedListing || listing == kCleanListing) << context;
    EXPECT_EQ(listing == kCleanListing, run.exit_code == 0) << context << ": " << run.log;
    ExpectTargetUntouched(context);
  }
}

// Nothing a node does can keep a run waiting beyond its bounds: a FIFO renamed over the
// description once the stamper holds its claim, and another node's claim held for good.
TEST_F(HostileDirectoryTest, NoRunWaitsWithoutEnd) {
  WriteNodeFile("UPDESC.1", kDescription);
  if (HaveProgram("strace")) {
    NodeUser node([&](const auto& ready) {
      WatchDirectory(
          board_, IN_CREATE,
          [&](const std::string& name, uint32_t) {
            if (name == "moktap.###") RenameFifoOver(board_, "UPDESC.1");
          },
          ready);
    });
    ASSERT_TRUE(node.Ready());
    // The claim's lock held a while, so that the FIFO is in place before the description opens.
    const RunEnd run = RunProgramFor({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                      "inject=flock:delay_exit=300000", MOKTAP_PATH},
                                     {"PCBNODE=1", "ASAN_OPTIONS=detect_leaks=0"}, 10);
    EXPECT_EQ(run.exit_code, 1) << run.log;
    EXPECT_NE(run.log.find("left unstamped: unable to read it: Not a regular file"),
              std::string::npos)
        << run.log;
  }
  fs::remove(board_ / "UPDESC.1");
  WriteNodeFile("UPDESC.1", kDescription);
  // Another node's stamper, as root too, holding its claim.
  const int claim = open((board_ / "moktap.###").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(claim, 0);
  ASSERT_EQ(flock(claim, LOCK_EX), 0);
  const auto start = steady_clock::now();
  const RunEnd run = Moktap({"--wait=1"});
  const auto waited = steady_clock::now() - start;
  close(claim);
  EXPECT_EQ(run.exit_code, 75) << run.log;
  EXPECT_NE(run.log.find("left unstamped: another node kept moktap.### beyond the wait"),
            std::string::npos)
      << run.log;
  EXPECT_GE(waited, milliseconds(900));
  EXPECT_EQ(ReadAll(board_ / "UPDESC.1"), kDescription);
}

// A replacement refused at its last steps keeps the older backup, and the listing, as they
// were: an immutable listing, and a failed rename or link.
TEST_F(HostileDirectoryTest, ARefusedReplacementKeepsTheOlderBackup) {
  const bool have_chattr = HaveProgram("chattr");
  const bool have_strace = HaveProgram("strace");
  const std::string older = "the older backup\r\n";
  const struct Case {
    const char* name;
    bool immutable;
    const char* inject;  // strace's injection, or nullptr
    int exit_code;
  } cases[] = {
      {"an immutable listing", true, nullptr, 75},
      {"the copy's rename refused", false, "rename,renameat,renameat2:error=EIO", 1},
      {"the backup's link refused", false, "link,linkat:error=EIO", 75},
  };
  for (const Case& c : cases) {
    if ((c.immutable && !have_chattr) || (c.inject != nullptr && !have_strace)) continue;
    WriteAll(board_ / "DIR15", kStampedListing);
    WriteAll(board_ / "DIR15.BAK", older);
    std::vector<std::string> argv = {ZENDUP_PATH, "--wait=0", "DIR15"};
    std::vector<std::string> environment;
    if (c.inject != nullptr) {
      argv.insert(argv.begin(), {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                 std::string("inject=") + c.inject});
      environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    if (c.immutable) {
      ASSERT_EQ(std::system(("chattr +i " + (board_ / "DIR15").string()).c_str()), 0);
    }
    const RunEnd run = RunProgramFor(argv, environment);
    if (c.immutable) {
      ASSERT_EQ(std::system(("chattr -i " + (board_ / "DIR15").string()).c_str()), 0);
    }
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name << ": " << run.log;
    EXPECT_EQ(ReadAll(board_ / "DIR15"), kStampedListing) << c.name;
    EXPECT_EQ(ReadAll(board_ / "DIR15.BAK"), older) << c.name;
    for (const char* left : {"DIR15.###", "DIR15.BAK.###"}) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(board_ / left))) << c.name << ": " << left;
    }
  }
}

// A look at the file that fails with an I/O error (or a refusal, an interruption, a busy
// system), at each of the first looks in turn, is a failure with the system's words, never a
// missing file that ends in success.
TEST_F(HostileDirectoryTest, AFailedLookIsNeverAMissingFile) {
  if (!HaveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  const struct {
    const char* name;
    const char* words;
  } errors[] = {{"EIO", "Input/output error"},
                {"EACCES", "Permission denied"},
                {"EINTR", "Interrupted system call"},
                {"EAGAIN", "Resource temporarily unavailable"}};
  for (const auto& error : errors) {
    for (const bool stamper : {true, false}) {
      for (int nth = 1; nth <= (error.name == std::string("EIO") ? 6 : 3); ++nth) {
        const std::string context = std::string(stamper ? "moktap" : "zendup") + ", " + error.name +
                                    " at look " + std::to_string(nth);
        WriteNodeFile("UPDESC.1", kDescription);
        WriteAll(board_ / "DIR15", kStampedListing);
        std::vector<std::string> argv = {"/usr/bin/strace",
                                         "-f",
                                         "-qq",
                                         "-o",
                                         "/dev/null",
                                         "-e",
                                         "inject=%stat,%lstat:error=" + std::string(error.name) +
                                             ":when=" + std::to_string(nth)};
        if (stamper) {
          argv.push_back(MOKTAP_PATH);
        } else {
          argv.insert(argv.end(), {ZENDUP_PATH, "DIR15"});
        }
        const RunEnd run = RunProgramFor(argv, {"PCBNODE=1", "ASAN_OPTIONS=detect_leaks=0"});
        EXPECT_EQ(run.log.find("not found"), std::string::npos) << context << ": " << run.log;
        if (run.exit_code != 0) {
          EXPECT_EQ(run.exit_code, 1) << context << ": " << run.log;
          EXPECT_NE(run.log.find(error.words), std::string::npos) << context << ": " << run.log;
        }
      }
    }
  }
}

// Names and a node number with control bytes in them reach the log as one line each, with
// every control byte written out.
TEST_F(HostileDirectoryTest, ControlBytesInNamesCannotForgeLogLines) {
  const std::string forged = "\nzendup: DIR9: 3 warnings removed\x1b]0;owned\x07\x1b[8m";
  WriteAll(board_ / ("DIR1" + forged), kStampedListing);
  const struct Case {
    std::vector<std::string> argv;
    std::string node;
    std::string line_holds;
  } cases[] = {
      {{ZENDUP_PATH, "DIR1" + forged},
       "1",
       "DIR1\\nzendup: DIR9: 3 warnings removed\\033]0;owned\\x07\\033[8m: 1 warning"},
      {{MOKTAP_PATH},
       "1" + forged,
       "UPDESC.1\\nzendup: DIR9: 3 warnings removed\\033]0;owned\\x07\\033[8m: not found "
       "(PCBNODE=1\\nzendup"},
  };
  for (const Case& c : cases) {
    const RunEnd run = RunProgramFor(c.argv, {"PCBNODE=" + c.node});
    EXPECT_EQ(run.exit_code, 0) << run.log;
    ASSERT_FALSE(run.log.empty());
    EXPECT_EQ(run.log.find('\n'), run.log.size() - 1) << run.log;
    EXPECT_EQ(run.log.find('\x1b'), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(c.line_holds), std::string::npos) << run.log;
  }
}

}  // namespace
}  // namespace board
