// SPDX-License-Identifier: MIT
#include "listing_scan.h"

#include <algorithm>
#include <optional>
#include <string>

#include "entry_layout.h"

namespace board {

namespace {

constexpr int kCounterColumn = 18;
constexpr int kLineCounterRow = 13;
constexpr int kRemovedCounterRow = 14;
constexpr int kCounterAttribute = 14;

// A counter kept as its NumberText, counted up in place: it is redrawn after every line,
// so it must cost next to nothing.
class Counter {
 public:
  explicit Counter(int row) : row_(row) {}
  // Counts `count` more and shows the new value.
  void CountAndShow(Console& console, int64_t count = 1) {
    size_t changed = 0;
    if (count == 1) {
      ++value_;
      size_t digit = text_.size();
      while (digit > 1 && text_[digit - 1] == '9') text_[--digit] = '0';
      changed = digit - 1;
      if (digit == 1) {
        text_.insert(1, 1, '1');
        changed = 1;
      } else {
        ++text_[digit - 1];
      }
    } else {
      value_ += count;
      std::string text = NumberText(value_);
      while (changed < text_.size() && text_[changed] == text[changed]) ++changed;
      text_.swap(text);
    }
    // After the first showing only the digits that changed are written (mostly the last
    // one): nothing else writes these cells during a scan, so the screen is the same.
    if (!shown_) changed = 0;
    shown_ = true;
    console.PrintAt(std::string_view(text_).substr(changed), row_,
                    kCounterColumn + static_cast<int>(changed), kCounterAttribute);
  }
  [[nodiscard]] int64_t Value() const { return value_; }

 private:
  int row_;
  int64_t value_ = 0;
  std::string text_ = " 0";
  bool shown_ = false;
};

// The most of a listing's read-ahead looked at in one step for plain lines.
constexpr size_t kPlainBlockSize = 16 * 1024;

// The whole lines at the start of `ahead` that end in CR LF, none of them stamped (none at
// all when a line end other than CR LF is among them): a stretch of a listing judged at
// once, instead of line by line.
CrLfLines FindPlainLines(std::string_view ahead) {
  std::string_view block = ahead.substr(0, kPlainBlockSize);
  // Up to the first stamped line. With CR LF line ends only (checked after), a line starts
  // at the block's start or after a CR LF; a stamp mark is found by its first byte, in the
  // column it stands in, with no line end between the line's start and it.
  for (size_t mark = block.find(kStampMark[0], kStampMarkColumn); mark != std::string_view::npos;
       mark = block.find(kStampMark[0], mark + 1)) {
    const size_t start = mark - kStampMarkColumn;
    const bool line_start =
        start == 0 || (start >= 2 && block[start - 2] == '\r' && block[start - 1] == '\n');
    if (line_start && block.substr(mark).starts_with(kStampMark) &&
        block.substr(start, kStampMarkColumn).find('\r') == std::string_view::npos) {
      block = block.substr(0, start);
      break;
    }
  }
  return LeadingCrLfLines(block);
}

}  // namespace

bool IsStampedLine(std::string_view line) {
  return line.size() >= kStampMarkColumn + kStampMark.size() &&
         line.substr(kStampMarkColumn, kStampMark.size()) == kStampMark;
}

bool IsContinuationLine(std::string_view line) {
  return line.size() > kContinuationMarkColumn &&
         line[kContinuationMarkColumn] == kContinuationMark &&
         line.find_first_not_of(' ') == kContinuationMarkColumn;
}

ScanCounts ScanListing(const ScanChannels& scan, Console& console) {
  ChannelTable& channels = scan.channels;
  Counter lines(kLineCounterRow);
  Counter removed(kRemovedCounterRow);
  // Each holds a line, or the first piece of a line longer than the channel's buffer, whose
  // rest is copied through as it is read.
  std::string current;
  std::string continuation;
  // Set when the line in hand still has to be looked at without reading a new one.
  bool line_in_hand = false;
  // How much of the listing is still to go line by line before stretches are judged again.
  size_t per_line_bytes = 0;
  while (true) {
    // Lines that are no stamped ones, found whole in the listing's read-ahead, go from there
    // to the copy without being copied out first: most of a listing takes this way. None of
    // them is a piece or the last line, so the steps below would do the same with each. A
    // run of such lines that end in CR LF goes as one piece, and the counter shows the run's
    // end (between two frames no one sees the counts in between).
    const bool passing = !line_in_hand && scan.source != scan.sink;
    if (passing && per_line_bytes == 0) {
      const CrLfLines plain = FindPlainLines(channels.ReadAhead(scan.source));
      if (plain.lines > 0) {
        lines.CountAndShow(console, plain.lines);
        channels.PassPeekedLines(scan.source, scan.sink, plain.bytes);
        if (channels.AtEnd(scan.source)) return {lines.Value(), removed.Value()};
        continue;
      }
      // Lone CRs ahead (or a stamped line first): the next stretch goes line by line.
      per_line_bytes = kPlainBlockSize;
    }
    size_t run = 0;
    int64_t run_lines = 0;
    while (passing) {
      const std::optional<std::string_view> line = channels.PeekWholeLine(scan.source, run);
      if (!line.has_value() || IsStampedLine(*line) || line->data()[line->size() + 1] != '\n') {
        break;
      }
      run += line->size() + 2;
      ++run_lines;
    }
    if (run_lines > 0) {
      per_line_bytes -= std::min(per_line_bytes, run);
      lines.CountAndShow(console, run_lines);
      channels.PassPeekedLines(scan.source, scan.sink, run);
      if (channels.AtEnd(scan.source)) return {lines.Value(), removed.Value()};
      continue;
    }
    const std::optional<std::string_view> whole =
        passing ? channels.PeekWholeLine(scan.source) : std::nullopt;
    if (whole.has_value() && !IsStampedLine(*whole)) {
      per_line_bytes -= std::min(per_line_bytes, whole->size() + 1);
      lines.CountAndShow(console);
      channels.WriteLine(scan.sink, *whole);
      channels.SkipPeekedLine(scan.source, *whole);
      if (channels.AtEnd(scan.source)) return {lines.Value(), removed.Value()};
      continue;
    }
    // A stamped line, a line across two buffers or the end: after it, stretches are judged
    // again.
    per_line_bytes = 0;
    if (!line_in_hand && !channels.AtEnd(scan.source)) {
      channels.ReadLine(scan.source, current);
      lines.CountAndShow(console);
    }
    line_in_hand = false;
    // The last line is copied as it is, stamp or not: nothing follows to restore it from.
    // A line longer than the buffer is no line the stamper wrote: it is kept whole.
    if (channels.LastLinePiece(scan.source) == LinePiece::kCut || !IsStampedLine(current) ||
        channels.AtEnd(scan.source)) {
      channels.WriteLineWithRest(scan.sink, current, scan.source);
      if (channels.AtEnd(scan.source)) return {lines.Value(), removed.Value()};
      continue;
    }
    removed.CountAndShow(console);
    channels.ReadLine(scan.source, continuation);
    lines.CountAndShow(console);
    current.resize(kRestoredPrefixLength);
    if (IsContinuationLine(continuation)) {
      if (continuation.size() > kRestoredPrefixLength) {
        current.append(continuation, kRestoredPrefixLength, std::string::npos);
      }
      channels.WriteLineWithRest(scan.sink, current, scan.source);
      if (channels.AtEnd(scan.source)) return {lines.Value(), removed.Value()};
      continue;
    }
    // Not the stamper's continuation line: it is an entry of its own and is scanned as such.
    channels.WriteLine(scan.sink, current);
    current.swap(continuation);
    line_in_hand = true;
  }
}

}  // namespace board
