// SPDX-License-Identifier: MIT
// The real moktap.exe and zendup.exe on the harness's pseudoconsole under wine: the screens the
// Linux screen tests expect, the files the Linux build writes, a listing held by another
// process, a key that aborts and a run that is killed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "file_contents.h"
#include "file_holder.h"
#include "files/file_system.h"
#include "files/replacer.h"
#include "harness_run.h"
#include "scratch_directory.h"
#include "screen/cp437.h"

namespace board {
namespace {

namespace fs = std::filesystem;

constexpr int kBlack = 0, kLightGrey = 7, kLightGreen = 0xA, kLightRed = 0xC, kYellow = 0xE,
              kBrightWhite = 0xF;

const std::string kWarning = "\xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";
const std::string kBar = std::string(31, ' ') + "|";
const std::string kOriginal = "FILENAME.ZIP     1234  12-01-26  Abcdefg";
const std::string kStampedListing =
    "header\r\n" + kOriginal.substr(0, 33) + kWarning + "\r\n" + kBar + " Abcdefg\r\nend\r\n";
const std::string kCleanListing = "header\r\n" + kOriginal + "\r\nend\r\n";

// A screen the harness read, asked as the Linux screen tests ask a terminal (rows and
// columns from 1, code page 437 bytes).
class Screen {
 public:
  explicit Screen(ConsoleDump dump) : dump_(std::move(dump)) {
    for (const std::string& row : dump_.rows) rows_.push_back(Cp437Of(row));
  }

  [[nodiscard]] std::string RowText(int row) const {
    return row >= 1 && row <= static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row - 1)]
                                                             : std::string();
  }
  [[nodiscard]] std::string TrimmedRowText(int row) const {
    std::string text = RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  [[nodiscard]] uint8_t Cp437At(int row, int column) const {
    const std::string text = RowText(row);
    return column >= 1 && column <= static_cast<int>(text.size())
               ? static_cast<uint8_t>(text[static_cast<size_t>(column - 1)])
               : 0;
  }
  [[nodiscard]] int AttributeAt(int row, int column) const {
    if (row < 1 || row > static_cast<int>(dump_.attributes.size())) return -1;
    return std::stoi(dump_.attributes[static_cast<size_t>(row - 1)].substr(
                         static_cast<size_t>(column - 1) * 2, 2),
                     nullptr, 16);
  }
  // The cursor, rows and columns from 1.
  [[nodiscard]] std::pair<int, int> Cursor() const {
    int row = -1;
    int column = -1;
    std::sscanf(dump_.cursor.c_str(), "%d %d", &row, &column);
    return {row + 1, column + 1};
  }
  [[nodiscard]] std::string Text() const {
    std::string text;
    for (const std::string& row : dump_.rows) text += row + "\n";
    return text;
  }
  // Checks that the columns first to last of a row are in `foreground` on black.
  void ExpectColour(int row, int first, int last, int foreground) const {
    for (int column = first; column <= last; ++column) {
      EXPECT_EQ(AttributeAt(row, column), foreground | kBlack << 4) << row << "," << column;
    }
  }

 private:
  static std::string Cp437Of(const std::string& utf8) {
    std::string bytes;
    for (size_t i = 0; i < utf8.size();) {
      const auto lead = static_cast<unsigned char>(utf8[i]);
      const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      char32_t code_point = length == 1 ? lead : lead & (0x3F >> (length - 1));
      for (int k = 1; k < length && i + static_cast<size_t>(k) < utf8.size(); ++k) {
        code_point =
            code_point << 6 | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
      }
      bytes += static_cast<char>(Cp437FromCodePoint(code_point).value_or('?'));
      i += static_cast<size_t>(length);
    }
    return bytes;
  }

  ConsoleDump dump_;
  std::vector<std::string> rows_;
};

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

class ProgramsOnConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = scratch_.Path();
    fs::create_directory(directory_ / "gen");
    listing_ = directory_ / "gen" / "DIR15";
    // The programs run in the scratch directory, moktap as node 3.
    SetCurrentDirectoryW(directory_.wstring().c_str());
    SetEnvironmentVariableW(L"PCBNODE", L"3");
  }
  void TearDown() override { SetCurrentDirectoryW(L"C:\\"); }

  // A path for the programs' command line (no conversion: it is a Windows path already).
  static std::wstring Quoted(const fs::path& path) { return L" \"" + path.wstring() + L"\""; }

  ScratchDirectory scratch_{"programs-on-console"};
  fs::path directory_;
  fs::path listing_;
};

TEST_F(ProgramsOnConsoleTest, ZendupShowsTheBannerStatusLinesAndFinalCounts) {
  std::string listing = "\r\n   Demo Board\r\n";
  for (int i = 0; i < 300; ++i) {
    listing += kOriginal.substr(0, 33) + kWarning + "\r\n" + kBar + " Abcdefg\r\n";
  }
  listing += "end\r\n";
  std::ofstream(listing_, std::ios::binary) << listing;
  const Screen screen(RunOnHarness(ZENDUP_PATH, Quoted(listing_), L""));
  EXPECT_EQ(screen.TrimmedRowText(1), std::string(29, ' ') + " - ZENDUP Version 1.0 -")
      << screen.Text();
  screen.ExpectColour(1, 31, 52, kLightRed);
  EXPECT_EQ(screen.TrimmedRowText(2),
            std::string(11, ' ') + "Upload Warning Cleaner by the moktap and zendup Developers");
  EXPECT_EQ(screen.AttributeAt(2, 40), kYellow);
  // The project's name, version and where its manual is.
  EXPECT_EQ(screen.RowText(3).find("board-tools 1."), size_t{12}) << screen.Text();
  EXPECT_NE(screen.RowText(3).find("  -  Manual: zendup(1) and zendup --help"), std::string::npos);
  EXPECT_EQ(screen.AttributeAt(3, 40), kLightGreen);
  for (int column = 7; column <= 74; ++column) EXPECT_EQ(screen.Cp437At(4, column), 0xC4);
  screen.ExpectColour(4, 7, 74, kLightGrey);
  EXPECT_EQ(screen.TrimmedRowText(12), "PCBoard DIR is  : " + Upper(listing_.string()))
      << screen.Text();
  EXPECT_EQ(screen.TrimmedRowText(13), "Processing line : 603") << screen.Text();
  EXPECT_EQ(screen.TrimmedRowText(14), "Warnings Removed: 300") << screen.Text();
  for (int row = 12; row <= 14; ++row) screen.ExpectColour(row, 1, 17, kYellow);
  EXPECT_EQ(screen.TrimmedRowText(19), "");
  EXPECT_EQ(screen.Cursor(), std::make_pair(23, 1));
  EXPECT_FALSE(fs::exists(listing_.string() + ".###"));
  EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), listing);
}

TEST_F(ProgramsOnConsoleTest, MoktapShowsTheBannerAndStatusLine) {
  std::ofstream(directory_ / "UPDESC.3", std::ios::binary)
      << "UPLOAD.ZIP       1234  12-23-26  Text\r\n";
  const Screen screen(RunOnHarness(MOKTAP_PATH, L"", L""));
  EXPECT_EQ(screen.TrimmedRowText(1), "");
  EXPECT_EQ(screen.TrimmedRowText(2), "");
  EXPECT_EQ(screen.RowText(3).find("Moktap version 1.0  "), size_t{11}) << screen.Text();
  screen.ExpectColour(3, 12, 29, kLightGrey);
  EXPECT_EQ(screen.RowText(4).substr(22, 37), "Stamping Warning to File Description.");
  EXPECT_EQ(screen.TrimmedRowText(4).size(), size_t{59});
  EXPECT_EQ(screen.Cursor(), std::make_pair(5, 1));
  EXPECT_NE(ReadAll(directory_ / "UPDESC.3").find("WARNING: NEW UPLOAD"), std::string::npos);
}

TEST_F(ProgramsOnConsoleTest, AMissingFileGetsTheMissingFileScreen) {
  struct Case {
    const char* name;
    const char* program;
    std::wstring arguments;
    std::string second_line;
  };
  const Case cases[] = {
      {"moktap", MOKTAP_PATH, L"",
       std::string(19, ' ') + "Unable to Locate UPDESC.3 - File Not Found!"},
      {"zendup", ZENDUP_PATH, Quoted(directory_ / "gen" / "absent"),
       std::string(21, ' ') + "Example Usage: ZENDUP C:\\PCB\\GEN\\DIR15"},
  };
  for (const Case& c : cases) {
    const Screen screen(RunOnHarness(c.program, c.arguments, L""));
    EXPECT_EQ(screen.TrimmedRowText(8), std::string(29, ' ') + "Required File Missing!")
        << c.name << "\n"
        << screen.Text();
    screen.ExpectColour(8, 30, 51, kBrightWhite);
    EXPECT_EQ(screen.TrimmedRowText(10), c.second_line) << c.name;
    screen.ExpectColour(10, static_cast<int>(c.second_line.find_first_not_of(' ')) + 1,
                        static_cast<int>(c.second_line.size()), kYellow);
    EXPECT_EQ(screen.TrimmedRowText(13), std::string(32, ' ') + "Program Aborted!") << c.name;
    screen.ExpectColour(13, 33, 48, kLightRed);
    EXPECT_EQ(screen.Cursor(), std::make_pair(16, 1)) << c.name;
    EXPECT_TRUE(fs::is_empty(directory_ / "gen")) << c.name;
  }
}

// What the Linux build of each program writes for the same file.
TEST_F(ProgramsOnConsoleTest, TheFilesWrittenAreTheLinuxBuilds) {
  struct Case {
    const char* name;
    const char* program;
    std::string before;
    std::string after;
  };
  const std::string upload = "UPLOAD.ZIP       1234  12-23-26  ";
  const std::string game = "GAME.ZIP        88123  12-23-26  ";
  const std::string second = kBar + " with a second line\r\n";
  // Megabytes, which are read ahead and written behind in blocks.
  std::string many_stamped = "header\r\n";
  std::string many_clean = "header\r\n";
  std::string many_lines;
  while (many_stamped.size() < 3'000'000) {
    many_stamped += upload + kWarning + "\r\n" + kBar + " Text\r\n";
    many_clean += upload + "Text\r\n";
    many_lines += kBar + " and more\r\n";
  }
  const Case cases[] = {
      {"one line", MOKTAP_PATH, upload + "Text\r\n",
       upload + kWarning + "\r\n" + kBar + " Text\r\n"},
      {"a continuation", MOKTAP_PATH, game + "A game of skill\r\n" + second,
       game + kWarning + "\r\n" + kBar + " A game of skill\r\n" + second},
      {"empty", MOKTAP_PATH, "", " " + kWarning + "\r\n" + kBar + "\r\n"},
      {"no line end", MOKTAP_PATH, "FILE.ZIP  1  12-23-26  x",
       "FILE.ZIP  1  12-23-26  x " + kWarning + "\r\n" + kBar + "\r\n"},
      {"line feeds only", MOKTAP_PATH, "UNIX.ZIP  77  12-23-26  lf only\n",
       "UNIX.ZIP  77  12-23-26  lf only\n " + kWarning + "\r\n" + kBar + "\r\n"},
      {"a stamped entry", ZENDUP_PATH,
       "header\r\n" + upload + kWarning + "\r\n" + kBar + " Text\r\nend\r\n",
       "header\r\n" + upload + "Text\r\nend\r\n"},
      {"with a continuation", ZENDUP_PATH,
       game + kWarning + "\r\n" + kBar + " A game of skill\r\n" + second,
       game + "A game of skill\r\n" + second},
      {"no stamp", ZENDUP_PATH, "HEADER\r\nPLAIN.ZIP  1  12-01-26  No stamp here\r\n",
       "HEADER\r\nPLAIN.ZIP  1  12-01-26  No stamp here\r\n"},
      {"a stamp with nothing after it", ZENDUP_PATH,
       "FILE.ZIP  1  12-23-26  x " + kWarning + "\r\n" + kBar + "\r\n",
       "FILE.ZIP  1  12-23-26  x " + kWarning + "\r\n" + kBar + "\r\n"},
      {"no final line end", ZENDUP_PATH, upload + kWarning + "\r\n" + kBar + " Text",
       upload + "Text\r\n"},
      {"megabytes", ZENDUP_PATH, many_stamped, many_clean},
      {"a description of megabytes", MOKTAP_PATH, upload + "Text\r\n" + many_lines,
       upload + kWarning + "\r\n" + kBar + " Text\r\n" + many_lines},
  };
  for (const Case& c : cases) {
    const bool stamper = std::string(c.program) == MOKTAP_PATH;
    const fs::path file = stamper ? directory_ / "UPDESC.3" : listing_;
    std::ofstream(file, std::ios::binary) << c.before;
    (void)RunOnHarness(c.program, stamper ? L"" : Quoted(listing_), L"");
    const std::string now = ReadAll(file);
    // A difference of megabytes is shown by its sizes.
    if (c.after.size() < 4096) {
      EXPECT_EQ(now, c.after) << c.name;
    } else {
      EXPECT_TRUE(now == c.after) << c.name << ": " << now.size() << " bytes for "
                                  << c.after.size();
    }
  }
}

// The listing named from the scratch directory: the temporary directory's long path would not
// fit in the notice's box.
const std::string kShortListing = "gen\\DIR15";

class HeldListingTest : public ProgramsOnConsoleTest {
 protected:
  void SetUp() override {
    ProgramsOnConsoleTest::SetUp();
    std::ofstream(listing_, std::ios::binary) << kStampedListing;
  }
  static void ExpectNotice(const Screen& screen, const std::string& path) {
    EXPECT_NE(screen.RowText(19).find("Sharing Violation Attempting to Update"), std::string::npos)
        << screen.Text();
    EXPECT_EQ(screen.AttributeAt(19, 40), kBrightWhite);
    EXPECT_NE(screen.RowText(20).find(Upper(path)), std::string::npos) << screen.Text();
    EXPECT_EQ(screen.AttributeAt(20, 40), kLightGreen);
    EXPECT_EQ(screen.RowText(22).substr(29, 23), "Will Retry in 1 seconds") << screen.Text();
    EXPECT_NE(screen.RowText(23).find("<Any Key to Abort>"), std::string::npos);
    EXPECT_EQ(screen.AttributeAt(23, 40), kLightGrey);
    EXPECT_EQ(screen.Cp437At(18, 14), 0xC9);
    EXPECT_EQ(screen.Cp437At(18, 67), 0xBB);
    EXPECT_EQ(screen.Cp437At(24, 14), 0xC8);
    EXPECT_EQ(screen.Cp437At(24, 67), 0xBC);
    EXPECT_EQ(screen.Cp437At(21, 14), 0xBA);
    EXPECT_EQ(screen.Cp437At(18, 40), 0xCD);
    EXPECT_EQ(screen.AttributeAt(18, 14), kLightRed);
  }
};

TEST_F(HeldListingTest, TheListingIsReplacedOnceItsHolderLetsGo) {
  for (const HoldCase& h : kHolds) {
    std::ofstream(listing_, std::ios::binary) << kStampedListing;
    fs::remove(listing_.string() + ".BAK");
    FileHolder holder(listing_.string(), h.hold);
    ASSERT_TRUE(holder.Held()) << h.name;
    HarnessRun run(ZENDUP_QUICK_PATH, Quoted(kShortListing), L"--when \"<Any Key to Abort>\"");
    ASSERT_TRUE(run.WaitForMark()) << h.name;
    ExpectNotice(Screen(ReadDump(run.MarkPath())), kShortListing);
    EXPECT_EQ(ReadAll(listing_), kStampedListing) << h.name;
    holder.LetGo();
    int exit_code = -1;
    const Screen screen(run.Finish(exit_code));
    EXPECT_EQ(exit_code, 0) << h.name;
    EXPECT_EQ(ReadAll(listing_), kCleanListing) << h.name;
    EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), kStampedListing) << h.name;
    EXPECT_FALSE(fs::exists(listing_.string() + ".###")) << h.name;
    EXPECT_NE(screen.RowText(19).find("Sharing Violation"), std::string::npos) << h.name;
    EXPECT_EQ(screen.Cursor(), std::make_pair(23, 1)) << h.name;
  }
}

TEST_F(HeldListingTest, AKeyDuringTheCountdownAborts) {
  std::ofstream(listing_.string() + ".BAK", std::ios::binary) << "older backup";
  FileHolder holder(listing_.string(), Hold::kRead);
  ASSERT_TRUE(holder.Held());
  // The plain countdown of nine seconds: a key put in while a short one ends could come
  // during the next attempt instead of a wait.
  const Screen screen(RunOnHarness(ZENDUP_PATH, Quoted(kShortListing),
                                   L"--keys 58:78:0 --when \"<Any Key to Abort>\""));
  const std::string line = "Failed Attempt At Renaming " + Upper(kShortListing);
  EXPECT_NE(screen.RowText(13).find(line), std::string::npos) << screen.Text();
  EXPECT_EQ(screen.AttributeAt(13, 40), kLightRed);
  EXPECT_EQ(screen.Cursor(), std::make_pair(24, 1));
  EXPECT_EQ(ReadAll(listing_), kStampedListing);
  EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), "older backup");
  EXPECT_FALSE(fs::exists(listing_.string() + ".###"));
}

TEST_F(HeldListingTest, AKilledRunLeavesTheWholeListing) {
  FileHolder holder(listing_.string(), Hold::kRead);
  ASSERT_TRUE(holder.Held());
  // The plain zendup waits nine seconds a round: the harness ends it during the countdown.
  (void)RunOnHarness(ZENDUP_PATH, Quoted(listing_), L"--timeout 3000", 124);
  holder.LetGo();
  EXPECT_EQ(ReadAll(listing_), kStampedListing);
  EXPECT_FALSE(fs::exists(listing_.string() + ".BAK"));
}

// Starts a program without a console, its standard handles given; false if it could not start.
bool StartWithoutConsole(const std::string& program, const std::wstring& arguments, HANDLE input,
                         HANDLE output, PROCESS_INFORMATION& process) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  std::wstring line = L"\"" + WindowsPath(program) + L"\"" + arguments;
  return CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &process) != 0;
}

// Waits at most 30 s for a started program (a run without a console must not wait for a key),
// ends it if it goes on, and answers its exit code.
int ExitCodeOf(PROCESS_INFORMATION& process) {
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 124);
  }
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(exit_code);
}

// Started with no console, as the Task Scheduler starts it, standard input from NUL and
// standard error into a file; answers the exit code and what standard error got.
int RunWithoutConsole(const std::string& program, const std::wstring& arguments,
                      std::string& error_output) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const std::wstring error_path = ScratchFile();
  const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherited, OPEN_EXISTING, 0, nullptr);
  const HANDLE error = CreateFileW(error_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                   CREATE_ALWAYS, 0, nullptr);
  PROCESS_INFORMATION process{};
  int code = -1;
  if (StartWithoutConsole(program, arguments, input, error, process)) code = ExitCodeOf(process);
  CloseHandle(input);
  CloseHandle(error);
  error_output = ReadAll(fs::path(error_path));
  DeleteFileW(error_path.c_str());
  return code;
}

// Started with standard output and standard error into one pipe, no console; answers the
// exit code and the bytes the pipe got.
int RunIntoPipe(const std::string& program, const std::wstring& arguments, std::string& output) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE reading = nullptr;
  HANDLE writing = nullptr;
  if (!CreatePipe(&reading, &writing, &inherited, 1 << 16)) return -1;
  SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process{};
  int code = -1;
  output.clear();
  if (StartWithoutConsole(program, arguments, nullptr, writing, process)) {
    // Our end of the writing side goes, so the read ends when the program's does.
    CloseHandle(writing);
    writing = nullptr;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(reading, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      output.append(buffer, got);
    }
    code = ExitCodeOf(process);
  }
  if (writing != nullptr) CloseHandle(writing);
  CloseHandle(reading);
  return code;
}

// Whether every line feed of a text comes after a carriage return.
bool EveryLineEndsInCrLf(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return !text.empty() && text.back() == '\n';
}

// --help, --version and usage errors reach the standard handles, into a file or a pipe, as
// Windows text.
TEST_F(ProgramsOnConsoleTest, HelpVersionAndUsageErrorsReachTheStandardHandles) {
  struct Case {
    const char* program;
    const wchar_t* arguments;
    int exit_code;
    std::string starts;
  };
  const Case cases[] = {
      {MOKTAP_PATH, L" --help", 0, "Usage: moktap [OPTION]...\r\n"},
      {ZENDUP_PATH, L" --help", 0, "Usage: zendup [OPTION]... LISTING...\r\n"},
      {MOKTAP_PATH, L" --version", 0, "moktap "},
      {ZENDUP_PATH, L" DIR1 --version", 0, "zendup "},
      {ZENDUP_PATH, L" --bogus", 64,
       "zendup: unrecognized option '--bogus'\r\nTry 'zendup --help' for more information.\r\n"},
      {MOKTAP_PATH, L" --wait", 64, "moktap: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " +
                 std::string(c.arguments, c.arguments + wcslen(c.arguments)));
    for (const bool pipe : {false, true}) {
      std::string output;
      const int exit_code = pipe ? RunIntoPipe(c.program, c.arguments, output)
                                 : RunWithoutConsole(c.program, c.arguments, output);
      EXPECT_EQ(exit_code, c.exit_code) << output;
      EXPECT_EQ(output.rfind(c.starts, 0), 0u) << output;
      EXPECT_TRUE(EveryLineEndsInCrLf(output)) << output;
      if (std::wstring(c.arguments).find(L"--version") != std::wstring::npos) {
        EXPECT_NE(output.find("\r\nCopyright 2026 The moktap and zendup developers\r\n"
                              "Licensed under the MIT License.\r\n"),
                  std::string::npos)
            << output;
      }
    }
  }
  // On a console, the text is on the screen.
  const Screen screen(RunOnHarness(MOKTAP_PATH, L" --version", L""));
  EXPECT_NE(screen.Text().find("Licensed under the MIT License."), std::string::npos)
      << screen.Text();
}

TEST_F(HeldListingTest, WithoutAConsoleARunLeavesOneLogLineAndGivesUpAtTheWait) {
  const std::string real = fs::canonical(directory_).string() + "\\";
  std::string logged;
  {
    FileHolder holder(listing_.string(), Hold::kRead);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(RunWithoutConsole(ZENDUP_PATH, L" --wait=0" + Quoted(kShortListing), logged), 75);
    EXPECT_EQ(logged, "zendup: " + real +
                          "gen\\DIR15: held open by another process, gave up after 0 s, left as "
                          "it was\r\n");
    EXPECT_EQ(ReadAll(listing_), kStampedListing);
  }
  EXPECT_EQ(RunWithoutConsole(ZENDUP_PATH, Quoted(kShortListing), logged), 0);
  EXPECT_EQ(logged, "zendup: " + real +
                        "gen\\DIR15: 1 warning removed in 4 lines, old listing kept as "
                        "DIR15.BAK\r\n");
  EXPECT_EQ(ReadAll(listing_), kCleanListing);
  std::ofstream(directory_ / "UPDESC.3", std::ios::binary) << "x\r\n";
  EXPECT_EQ(RunWithoutConsole(MOKTAP_PATH, L"", logged), 0);
  EXPECT_EQ(logged, "moktap: " + real + "UPDESC.3: stamped\r\n");
}

// A node appending an upload's entry now and then while zendup cleans: open by name for
// appending (sharing everything, as the worst of them do), one line, close; refused opens
// are tried again, as a node tries again on a sharing violation.
class AppendingNode {
 public:
  explicit AppendingNode(fs::path listing) : listing_(std::move(listing)) {
    thread_ = std::thread([this] { Run(); });
  }
  AppendingNode(const AppendingNode&) = delete;
  AppendingNode& operator=(const AppendingNode&) = delete;
  ~AppendingNode() { Stop(); }

  // Ends the appends; answers the lines appended.
  const std::vector<std::string>& Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return appended_;
  }

 private:
  void Run() {
    for (int n = 0; !stop_; ++n) {
      const std::string line = "NODE" + std::to_string(n) + ".ZIP  1  12-24-26  appended\r\n";
      for (;;) {
        const HANDLE file = CreateFileW(listing_.c_str(), FILE_APPEND_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
          DWORD written = 0;
          WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
          CloseHandle(file);
          appended_.push_back(line);
          break;
        }
        if (stop_) return;
        Sleep(1);
      }
      Sleep(30);
    }
  }

  fs::path listing_;
  std::atomic<bool> stop_{false};
  std::vector<std::string> appended_;
  std::thread thread_;
};

// Every line a node appended before the replacement is in the new listing, and every one after
// goes to it: none is left in the backup only.
TEST_F(HeldListingTest, NoAppendIsLostInTheReplacement) {
  std::string listing = "header\r\n";
  while (listing.size() < 60'000) listing += kStampedListing.substr(8);
  int lost = 0;
  int swapped = 0;
  for (int round = 0; round < 25; ++round) {
    std::ofstream(listing_, std::ios::binary | std::ios::trunc) << listing;
    AppendingNode node(listing_);
    std::string logged;
    const int exit_code = RunWithoutConsole(ZENDUP_QUICK_PATH, Quoted(kShortListing), logged);
    const std::vector<std::string>& appended = node.Stop();
    const std::string now = ReadAll(listing_);
    for (const std::string& line : appended) {
      if (now.find(line) == std::string::npos) ++lost;
    }
    // A listing that kept growing while it was read is left as it was, which loses nothing
    // either; under load that may be every round's end.
    if (exit_code == 0) {
      ++swapped;
      EXPECT_EQ(now.find("WARNING"), std::string::npos) << round;
    } else {
      EXPECT_NE(logged.find("kept changing while read"), std::string::npos) << logged;
    }
  }
  EXPECT_EQ(lost, 0);
  EXPECT_GT(swapped, 0);
}

// A name the console's code page lacks names its own file, never one that looks alike; the
// log shows a stand-in for what the code page lacks.
TEST_F(ProgramsOnConsoleTest, ANameOutsideTheCodePageNamesItsOwnFile) {
  struct Case {
    const wchar_t* name;
    const wchar_t* look_alike;
    std::string shown;
  };
  const Case cases[] = {
      {L"\u00D8re", L"ORE", "?re"},
      {L"\u20ACuro", L"EURO", "?uro"},
      {L"\u65E5\u672C", L"JP", "??"},
  };
  const std::string real = fs::canonical(directory_).string() + "\\";
  // Where the code page is another one, the stand-ins may be other characters.
  const bool stand_ins_known = GetOEMCP() == 437;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    for (const fs::path& board : {directory_ / c.name, directory_ / c.look_alike}) {
      fs::create_directories(board / "GEN");
      std::ofstream(board / "GEN" / "DIR15", std::ios::binary) << kStampedListing;
      std::ofstream(board / "UPDESC.3", std::ios::binary) << "x\r\n";
    }
    const fs::path board = directory_ / c.name;
    const fs::path other = directory_ / c.look_alike;
    std::string logged;
    EXPECT_EQ(RunWithoutConsole(ZENDUP_PATH, Quoted(board / "GEN" / "DIR15"), logged), 0) << logged;
    EXPECT_EQ(ReadAll(board / "GEN" / "DIR15"), kCleanListing);
    EXPECT_EQ(ReadAll(board / "GEN" / "DIR15.BAK"), kStampedListing);
    EXPECT_EQ(ReadAll(other / "GEN" / "DIR15"), kStampedListing);
    EXPECT_FALSE(fs::exists(other / "GEN" / "DIR15.BAK"));
    if (stand_ins_known) {
      EXPECT_EQ(logged, "zendup: " + real + c.shown +
                            "\\GEN\\DIR15: 1 warning removed in 4 lines, old listing kept as "
                            "DIR15.BAK\r\n");
    }

    // moktap in the node's directory of that name.
    SetCurrentDirectoryW(board.wstring().c_str());
    EXPECT_EQ(RunWithoutConsole(MOKTAP_PATH, L"", logged), 0) << logged;
    SetCurrentDirectoryW(directory_.wstring().c_str());
    EXPECT_NE(ReadAll(board / "UPDESC.3").find("WARNING"), std::string::npos);
    EXPECT_EQ(ReadAll(other / "UPDESC.3"), "x\r\n");
    if (stand_ins_known) {
      EXPECT_EQ(logged, "moktap: " + real + c.shown + "\\UPDESC.3: stamped\r\n");
    }
  }
}

// The sorted lines of a log, each ended by CR LF as Windows text.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 2;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Windows hands wildcards over as they are typed: zendup expands them, each matching listing
// cleaned in turn with its own line, its own backups left alone, directories passed over.
TEST_F(HeldListingTest, WildcardsCleanEveryMatchingListingAndLeaveTheBackupsAlone) {
  const std::string real = fs::canonical(directory_).string() + "\\gen\\";
  std::ofstream(directory_ / "gen" / "DIR16", std::ios::binary) << kStampedListing;
  std::ofstream(directory_ / "gen" / "DIR15.BAK", std::ios::binary) << "older backup";
  std::ofstream(directory_ / "gen" / "OTHER", std::ios::binary) << kStampedListing;
  fs::create_directory(directory_ / "gen" / "DIR17");
  std::string logged;
  EXPECT_EQ(RunWithoutConsole(ZENDUP_PATH, L" gen\\DIR*", logged), 0);
  EXPECT_EQ(SortedLines(logged),
            (std::vector<std::string>{
                "zendup: " + real + "DIR15.BAK: zendup's own backup, left alone",
                "zendup: " + real +
                    "DIR15: 1 warning removed in 4 lines, old listing kept as "
                    "DIR15.BAK",
                "zendup: " + real +
                    "DIR16: 1 warning removed in 4 lines, old listing kept as "
                    "DIR16.BAK",
            }));
  EXPECT_EQ(ReadAll(listing_), kCleanListing);
  EXPECT_EQ(ReadAll(directory_ / "gen" / "DIR16"), kCleanListing);
  EXPECT_EQ(ReadAll(directory_ / "gen" / "OTHER"), kStampedListing);
  // A ? pattern, a quoted name beside it and a pattern that matches nothing; the directory
  // named as it is: not a listing, the run's exit code 1.
  std::ofstream(listing_, std::ios::binary) << kStampedListing;
  EXPECT_EQ(RunWithoutConsole(ZENDUP_PATH, L" \"gen\\DIR1?\" gen\\NONE* gen\\DIR17", logged), 1);
  const std::vector<std::string> lines = SortedLines(logged);
  ASSERT_EQ(lines.size(), 4U) << logged;
  EXPECT_EQ(lines[0], "zendup: " + real +
                          "DIR15: 1 warning removed in 4 lines, old listing kept "
                          "as DIR15.BAK");
  EXPECT_EQ(lines[1], "zendup: " + real + "DIR16: no warning stamps found in 3 lines");
  EXPECT_EQ(lines[2], "zendup: " + real + "DIR17: not a listing");
  EXPECT_NE(lines[3].find("NONE*: not found"), std::string::npos) << lines[3];
}

// A reader that has the description open for a moment as moktap renames over it (a virus
// scanner, an indexer) delays the stamp; it does not leave the description unstamped.
TEST_F(ProgramsOnConsoleTest, MoktapWaitsOutAMomentsReaderOfTheDescription) {
  const std::string real = fs::canonical(directory_).string() + "\\";
  for (const DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    SCOPED_TRACE(share);
    std::ofstream(directory_ / "UPDESC.3", std::ios::binary | std::ios::trunc) << "x\r\n";
    const HANDLE reader = CreateFileW((directory_ / "UPDESC.3").c_str(), GENERIC_READ, share,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::thread letting_go([reader] {
      Sleep(800);
      CloseHandle(reader);
    });
    std::string logged;
    EXPECT_EQ(RunWithoutConsole(MOKTAP_PATH, L"", logged), 0) << logged;
    letting_go.join();
    EXPECT_EQ(logged, "moktap: " + real + "UPDESC.3: stamped\r\n");
    EXPECT_NE(ReadAll(directory_ / "UPDESC.3").find("WARNING"), std::string::npos);
    EXPECT_FALSE(fs::exists(directory_ / "moktap.###"));
  }
}

// A holder that shares no reading (or only deleting) keeps even the scan out: the listing is
// held, retried as for any holder within the wait.
TEST_F(HeldListingTest, AHolderThatSharesNoReadingIsWaitedFor) {
  const std::string real = fs::canonical(directory_).string() + "\\";
  for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_DELETE}}) {
    SCOPED_TRACE(share);
    std::ofstream(listing_, std::ios::binary | std::ios::trunc) << kStampedListing;
    fs::remove(listing_.string() + ".BAK");
    const auto hold = [&] {
      return CreateFileW(listing_.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    std::string logged;
    {
      const HANDLE holder = hold();
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
      EXPECT_EQ(RunWithoutConsole(ZENDUP_QUICK_PATH, L" --wait=0" + Quoted(kShortListing), logged),
                75);
      CloseHandle(holder);
      EXPECT_EQ(logged, "zendup: " + real +
                            "gen\\DIR15: held open by another process, gave up after 0 s, left "
                            "as it was\r\n");
      EXPECT_EQ(ReadAll(listing_), kStampedListing);
      EXPECT_FALSE(fs::exists(listing_.string() + ".###"));
    }
    const HANDLE holder = hold();
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::thread letting_go([holder] {
      Sleep(1500);
      CloseHandle(holder);
    });
    EXPECT_EQ(RunWithoutConsole(ZENDUP_QUICK_PATH, L" --wait=15" + Quoted(kShortListing), logged),
              0)
        << logged;
    letting_go.join();
    EXPECT_EQ(ReadAll(listing_), kCleanListing);
    EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), kStampedListing);
    EXPECT_NE(logged.find("1 warning removed in 4 lines, replaced after "), std::string::npos)
        << logged;
  }
}

// A console with standard error sent to a file, as `zendup DIR15 2>>CLEAN.LOG` in a batch run
// from a console: the screen on the console, and the run's line in the file.
TEST_F(ProgramsOnConsoleTest, StandardErrorSentAwayFromTheConsoleGetsTheLogLine) {
  const std::string real = fs::canonical(directory_).string() + "\\";
  std::ofstream(listing_, std::ios::binary) << kStampedListing;
  std::ofstream(directory_ / "UPDESC.3", std::ios::binary) << "x\r\n";
  const std::wstring log = (directory_ / "CLEAN.LOG").wstring();
  const struct {
    const char* program;
    std::wstring arguments;
    std::string on_screen;
    std::string line;
  } cases[] = {
      {ZENDUP_PATH, Quoted(kShortListing), "ZENDUP Version",
       "gen\\DIR15: 1 warning removed in 4 lines, old listing kept as DIR15.BAK\r\n"},
      {MOKTAP_PATH, L"", "Stamping Warning", "UPDESC.3: stamped\r\n"},
  };
  for (const auto& c : cases) {
    const Screen screen(RunOnHarness(c.program, c.arguments, L"--stderr \"" + log + L"\""));
    EXPECT_NE(screen.Text().find(c.on_screen), std::string::npos) << screen.Text();
    const std::string name =
        std::string(c.program).find("zendup") != std::string::npos ? "zendup: " : "moktap: ";
    EXPECT_EQ(ReadAll(directory_ / "CLEAN.LOG"), name + real + c.line);
  }
  // Standard error on the console itself: the screen only.
  std::ofstream(listing_, std::ios::binary | std::ios::trunc) << kStampedListing;
  const Screen screen(RunOnHarness(ZENDUP_PATH, Quoted(kShortListing), L""));
  EXPECT_EQ(screen.Text().find("zendup: "), std::string::npos) << screen.Text();
}

// A console whose standard error goes to a file is a batch's or a scheduled task's, whose
// window may be hidden: the platform calls it a console beside a log, which retries a held
// listing no longer than a run without a console does.
TEST_F(ProgramsOnConsoleTest, AConsoleWithStandardErrorInAFileIsAnUnattendedRun) {
  constexpr int kConsole = 20;
  constexpr int kConsoleBesideALog = 21;
  constexpr int kNoConsole = 22;
  (void)RunOnHarness(PRESENCE_PROBE_PATH, L"", L"", kConsole);
  const std::wstring log = (directory_ / "CLEAN.LOG").wstring();
  (void)RunOnHarness(PRESENCE_PROBE_PATH, L"", L"--stderr \"" + log + L"\"", kConsoleBesideALog);
  std::string logged;
  EXPECT_EQ(RunWithoutConsole(PRESENCE_PROBE_PATH, L"", logged), kNoConsole) << logged;
}

TEST_F(HeldListingTest, ASecondCleanerLeavesTheFirstOnesWorkAlone) {
  // This process is the first cleaner: it holds the claim on the copy and has written it.
  const std::string copy = listing_.string() + ".###";
  const SysResult<int> claim = RealReplacer().ClaimFile(copy, LockWait::kNoWait);
  ASSERT_TRUE(claim.ok()) << Number(claim.error);
  WriteAll(copy, kCleanListing);
  std::string logged;
  EXPECT_EQ(RunWithoutConsole(ZENDUP_PATH, Quoted(kShortListing), logged), 75);
  EXPECT_NE(logged.find(": another cleaner is at work on it, left as it was\r\n"),
            std::string::npos)
      << logged;
  EXPECT_EQ(ReadAll(listing_), kStampedListing);
  EXPECT_EQ(ReadAll(copy), kCleanListing);
  EXPECT_FALSE(fs::exists(listing_.string() + ".BAK"));
  RealReplacer().ReleaseClaim(claim.value);
}

// A node renames the copy away while its blocks are still being written behind and puts a
// file of its own, or a second name of another file, under the copy's name: the run's writes
// stay in the file it claimed, now under the node's name for it, the file the name leads to
// is never written, and it never becomes the listing. (The run removes what its working
// name holds as it ends, as on Linux; a second name goes without its file.)
TEST_F(HeldListingTest, ACopySwappedWhileWrittenBehindNeverBecomesTheListing) {
  std::string stamped = "header\r\n";
  std::string clean = "header\r\n";
  while (stamped.size() < 8'000'000) {
    stamped += kStampedListing.substr(8);
    clean += kCleanListing.substr(8);
  }
  const fs::path copy = listing_.string() + ".###";
  const fs::path moved = directory_ / "gen" / "MOVED";
  const fs::path other = directory_ / "gen" / "OTHER.DAT";
  const std::string nodes_own = "THE NODE'S OWN FILE\r\n";
  const std::string others = "ANOTHER FILE OF THE BOARD\r\n";
  enum class PutInstead { kItsOwnFile, kASecondName };
  for (const PutInstead put : {PutInstead::kItsOwnFile, PutInstead::kASecondName}) {
    const std::string kind = put == PutInstead::kItsOwnFile ? "own file" : "second name";
    int swapped = 0;
    for (int round = 0; round < 5; ++round) {
      // What an earlier round left: its backup when the node came too late, and the node's
      // file under the copy's name when the node put it there after the run had ended.
      fs::remove(copy);
      fs::remove(listing_.string() + ".BAK");
      fs::remove(moved);
      WriteAll(listing_, stamped);
      WriteAll(other, others);
      std::atomic<bool> stop{false};
      std::atomic<bool> done{false};
      std::atomic<bool> linked{false};
      std::thread node([&] {
        // Once the first block has reached the copy.
        while (!stop) {
          WIN32_FILE_ATTRIBUTE_DATA data{};
          if (GetFileAttributesExW(copy.c_str(), GetFileExInfoStandard, &data) &&
              data.nFileSizeLow > 0 && MoveFileExW(copy.c_str(), moved.c_str(), 0)) {
            if (put == PutInstead::kItsOwnFile) {
              WriteAll(copy, nodes_own);
            } else {
              linked = CreateHardLinkW(copy.c_str(), other.c_str(), nullptr) != 0;
            }
            done = true;
            return;
          }
          Sleep(0);
        }
      });
      std::string logged;
      const int exit_code =
          RunWithoutConsole(ZENDUP_QUICK_PATH, L" --wait=0" + Quoted(kShortListing), logged);
      stop = true;
      node.join();
      const std::string now = ReadAll(listing_);
      EXPECT_NE(now, nodes_own) << kind << " " << round;
      EXPECT_NE(now, others) << kind << " " << round;
      EXPECT_EQ(ReadAll(other), others) << kind << " " << round << ": " << logged;
      if (!done) continue;
      ++swapped;
      if (put == PutInstead::kASecondName) {
        EXPECT_TRUE(linked.load()) << round;
      }
      EXPECT_NE(exit_code, 0) << kind << ": " << logged;
      EXPECT_TRUE(now == stamped) << kind << " " << round << ": " << now.size() << " bytes, "
                                  << logged;
      EXPECT_FALSE(fs::exists(listing_.string() + ".BAK")) << kind << ": " << logged;
      const std::string written = ReadAll(moved);
      EXPECT_FALSE(written.empty()) << kind;
      EXPECT_EQ(clean.compare(0, written.size(), written), 0)
          << kind << ": " << written.size() << " bytes";
    }
    EXPECT_GT(swapped, 0) << kind;
  }
}

// The scanned list as a Windows task names it, with a drive and backslashes in its lines: the
// stamp of the upload it names goes, the other one stays and is counted on the fourth row.
TEST_F(ProgramsOnConsoleTest, ZendupWithAScannedListKeepsTheStampsOfUploadsItDoesNotName) {
  const std::string other = "OTHER.ARJ   " + kOriginal.substr(12, 21) + kWarning;
  const std::string listing = kStampedListing.substr(0, kStampedListing.size() - 5) + other +
                              "\r\n" + kBar + " Other\r\nend\r\n";
  std::ofstream(listing_, std::ios::binary) << listing;
  const fs::path list = directory_ / "SCANNED.LST";
  std::ofstream(list, std::ios::binary) << "C:\\BBS\\PASSED\\filename.zip\r\n";
  const Screen screen(
      RunOnHarness(ZENDUP_PATH, L" \"--scanned=" + list.wstring() + L"\"" + Quoted(listing_), L""));
  EXPECT_EQ(screen.TrimmedRowText(14), "Warnings Removed: 1") << screen.Text();
  EXPECT_EQ(screen.TrimmedRowText(15), "Warnings Kept   : 1") << screen.Text();
  screen.ExpectColour(15, 1, 19, kYellow);
  EXPECT_EQ(screen.Cursor(), std::make_pair(23, 1));
  EXPECT_EQ(ReadAll(listing_),
            "header\r\n" + kOriginal + "\r\n" + other + "\r\n" + kBar + " Other\r\nend\r\n");
  EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), listing);
}

}  // namespace
}  // namespace board
