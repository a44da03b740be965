// SPDX-License-Identifier: MIT
// PROBE.COM: exercises the DOS runtime and primitives for the DOSBox tests. The first word of
// the command tail names the exercise; most write their findings as "name=value" lines into
// RESULT.TXT, which the host test reads back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bios_data.h"
#include "bios_video.h"
#include "critical_error.h"
#include "direct_video.h"
#include "dos_calls.h"
#include "far_memory.h"
#include "files/dos_errors.h"
#include "program_prefix.h"
#include "runtime.h"

namespace {

using namespace board::dos;

// Appends "name=value" lines to RESULT.TXT.
class Report {
 public:
  Report() : handle_(CreateHandle("RESULT.TXT", 0).value) {}
  ~Report() { (void)CloseHandle(handle_); }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  void Line(std::string_view name, std::string_view value) {
    std::string line(name);
    line += '=';
    line += value;
    line += "\r\n";
    (void)WriteHandle(handle_, line.data(), static_cast<uint16_t>(line.size()));
  }
  void Number(std::string_view name, int64_t value) { Line(name, Decimal(value)); }
  void Number(std::string_view name, board::DosErrorNumber error) {
    Number(name, board::Number(error));
  }

  static std::string Decimal(int64_t value) {
    const bool negative = value < 0;
    auto magnitude =
        negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits;
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
      magnitude /= 10;
    } while (magnitude != 0);
    return negative ? "-" + digits : digits;
  }

 private:
  uint16_t handle_;
};

std::string_view Word(std::string_view& tail) {
  while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
  const size_t end = tail.find(' ');
  const std::string_view word = tail.substr(0, end);
  tail.remove_prefix(end == std::string_view::npos ? tail.size() : end);
  return word;
}

int ParseNumber(std::string_view text) {
  int value = 0;
  for (const char digit : text) value = value * 10 + (digit - '0');
  return value;
}

// Text at the cursor as the layer prints it: a blank in the attribute, then the teletype.
void PrintInColour(std::string_view text, uint8_t attribute) {
  for (const char character : text) {
    if (static_cast<uint8_t>(character) >= 0x20) WriteCharacterAndAttribute(' ', attribute, 1);
    Teletype(character);
  }
}

// Text written straight into cells from a zero-based position; attribute 255 keeps colours.
void WriteCells(const VideoAdapter& adapter, int row, int column, std::string_view text,
                int attribute) {
  const int columns = ReadVideoMode().columns;
  auto offset = static_cast<uint16_t>(row * 2 * columns + 2 * column);
  for (const char character : text) {
    if ((attribute & 0xFF) == 0xFF) {
      WriteCellCharacter(adapter, offset, static_cast<uint8_t>(character));
    } else {
      WriteCell(adapter, offset, static_cast<uint8_t>(character), static_cast<uint8_t>(attribute));
    }
    offset = static_cast<uint16_t>(offset + 2);
  }
}

// A cleared screen, coloured teletype text, direct cell writes and a final cursor position.
void DrawScreen() {
  ScrollUp(0, 0x07, {0, 0}, {24, 79});
  SetCursor({0, 0});
  PrintInColour("Yellow on blue", 0x1E);
  PrintInColour("\r\n", 0x07);
  PrintInColour("Bright white\r\n", 0x0F);
  const VideoAdapter adapter = DetectAdapter();
  WriteCells(adapter, 9, 30, "Direct", 0x4F);
  WriteCells(adapter, 10, 0, "          ", 0x2A);
  WriteCells(adapter, 10, 2, "kept", 0xFF);
  // Past the end of row 12 the text goes on in row 13.
  WriteCells(adapter, 11, 78, "wrap", 0x0C);
  SetCursor({5, 7});
}

void ReportAdapter(Report& report) {
  const VideoAdapter adapter = DetectAdapter();
  report.Number("segment", adapter.segment);
  report.Number("retrace", adapter.retrace == RetraceWait::kCgaRetrace ? 1 : 0);
  report.Number("mode", ReadVideoMode().mode);
  report.Number("columns", ReadVideoMode().columns);
  ScrollUp(0, 0x07, {0, 0}, {24, 79});
  WriteCells(adapter, 0, 0, "Adapter", 0x70);
  SetCursor({2, 0});
}

// Copies INPUT.TXT to COPY.TXT in small reads and notes what each file call answered.
void ExerciseFiles(Report& report) {
  const DosAnswer input = OpenHandle("INPUT.TXT", 0x40);
  report.Number("open_input", input.error);
  const DosAnswer copy = CreateHandle("COPY.TXT", 0);
  report.Number("create_copy", copy.error);
  char buffer[7];
  for (;;) {
    const DosAnswer read = ReadHandle(input.value, buffer, sizeof buffer);
    if (read.error != kNone || read.value == 0) break;
    (void)WriteHandle(copy.value, buffer, read.value);
  }
  report.Number("commit_copy", CommitHandle(copy.value));
  const SeekAnswer end = SeekHandle(input.value, SeekOrigin::kEnd, 0);
  report.Number("input_size", end.position);
  const SeekAnswer back = SeekHandle(input.value, SeekOrigin::kStart, 2);
  const DosAnswer third = ReadHandle(input.value, buffer, 1);
  report.Number("seek_start", back.position);
  report.Line("third_byte", std::string_view(buffer, third.value));
  report.Number("close_input", CloseHandle(input.value));
  report.Number("close_copy", CloseHandle(copy.value));
  report.Number("close_again", CloseHandle(copy.value));

  report.Number("open_missing", OpenHandle("MISSING.TXT", 0x40).error);
  report.Number("open_missing_dir", OpenHandle("NODIR\\X.TXT", 0x40).error);
  report.Number("create_new_existing", CreateNewHandle("COPY.TXT", 0).error);
  const DosAnswer fresh = CreateNewHandle("FRESH.TXT", 0);
  report.Number("create_new_fresh", fresh.error);
  (void)WriteHandle(fresh.value, "0123456789", 10);
  (void)SeekHandle(fresh.value, SeekOrigin::kStart, 4);
  // A write of no bytes cuts the file at the position.
  report.Number("truncate", WriteHandle(fresh.value, "", 0).error);
  (void)CloseHandle(fresh.value);

  report.Number("rename", RenameName("FRESH.TXT", "MOVED.TXT"));
  report.Number("rename_missing", RenameName("FRESH.TXT", "OTHER.TXT"));
  // DOSBox keeps no attributes of its own: a new file is an archive, and setting that works.
  report.Number("set_attributes", SetAttributes("MOVED.TXT", 0x20));
  report.Number("attributes", GetAttributes("MOVED.TXT").value);
  report.Number("attributes_missing", GetAttributes("MISSING.TXT").error);

  FindBuffer found{};
  SetTransferArea(&found);
  report.Number("find_first", FindFirst("MOV?D.*", 0x27));
  report.Line("found_name", found.name);
  report.Number("found_size", found.size);
  report.Number("find_next", FindNext());
  report.Number("delete", DeleteName("MOVED.TXT"));
  report.Number("delete_missing", DeleteName("MOVED.TXT"));
  report.Number("find_deleted", FindFirst("MOVED.TXT", 0x27));
}

struct Counted {
  static int alive;
  Counted() { ++alive; }
  ~Counted() { --alive; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
};
int Counted::alive = 0;

// A static object with a constructor and a destructor, to see both run.
struct Announcer {
  Announcer() : constructed(true) {}
  ~Announcer() {
    const DosAnswer file = CreateHandle("DTOR.TXT", 0);
    (void)WriteHandle(file.value, "destroyed", 9);
    (void)CloseHandle(file.value);
  }
  bool constructed;
};
Announcer announcer;

struct Base {
  virtual ~Base() = default;
  [[nodiscard]] virtual int Value() const { return 1; }
};
struct Derived : Base {
  [[nodiscard]] int Value() const override { return 2; }
};

// The runtime's pieces: static construction, the heap under churn, 64-bit arithmetic,
// the memory functions behind the library.
void ExerciseRuntime(Report& report) {
  report.Number("static_constructed", announcer.constructed ? 1 : 0);
  const size_t free_at_start = HeapFreeBytes();
  report.Number("heap_free", static_cast<int64_t>(free_at_start));
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i) lines.emplace_back(static_cast<size_t>(40 + i * round % 90), 'x');
    auto counted = std::make_unique<Counted[]>(5);
  }
  report.Number("heap_returned", HeapFreeBytes() == free_at_start ? 1 : 0);
  report.Number("counted_alive", Counted::alive);
  const std::unique_ptr<Base> object = std::make_unique<Derived>();
  report.Number("virtual", object->Value());

  volatile int64_t big = 10'000'000'000;
  volatile int64_t divisor = -7;
  report.Number("divide", big / divisor);
  report.Number("modulo", big % divisor);
  volatile uint64_t unsigned_big = 0xFFFFFFFFFFFFFFFFull;
  report.Line("unsigned_divide", Report::Decimal(static_cast<int64_t>(unsigned_big / 3)));
  report.Number("popcount", __builtin_popcountll(unsigned_big));

  std::string text = "abcdef";
  text.insert(1, "XY");
  text.erase(5, 1);
  report.Line("string", text);
  report.Number("compare", std::string_view("abc").compare("abd"));
  const size_t heap_large = HeapLargestAllocation();
  report.Number("largest_fits", heap_large > 30000 ? 1 : 0);
  auto* too_big = new (std::nothrow) char[heap_large + 1];
  report.Number("nothrow_null", too_big == nullptr ? 1 : 0);
  delete[] too_big;
}

void ExerciseCriticalError(Report& report) {
  const FarAddress before = GetVector(0x24);
  {
    CriticalErrorFrame frame;
    report.Number("installed", GetVector(0x24).segment == CodeSegment() ? 1 : 0);
    CriticalError error{};
    report.Number("before", frame.TakeError(error) ? 1 : 0);
    // Enter the handler as DOS would, with the error code in DI ("drive not ready").
    uint16_t answer = 0x1A00;
    asm volatile("int $0x24" : "+a"(answer) : "D"(uint16_t{2}) : "memory");
    report.Number("answer", answer & 0xFF);
    report.Number("taken", frame.TakeError(error) ? 1 : 0);
    report.Number("code", error.code);
    report.Number("taken_again", frame.TakeError(error) ? 1 : 0);
  }
  const FarAddress after = GetVector(0x24);
  report.Number("restored", before.segment == after.segment && before.offset == after.offset);
}

// Keys and ticks: the type-ahead buffer emptied and filled, direct console input, the timer.
void ExerciseKeyboard(Report& report) {
  EmptyKeyboardBuffer();
  report.Number("head", KeyboardHead());
  report.Number("tail", KeyboardTail());
  report.Number("no_key", DirectConsoleInput());
  // Put 'k' into the BIOS buffer as the keyboard interrupt would (INT 16h function 05h).
  asm volatile("int $0x16" : : "a"(uint16_t{0x0500}), "c"(uint16_t{0x256B}) : "memory");
  report.Number("tail_moved", KeyboardTail() != kKeyboardBufferStart ? 1 : 0);
  report.Number("key", DirectConsoleInput());
  // An extended key comes as 0 and then its scan code (F1: scan code 3Bh).
  asm volatile("int $0x16" : : "a"(uint16_t{0x0500}), "c"(uint16_t{0x3B00}) : "memory");
  const int first = DirectConsoleInput();
  report.Number("extended", first);
  report.Number("scan", DirectConsoleInput());
  const uint16_t start = TimerTicks();
  int idles = 0;
  while (TimerTicks() == start && idles < 1000) {
    IdleUntilInterrupt();
    ++idles;
  }
  report.Number("ticks_advanced", TimerTicks() != start ? 1 : 0);
}

void ReportPrefix(Report& report, std::string_view rest) {
  char tail[128];
  report.Line("tail", std::string_view(tail, ReadCommandTail(tail, sizeof tail)));
  while (!rest.empty()) {
    const std::string name(Word(rest));
    if (name.empty()) break;
    char value[64];
    const int length = ReadEnvironmentValue(name.c_str(), value, sizeof value);
    report.Line(name,
                length < 0 ? "(unset)" : std::string_view(value, static_cast<size_t>(length)));
  }
}

}  // namespace

int main() {
  char buffer[128];
  std::string_view tail(buffer, ReadCommandTail(buffer, sizeof buffer));
  std::string_view rest = tail;
  const std::string_view exercise = Word(rest);
  if (exercise == "EXIT") return ParseNumber(Word(rest));
  if (exercise == "SCREEN") {
    DrawScreen();
    return 0;
  }
  if (exercise == "FAIL") FailProgram("Probe failed on purpose");
  if (exercise == "HANG") {
    for (;;) IdleUntilInterrupt();
  }
  Report report;
  if (exercise == "ADAPTER") {
    ReportAdapter(report);
  } else if (exercise == "FILES") {
    ExerciseFiles(report);
  } else if (exercise == "RUNTIME") {
    ExerciseRuntime(report);
  } else if (exercise == "CRITICAL") {
    ExerciseCriticalError(report);
  } else if (exercise == "KEYS") {
    ExerciseKeyboard(report);
  } else if (exercise == "PREFIX") {
    ReportPrefix(report, rest);
  } else {
    report.Line("unknown", exercise);
    return 2;
  }
  return 0;
}
