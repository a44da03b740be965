#include "listing_scan.h"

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
  void CountAndShow(Console& console) {
    ++value_;
    size_t digit = text_.size();
    while (digit > 1 && text_[digit - 1] == '9') text_[--digit] = '0';
    if (digit == 1) {
      text_.insert(1, 1, '1');
    } else {
      ++text_[digit - 1];
    }
    console.PrintAt(text_, row_, kCounterColumn, kCounterAttribute);
  }
  [[nodiscard]] int64_t Value() const { return value_; }

 private:
  int row_;
  int64_t value_ = 0;
  std::string text_ = " 0";
};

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
  while (true) {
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
