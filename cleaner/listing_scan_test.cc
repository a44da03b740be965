// SPDX-License-Identifier: MIT
#include "listing_scan.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "file_contents.h"
#include "model_display.h"
#include "scanned_names.h"
#include "scratch_directory.h"
#include "stamper.h"

namespace board {
namespace {

namespace fs = std::filesystem;

const std::string kStamp(kWarningStamp);
const std::string kIndent(31, ' ');

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override { directory_ = scratch_.Path(); }

  // Scans `listing` into a copy and returns the copy's bytes: through channels of
  // `buffer_size` bytes, and with `scanned`, only the stamps of the entries it names going.
  std::string Scan(const std::string& listing, size_t buffer_size = ChannelTable::kBufferSize,
                   const ScannedNames* scanned = nullptr) {
    WriteAll(directory_ / "DIR1", listing);
    WriteAll(directory_ / "DIR1.###", "");
    ModelDisplay display;
    FakeClock clock;
    Layer layer(RealFileSystem(), RealReplacer(), display, clock);
    ChannelTable channels(layer.files, layer.replacer, layer.console, buffer_size);
    layer.console.AttachChannels(&channels);
    channels.RewriteFile((directory_ / "DIR1.###").string(), kCopyChannel);
    channels.OpenFile((directory_ / "DIR1").string(), kListingChannel, 5120,
                      mode_word::kInputSharedDenyNone);
    // As the cleaner scans: the copy stays unwritten until a line differs.
    channels.MirrorInput(kListingChannel, kCopyChannel);
    ScanChannels scan{channels};
    scan.scanned = scanned;
    counts_ = ScanListing(scan, layer.console);
    channels.CloseAll();
    layer.console.AttachChannels(&layer.channels);
    std::array<char, TextScreen::kColumns> buffer{};
    line_counter_ = std::string(layer.screen.RowText(12, buffer));
    removed_counter_ = std::string(layer.screen.RowText(13, buffer));
    counter_attribute_ = layer.screen.At(12, 18).attribute;
    return ReadAll(directory_ / "DIR1.###");
  }

  ScratchDirectory scratch_{"scan-test"};
  fs::path directory_;
  ScanCounts counts_;
  std::string line_counter_;
  std::string removed_counter_;
  uint8_t counter_attribute_ = 0;
};

const std::string kOriginal = "FILENAME.ZIP     1234  12-01-26  Abcdefg";
const std::string kStamped = kOriginal.substr(0, 32) + kStamp;
const std::string kContinuation = kIndent + "| Abcdefg";
const std::string kPrefix = kOriginal.substr(0, 33);
const std::string kEntry = "OTHER.ZIP         99  12-02-26  Another entry";
// A separator with text before its "|" in column 32: no continuation line.
const std::string kBanner = std::string(31, '=') + "|== banner ==";

// The restore rule by itself: what a line and the line after it give back.
TEST(RestoreLineTest, GivesBackTheLineAsItWasBeforeStamping) {
  const struct {
    const char* name;
    std::string line, next;
    Restoring how;
    std::string restored;
  } cases[] = {
      {"the stamper's two lines", kStamped, kContinuation, Restoring::kJoined, kOriginal},
      {"an entry whose text began in column 34", kOriginal.substr(0, 32) + kStamp,
       kIndent + "| Abcdefg", Restoring::kJoined, kOriginal},
      // Column 33 of a continuation line is the old line's column 33, which the stamp's
      // leading blank stands for.
      {"column 33 of the continuation line left out", kStamped, kIndent + "|XAbc",
       Restoring::kJoined, kPrefix + "Abc"},
      {"a continuation line ending at its mark", kStamped, kIndent + "|", Restoring::kJoined,
       kPrefix},
      {"a continuation line ending in column 33", kStamped, kIndent + "| ", Restoring::kJoined,
       kPrefix},
      {"text after the stamp left out", kStamped + " and more", kContinuation, Restoring::kJoined,
       kOriginal},
      {"the shortest stamped line, ending in column 43", kStamped.substr(0, 43), kContinuation,
       Restoring::kJoined, kOriginal},
      {"stamped twice: restored once, stamped still", kStamped, kIndent + "|" + kStamp,
       Restoring::kJoined, kStamped},
      {"an ordinary entry after it", kStamped, kEntry, Restoring::kAlone, kPrefix},
      {"an empty line after it", kStamped, "", Restoring::kAlone, kPrefix},
      {"a stamped line after it", kStamped, kStamped, Restoring::kAlone, kPrefix},
      {"\"|\" in column 2", kStamped, " | text", Restoring::kAlone, kPrefix},
      {"\"|\" in column 31", kStamped, std::string(30, ' ') + "| text", Restoring::kAlone, kPrefix},
      {"\"|\" in column 33", kStamped, kIndent + " | text", Restoring::kAlone, kPrefix},
      {"text before \"|\" in column 32", kStamped, kBanner, Restoring::kAlone, kPrefix},
      {"a tab among the blanks", kStamped, "\t" + kIndent.substr(1) + "| text", Restoring::kAlone,
       kPrefix},
      {"a stamp ending in column 42", kStamped.substr(0, 42), kContinuation, Restoring::kNotStamped,
       ""},
      {"lower-case warning", kOriginal.substr(0, 32) + " \xF0 warning: x", kContinuation,
       Restoring::kNotStamped, ""},
      {"\"=\" for F0h", kOriginal.substr(0, 32) + " = WARNING: x", kContinuation,
       Restoring::kNotStamped, ""},
      {"the stamp one column on", " " + kStamped, kContinuation, Restoring::kNotStamped, ""},
      {"the stamp one column back", kStamped.substr(1), kContinuation, Restoring::kNotStamped, ""},
      {"an empty line", "", kContinuation, Restoring::kNotStamped, ""},
      {"a continuation line", kContinuation, kContinuation, Restoring::kNotStamped, ""},
  };
  for (const auto& c : cases) {
    const RestoredLine restored = RestoreLine(c.line, c.next);
    EXPECT_EQ(restored.how, c.how) << c.name;
    EXPECT_EQ(std::string(restored.head) + std::string(restored.tail), c.restored) << c.name;
    if (c.how == Restoring::kNotStamped) continue;
    // Pieces of the two lines where they lie, so that a scan can write them from there.
    EXPECT_EQ(restored.head.data(), c.line.data()) << c.name;
    if (!restored.tail.empty()) {
      EXPECT_EQ(restored.tail.data() + restored.tail.size(), c.next.data() + c.next.size())
          << c.name;
    }
  }
}

TEST_F(ScanTest, RestoresStampedEntriesAndCopiesEverythingElse) {
  // Longer than the channel's buffer: it passes through in pieces, every byte kept.
  std::string long_text;
  for (int i = 0; long_text.size() < 3 * ChannelTable::kBufferSize; ++i) {
    long_text += " word" + std::to_string(i);
  }
  // Lone-CR lines by the thousand, as a listing with no other line end has them: stamped
  // entries among them, F0 bytes outside the stamp's column, a CR LF line now and then.
  std::string lone_listing;
  std::string lone_copy;
  int64_t lone_lines = 0;
  int64_t lone_removed = 0;
  for (int i = 0; lone_listing.size() < 3 * ChannelTable::kBufferSize; ++i) {
    const std::string end = i % 50 == 0 ? "\r\n" : "\r";
    if (i % 7 == 0) {
      lone_listing += kStamped + "\r" + kContinuation + end;
      lone_copy += kOriginal + "\r\n";
      lone_lines += 2;
      ++lone_removed;
    } else {
      const std::string entry = "FILE" + std::to_string(i) + ".ZIP  text \xF0 art";
      lone_listing += entry + end;
      lone_copy += entry + "\r\n";
      ++lone_lines;
    }
  }
  const struct {
    const char* name;
    std::string listing;
    std::string copy;
    int64_t lines, removed;
  } cases[] = {
      {"a stamped entry", Lines({"header", kStamped, kContinuation, kEntry}),
       Lines({"header", kOriginal, kEntry}), 4, 1},
      {"F0h as decoration", Lines({kEntry + " \xF0 art \xF0", "\xF0\xF0\xF0", "end"}),
       Lines({kEntry + " \xF0 art \xF0", "\xF0\xF0\xF0", "end"}), 3, 0},
      {"lower-case warning", Lines({kOriginal.substr(0, 32) + " \xF0 warning: x", "x", "end"}),
       Lines({kOriginal.substr(0, 32) + " \xF0 warning: x", "x", "end"}), 3, 0},
      {"the stamp at another column", Lines({" " + kStamped, kContinuation, "end"}),
       Lines({" " + kStamped, kContinuation, "end"}), 3, 0},
      {"a stamped last line", Lines({"header", kStamped}), Lines({"header", kStamped}), 2, 0},
      {"followed by an ordinary entry", Lines({kStamped, kEntry, "end"}),
       Lines({kPrefix, kEntry, "end"}), 3, 1},
      {"followed by a short line", Lines({kStamped, "abc", "end"}), Lines({kPrefix, "abc", "end"}),
       3, 1},
      {"followed by a bare continuation mark", Lines({kStamped, kIndent + "|", "end"}),
       Lines({kPrefix, "end"}), 3, 1},
      {"followed by \"|\" in column 2", Lines({kStamped, " | text", "end"}),
       Lines({kPrefix, " | text", "end"}), 3, 1},
      {"followed by text with \"|\" in column 32", Lines({kStamped, kBanner, "end"}),
       Lines({kPrefix, kBanner, "end"}), 3, 1},
      // The shortest stamped line ends right after "WARNING:", in column 43.
      {"a stamp cut after column 43", Lines({kStamped.substr(0, 43), kContinuation, "end"}),
       Lines({kOriginal, "end"}), 3, 1},
      {"a stamp cut after column 42", Lines({kStamped.substr(0, 42), kContinuation, "end"}),
       Lines({kStamped.substr(0, 42), kContinuation, "end"}), 3, 0},
      {"stamped twice", Lines({kStamped, kIndent + "|" + kStamp, kContinuation, "end"}),
       Lines({kStamped, kContinuation, "end"}), 4, 1},
      {"two stamped entries in a row", Lines({kStamped, kStamped, kContinuation, "end"}),
       Lines({kPrefix, kOriginal, "end"}), 4, 2},
      {"an empty listing", "", Lines({""}), 0, 0},
      {"no final line end", "first\r\nlast", Lines({"first", "last"}), 2, 0},
      {"a Ctrl-Z tail", "first\r\nlast\r\n\x1A", Lines({"first", "last"}), 2, 0},
      {"a stamped entry before a Ctrl-Z", Lines({kStamped, kContinuation}) + "\x1A",
       Lines({kOriginal}), 2, 1},
      // Each line is written with CR LF, whatever ended it.
      {"lines ending in a lone CR",
       "a\rb\r\n" + kStamped + "\r" + kContinuation + "\r\nend\r" + kEntry + "\r\n",
       Lines({"a", "b", kOriginal, "end", kEntry}), 6, 1},
      {"many lone-CR lines", lone_listing, lone_copy, lone_lines, lone_removed},
      // The copy stands for the listing's CR LF lines, unwritten, when the first lone CR comes.
      {"many lone-CR lines after CR LF lines",
       Lines({"header", kEntry}) + lone_listing.substr(kStamped.size() + kContinuation.size() + 3),
       Lines({"header", kEntry}) + lone_copy.substr(kOriginal.size() + 2), lone_lines,
       lone_removed - 1},
      {"an LF alone is text", "a\nb\r\n\nc\r\n", Lines({"a\nb", "\nc"}), 2, 0},
      {"a stamped entry after a lone CR", "x\r" + Lines({kStamped, kContinuation, "end"}),
       Lines({"x", kOriginal, "end"}), 4, 1},
      {"a line longer than the buffer", Lines({"header", long_text, "end"}),
       Lines({"header", long_text, "end"}), 3, 0},
      {"a long continuation line", Lines({kStamped, kIndent + "|" + long_text, "end"}),
       Lines({kPrefix + long_text.substr(1), "end"}), 3, 1},
      {"a long entry after a stamped line", Lines({kStamped, long_text, kEntry}),
       Lines({kPrefix, long_text, kEntry}), 3, 1},
      {"a long last line", Lines({kEntry, long_text}), Lines({kEntry, long_text}), 2, 0},
      {"a long last line without a line end", Lines({kEntry}) + long_text,
       Lines({kEntry, long_text}), 2, 0},
      {"a stamped entry after a long line", Lines({long_text, kStamped, kContinuation, "end"}),
       Lines({long_text, kOriginal, "end"}), 4, 1},
      {"a long line ended by a lone CR", "a\r\n" + long_text + "\r" + kEntry + "\r\nend\r\n",
       Lines({"a", long_text, kEntry, "end"}), 4, 0},
      {"a long line cut by a Ctrl-Z",
       "a\r\n" + long_text + "\x1A" + Lines({kStamped, kContinuation}), Lines({"a", long_text}), 2,
       0},
      // The stamper's lines are short: a stamped line this long keeps what follows its stamp.
      {"a stamped line longer than the buffer", Lines({kStamped + long_text, kContinuation}),
       Lines({kStamped + long_text, kContinuation}), 2, 0},
      // The data ends at the first byte: what follows is no entry, stamped or not.
      {"a Ctrl-Z first, stamps behind it", "\x1A" + Lines({kStamped, kContinuation, kEntry}),
       Lines({""}), 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scan(c.listing), c.copy) << c.name;
    EXPECT_EQ(counts_.lines, c.lines) << c.name;
    EXPECT_EQ(counts_.removed, c.removed) << c.name;
  }
}

TEST_F(ScanTest, ShowsTheCountersFromColumn18InYellow) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40000; ++i) {
    lines.push_back(kStamped);
    lines.push_back(kContinuation);
  }
  lines.push_back("end");
  EXPECT_EQ(Scan(Lines(lines)),
            std::string(Lines(std::vector<std::string>(40000, kOriginal))) + "end\r\n");
  // Past 32,767 the true count, never a wrapped negative one.
  EXPECT_EQ(line_counter_, std::string(17, ' ') + " 80001");
  EXPECT_EQ(removed_counter_, std::string(17, ' ') + " 40000");
  EXPECT_EQ(counter_attribute_, 0x0E);
}

// Whatever moment the display looks, the counters show true counts: numbers that only grow,
// no more warnings than lines, and at the end the counts of the scan. Runs of plain lines are
// counted in one step, single lines one by one; the counters pass from one to the other and
// over every added digit here.
TEST_F(ScanTest, TheCountersShowTrueCountsAtEveryChange) {
  class CounterRecordingDisplay : public ModelDisplay {
   public:
    void Changed(const TextScreen& screen) override {
      std::array<char, TextScreen::kColumns> buffer{};
      const std::string lines(screen.RowText(12, buffer));
      const std::string removed(screen.RowText(13, buffer));
      shown.emplace_back(lines.size() > 18 ? std::stoll(lines.substr(18)) : 0,
                         removed.size() > 18 ? std::stoll(removed.substr(18)) : 0);
      if (!lines.empty()) {
        ASSERT_EQ(lines, std::string(17, ' ') + NumberText(shown.back().first));
      }
      if (!removed.empty()) {
        ASSERT_EQ(removed, std::string(17, ' ') + NumberText(shown.back().second));
      }
    }
    std::vector<std::pair<int64_t, int64_t>> shown;
  };
  std::vector<std::string> listing;
  int64_t lines = 0;
  for (int i = 0; i < 30000; ++i) {
    if (i % 997 == 0 || i % 1000 < 3) {
      listing.insert(listing.end(), {kStamped, kContinuation});
      lines += 2;
    } else {
      // A CR before the CR LF now and then: a line of its own, an empty one.
      listing.push_back(i % 7 == 0 ? kEntry + "\r" : kEntry);
      lines += i % 7 == 0 ? 2 : 1;
    }
  }
  WriteAll(directory_ / "DIR1", Lines(listing));
  CounterRecordingDisplay display;
  FakeClock clock;
  Layer layer(RealFileSystem(), RealReplacer(), display, clock);
  ChannelTable channels(layer.files, layer.replacer, layer.console, 4096);
  layer.console.AttachChannels(&channels);
  WriteAll(directory_ / "DIR1.###", "");
  channels.RewriteFile((directory_ / "DIR1.###").string(), kCopyChannel);
  channels.OpenFile((directory_ / "DIR1").string(), kListingChannel, 5120,
                    mode_word::kInputSharedDenyNone);
  const ScanCounts counts = ScanListing({channels}, layer.console);
  channels.CloseAll();
  ASSERT_FALSE(display.shown.empty());
  for (size_t i = 1; i < display.shown.size(); ++i) {
    ASSERT_GE(display.shown[i].first, display.shown[i - 1].first) << i;
    ASSERT_GE(display.shown[i].second, display.shown[i - 1].second) << i;
    ASSERT_LE(display.shown[i].second, display.shown[i].first) << i;
  }
  EXPECT_EQ(display.shown.back(), std::make_pair(counts.lines, counts.removed));
  EXPECT_EQ(counts.lines, lines);
}

// A listing made line by line, with the copy a scan makes of it and the counts: without a
// scanned list, and with one that names only the entries whose file names start with "PASS".
class GeneratedListing {
 public:
  // What a scan gives.
  struct Expected {
    std::string copy;
    ScanCounts counts;
  };

  // A line copied as it is.
  void AddPlain(const std::string& line, std::string_view end) {
    EndPending(Pending::kLineAfter);
    AddLine(line, end);
    for (Expected* expected : {&all_, &listed_}) expected->copy += line + "\r\n";
  }
  // The stamper's two lines for the entry `original`, whose column 33 is blank.
  void AddStampedEntry(const std::string& original, std::string_view end,
                       std::string_view next_end) {
    EndPending(Pending::kLineAfter);
    const std::string stamped = original.substr(0, 32) + kStamp;
    const std::string continuation = kIndent + "|" + original.substr(32);
    AddLine(stamped, end);
    AddLine(continuation, next_end);
    Restored(original, stamped + "\r\n" + continuation + "\r\n", original);
  }
  // A stamped line with no continuation line after it: restored from its own columns 1 to
  // 33, unless it is the last line.
  void AddStampedLine(const std::string& original, std::string_view end) {
    EndPending(Pending::kLineAfter);
    pending_ = original.substr(0, 32) + kStamp;
    AddLine(pending_, end);
  }
  // Ends the listing: its last line without a line end unless `final_line_end`, then `tail`
  // (from a Ctrl-Z on, nothing of it is data).
  void Finish(bool final_line_end, std::string_view tail) {
    EndPending(Pending::kLastLine);
    if (!final_line_end && last_line_length_ > 0) listing_.resize(listing_.size() - last_end_);
    listing_ += tail;
  }

  [[nodiscard]] const std::string& Listing() const { return listing_; }
  // The scanned list: the "PASS" entries' file names, one a line.
  [[nodiscard]] const std::string& PassedNames() const { return passed_names_; }
  // What a scan gives with that list, or without one.
  [[nodiscard]] const Expected& WithList(bool listed) const { return listed ? listed_ : all_; }

 private:
  enum class Pending { kLineAfter, kLastLine };

  void AddLine(const std::string& line, std::string_view end) {
    listing_ += line;
    listing_ += end;
    last_end_ = end.size();
    last_line_length_ = line.size();
    ++all_.counts.lines;
    ++listed_.counts.lines;
  }
  // A stamped entry restored as `restored`, or kept as `kept` where the list leaves it out.
  void Restored(std::string_view entry, const std::string& kept, const std::string& restored) {
    ++all_.counts.removed;
    all_.copy += restored + "\r\n";
    if (entry.substr(0, 4) == "PASS") {
      passed_names_ += std::string(EntryFileName(entry)) + "\n";
      ++listed_.counts.removed;
      listed_.copy += restored + "\r\n";
    } else {
      ++listed_.counts.kept;
      listed_.copy += kept;
    }
  }
  // Settles the stamped line standing alone, if any, now that a line follows it or none does.
  void EndPending(Pending how) {
    if (pending_.empty()) return;
    if (how == Pending::kLastLine) {
      for (Expected* expected : {&all_, &listed_}) expected->copy += pending_ + "\r\n";
    } else {
      Restored(pending_, pending_ + "\r\n", pending_.substr(0, 33));
    }
    pending_.clear();
  }

  std::string listing_;
  Expected all_;
  Expected listed_;
  std::string passed_names_;
  std::string pending_;
  size_t last_end_ = 0;
  size_t last_line_length_ = 0;
};

// What a generated listing ends with.
enum class LastEntry { kPlainLine, kStampedEntry, kStampedLine };

// How a generated listing is made.
struct ListingShape {
  const char* name;
  size_t bytes;         // about how long it is
  int stamped_percent;  // of its entries, those stamped
  int alone_percent;    // of the stamped ones, those with no continuation line after them
  int lone_cr_percent;  // of its lines, those ending in a lone CR
  int long_percent;     // of its plain lines and entries' texts, those up to `longest` bytes
  size_t longest;
  LastEntry last;
  bool final_line_end;  // whether its last line ends
  bool ctrl_z_tail;     // whether a Ctrl-Z and stamps behind it end its data
};

GeneratedListing MakeListing(const ListingShape& shape, std::mt19937& random) {
  const auto percent = [&](int chance) { return static_cast<int>(random() % 100) < chance; };
  const auto text = [&](size_t short_most) {
    static const std::string kAlphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-!@|\n\xF0\xC4\xCD\xB3";
    const size_t most = percent(shape.long_percent) ? shape.longest : short_most;
    std::string made(random() % (most + 1), ' ');
    for (char& byte : made) byte = kAlphabet[random() % kAlphabet.size()];
    return made;
  };
  const auto end = [&] { return percent(shape.lone_cr_percent) ? "\r" : "\r\n"; };
  // An entry's first line: its name, size and date in columns 1 to 32, a blank in 33.
  const auto entry = [&] {
    char head[40];
    snprintf(head, sizeof head, "%4s%04u.ZIP%9u  %02u-%02u-26  ",
             random() % 2 == 0 ? "PASS" : "HELD", static_cast<unsigned>(random() % 10000),
             static_cast<unsigned>(random() % 10000000), static_cast<unsigned>(random() % 12 + 1),
             static_cast<unsigned>(random() % 28 + 1));
    return head + text(45);
  };
  GeneratedListing made;
  for (bool last = false; !last;) {
    last = made.Listing().size() >= shape.bytes;
    const LastEntry kind = last                              ? shape.last
                           : !percent(shape.stamped_percent) ? LastEntry::kPlainLine
                           : percent(shape.alone_percent)    ? LastEntry::kStampedLine
                                                             : LastEntry::kStampedEntry;
    if (kind == LastEntry::kStampedEntry) {
      made.AddStampedEntry(entry(), end(), end());
    } else if (kind == LastEntry::kStampedLine) {
      made.AddStampedLine(entry(), end());
    } else {
      std::string plain = text(90);
      // No line of the stamper's, and no LF first (after a lone CR it would end that line).
      if (IsStampedLine(plain) || IsContinuationLine(plain) || plain.starts_with('\n')) {
        plain.insert(0, "x");
      }
      made.AddPlain(plain, end());
    }
  }
  made.Finish(shape.final_line_end,
              shape.ctrl_z_tail ? "\x1A" + Lines({kStamped, kContinuation, kEntry}) : "");
  return made;
}

// Whatever the size of the channels' buffers, from the smallest to 1 MB, a scan gives the
// same copy and counts: wherever a buffer's edge cuts a listing (in a stamp, between a CR and
// its LF, through a long line), what is restored, kept and copied stays as it was.
TEST_F(ScanTest, EveryBufferSizeGivesTheSameCopyAndCounts) {
  const ListingShape shapes[] = {
      {"stamps at block edges", 100000, 45, 10, 0, 0, 0, LastEntry::kPlainLine, true, false},
      {"long lines cut into pieces", 1100000, 20, 10, 0, 4, 150000, LastEntry::kPlainLine, true,
       false},
      {"lone CRs", 100000, 25, 10, 70, 2, 3000, LastEntry::kStampedEntry, true, false},
      {"a Ctrl-Z tail", 50000, 25, 10, 20, 2, 3000, LastEntry::kStampedLine, true, true},
      {"no final line end, a stamped entry last", 50000, 25, 10, 10, 2, 3000,
       LastEntry::kStampedEntry, false, false},
      {"no final line end, a stamped line last", 50000, 25, 10, 10, 2, 3000,
       LastEntry::kStampedLine, false, false},
  };
  // From the smallest buffer to 1 MB: powers of two, odd sizes and sizes just off them.
  std::vector<size_t> common_sizes = {
      129,    130,    131,    133,    139,    160,    191,     192,    193,   255,
      256,    257,    300,    383,    509,    512,    1000,    1021,   1024,  1031,
      2048,   4093,   4096,   5120,   8192,   10007,  16384,   32768,  65521, 65536,
      100000, 131072, 262139, 262144, 524288, 786431, 1048575, 1048576};
  common_sizes.insert(common_sizes.begin(), ChannelTable::kMinimumBufferSize);
  std::mt19937 random(20261226);
  for (const ListingShape& shape : shapes) {
    const GeneratedListing made = MakeListing(shape, random);
    const std::string& listing = made.Listing();
    std::vector<size_t> sizes = common_sizes;
    // Sizes whose first buffer ends in one of the first stamps (after F0h, in "WARNING:", at
    // the CR) or between a CR and its LF.
    size_t stamps = 0;
    for (size_t at = listing.find(kStamp, ChannelTable::kMinimumBufferSize);
         at != std::string::npos && stamps < 4; at = listing.find(kStamp, at + 1), ++stamps) {
      for (const size_t into : std::initializer_list<size_t>{2, 3, 8, 11, 45, 46}) {
        sizes.push_back(at + into);
      }
    }
    size_t line_ends = 0;
    for (size_t at = listing.find("\r\n", ChannelTable::kMinimumBufferSize);
         at != std::string::npos && line_ends < 4; at = listing.find("\r\n", at + 1), ++line_ends) {
      sizes.push_back(at + 1);
    }
    ScannedNames names;
    for (const bool counting : {true, false}) {
      names.StartPass(counting, 255);
      names.Take(made.PassedNames());
      names.Finish();
    }
    names.Sort();
    for (const size_t size : sizes) {
      for (const bool listed : {false, true}) {
        const std::string copy = Scan(listing, size, listed ? &names : nullptr);
        const GeneratedListing::Expected& expected = made.WithList(listed);
        const auto where = [&] {
          return std::string(shape.name) + (listed ? ", with a scanned list" : "") +
                 ", buffers of " + std::to_string(size) + " bytes";
        };
        EXPECT_TRUE(copy == expected.copy)
            << where() << ": the copy differs from byte "
            << std::mismatch(copy.begin(), copy.end(), expected.copy.begin(), expected.copy.end())
                       .first -
                   copy.begin()
            << " on";
        EXPECT_EQ(counts_.lines, expected.counts.lines) << where();
        EXPECT_EQ(counts_.removed, expected.counts.removed) << where();
        EXPECT_EQ(counts_.kept, expected.counts.kept) << where();
      }
    }
  }
}

// Listings as boards keep them, with an upload filed into them after the stamper ran.
class FiledUploadTest : public ScanTest {
 protected:
  std::string RandomText(std::mt19937& random, size_t length) {
    static const std::string kAlphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-!@|\xF0\xC4\xCD\xB3";
    std::string text;
    for (size_t i = 0; i < length; ++i) text += kAlphabet[random() % kAlphabet.size()];
    return text;
  }
  std::string EntryLine(std::mt19937& random) {
    char head[40];
    snprintf(head, sizeof head, "%-12.12s%9u  %02u-%02u-26  ", RandomText(random, 8).c_str(),
             static_cast<unsigned>(random() % 10000000), static_cast<unsigned>(random() % 12 + 1),
             static_cast<unsigned>(random() % 28 + 1));
    return head + RandomText(random, random() % 46);
  }
  std::vector<std::string> RandomListing(std::mt19937& random) {
    std::vector<std::string> lines = {"", "          Demo Board - Uploads", "",
                                      "Filename       Size  Date      Description",
                                      std::string(77, '=')};
    const int entries = static_cast<int>(random() % 20);
    for (int i = 0; i < entries; ++i) {
      lines.push_back(EntryLine(random) + (random() % 4 == 0 ? "@X0E" : ""));
      for (int j = static_cast<int>(random() % 4); j > 0; --j) {
        switch (random() % 4) {
          case 0:
            lines.push_back(kIndent + "| " + RandomText(random, random() % 46));
            break;
          case 1:
            lines.push_back(kIndent + "| Uploaded by: SOME CALLER");
            break;
          case 2:
            lines.push_back(" | " + RandomText(random, 20) + "   ");
            break;
          default:
            lines.push_back(kIndent + "|");
        }
      }
    }
    return lines;
  }
};

TEST_F(FiledUploadTest, StampingThenCleaningGivesBackTheListing) {
  std::mt19937 random(20261223);
  for (int round = 0; round < 60; ++round) {
    const std::string listing = Lines(RandomListing(random));
    std::vector<std::string> description = {EntryLine(random)};
    while (description.front().size() < 33) description.front() += 'x';
    for (int j = static_cast<int>(random() % 4); j > 0; --j) {
      description.push_back(kIndent + "| " + RandomText(random, random() % 46));
    }
    // The stamper's own output, filed at the end of the listing as the board does.
    const fs::path previous = fs::current_path();
    fs::current_path(directory_);
    WriteAll("UPDESC.1", Lines(description));
    ModelDisplay display;
    FakeClock clock;
    Layer layer(RealFileSystem(), RealReplacer(), display, clock);
    ASSERT_EQ(RunStamper(layer, {"PCBNODE=1"}), 0);
    const std::string stamped = ReadAll("UPDESC.1");
    fs::current_path(previous);
    const std::string trailer = random() % 2 == 0 ? "" : Lines({"", "end of area"});

    EXPECT_EQ(Scan(listing + stamped + trailer), listing + Lines(description) + trailer)
        << "round " << round;
    EXPECT_EQ(counts_.removed, 1) << "round " << round;
  }
}

}  // namespace
}  // namespace board
