// SPDX-License-Identifier: MIT
#include "listing_scan.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "program/entry_layout.h"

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

// What a stamped line is recognised by, for a pass over many lines at once.
constexpr LineMark kStampLineMark{kStampMark, kStampMarkColumn};

// How a stamped line and the line after it are restored.
struct RestoredEntry {
  std::string_view head;  // what the stamped line keeps: the columns before its stamp
  std::string_view tail;  // what follows it on the restored line
  bool takes_next;        // whether the line after became part of the restored line
};

// The restore rule: a stamped line keeps the columns in front of its stamp and takes the
// text of the stamper's continuation line after it, the "|" and what is in front of it left
// out; when the line after is no continuation line, the stamped line keeps its head alone and
// the line after stays a line of its own.
RestoredEntry RestoreEntry(std::string_view stamped, std::string_view next) {
  const std::string_view head = stamped.substr(0, kRestoredPrefixLength);
  if (!IsContinuationLine(next)) return {head, {}, false};
  return {head, next.substr(std::min(next.size(), kRestoredPrefixLength)), true};
}

// Whether a stamped entry keeps its stamp: with a scanned list, when the list does not name
// its file.
bool KeepsStamp(const ScanChannels& scan, std::string_view stamped) {
  return scan.scanned != nullptr && !scan.scanned->Contains(EntryFileName(stamped));
}

// How a whole line of a read-ahead ends.
enum class LineEnd { kCrLf, kLoneCr };

// How `line`, a whole line peeked at in a read-ahead, ends: its CR is there, and the byte
// after. Only where lone-CR lines go in wide steps does that choose a way; elsewhere every
// line counts as a CR LF one, and the code folds away.
LineEnd EndOf(std::string_view line) {
  if (PlatformSizes().plain_line_search != PlainLineSearch::kWideSteps) return LineEnd::kCrLf;
  return line.data()[line.size() + 1] == '\n' ? LineEnd::kCrLf : LineEnd::kLoneCr;
}

// Passes the whole lines of the source's read-ahead to the sink, each stamped entry restored,
// up to a line that is not whole there or a stamped one whose next line is not: what the line
// by line steps would do with them. Plain lines go as they are, found in one pass; only a
// line with a lone CR or a stamp is looked at by itself.
ScanCounts PassWholeLines(const ScanChannels& scan) {
  ChannelTable& channels = scan.channels;
  const int source = scan.source;
  const int sink = scan.sink;
  ScanCounts passed;
  // Set when the plain lines at the read-ahead's start were passed already.
  bool plain_passed = false;
  // How the last line passed ended: after a lone CR, the next line most likely ends in one
  // too, and a search for CR LF lines would stop at once.
  LineEnd last_end = LineEnd::kCrLf;
  for (;;) {
    if (!plain_passed && last_end == LineEnd::kCrLf) {
      const CrLfLines plain = LeadingPlainLines(channels.ReadAhead(source), kStampLineMark);
      if (plain.bytes > 0) {
        passed.lines += plain.lines;
        channels.PassPeekedLines(source, sink, plain.bytes);
      }
    }
    plain_passed = false;
    std::optional<std::string_view> line = channels.PeekWholeLine(source);
    // A line the read-ahead cuts: more is read in behind it, and it is looked at again.
    if (!line.has_value()) {
      if (channels.ReadAheadMore(source)) continue;
      return passed;
    }
    if (!IsStampedLine(*line)) {
      // A lone CR ends it, and perhaps the lines after it: each is written with CR LF.
      const int64_t lone = channels.PassLoneCrLines(source, sink, kStampLineMark);
      if (lone == 0) {
        channels.WriteLine(sink, *line);
        channels.SkipPeekedLine(source, *line);
      }
      last_end = EndOf(*line);
      passed.lines += std::max<int64_t>(lone, 1);
      continue;
    }
    const size_t line_end = line->data()[line->size() + 1] == '\n' ? 2 : 1;
    const std::optional<std::string_view> next =
        channels.PeekWholeLine(source, line->size() + line_end);
    if (!next.has_value()) {
      if (channels.ReadAheadMore(source)) continue;
      return passed;
    }
    if (KeepsStamp(scan, *line)) {
      // Kept: the stamped line and the stamper's continuation line go as they are, passed on
      // as plain lines are where both end in CR LF, so that a copy still the listing's own
      // bytes stays so.
      const bool with_next = IsContinuationLine(*next);
      const bool next_crlf = next->data()[next->size() + 1] == '\n';
      if (line_end == 2 && (!with_next || next_crlf)) {
        channels.PassPeekedLines(source, sink,
                                 line->size() + 2 + (with_next ? next->size() + 2 : 0));
      } else {
        channels.WriteLine(sink, *line);
        channels.SkipPeekedLine(source, *line);
        if (with_next) {
          channels.WriteLine(sink, *next);
          channels.SkipPeekedLine(source, *next);
        }
      }
      passed.lines += with_next ? 2 : 1;
      ++passed.kept;
      last_end = EndOf(with_next ? *next : *line);
      continue;
    }
    const RestoredEntry entry = RestoreEntry(*line, *next);
    ++passed.removed;
    // Only where writes are gathered does that save a copy.
    if (PlatformSizes().write_pieces >= 2 && entry.takes_next &&
        next->data()[next->size() + 1] == '\n') {
      // The restored line is the stamped line's head and the continuation's text with its
      // CR LF, both where they were read: passed from there, the stamp and the indent between
      // them skipped. The text goes on with the plain lines after it, as one run.
      channels.PassPeekedLines(source, sink, entry.head.size());
      channels.SkipPeekedBytes(
          source, static_cast<size_t>(entry.tail.data() - (entry.head.data() + entry.head.size())));
      const size_t tail = entry.tail.size() + 2;
      const CrLfLines after =
          LeadingPlainLines(channels.ReadAhead(source).substr(tail), kStampLineMark);
      channels.PassPeekedLines(source, sink, tail + after.bytes);
      passed.lines += 2 + after.lines;
      plain_passed = true;
      last_end = LineEnd::kCrLf;
      continue;
    }
    channels.WriteLine(sink, entry.head, entry.tail);
    channels.SkipPeekedLine(source, *line);
    ++passed.lines;
    last_end = EndOf(*line);
    if (entry.takes_next) {
      channels.SkipPeekedLine(source, *next);
      ++passed.lines;
      last_end = EndOf(*next);
    }
  }
}

}  // namespace

bool IsStampedLine(std::string_view line) {
  // Compared in one step of a known size, which the compiler does without a call.
  return line.size() >= kStampMarkColumn + kStampMark.size() &&
         std::memcmp(line.data() + kStampMarkColumn, kStampMark.data(), kStampMark.size()) == 0;
}

bool IsContinuationLine(std::string_view line) {
  return line.size() > kContinuationMarkColumn &&
         line[kContinuationMarkColumn] == kContinuationMark &&
         std::memcmp(line.data(), kContinuationIndent.data(), kContinuationMarkColumn) == 0;
}

ScanCounts ScanListing(const ScanChannels& scan, Console& console) {
  ChannelTable& channels = scan.channels;
  Counter lines(kLineCounterRow);
  Counter removed(kRemovedCounterRow);
  Counter kept(scan.kept_row);
  const auto counts = [&] { return ScanCounts{lines.Value(), removed.Value(), kept.Value()}; };
  // Each holds a line, or the first piece of a line longer than the channel's buffer, whose
  // rest is copied through as it is read.
  std::string current;
  std::string continuation;
  // Set when the line in hand still has to be looked at without reading a new one.
  bool line_in_hand = false;
  while (true) {
    // Lines found whole in the listing's read-ahead go from there to the copy without being
    // read out first: most of a listing takes this way. The counters show the end of what
    // went (between two frames no one sees the counts in between).
    if (!line_in_hand && scan.source != scan.sink) {
      const ScanCounts passed = PassWholeLines(scan);
      if (passed.lines > 0) {
        lines.CountAndShow(console, passed.lines);
        if (passed.removed > 0) removed.CountAndShow(console, passed.removed);
        if (passed.kept > 0) kept.CountAndShow(console, passed.kept);
        if (channels.AtEnd(scan.source)) return counts();
      }
    }
    // A line across two buffers, a stamped one whose next line is, or the end: line by line.
    if (!line_in_hand && !channels.AtEnd(scan.source)) {
      channels.ReadLine(scan.source, current);
      lines.CountAndShow(console);
    }
    line_in_hand = false;
    // The last line is copied as it is, stamp or not: nothing follows to restore it from.
    // A line longer than the buffer is no line the stamper wrote: it is kept whole.
    if (channels.LastLinePiece(scan.source) == LinePiece::kCut || !IsStampedLine(current) ||
        channels.AtEnd(scan.source)) {
      channels.PassReadLine(scan.source, scan.sink, current);
      if (channels.AtEnd(scan.source)) return counts();
      continue;
    }
    if (KeepsStamp(scan, current)) {
      // Kept: the stamped line and the stamper's continuation line go as they are.
      kept.CountAndShow(console);
      channels.PassReadLine(scan.source, scan.sink, current);
      channels.ReadLine(scan.source, current);
      lines.CountAndShow(console);
      if (IsContinuationLine(current)) {
        channels.PassReadLine(scan.source, scan.sink, current);
        if (channels.AtEnd(scan.source)) return counts();
        continue;
      }
      line_in_hand = true;
      continue;
    }
    removed.CountAndShow(console);
    channels.ReadLine(scan.source, continuation);
    lines.CountAndShow(console);
    const RestoredEntry entry = RestoreEntry(current, continuation);
    if (entry.takes_next) {
      current.resize(entry.head.size());
      current.append(entry.tail);
      channels.WriteLineWithRest(scan.sink, current, scan.source);
      if (channels.AtEnd(scan.source)) return counts();
      continue;
    }
    // Not the stamper's continuation line: it is an entry of its own and is scanned as such.
    channels.WriteLine(scan.sink, entry.head);
    current.swap(continuation);
    line_in_hand = true;
  }
}

}  // namespace board
