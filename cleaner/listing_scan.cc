#include "listing_scan.h"

#include <string>

namespace board {

namespace {

constexpr std::string_view kStampMark = "\xF0 WARNING:";
constexpr size_t kStampColumn = 33;   // zero-based start of the mark: column 34
constexpr size_t kPrefixLength = 33;  // entry head, separator and the stamp's leading blank
constexpr size_t kContinuationMarkColumn = 31;  // zero-based: column 32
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
  return line.size() >= kStampColumn + kStampMark.size() &&
         line.substr(kStampColumn, kStampMark.size()) == kStampMark;
}

bool IsContinuationLine(std::string_view line) {
  return line.size() > kContinuationMarkColumn && line[kContinuationMarkColumn] == '|' &&
         line.find_first_not_of(' ') == kContinuationMarkColumn;
}

ScanCounts ScanListing(Layer& layer) {
  ChannelTable& channels = layer.channels;
  Console& console = layer.console;
  Counter lines(kLineCounterRow);
  Counter removed(kRemovedCounterRow);
  // Each holds a line, or the first piece of a line longer than the channel's buffer, whose
  // rest is copied through as it is read.
  std::string current;
  std::string continuation;
  // Set when the line in hand still has to be looked at without reading a new one.
  bool line_in_hand = false;
  while (true) {
    if (!line_in_hand && !channels.AtEnd(kListingChannel)) {
      channels.ReadLine(kListingChannel, current);
      lines.CountAndShow(console);
    }
    line_in_hand = false;
    // The last line is copied as it is, stamp or not: nothing follows to restore it from.
    // A line longer than the buffer is no line the stamper wrote: it is kept whole.
    if (channels.LastLinePiece(kListingChannel) == LinePiece::kCut || !IsStampedLine(current) ||
        channels.AtEnd(kListingChannel)) {
      channels.WriteLineWithRest(kCopyChannel, current, kListingChannel);
      if (channels.AtEnd(kListingChannel)) return {lines.Value(), removed.Value()};
      continue;
    }
    removed.CountAndShow(console);
    channels.ReadLine(kListingChannel, continuation);
    lines.CountAndShow(console);
    current.resize(kPrefixLength);
    if (IsContinuationLine(continuation)) {
      if (continuation.size() > kPrefixLength) {
        current.append(continuation, kPrefixLength, std::string::npos);
      }
      channels.WriteLineWithRest(kCopyChannel, current, kListingChannel);
      if (channels.AtEnd(kListingChannel)) return {lines.Value(), removed.Value()};
      continue;
    }
    // Not the stamper's continuation line: it is an entry of its own and is scanned as such.
    channels.WriteLine(kCopyChannel, current);
    current.swap(continuation);
    line_in_hand = true;
  }
}

}  // namespace board
