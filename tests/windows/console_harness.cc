// SPDX-License-Identifier: MIT
// Runs a console program on an 80x25 pseudoconsole and writes what its console shows to a file,
// so that a test can compare the cells with no terminal at all:
//
//   console_harness [--keys KEYS] [--when TEXT [--mark FILE]] [--timeout MS] [--stderr FILE]
//                   OUTPUT -- PROGRAM [ARGUMENTS...]
//
// KEYS are key events to put into the console's input: VK:CHARACTER:STATE in hex (virtual key,
// UTF-16 character, control-key state), separated by commas; each is pressed and released. They
// go in right after the start, or once TEXT shows on the screen (looked at every 50 ms). With
// --mark, the screen as it was when TEXT showed is written to FILE, in OUTPUT's form, so that a
// test can see the screen and act (let go of a file) while the program runs on.
// With --stderr, the program's standard error goes to FILE (made anew) instead of the console.
// The program is ended after MS milliseconds (20000 when not given). OUTPUT then holds the 25
// rows as UTF-8, the 25 rows of attributes as two hex digits a cell, "cursor ROW COLUMN" and
// "input mode HHHH" (the console input mode the program left, in hex).
// The exit code is the program's, 124 when it was ended for taking too long, 125 when the
// harness itself failed.
//
// Starting the program, reading the screen and putting keys in are done by this program started
// again on the same pseudoconsole (--run PROGRAM..., --dump OUTPUT, --inject KEYS), as processes
// attached to that console; --run gives the program the console as its standard handles.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kHarnessFailed = 125;
constexpr int kTimedOut = 124;
constexpr DWORD kHelperTimeout = 10000;
constexpr DWORD kTextPollInterval = 50;
constexpr int kPseudoconsoleAttempts = 5;
constexpr DWORD kPseudoconsoleRetryPause = 200;
constexpr DWORD_PTR kPseudoconsoleAttribute = 0x00020016;  // PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE

using CreatePseudoConsoleFunction = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, void**);
using ClosePseudoConsoleFunction = void(WINAPI*)(void*);

int Fail(const char* what) {
  std::fprintf(stderr, "console_harness: %s failed (error %lu)\n", what, GetLastError());
  return kHarnessFailed;
}

std::wstring Widen(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length - 1 : 0), L'\0');
  if (length > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  return wide;
}

std::string Narrow(const wchar_t* text, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

// One argument quoted for a command line as the C runtime splits it.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring ThisProgram() {
  std::vector<wchar_t> path(32768);
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return std::wstring(path.data(), length);
}

// --dump: the window's 80x25 cells and the cursor, written to `output`.
int Dump(const char* output) {
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return Fail("opening CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(console, &info) == 0) return Fail("GetConsoleScreenBufferInfo");
  std::vector<CHAR_INFO> cells(kRows * kColumns);
  SMALL_RECT region{info.srWindow.Left, info.srWindow.Top,
                    static_cast<SHORT>(info.srWindow.Left + kColumns - 1),
                    static_cast<SHORT>(info.srWindow.Top + kRows - 1)};
  if (ReadConsoleOutputW(console, cells.data(), COORD{kColumns, kRows}, COORD{0, 0}, &region) ==
      0) {
    return Fail("ReadConsoleOutputW");
  }
  std::string text;
  for (int row = 0; row < kRows; ++row) {
    std::wstring line;
    for (int column = 0; column < kColumns; ++column) {
      const WCHAR c = cells[static_cast<size_t>(row * kColumns + column)].Char.UnicodeChar;
      line += c == 0 ? L' ' : c;
    }
    text += Narrow(line.data(), static_cast<int>(line.size())) + "\n";
  }
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X",
                    cells[static_cast<size_t>(row * kColumns + column)].Attributes & 0xFF);
      text += hex;
    }
    text += "\n";
  }
  text += "cursor " + std::to_string(info.dwCursorPosition.Y - info.srWindow.Top) + " " +
          std::to_string(info.dwCursorPosition.X - info.srWindow.Left) + "\n";
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || GetConsoleMode(input, &mode) == 0) {
    return Fail("reading the input mode");
  }
  char mode_text[32];
  std::snprintf(mode_text, sizeof mode_text, "input mode %04lX\n", mode);
  text += mode_text;
  FILE* file = std::fopen(output, "wb");
  if (file == nullptr) return Fail("creating the output file");
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written ? 0 : Fail("writing the output file");
}

// --inject: each key of `keys` pressed and released in the console's input.
int Inject(const char* keys) {
  HANDLE console =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return Fail("opening CONIN$");
  std::vector<INPUT_RECORD> records;
  const std::string key_list = keys;
  size_t start = 0;
  while (start < key_list.size()) {
    size_t end = key_list.find(',', start);
    if (end == std::string::npos) end = key_list.size();
    unsigned key = 0, character = 0, state = 0;
    if (std::sscanf(key_list.substr(start, end - start).c_str(), "%x:%x:%x", &key, &character,
                    &state) != 3) {
      std::fprintf(stderr, "console_harness: bad key %s\n",
                   key_list.substr(start, end - start).c_str());
      return kHarnessFailed;
    }
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    event.bKeyDown = TRUE;
    event.wRepeatCount = 1;
    event.wVirtualKeyCode = static_cast<WORD>(key);
    event.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    event.uChar.UnicodeChar = static_cast<WCHAR>(character);
    event.dwControlKeyState = state;
    records.push_back(record);
    event.bKeyDown = FALSE;
    records.push_back(record);
    start = end + 1;
  }
  DWORD written = 0;
  if (WriteConsoleInputW(console, records.data(), static_cast<DWORD>(records.size()), &written) ==
      0) {
    return Fail("WriteConsoleInputW");
  }
  return 0;
}

// --run: the program started with the console as its standard input, output and error, as a
// command prompt starts it (standard error into `error_path` when given); answers its exit
// code.
int RunOnThisConsole(std::wstring command_line, const char* error_path) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherited, OPEN_EXISTING, 0, nullptr);
  HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherited, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE)
    return Fail("opening the console");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  if (error_path != nullptr) {
    startup.hStdError = CreateFileW(Widen(error_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    &inherited, CREATE_ALWAYS, 0, nullptr);
    if (startup.hStdError == INVALID_HANDLE_VALUE) return Fail("creating the error file");
  }
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process) == 0) {
    return Fail("starting the program");
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = kHarnessFailed;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}

// Starts `command_line` on the pseudoconsole, suspended when `start` says so; an invalid
// handle when it cannot.
enum class Start { kRunning, kSuspended };
HANDLE StartOn(void* pseudoconsole, std::wstring command_line, Start start = Start::kRunning,
               HANDLE* thread = nullptr) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> list_memory(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  if (InitializeProcThreadAttributeList(list, 1, 0, &size) == 0) return INVALID_HANDLE_VALUE;
  if (UpdateProcThreadAttribute(list, 0, kPseudoconsoleAttribute, pseudoconsole, sizeof(void*),
                                nullptr, nullptr) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = list;
  // No standard handles of the harness's own (a pipe or a file under ctest) for the helpers.
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  const DWORD flags =
      EXTENDED_STARTUPINFO_PRESENT | (start == Start::kSuspended ? CREATE_SUSPENDED : 0);
  const BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, flags,
                                      nullptr, nullptr, &startup.StartupInfo, &process);
  DeleteProcThreadAttributeList(list);
  if (started == 0) return INVALID_HANDLE_VALUE;
  if (thread != nullptr) {
    *thread = process.hThread;
  } else {
    CloseHandle(process.hThread);
  }
  return process.hProcess;
}

// Runs this program again on the pseudoconsole with `arguments`; true when it succeeded.
bool RunHelper(void* pseudoconsole, const std::wstring& arguments) {
  HANDLE helper = StartOn(pseudoconsole, Quoted(ThisProgram()) + L" " + arguments);
  if (helper == INVALID_HANDLE_VALUE) return false;
  DWORD code = kHarnessFailed;
  if (WaitForSingleObject(helper, kHelperTimeout) != WAIT_OBJECT_0) TerminateProcess(helper, code);
  GetExitCodeProcess(helper, &code);
  CloseHandle(helper);
  return code == 0;
}

bool ScreenShows(void* pseudoconsole, const std::wstring& output, const char* text) {
  if (!RunHelper(pseudoconsole, L"--dump " + Quoted(output))) return false;
  FILE* file = _wfopen(output.c_str(), L"rb");
  if (file == nullptr) return false;
  std::string contents;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) contents.append(buffer, n);
  std::fclose(file);
  // Only the rows count, not the attributes and the cursor after them.
  size_t rows_end = 0;
  for (int row = 0; row < kRows && rows_end != std::string::npos; ++row) {
    rows_end = contents.find('\n', rows_end == 0 ? 0 : rows_end + 1);
  }
  return contents.substr(0, rows_end).find(text) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--dump") return Dump(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--inject") return Inject(argv[2]);
  if (argc >= 3 && std::string(argv[1]) == "--run") {
    int first = 2;
    const char* error_path = nullptr;
    if (argc >= 5 && std::string(argv[2]) == "--stderr") {
      error_path = argv[3];
      first = 4;
    }
    std::wstring program_line;
    for (int argument = first; argument < argc; ++argument) {
      if (!program_line.empty()) program_line += L' ';
      program_line += Quoted(Widen(argv[argument]));
    }
    return RunOnThisConsole(program_line, error_path);
  }

  const char* keys = nullptr;
  const char* when = nullptr;
  const char* mark = nullptr;
  const char* error_path = nullptr;
  DWORD timeout = 20000;
  const char* output = nullptr;
  int i = 1;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string option = argv[i];
    if (option == "--keys" && i + 1 < argc) {
      keys = argv[++i];
    } else if (option == "--when" && i + 1 < argc) {
      when = argv[++i];
    } else if (option == "--mark" && i + 1 < argc) {
      mark = argv[++i];
    } else if (option == "--stderr" && i + 1 < argc) {
      error_path = argv[++i];
    } else if (option == "--timeout" && i + 1 < argc) {
      timeout = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
    } else if (output == nullptr) {
      output = argv[i];
    }
  }
  if (output == nullptr || i + 1 >= argc) {
    std::fprintf(stderr,
                 "usage: console_harness [--keys KEYS] [--when TEXT [--mark FILE]] [--timeout MS] "
                 "[--stderr FILE] OUTPUT -- PROGRAM [ARGUMENTS...]\n");
    return kHarnessFailed;
  }
  std::wstring command_line;
  for (int argument = i + 1; argument < argc; ++argument) {
    if (!command_line.empty()) command_line += L' ';
    command_line += Quoted(Widen(argv[argument]));
  }

  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto create = reinterpret_cast<CreatePseudoConsoleFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "CreatePseudoConsole")));
  const auto close = reinterpret_cast<ClosePseudoConsoleFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "ClosePseudoConsole")));
  if (create == nullptr || close == nullptr) return Fail("finding CreatePseudoConsole");

  HANDLE input_read = nullptr, input_write = nullptr, output_read = nullptr, output_write = nullptr;
  if (CreatePipe(&input_read, &input_write, nullptr, 0) == 0 ||
      CreatePipe(&output_read, &output_write, nullptr, 0) == 0) {
    return Fail("CreatePipe");
  }
  // Under load wine now and then fails to start the pseudoconsole's host: nothing has run yet
  // then, so it is asked again.
  void* pseudoconsole = nullptr;
  for (int attempt = 1;; ++attempt) {
    if (SUCCEEDED(create(COORD{kColumns, kRows}, input_read, output_write, 0, &pseudoconsole))) {
      break;
    }
    if (attempt == kPseudoconsoleAttempts) return Fail("CreatePseudoConsole");
    Sleep(kPseudoconsoleRetryPause);
  }
  CloseHandle(input_read);
  CloseHandle(output_write);
  // The pseudoconsole's terminal output is not needed (the cells are read back), but it must
  // be read or the console stops.
  std::thread([output_read] {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(output_read, buffer, sizeof buffer, &n, nullptr) != 0 && n > 0) {
    }
  }).detach();

  // The program runs under a launcher on the pseudoconsole, both in a job so that a program
  // that takes too long ends with its launcher.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return Fail("CreateJobObjectW");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  (void)SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  HANDLE launcher_thread = nullptr;
  const std::wstring run =
      error_path == nullptr ? L" --run " : L" --run --stderr " + Quoted(Widen(error_path)) + L" ";
  HANDLE program = StartOn(pseudoconsole, Quoted(ThisProgram()) + run + command_line,
                           Start::kSuspended, &launcher_thread);
  if (program == INVALID_HANDLE_VALUE) return Fail("starting the program");
  (void)AssignProcessToJobObject(job, program);
  ResumeThread(launcher_thread);
  CloseHandle(launcher_thread);
  const ULONGLONG deadline = GetTickCount64() + timeout;
  const std::wstring output_path = Widen(output);
  if (keys != nullptr || (mark != nullptr && when != nullptr)) {
    bool shown = when == nullptr;
    while (!shown && WaitForSingleObject(program, kTextPollInterval) == WAIT_TIMEOUT &&
           GetTickCount64() < deadline) {
      shown = ScreenShows(pseudoconsole, output_path, when);
    }
    if (!shown) std::fprintf(stderr, "console_harness: \"%s\" never showed\n", when);
    // The mark is made only for a screen that showed the text.
    if (shown && mark != nullptr && when != nullptr) {
      // Whole or not at all: a test may be waiting for the name.
      const std::wstring mark_path = Widen(mark);
      const std::wstring partial = mark_path + L".part";
      if (CopyFileW(output_path.c_str(), partial.c_str(), FALSE) == 0 ||
          MoveFileExW(partial.c_str(), mark_path.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        return Fail("writing the mark");
      }
    }
    if (keys != nullptr && !RunHelper(pseudoconsole, L"--inject " + Quoted(Widen(keys))))
      return Fail("injecting keys");
  }
  const ULONGLONG now = GetTickCount64();
  DWORD code = kHarnessFailed;
  if (WaitForSingleObject(program, now < deadline ? static_cast<DWORD>(deadline - now) : 0) !=
      WAIT_OBJECT_0) {
    TerminateJobObject(job, kTimedOut);
    WaitForSingleObject(program, kHelperTimeout);
    std::fprintf(stderr, "console_harness: the program took longer than %lu ms\n", timeout);
    code = kTimedOut;
  } else {
    GetExitCodeProcess(program, &code);
  }
  // Under load wine now and then fails to start the helper; reading the cells changes nothing,
  // so it is asked again.
  for (int attempt = 1; !RunHelper(pseudoconsole, L"--dump " + Quoted(output_path)); ++attempt) {
    if (attempt == kPseudoconsoleAttempts) return Fail("reading the screen");
    Sleep(kPseudoconsoleRetryPause);
  }
  // The process ends without waiting for the pseudoconsole to wind down.
  std::fflush(nullptr);
  ExitProcess(code);
}
