// SPDX-License-Identifier: MIT
#include "scanned_names.h"

#include <algorithm>
#include <memory>

#include "files/platform_sizes.h"

namespace board {

namespace {

// Reads a list of file names, one to a line, into one packed string and answers lookups in it
// without regard to ASCII case. Read sends the file through the same line parser twice: the first
// pass counts names and bytes, the second stores them in room reserved from those counts. Sorting
// the start offsets then makes the binary search in Contains possible, so lookups count on a Read
// that returned kRead.
constexpr char kEndOfData = '\x1A';

// Changes ASCII letters only; bytes above 7Fh stay as they are, whatever the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Compares a kept name (upper-cased) with `name` upper-cased as it goes: <0, 0 or >0.
int CompareUpper(std::string_view kept, std::string_view name) {
  const size_t common = std::min(kept.size(), name.size());
  for (size_t i = 0; i < common; ++i) {
    // Compared as unsigned bytes, the order string_view uses in Sort. With signed ones, names with
    // bytes above 7Fh would be searched in another order than they were sorted in.
    const auto a = static_cast<unsigned char>(kept[i]);
    const auto b = static_cast<unsigned char>(Upper(name[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  if (kept.size() == name.size()) return 0;
  return kept.size() < name.size() ? -1 : 1;
}

}  // namespace

// Gives the first run of non-blanks as a view into `line`, empty for a blank line.
std::string_view EntryFileName(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && line[start] == ' ') ++start;
  size_t end = start;
  while (end < line.size() && line[end] != ' ') ++end;
  return line.substr(start, end - start);
}

void ScannedNames::StartPass(bool counting, size_t longest_name) {
  counting_ = counting;
  // A name's length is stored in a single byte, so 255 is the most it can be.
  longest_name_ = std::min<size_t>(longest_name, 255);
  name_.clear();
  blanks_ = 0;
  line_length_ = 0;
  name_too_long_ = false;
  ended_ = false;
  // Reset for each pass, so that a line left out in both is counted once in the end.
  too_long_ = 0;
  if (counting) {
    counted_names_ = 0;
    counted_bytes_ = 0;
  } else {
    names_.clear();
    starts_.clear();
    names_.reserve(counted_bytes_);
    starts_.reserve(counted_names_);
  }
}

// The state of a line lives in the fields, so a line may be split between two calls. CR LF ends a
// line twice; the second one is empty and EndLine stores nothing for it.
void ScannedNames::Take(std::string_view bytes) {
  for (const char c : bytes) {
    if (ended_) return;
    if (c == '\r' || c == '\n' || c == kEndOfData) {
      EndLine();
      ended_ = c == kEndOfData;
      continue;
    }
    ++line_length_;
    if (c == '/' || c == '\\' || c == ':') {
      // What came before is the directory part (or a drive).
      name_.clear();
      // A long directory part does not count against the name behind it.
      name_too_long_ = false;
      blanks_ = 0;
    } else if (IsBlank(c)) {
      // Blanks in front of the name are left out, those after it unless more of it follows.
      if (!name_.empty()) ++blanks_;
    } else if (name_.size() + blanks_ < longest_name_) {
      // Blanks held back are added once more of the name follows: "new file.zip  " becomes "NEW
      // FILE.ZIP".
      name_.append(blanks_, ' ');
      blanks_ = 0;
      name_ += Upper(c);
    } else {
      name_too_long_ = true;
    }
  }
}

// Takes in a last line without a line end. After a Ctrl-Z that line was ended already.
void ScannedNames::Finish() {
  if (!ended_) EndLine();
  ended_ = true;
}

void ScannedNames::EndLine() {
  if (line_length_ > kLongestScannedLine || name_too_long_) {
    ++too_long_;
  } else if (!name_.empty()) {
    if (counting_) {
      ++counted_names_;
      // One byte more for the length: "A.ZIP" takes 6.
      counted_bytes_ += name_.size() + 1;
    } else if (starts_.size() < counted_names_ &&
               names_.size() + name_.size() + 1 <= counted_bytes_) {
      // A list that grew between the passes keeps only what the first one made room for.
      starts_.push_back(static_cast<uint32_t>(names_.size()));
      names_ += static_cast<char>(name_.size());
      names_ += name_;
    }
  }
  name_.clear();
  blanks_ = 0;
  line_length_ = 0;
  name_too_long_ = false;
}

void ScannedNames::Sort() {
  // A heap sort: n log n compares at worst, in little code (the DOS build has little room).
  const auto less = [this](size_t a, size_t b) { return NameAt(starts_[a]) < NameAt(starts_[b]); };
  // Moves an entry down until no child is greater. Only the offsets are swapped; the packed names
  // stay in place.
  const auto sift_down = [&](size_t root, size_t size) {
    for (size_t child = 2 * root + 1; child < size; child = 2 * root + 1) {
      if (child + 1 < size && less(child, child + 1)) ++child;
      if (!less(root, child)) return;
      std::swap(starts_[root], starts_[child]);
      root = child;
    }
  };
  const size_t count = starts_.size();
  // Starts at the last entry that has a child: with 5 names, at 1 and then 0.
  for (size_t root = count / 2; root-- > 0;) sift_down(root, count);
  // The greatest name is at the front of the heap and goes to the end of the part still unsorted.
  for (size_t end = count; end > 1; --end) {
    std::swap(starts_[0], starts_[end - 1]);
    sift_down(0, end - 1);
  }
}

std::string_view ScannedNames::NameAt(uint32_t start) const {
  // The length byte is read as unsigned, or lengths above 127 would turn negative.
  return std::string_view(names_).substr(start + 1, static_cast<unsigned char>(names_[start]));
}

bool ScannedNames::Contains(std::string_view name) const {
  // A binary search of the sorted starts.
  size_t low = 0;
  size_t high = starts_.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int order = CompareUpper(NameAt(starts_[middle]), name);
    if (order == 0) return true;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return false;
}

ScannedNames::Reading ScannedNames::Read(FileSystem& files, const std::string& path,
                                         size_t most_names, size_t longest_name,
                                         DosErrorNumber& error) {
  // Cleared first, so kNotAFile and kTooManyNames come back with no error number.
  error = dos::kNone;
  const OpenHandle list(
      files, files.Open(path, Access::kRead, Sharing::kDenyNone, Creation::kExistingOnly));
  if (list.handle() < 0) {
    error = list.error();
    return Reading::kUnreadable;
  }
  // Only a regular file is read: a FIFO or a device could block the run or never end.
  const SysResult<FileStatus> status = files.StatusOf(list.handle());
  if (!status.ok()) {
    error = status.error;
    return Reading::kUnreadable;
  }
  if (status.value.kind != FileKind::kRegular) return Reading::kNotAFile;
  const size_t buffer_size = std::min<size_t>(PlatformSizes().line_piece, 64 * 1024);
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
  for (const bool counting : {true, false}) {
    if (!counting) {
      // Checked before a name is stored. Duplicates count each time.
      if (counted_names_ > most_names) return Reading::kTooManyNames;
      if (const SysResult<int64_t> start = files.Seek(list.handle(), 0, SeekFrom::kStart);
          !start.ok()) {
        error = start.error;
        return Reading::kUnreadable;
      }
    }
    StartPass(counting, longest_name);
    for (;;) {
      const SysResult<size_t> got = files.Read(list.handle(), buffer.get(), buffer_size);
      if (!got.ok()) {
        error = got.error;
        return Reading::kUnreadable;
      }
      if (got.value == 0) break;
      Take(std::string_view(buffer.get(), got.value));
    }
    Finish();
  }
  Sort();
  return Reading::kRead;
}

}  // namespace board
