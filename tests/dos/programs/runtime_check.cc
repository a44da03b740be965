// SPDX-License-Identifier: MIT
// RTCHECK.EXE: the DOS runtime checked inside DOS, built as the programs are (a small-model
// .EXE optimised across files): the heap, strings past their inline buffer, the memory
// functions, 64-bit division, and the replacement journals written and read back. Each failed
// check is a "fail=WHAT" line in RESULT.TXT; the last line is "checks=N".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "dos_calls.h"
#include "dos_replacement.h"
#include "far_memory.h"
#include "runtime.h"

extern "C" {
void* memcpy(void* destination, const void* source, size_t count);
void* memmove(void* destination, const void* source, size_t count);
void* memset(void* destination, int value, size_t count);
int memcmp(const void* left, const void* right, size_t count);
void* memchr(const void* bytes, int value, size_t count);
size_t strlen(const char* text);
}

namespace {

using namespace board;
using namespace board::dos;

// The runtime's own functions, called through pointers the compiler cannot see through, so
// that it does not expand them inline.
void* (*volatile copy_bytes)(void*, const void*, size_t) = memcpy;
void* (*volatile move_bytes)(void*, const void*, size_t) = memmove;
void* (*volatile set_bytes)(void*, int, size_t) = memset;
int (*volatile compare_bytes)(const void*, const void*, size_t) = memcmp;
void* (*volatile find_byte)(const void*, int, size_t) = memchr;
size_t (*volatile text_length)(const char*) = strlen;

// Digits come out lowest first, so each goes in at the front: 70 gives "0", then "70". The loop
// body runs before the test, so 0 gives "0" and not an empty text.
std::string Decimal(uint64_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

// Collects the failures into RESULT.TXT.
class Checks {
 public:
  Checks() : handle_(CreateHandle("RESULT.TXT", 0).value) {}
  // The total is written only here, so a RESULT.TXT without a "checks=" line means the program did
  // not reach its normal end.
  ~Checks() {
    Write("checks=" + Decimal(count_) + "\r\n");
    (void)CloseHandle(handle_);
  }
  Checks(const Checks&) = delete;
  Checks& operator=(const Checks&) = delete;

  // Notes one check; a false condition writes "fail=what".
  bool That(bool condition, std::string_view what) {
    // Passed and failed checks both count, so N is the number of checks made, not the number of
    // failures.
    ++count_;
    if (!condition) Write("fail=" + std::string(what) + "\r\n");
    // The condition goes back to the caller so that it can leave out steps that depend on it, as
    // CheckJournals does when its files could not be written.
    return condition;
  }

 private:
  void Write(const std::string& line) {
    (void)WriteHandle(handle_, line.data(), static_cast<uint16_t>(line.size()));
  }

  uint16_t handle_;
  uint32_t count_ = 0;
};

// The expected text of a chain: each piece's bytes, one after the other.
std::string Joined(std::initializer_list<std::string_view> pieces) {
  // The sizes are added up first so that the one reserve covers every push_back. The expected text
  // is thus built without the concatenation, append and regrowth that CheckStrings tests.
  size_t total = 0;
  for (const std::string_view piece : pieces) total += piece.size();
  std::string joined;
  joined.reserve(total);
  for (const std::string_view piece : pieces) {
    for (const char character : piece) joined.push_back(character);
  }
  return joined;
}

// Compares in its own loop, so the verdict on a string does not rest on the library's comparison.
bool SameBytes(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (left[i] != right[i]) return false;
  }
  return true;
}

// Strings that leave the inline buffer: concatenation chains as the journals build them,
// growth one byte at a time, inserts, erases, copies and moves.
void CheckStrings(Checks& checks) {
  // The chain below is 3 * length + 17 bytes long, from 17 to 227, so its partial results outgrow
  // the inline buffer at a different operand as the length rises.
  for (size_t length = 0; length <= 70; ++length) {
    const std::string piece(length, static_cast<char>('a' + length % 26));
    // The length stays at 70 or below, so the condition picks "K" each time, which is the letter
    // the expected text holds.
    const std::string chain = piece + "\r\n" + piece + ".###" + "\r\n" + piece + '.' + "BAK" +
                              "\r\n" + (length > 100 ? "D" : "K") + "\r\n";
    const std::string expected =
        Joined({piece, "\r\n", piece, ".###", "\r\n", piece, ".", "BAK", "\r\n", "K", "\r\n"});
    checks.That(SameBytes(chain, expected), "chain " + Decimal(length));
    // The text is 2 * length + 4 bytes, from 4 to 144, so the copy and the move below meet short
    // strings as well as ones on the heap.
    std::string appended = piece;
    appended += "\r\n";
    appended += piece;
    appended.append("\r\n", 2);
    checks.That(SameBytes(appended, Joined({piece, "\r\n", piece, "\r\n"})),
                "append " + Decimal(length));
    // The copy is made before the move because `appended` has no specified content afterwards. The
    // terminator is checked too, as SameBytes looks only at the counted bytes.
    const std::string copied = appended;
    std::string moved = std::move(appended);
    checks.That(SameBytes(copied, moved) && moved.c_str()[moved.size()] == 0,
                "copy and move " + Decimal(length));
  }
  std::string grown;
  bool grew_intact = true;
  for (size_t i = 0; i < 600; ++i) {
    grown.push_back(static_cast<char>('A' + i % 23));
    // Looks at a byte written earlier, which must have survived each regrowth since, as well as at
    // the size and the terminator. For i = 100 that is byte 50, which must be 'A' + 50 % 23 = 'E'.
    if (grown.size() != i + 1 || grown[i / 2] != static_cast<char>('A' + (i / 2) % 23) ||
        grown.c_str()[i + 1] != 0) {
      // One flag gathers all 600 steps, so the loop counts as one check and writes at most one
      // line.
      grew_intact = false;
    }
  }
  checks.That(grew_intact, "growth by push_back");
  std::string edited(40, '-');
  // After the insert the text is three dashes, the phrase and 37 dashes. The erase leaves one
  // leading dash, and the replace then takes the five bytes from index 10, "text " with its blank,
  // and puts "R" there.
  edited.insert(3, "inserted text past sixteen");
  edited.erase(0, 2);
  edited.replace(10, 5, "R");
  checks.That(SameBytes(edited, Joined({"-inserted ", "R", "past sixteen", std::string(37, '-')})),
              "insert erase replace");
  std::string shrunk(300, 'z');
  // From 300 bytes down to 5 and up again to 25: the string may give its large block back and must
  // then find room for more than the inline buffer holds.
  shrunk.resize(5);
  shrunk.shrink_to_fit();
  shrunk += std::string(20, 'y');
  checks.That(SameBytes(shrunk, Joined({"zzzzz", std::string(20, 'y')})), "shrink and regrow");
}

// The memory functions, overlapping moves in both directions included.
void CheckMemoryFunctions(Checks& checks) {
  constexpr size_t kSize = 64;
  bool moves_right = true;
  // The target starts between 4 and 16 and the count goes up to 39, so the last byte touched is
  // 54, inside the area of 64. The ranges overlap whenever the count is larger than the distance.
  for (int shift = -6; shift <= 6; ++shift) {
    for (size_t count = 0; count <= 40; count += 3) {
      unsigned char area[kSize];
      unsigned char expected[kSize];
      // The values 1 to 64 are all different, so a byte that lands in the wrong place shows.
      for (size_t i = 0; i < kSize; ++i) area[i] = expected[i] = static_cast<unsigned char>(i + 1);
      const size_t from = 10;
      const auto to = static_cast<size_t>(static_cast<int>(from) + shift);
      unsigned char saved[kSize];
      // Going through a separate buffer makes the expected result independent of the copying
      // direction, which is what an overlapping move can get wrong.
      for (size_t i = 0; i < count; ++i) saved[i] = expected[from + i];
      for (size_t i = 0; i < count; ++i) expected[to + i] = saved[i];
      if (move_bytes(area + to, area + from, count) != area + to) moves_right = false;
      // The whole area is compared, so a write before or after the moved range fails as well.
      for (size_t i = 0; i < kSize; ++i) {
        if (area[i] != expected[i]) moves_right = false;
      }
    }
  }
  checks.That(moves_right, "overlapping memmove");
  unsigned char source[300];
  unsigned char target[300];
  for (size_t i = 0; i < sizeof source; ++i) source[i] = static_cast<unsigned char>(i * 7);
  (void)set_bytes(target, 0xEE, sizeof target);
  (void)copy_bytes(target + 1, source, 257);
  // The copy fills bytes 1 to 257, so bytes 0 and 258 must still hold the fill value. The odd
  // count and the odd offset would show a copy by words that mishandles its first or last byte.
  bool copied = target[0] == 0xEE && target[258] == 0xEE;
  for (size_t i = 0; i < 257; ++i) copied = copied && target[i + 1] == source[i];
  checks.That(copied, "memcpy and memset");
  // Bytes compare as unsigned: 90h is above 10h, though as a signed char it would be negative and
  // the sign of the result would flip. A count of 0 is equal whatever the bytes are.
  checks.That(compare_bytes("abc\x90", "abc\x10", 4) > 0 && compare_bytes("ab", "ac", 2) < 0 &&
                  compare_bytes("same", "same", 4) == 0 && compare_bytes("x", "y", 0) == 0,
              "memcmp");
  const char* text = "find the \xF0 byte";
  // The count of 16 takes in the 15 characters and the terminator. F0h sits at index 9 and must be
  // found although a signed char holding it is negative.
  checks.That(find_byte(text, 0xF0, 16) == text + 9 && find_byte(text, 'q', 16) == nullptr &&
                  text_length(text) == 15 && text_length("") == 0,
              "memchr and strlen");
}

// The heap: a freed block used again, patterns kept through churn, growth, exhaustion and
// all of it given back.
void CheckHeap(Checks& checks) {
  // Both figures are taken before this function allocates anything; the later checks compare with
  // them, so whatever is allocated in between must be freed first. The inner blocks see to that by
  // ending the life of their vectors.
  const size_t free_at_start = HeapFreeBytes();
  const size_t largest_at_start = HeapLargestAllocation();
  {
    char* first = new char[100];
    delete[] first;
    char* again = new char[100];
    checks.That(again == first, "freed block used again");
    delete[] again;
  }
  {
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    std::vector<size_t> sizes;
    bool kept = true;
    for (size_t round = 0; round < 6; ++round) {
      for (size_t i = 0; i < 40; ++i) {
        // Sizes run from 1 to 300 in a mixed order, so the gaps left by freed blocks seldom fit
        // the next request exactly.
        const size_t size = 1 + (i * 37 + round * 11) % 300;
        auto block = std::make_unique<unsigned char[]>(size);
        // The block is about to be stored at index blocks.size(), so its byte b holds index + b
        // modulo 256. The check below recomputes this from the index alone.
        for (size_t b = 0; b < size; ++b) block[b] = static_cast<unsigned char>(blocks.size() + b);
        blocks.push_back(std::move(block));
        sizes.push_back(size);
      }
      // Every third block goes; its neighbours must keep their bytes.
      for (size_t i = round % 3; i < blocks.size(); i += 3) blocks[i].reset();
      // The first index freed moves with the round: 0, 3, 6 in round 0, then 1, 4, 7, then 2, 5,
      // 8. Blocks 0 to 39 are therefore all gone after round 2, while later ones still have live
      // neighbours to compare.
      for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i] == nullptr) continue;
        for (size_t b = 0; b < sizes[i]; ++b) {
          if (blocks[i][b] != static_cast<unsigned char>(i + b)) kept = false;
        }
      }
    }
    checks.That(kept, "blocks kept through churn");
  }
  checks.That(HeapFreeBytes() == free_at_start, "churn given back");
  {
    std::vector<uint32_t> numbers;
    // The product wraps modulo 2^32, and the odd multiplier keeps the 3000 values distinct, so an
    // element lost or shifted while the vector moves to a larger block is noticed.
    for (uint32_t i = 0; i < 3000; ++i) numbers.push_back(i * 2654435761u);
    bool intact = numbers.size() == 3000;
    for (uint32_t i = 0; i < numbers.size(); ++i) intact = intact && numbers[i] == i * 2654435761u;
    checks.That(intact, "vector growth");
  }
  {
    std::vector<void*> taken;
    // Room for the pointers is reserved while there is still heap; a push_back that had to grow
    // the vector after the heap ran out would fail.
    taken.reserve(200);
    for (;;) {
      void* block = ::operator new(1024, std::nothrow);
      if (block == nullptr) break;
      taken.push_back(block);
      // Stops before the push_back that would need a larger vector.
      if (taken.size() == taken.capacity()) break;
    }
    checks.That(taken.size() > 16, "exhaustion: many blocks before none is left");
    // The largest size is asked for again here, with the blocks still taken, so this tests the
    // limit of the nearly empty heap and not that of the start.
    checks.That(::operator new(HeapLargestAllocation() + 1, std::nothrow) == nullptr,
                "exhaustion: beyond the largest fails");
    for (void* block : taken) ::operator delete(block);
  }
  // Equal free bytes alone could hide a heap left in pieces. The largest allocation matches only
  // if the freed neighbours were joined again.
  checks.That(HeapFreeBytes() == free_at_start && HeapLargestAllocation() == largest_at_start,
              "exhaustion given back whole");
  // The other side of the limit: exactly the reported size must succeed, where one byte more
  // failed above.
  void* whole = ::operator new(largest_at_start, std::nothrow);
  checks.That(whole != nullptr, "the largest block can be had");
  ::operator delete(whole);
  // 65520 bytes are nearly a whole 64 KiB segment, which the small model shares between data,
  // stack and heap.
  checks.That(::operator new (size_t{0xFFF0}, std::nothrow) == nullptr, "an impossible size fails");
}

// In each row quotient * divisor + remainder gives the dividend, with the remainder below the
// divisor; a new row must keep to this.
struct DivisionCase {
  uint64_t dividend;
  uint64_t divisor;
  uint64_t quotient;
  uint64_t remainder;
};

void CheckDivision(Checks& checks) {
  // The rows mix divisors within and beyond 32 bits, quotients beyond 32 bits and dividends below
  // the divisor. The first is 10,000,000,000 / 7 = 1428571428, remainder 4. The row with
  // 8000000000000000h over all ones must give 0, which a signed division would not.
  static const DivisionCase cases[] = {
      {0x2540BE400ULL, 0x7ULL, 0x55264524ULL, 0x4ULL},
      {0xFFFFFFFFFFFFFFFFULL, 0x3ULL, 0x5555555555555555ULL, 0x0ULL},
      {0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFULL, 0x100000001ULL, 0x0ULL},
      {0x123456789ABCDEF0ULL, 0x100000001ULL, 0x12345678ULL, 0x88888878ULL},
      {0x7048860DDF79ULL, 0xF4240ULL, 0x75BCD15ULL, 0x3039ULL},
      {0x5ULL, 0x100000000ULL, 0x0ULL, 0x5ULL},
      {0x8000000000000000ULL, 0xFFFFFFFFFFFFFFFFULL, 0x0ULL, 0x8000000000000000ULL},
      {0xFFFFFFFFULL, 0xFFFFFFFFULL, 0x1ULL, 0x0ULL},
      {0x100000000ULL, 0x2ULL, 0x80000000ULL, 0x0ULL},
      {0x8000000000000000ULL, 0xAULL, 0xCCCCCCCCCCCCCCCULL, 0x8ULL},
  };
  for (const DivisionCase& c : cases) {
    // Volatile operands make the division happen at run time; with constants the compiler could
    // work it out beforehand.
    volatile uint64_t n = c.dividend;
    volatile uint64_t d = c.divisor;
    checks.That(n / d == c.quotient && n % d == c.remainder, "divide " + Decimal(c.dividend));
  }
  // Operands of every width: the quotient and remainder put the dividend together again.
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  // A linear congruential generator modulo 2^64. Its start value is fixed, so each run divides the
  // same numbers and a failure can be repeated.
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state;
  };
  bool consistent = true;
  for (int i = 0; i < 400; ++i) {
    // The top six bits of a second number give a shift of 0 to 63, so the operands are from 64
    // bits wide down to a single bit.
    volatile uint64_t n = next() >> (next() >> 58);
    // Setting the lowest bit keeps the divisor from being zero. It also makes it odd, so negating
    // it as a signed value below cannot overflow.
    volatile uint64_t d = (next() >> (next() >> 58)) | 1;
    const uint64_t q = n / d;
    const uint64_t r = n % d;
    if (r >= d || q * d + r != n) consistent = false;
    volatile auto sn = static_cast<int64_t>(next());
    volatile auto sd = static_cast<int64_t>(d) * ((i & 1) != 0 ? -1 : 1);
    const int64_t sq = sn / sd;
    const int64_t sr = sn % sd;
    // Signed division truncates toward zero, so a remainder that is not zero has the sign of the
    // dividend, whatever the sign of the divisor.
    if (sq * sd + sr != sn || (sr != 0 && (sr < 0) != (sn < 0))) consistent = false;
  }
  checks.That(consistent, "random divisions");
  volatile int64_t big = -10'000'000'000;
  volatile int64_t seven = 7;
  // Truncation gives -1428571428 and -4; rounding down would give -1428571429 and 3.
  checks.That(big / seven == -1428571428 && big % seven == -4, "signed division");
}

// The real DOS calls, except that the machine "stops" at the rename of `stop_from`: that
// rename and every change after it are not made, as if the power went.
class StoppingCalls final : public ReplacementCalls {
 public:
  explicit StoppingCalls(std::string stop_from) : stop_from_(std::move(stop_from)) {}

  // Questions go to the real drive even after the stop, so the caller sees the files as they were
  // left.
  SysResult<uint16_t> Attributes(const std::string& name) override {
    return real_.Attributes(name);
  }
  DosErrorNumber SetAttributes(const std::string& name, uint16_t attributes) override {
    // After the stop a change answers kNone without being made. The code under test therefore runs
    // on to its normal end while the drive keeps the state of that moment.
    return stopped_ ? kNone : real_.SetAttributes(name, attributes);
  }
  DosErrorNumber Delete(const std::string& name) override {
    return stopped_ ? kNone : real_.Delete(name);
  }
  DosErrorNumber Rename(const std::string& from, const std::string& to) override {
    // The flag is set before it is tested, so the matching rename itself is left out too. The
    // names are compared as text, so `stop_from` must be spelled just as the caller passes it.
    if (from == stop_from_) stopped_ = true;
    return stopped_ ? kNone : real_.Rename(from, to);
  }
  DosErrorNumber OpenExclusively(const std::string& name) override {
    return real_.OpenExclusively(name);
  }
  SysResult<board::FileIdentity> Identity(const std::string& name) override {
    return real_.Identity(name);
  }
  DosErrorNumber WriteCommitted(const std::string& name, std::string_view bytes) override {
    return stopped_ ? kNone : real_.WriteCommitted(name, bytes);
  }
  SysResult<std::string> ReadSmall(const std::string& name) override {
    return real_.ReadSmall(name);
  }
  std::vector<std::string> FindNames(const std::string& pattern) override {
    return real_.FindNames(pattern);
  }
  std::string FullName(const std::string& name) override { return real_.FullName(name); }

  [[nodiscard]] bool Stopped() const { return stopped_; }

 private:
  ReplacementCalls& real_ = DosReplacementCalls();
  std::string stop_from_;
  bool stopped_ = false;
};

bool WriteWhole(const std::string& name, std::string_view bytes) {
  return DosReplacementCalls().WriteCommitted(name, bytes) == kNone;
}

// A failed read gives a text that none of the files written here holds, so comparing it with the
// expected content fails.
std::string ReadWhole(const std::string& name) {
  const SysResult<std::string> bytes = DosReplacementCalls().ReadSmall(name);
  return bytes.ok() ? bytes.value : std::string("(missing)");
}

// Any error in reading the attributes counts as absent, not just a missing file.
bool Absent(const std::string& name) { return !DosReplacementCalls().Attributes(name).ok(); }

// A relative name of `length` characters without an extension: up to 8 letters, longer
// ones under D\D\... (the drive holds those directories).
std::string NameOfLength(size_t length) {
  // Each "D\" adds two characters, so the leaf is 8 long for an even length and 7 for an odd one.
  // Length 9 gives one directory and 7 letters; length 64 gives 28 directories and 8 letters, so
  // the drive needs D nested 28 deep.
  const size_t leaf = length <= 8 ? length : (length % 2 == 0 ? 8 : 7);
  std::string name;
  for (size_t i = 0; i < (length - leaf) / 2; ++i) name += "D\\";
  name += std::string(leaf, 'N');
  return name;
}

// Both replacements stopped between their renames by every name length from 1 to 64: the
// journal they left is read back and the replacement finished.
void CheckJournals(Checks& checks) {
  for (size_t length = 1; length <= 64; ++length) {
    const std::string listing = NameOfLength(length);
    const std::string label = " of " + Decimal(length) + " characters";
    // The text names the length, so content left from another length cannot pass for this one.
    const std::string fresh = "clean listing" + label + "\r\n";
    const ReplacementPaths paths{listing, listing + ".###", listing + ".BAK"};
    if (!checks.That(WriteWhole(listing, "old\r\n") && WriteWhole(paths.copy, fresh),
                     "files written for a listing" + label)) {
      continue;
    }
    // Stops at the rename of the copy to the listing's name. The rename of the old listing to its
    // backup comes before that and is really made.
    StoppingCalls stopping(paths.copy);
    const SysResult<board::FileIdentity> scanned = stopping.Identity(listing);
    const AttemptResult swapped = AttemptReplacement(stopping, paths, scanned.value);
    // The outcome is kReplaced because the skipped changes answered kNone. Stopped() shows that
    // the second rename was reached, and the absent listing that the first one was made.
    checks.That(
        swapped.outcome == AttemptOutcome::kReplaced && stopping.Stopped() && Absent(listing),
        "listing replacement stopped between the renames" + label);
    // This plays the next program start, so it takes the real calls; `stopping` would go on
    // dropping every change.
    checks.That(FinishReplacementsOf(DosReplacementCalls(), listing), "journal found" + label);
    checks.That(ReadWhole(listing) == fresh && ReadWhole(paths.backup) == "old\r\n" &&
                    Absent(paths.copy) && Absent(listing + ".JRN"),
                "listing replacement finished from its journal" + label);

    // The stamper's replacement of the same file by a temporary, stopped the same way.
    const std::string temporary = listing + ".TMP";
    (void)WriteWhole(temporary, "stamped\r\n");
    // The listing now holds the fresh text from the first half, and this object starts with its
    // own flag unset.
    StoppingCalls stopping_stamp(temporary);
    const TemporaryResult replaced = ReplaceFileByTemporary(stopping_stamp, temporary, listing);
    checks.That(
        replaced.end == TemporaryEnd::kReplaced && stopping_stamp.Stopped() && Absent(listing),
        "replacement stopped between the renames" + label);
    // The operands run from left to right, so the replacement is finished before the files are
    // looked at. Here the old file must not remain under .OLD, whereas the listing's .BAK stays.
    checks.That(FinishReplacementsOf(DosReplacementCalls(), listing) &&
                    ReadWhole(listing) == "stamped\r\n" && Absent(temporary) &&
                    Absent(listing + ".OLD") && Absent(listing + ".JRN"),
                "replacement finished from its journal" + label);
    // These two names are what a successful pass leaves behind.
    for (const std::string& name : {listing, paths.backup}) (void)DeleteName(name.c_str());
  }
}

// No object lies at the null address (the library takes a constant there for no text at
// all), and nothing was written through a null pointer: the data segment's first paragraph
// is zero.
void CheckNullParagraph(Checks& checks) {
  uint16_t data_segment;
  // In the small model near pointers are offsets from DS, so offset 0 of this segment is where a
  // null pointer leads.
  asm("movw %%ds, %0" : "=r"(data_segment));
  bool zero = true;
  for (uint16_t offset = 0; offset < 16; ++offset) {
    if (PeekByte(data_segment, offset) != 0) zero = false;
  }
  checks.That(zero, "no object at the null address");
}

}  // namespace

int main() {
  // Lives until main returns, so its destructor writes the total after the last check.
  Checks checks;
  CheckStrings(checks);
  CheckMemoryFunctions(checks);
  CheckHeap(checks);
  CheckDivision(checks);
  CheckJournals(checks);
  // Comes last so that a write through a null pointer in any check before it is still seen.
  CheckNullParagraph(checks);
  // The exit code is 0 even when checks fail; the result is in RESULT.TXT alone.
  return 0;
}
