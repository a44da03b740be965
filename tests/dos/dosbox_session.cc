// SPDX-License-Identifier: MIT
#include "dosbox_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>

#include "file_contents.h"

// Runs DOS programs under DOSBox from a test and collects what they leave behind. A session keeps
// a scratch directory whose "c" subdirectory becomes drive C:, and files pass between the test and
// the emulator through it. RunBatch writes the batch and the emulator configuration there, starts
// DOSBox under `timeout` and blocks until it ends. The readers then look at the files of that run,
// so they are of use only after RunBatch. An exit code is available only if the batch was built
// with RecordingExitCode.
extern char** environ;

namespace board {

namespace fs = std::filesystem;

namespace {

// kVga leaves the switch and shares the final return, so a value outside the enumerators also gets
// svga_s3.
std::string_view MachineName(DosMachine machine) {
  switch (machine) {
    case DosMachine::kEga:
      return "ega";
    case DosMachine::kCga:
      return "cga";
    case DosMachine::kHercules:
      return "hercules";
    case DosMachine::kVga:
      break;
  }
  return "svga_s3";
}

// Sound, MIDI and joystick off so the emulator needs no devices; keyboard layout none so the
// BIOS buffer holds plain US keys.
std::string Configuration(DosMachine machine, const fs::path& drive,
                          const std::vector<std::pair<char, fs::path>>& other_drives) {
  std::string text = "[sdl]\nfullscreen=false\noutput=surface\n";
  text += "[dosbox]\nmachine=" + std::string(MachineName(machine)) + "\nmemsize=16\n";
  // As fast as the host allows: the programs' runs on big listings stay short.
  text += "[cpu]\ncore=dynamic\ncycles=max\n";
  text += "[mixer]\nnosound=true\n";
  text += "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n";
  text += "[sblaster]\nsbtype=none\noplmode=none\n";
  text += "[gus]\ngus=false\n[midi]\nmpu401=none\nmididevice=none\n";
  text += "[joystick]\njoysticktype=none\n[dos]\nkeyboardlayout=none\n";
  // CALL, so that the batch returns to autoexec and `exit` ends the emulator.
  text += "[autoexec]\nmount c \"" + drive.string() + "\"\n";
  // The extra mounts come before RUN.BAT is called, so the batch can use those drives from its
  // first line.
  for (const auto& [letter, directory] : other_drives) {
    text += "mount " + std::string(1, letter) + " \"" + directory.string() + "\"\n";
  }
  text += "c:\nCALL RUN.BAT\nexit\n";
  return text;
}

// Host file names may be case-sensitive, so writing, installing and reading all pass names through
// here and meet at the same file. The cast to unsigned char matters because toupper is undefined
// for negative values other than EOF.
std::string Upper(std::string_view name) {
  std::string upper(name);
  for (char& character : upper) {
    character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  }
  return upper;
}

}  // namespace

// drive_ is built from scratch_, so scratch_ has to be declared before it in the class.
DosboxSession::DosboxSession(DosMachine machine)
    : scratch_("dosbox"), drive_(scratch_.Path() / "c"), machine_(machine) {
  fs::create_directory(drive_);
  for (const fs::directory_entry& entry : fs::directory_iterator(BOARD_DOS_TEST_PROGRAMS)) {
    const fs::path extension = entry.path().extension();
    // The comparison is case-sensitive: a file ending in .com or .exe in lower case is not
    // installed.
    if (extension == ".COM" || extension == ".EXE") Install(entry.path());
  }
}

// Only records the mount. It takes effect at the next RunBatch, which writes the configuration
// anew.
void DosboxSession::MountDrive(char letter, const fs::path& directory) {
  other_drives_.emplace_back(letter, directory);
}

void DosboxSession::InstallBoardPrograms() {
  for (const char* program : {"MOKTAP.EXE", "ZENDUP.EXE"}) {
    Install(fs::path(BOARD_DOS_PROGRAMS) / program);
  }
}

void DosboxSession::Install(const fs::path& file) {
  // A later install replaces an earlier file whose name is equal after upper-casing.
  fs::copy_file(file, drive_ / Upper(file.filename().string()),
                fs::copy_options::overwrite_existing);
}

void DosboxSession::WriteFile(std::string_view dos_name, std::string_view bytes) const {
  WriteAll(drive_ / Upper(dos_name), bytes);
}

// A missing file gives nullopt, which keeps it distinct from a file that exists but is empty.
std::optional<std::string> DosboxSession::ReadFile(std::string_view dos_name) const {
  const fs::path path = drive_ / Upper(dos_name);
  if (!fs::exists(path)) return std::nullopt;
  return ReadAll(path);
}

DosboxEnd DosboxSession::RunBatch(const std::vector<std::string>& lines,
                                  std::chrono::seconds limit) {
  std::string batch = "@ECHO OFF\r\n";
  for (const std::string& line : lines) batch += line + "\r\n";
  WriteFile("RUN.BAT", batch);
  // Results of an earlier run must not pass for those of this one when the batch writes none.
  // Removing a file that does not exist is no error here.
  fs::remove(drive_ / "SCREEN.DMP");
  fs::remove(drive_ / "ERRLEVEL.TXT");
  const fs::path configuration = scratch_.Path() / "dosbox.conf";
  WriteAll(configuration, Configuration(machine_, drive_, other_drives_));

  // Without a video driver of its own DOSBox would draw into the terminal of the test run.
  std::vector<std::string> environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  // Inherited values of the two SDL variables are dropped, so the dummy drivers set above are the
  // only entries for those names.
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    if (!entry.starts_with("SDL_VIDEODRIVER=") && !entry.starts_with("SDL_AUDIODRIVER=")) {
      environment.emplace_back(entry);
    }
  }
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  // envp points into the strings of environment, so that vector must stay unchanged until the
  // spawn. The same holds for argv and arguments below.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // `timeout` bounds the run; -k kills a DOSBox that ignores the first signal.
  std::vector<std::string> arguments = {"timeout",
                                        "-k",
                                        "5",
                                        std::to_string(limit.count()),
                                        DOSBOX_EXECUTABLE,
                                        "-conf",
                                        configuration.string(),
                                        "-noconsole"};
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = (scratch_.Path() / "dosbox.log").string();
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the opening of descriptor 1, so that error output lands in the log too.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, "timeout", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return DosboxEnd::kNotStarted;
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR waits again.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return DosboxEnd::kNotStarted;
  }
  // timeout answers 124 when it had to stop the emulator (137 after -k).
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 124 || WEXITSTATUS(status) == 137)) {
    return DosboxEnd::kTimedOut;
  }
  // timeout reports its own failures as 125, and a command it cannot run or find as 126 or 127.
  // These, and a death by signal, count as not started; a status from 0 to 123 counts as exited,
  // even if nonzero.
  return WIFEXITED(status) && WEXITSTATUS(status) < 124 ? DosboxEnd::kExited
                                                        : DosboxEnd::kNotStarted;
}

std::optional<ScreenDump> DosboxSession::Screen() const {
  const std::optional<std::string> bytes = ReadFile("SCREEN.DMP");
  if (!bytes) return std::nullopt;
  return ScreenDump::Parse(*bytes);
}

std::string DosboxSession::Log() const { return ReadAll(scratch_.Path() / "dosbox.log"); }

// Builds lines for RunBatch that run the command and store its exit code in ERRLEVEL.TXT. IF
// ERRORLEVEL n holds for any code of n or more, so the tests must go from 255 down. With code 3,
// the tests for 255 to 4 fail, the one for 3 jumps to E3, and "3" is written. Code 0 matches none
// and falls through to ECHO 0.
std::vector<std::string> DosboxSession::RecordingExitCode(std::string_view command) {
  std::vector<std::string> lines = {std::string(command)};
  for (int level = 255; level >= 1; --level) {
    lines.push_back("IF ERRORLEVEL " + std::to_string(level) + " GOTO E" + std::to_string(level));
  }
  // A redirection behind IF would create the file even when the condition is false, so
  // each level writes it behind a label of its own.
  lines.emplace_back("ECHO 0 > ERRLEVEL.TXT");
  lines.emplace_back("GOTO EDONE");
  for (int level = 1; level <= 255; ++level) {
    lines.push_back(":E" + std::to_string(level));
    lines.push_back("ECHO " + std::to_string(level) + " > ERRLEVEL.TXT");
    // Without this jump the batch would run on into the next label and overwrite the code with a
    // higher one.
    lines.emplace_back("GOTO EDONE");
  }
  lines.emplace_back(":EDONE");
  return lines;
}

std::optional<int> DosboxSession::ExitCode() const {
  const std::optional<std::string> text = ReadFile("ERRLEVEL.TXT");
  if (!text) return std::nullopt;
  int level = 0;
  size_t digits = 0;
  // Stops at the first character that is no digit, such as the blank or line end after the number:
  // "17 " gives 1, then 1 * 10 + 7 = 17. Text that does not begin with a digit yields nullopt.
  for (; digits < text->size() && std::isdigit(static_cast<unsigned char>((*text)[digits]));
       ++digits) {
    level = level * 10 + ((*text)[digits] - '0');
  }
  if (digits == 0) return std::nullopt;
  return level;
}

// Reads RESULT.TXT as one key=value pair per line; a missing file gives an empty map.
std::map<std::string, std::string> DosboxSession::Findings() const {
  std::map<std::string, std::string> findings;
  const std::optional<std::string> text = ReadFile("RESULT.TXT");
  if (!text) return findings;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find("\r\n", start);
    if (end == std::string::npos) end = text->size();
    const std::string line = text->substr(start, end - start);
    const size_t equals = line.find('=');
    // Splits at the first '=', so "A=1=2" gives key "A" and value "1=2". Lines without '=' are
    // skipped, and a repeated key keeps its last value.
    if (equals != std::string::npos) findings[line.substr(0, equals)] = line.substr(equals + 1);
    // Skips the two characters of the line end. After a last line without one, start lies beyond
    // the size and the loop ends.
    start = end + 2;
  }
  return findings;
}

}  // namespace board
