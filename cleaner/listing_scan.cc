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
    value_ += count;
    size_t changed = text_.size() - 1;
    // One more, the common case: counted up in place, unless the count gains a digit.
    if (count == 1) {
      while (changed > 0 && text_[changed] == '9') text_[changed--] = '0';
    }
    if (count == 1 && changed > 0) {
      ++text_[changed];
    } else {
      std::string text = NumberText(value_);
      changed = 0;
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

// The counters of a scan, each shown as it changes.
class ShownCounts {
 public:
  ShownCounts(Console& console, int kept_row) : console_(console), kept_(kept_row) {}
  // Counts a line read.
  void CountLine() { lines_.CountAndShow(console_); }
  // Counts a stamp removed.
  void CountRemoved() { removed_.CountAndShow(console_); }
  // Counts a stamped entry kept as it was.
  void CountKept() { kept_.CountAndShow(console_); }
  // Counts what went in one pass, shown at its end: between two frames no one sees the
  // counts in between.
  void CountPassed(const ScanCounts& passed) {
    lines_.CountAndShow(console_, passed.lines);
    if (passed.removed > 0) removed_.CountAndShow(console_, passed.removed);
    if (passed.kept > 0) kept_.CountAndShow(console_, passed.kept);
  }
  // The counts so far.
  [[nodiscard]] ScanCounts Counts() const {
    return {lines_.Value(), removed_.Value(), kept_.Value()};
  }

 private:
  Console& console_;
  Counter lines_{kLineCounterRow};
  Counter removed_{kRemovedCounterRow};
  Counter kept_;
};

// What a stamped line is recognised by, for a pass over many lines at once.
constexpr LineMark kStampLineMark{kStampMark, kStampMarkColumn};

// Whether a stamped entry keeps its stamp: with a scanned list, when the list does not name
// its file.
bool KeepsStamp(const ScanChannels& scan, std::string_view stamped) {
  return scan.scanned != nullptr && !scan.scanned->Contains(EntryFileName(stamped));
}

// How a whole line of a read-ahead ends.
enum class LineEnd { kCrLf, kLoneCr };

// Whether `line`, a whole line peeked at in a read-ahead, ends in CR LF: its CR is there, and
// the byte after.
bool EndsInCrLf(std::string_view line) { return line.data()[line.size() + 1] == '\n'; }

// How `line`, a whole line peeked at in a read-ahead, ends. Only where lone-CR lines go in
// wide steps does that choose a way; elsewhere every line counts as a CR LF one, and the code
// folds away.
LineEnd EndOf(std::string_view line) {
  if (PlatformSizes().plain_line_search != PlainLineSearch::kWideSteps) return LineEnd::kCrLf;
  // Spelled out rather than through EndsInCrLf: small enough so that even a build for size
  // inlines it, and folds it away.
  return line.data()[line.size() + 1] == '\n' ? LineEnd::kCrLf : LineEnd::kLoneCr;
}

// Where a pass over the source's read-ahead stands.
struct WholeLinePass {
  ScanCounts passed;  // what went so far
  // How the last line passed ended: after a lone CR, the next line most likely ends in one
  // too, and a search for CR LF lines would stop at once.
  LineEnd last_end = LineEnd::kCrLf;
  // Set when the plain lines at the read-ahead's start were passed already.
  bool plain_passed = false;
};

// Passes `line`, whole in the read-ahead and not stamped, and the lone-CR lines from it on.
void PassUnstampedLines(const ScanChannels& scan, std::string_view line, WholeLinePass& pass) {
  ChannelTable& channels = scan.channels;
  // A lone CR ends it, and perhaps the lines after it: each is written with CR LF.
  const int64_t lone = channels.PassLoneCrLines(scan.source, scan.sink, kStampLineMark);
  if (lone == 0) {
    channels.WriteLine(scan.sink, line);
    channels.SkipPeekedLine(scan.source, line);
  }
  pass.last_end = EndOf(line);
  pass.passed.lines += std::max<int64_t>(lone, 1);
}

// Passes a stamped line the scanned list keeps, and the stamper's continuation line after
// it, as they are: passed on as plain lines are where both end in CR LF, so that a copy still
// the listing's own bytes stays so.
void PassKeptEntry(const ScanChannels& scan, std::string_view line, std::string_view next,
                   WholeLinePass& pass) {
  ChannelTable& channels = scan.channels;
  const bool with_next = IsContinuationLine(next);
  if (EndsInCrLf(line) && (!with_next || EndsInCrLf(next))) {
    channels.PassPeekedLines(scan.source, scan.sink,
                             line.size() + 2 + (with_next ? next.size() + 2 : 0));
  } else {
    channels.WriteLine(scan.sink, line);
    channels.SkipPeekedLine(scan.source, line);
    if (with_next) {
      channels.WriteLine(scan.sink, next);
      channels.SkipPeekedLine(scan.source, next);
    }
  }
  pass.passed.lines += with_next ? 2 : 1;
  ++pass.passed.kept;
  pass.last_end = EndOf(with_next ? next : line);
}

// Writes the line `restored` from the stamped `line` and the `next` one, and takes them.
void PassRestoredLine(const ScanChannels& scan, std::string_view line, std::string_view next,
                      const RestoredLine& restored, WholeLinePass& pass) {
  ChannelTable& channels = scan.channels;
  ++pass.passed.removed;
  // Only where writes are gathered does that save a copy.
  if (PlatformSizes().write_pieces >= 2 && restored.how == Restoring::kJoined && EndsInCrLf(next)) {
    // The restored line is the stamped line's head and the continuation's text with its
    // CR LF, both where they were read: passed from there, the stamp and the indent between
    // them skipped. The text goes on with the plain lines after it, as one run.
    const std::string_view head = restored.head;
    channels.PassPeekedLines(scan.source, scan.sink, head.size());
    channels.SkipPeekedBytes(
        scan.source, static_cast<size_t>(restored.tail.data() - (head.data() + head.size())));
    const size_t tail = restored.tail.size() + 2;
    const CrLfLines after =
        LeadingPlainLines(channels.ReadAhead(scan.source).substr(tail), kStampLineMark);
    channels.PassPeekedLines(scan.source, scan.sink, tail + after.bytes);
    pass.passed.lines += 2 + after.lines;
    pass.plain_passed = true;
    pass.last_end = LineEnd::kCrLf;
    return;
  }
  channels.WriteLine(scan.sink, restored.head, restored.tail);
  channels.SkipPeekedLine(scan.source, line);
  ++pass.passed.lines;
  pass.last_end = EndOf(line);
  if (restored.how == Restoring::kJoined) {
    channels.SkipPeekedLine(scan.source, next);
    ++pass.passed.lines;
    pass.last_end = EndOf(next);
  }
}

// Passes the whole lines of the source's read-ahead to the sink, each stamped entry restored,
// up to a line that is not whole there or a stamped one whose next line is not: what the line
// by line steps would do with them. Plain lines go as they are, found in one pass; only a
// line with a lone CR or a stamp is looked at by itself.
ScanCounts PassWholeLines(const ScanChannels& given) {
  // A copy of its own, whose fields no call can change: they are not read again after each
  // (which costs code where it is tight).
  const ScanChannels scan = given;
  ChannelTable& channels = scan.channels;
  WholeLinePass pass;
  for (;;) {
    if (!pass.plain_passed && pass.last_end == LineEnd::kCrLf) {
      const CrLfLines plain = LeadingPlainLines(channels.ReadAhead(scan.source), kStampLineMark);
      if (plain.bytes > 0) {
        pass.passed.lines += plain.lines;
        channels.PassPeekedLines(scan.source, scan.sink, plain.bytes);
      }
    }
    pass.plain_passed = false;
    const std::optional<std::string_view> line = channels.PeekWholeLine(scan.source);
    // A line the read-ahead cuts: more is read in behind it, and it is looked at again.
    if (!line.has_value()) {
      if (channels.ReadAheadMore(scan.source)) continue;
      return pass.passed;
    }
    if (!IsStampedLine(*line)) {
      PassUnstampedLines(scan, *line, pass);
      continue;
    }
    const std::optional<std::string_view> next =
        channels.PeekWholeLine(scan.source, line->size() + (EndsInCrLf(*line) ? 2 : 1));
    if (!next.has_value()) {
      if (channels.ReadAheadMore(scan.source)) continue;
      return pass.passed;
    }
    // A stamp: kept as it is, or the line the rule restores.
    if (KeepsStamp(scan, *line)) {
      PassKeptEntry(scan, *line, *next, pass);
    } else {
      PassRestoredLine(scan, *line, *next, RestoreLine(*line, *next), pass);
    }
  }
}

// Whether a scan goes on after a step.
enum class ScanStep { kGoesOn, kOver };

// kOver once the listing's data ended.
ScanStep StepAfter(ChannelTable& channels, int source) {
  return channels.AtEnd(source) != 0 ? ScanStep::kOver : ScanStep::kGoesOn;
}

// What the line by line steps hold. Each string holds a line, or the first piece of a line
// longer than the channel's buffer, whose rest is copied through as it is read.
struct LinesInHand {
  std::string current;
  std::string continuation;
  // Set when `current` still has to be looked at without reading a new one.
  bool held = false;
};

// Takes a stamped line in hand that the scanned list keeps, and the stamper's continuation
// line after it: both go as they are. Another line after it stays in hand.
ScanStep ScanKeptEntry(const ScanChannels& scan, ShownCounts& counts, LinesInHand& hand) {
  ChannelTable& channels = scan.channels;
  counts.CountKept();
  channels.PassReadLine(scan.source, scan.sink, hand.current);
  channels.ReadLine(scan.source, hand.current);
  counts.CountLine();
  if (!IsContinuationLine(hand.current)) {
    hand.held = true;
    return ScanStep::kGoesOn;
  }
  channels.PassReadLine(scan.source, scan.sink, hand.current);
  return StepAfter(channels, scan.source);
}

// Takes a stamped line in hand and reads the line after it: the rule gives the restored line.
ScanStep ScanRestoredEntry(const ScanChannels& scan, ShownCounts& counts, LinesInHand& hand) {
  ChannelTable& channels = scan.channels;
  counts.CountRemoved();
  channels.ReadLine(scan.source, hand.continuation);
  counts.CountLine();
  // Stamped, so the rule gives a restored line.
  const RestoredLine restored = RestoreLine(hand.current, hand.continuation);
  if (restored.how == Restoring::kAlone) {
    // Not the stamper's continuation line: it is an entry of its own and is scanned as such.
    channels.WriteLine(scan.sink, restored.head);
    hand.current.swap(hand.continuation);
    hand.held = true;
    return ScanStep::kGoesOn;
  }
  hand.current.resize(restored.head.size());
  hand.current.append(restored.tail);
  channels.WriteLineWithRest(scan.sink, hand.current, scan.source);
  return StepAfter(channels, scan.source);
}

// Takes the next line of the listing, or the one in hand, by itself: a plain one goes as it
// is, a stamped one as the rule says.
ScanStep ScanLine(const ScanChannels& scan, ShownCounts& counts, LinesInHand& hand) {
  ChannelTable& channels = scan.channels;
  if (!hand.held && channels.AtEnd(scan.source) == 0) {
    channels.ReadLine(scan.source, hand.current);
    counts.CountLine();
  }
  hand.held = false;
  // The last line is copied as it is, stamp or not: nothing follows to restore it from.
  // A line longer than the buffer is no line the stamper wrote: it is kept whole.
  if (channels.LastLinePiece(scan.source) == LinePiece::kCut || !IsStampedLine(hand.current) ||
      channels.AtEnd(scan.source) != 0) {
    channels.PassReadLine(scan.source, scan.sink, hand.current);
    return StepAfter(channels, scan.source);
  }
  if (KeepsStamp(scan, hand.current)) return ScanKeptEntry(scan, counts, hand);
  return ScanRestoredEntry(scan, counts, hand);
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

// Here, beside the scan's two ways that apply it, so that the compiler can build it into them.
RestoredLine RestoreLine(std::string_view line, std::string_view next) {
  if (!IsStampedLine(line)) return {{}, {}, Restoring::kNotStamped};
  // A stamped line is longer than its head; a continuation line may end in front of column 34.
  const std::string_view head(line.data(), kRestoredPrefixLength);
  if (!IsContinuationLine(next)) return {head, {}, Restoring::kAlone};
  const size_t text = std::min(next.size(), kRestoredPrefixLength);
  return {head, {next.data() + text, next.size() - text}, Restoring::kJoined};
}

ScanCounts ScanListing(const ScanChannels& scan, Console& console) {
  ShownCounts counts(console, scan.kept_row);
  LinesInHand hand;
  for (;;) {
    // Lines found whole in the listing's read-ahead go from there to the copy without being
    // read out first: most of a listing takes this way.
    if (!hand.held && scan.source != scan.sink) {
      const ScanCounts passed = PassWholeLines(scan);
      if (passed.lines > 0) {
        counts.CountPassed(passed);
        if (scan.channels.AtEnd(scan.source) != 0) return counts.Counts();
      }
    }
    // A line across two buffers, a stamped one whose next line is, or the end: line by line.
    if (ScanLine(scan, counts, hand) == ScanStep::kOver) return counts.Counts();
  }
}

}  // namespace board
