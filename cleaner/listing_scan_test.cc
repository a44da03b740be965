// SPDX-License-Identifier: MIT
#include "listing_scan.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "file_contents.h"
#include "model_display.h"
#include "scratch_directory.h"
#include "stamper.h"

namespace board {
namespace {

namespace fs = std::filesystem;

// Exercises ScanListing on real files in a scratch directory: a listing goes in through one
// channel, the copy comes out through another, and the copy's bytes, the returned counts and the
// counter rows on a model screen are compared with what is expected. The fixture's Scan runs one
// whole scan and leaves its counts and rows in fixture fields for the test to check. One test
// builds its own layer instead, to watch the counters at each change of the display. The last one
// stamps random uploads with the stamper itself and expects the scan to undo exactly that.
const std::string kStamp(kWarningStamp);
// 31 blanks, so that a "|" put right behind them stands in column 32, where IsContinuationLine
// looks for it.
const std::string kIndent(31, ' ');

// Ends each line with CR LF, the last one too, so Lines({""}) is a bare CR LF and not an empty
// text. Cases that need a lone CR, a Ctrl-Z or no final line end add those bytes by hand.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Holds the scratch directory and the results of the latest scan. Each call of Scan overwrites
// them, so a test that scans several listings has to check the fields before the next call.
class ScanTest : public ::testing::Test {
 protected:
  // The path is taken anew for each test, since the framework builds a fresh fixture object for
  // each one.
  void SetUp() override { directory_ = scratch_.Path(); }

  // Scans `listing` into a copy and returns the copy's bytes.
  std::string Scan(const std::string& listing) {
    // The listing is written byte for byte, so its line ends and any Ctrl-Z reach the scan as the
    // case spells them.
    WriteAll(directory_ / "DIR1", listing);
    WriteAll(directory_ / "DIR1.###", "");
    ModelDisplay display;
    FakeClock clock;
    Layer layer(RealFileSystem(), RealReplacer(), display, clock);
    // The copy is opened on kCopyChannel and the listing on kListingChannel, the defaults of
    // ScanChannels. The scan below names no channels and relies on that.
    layer.channels.RewriteFile((directory_ / "DIR1.###").string(), kCopyChannel);
    layer.channels.OpenFile((directory_ / "DIR1").string(), kListingChannel, 5120,
                            mode_word::kInputSharedDenyNone);
    // As the cleaner scans: the copy stays unwritten until a line differs.
    layer.channels.MirrorInput(kListingChannel, kCopyChannel);
    // Only the channel table is given, so `scanned` stays null: no stamp is kept for want of a
    // name in a list, and the kept count stays 0.
    counts_ = ScanListing({layer.channels}, layer.console);
    // Closed before the copy is read back below: until then the copy may still be unwritten or
    // partly held in the channel.
    layer.channels.CloseAll();
    std::array<char, TextScreen::kColumns> buffer{};
    line_counter_ = std::string(layer.screen.RowText(12, buffer));
    removed_counter_ = std::string(layer.screen.RowText(13, buffer));
    // The screen model counts rows from 0, so row 12 here is the counter's row 13. The cell lies
    // within the number just shown, so it carries the attribute the counter printed with.
    counter_attribute_ = layer.screen.At(12, 18).attribute;
    return ReadAll(directory_ / "DIR1.###");
  }

  ScratchDirectory scratch_{"scan-test"};
  fs::path directory_;
  // From the latest Scan, like the three fields after it.
  ScanCounts counts_;
  std::string line_counter_;
  std::string removed_counter_;
  uint8_t counter_attribute_ = 0;
};

// Name to column 12, size to column 21, date in columns 24 to 31, two blanks, and the description
// from column 34. The restore depends on these columns, so changing the spacing breaks the
// constants derived from this line.
const std::string kOriginal = "FILENAME.ZIP     1234  12-01-26  Abcdefg";
// The stamp starts in column 33, one column before the mark that IsStampedLine compares. The
// restore keeps 33 columns, so the stamp's first character stays in the line and has to be the
// blank that stood there.
const std::string kStamped = kOriginal.substr(0, 32) + kStamp;
// "|" in column 32, a blank in 33 and the text from column 34. Cutting the first 33 columns leaves
// "Abcdefg", which behind the kept head gives kOriginal again.
const std::string kContinuation = kIndent + "| Abcdefg";
// What is left of a stamped line when no continuation line follows: the 33 columns before the
// description, its two trailing blanks included.
const std::string kPrefix = kOriginal.substr(0, 33);
const std::string kEntry = "OTHER.ZIP         99  12-02-26  Another entry";
// A separator with text before its "|" in column 32: no continuation line.
const std::string kBanner = std::string(31, '=') + "|== banner ==";

// Builds the inputs too long to spell out, then runs a table of listings through Scan. Each case
// pins one edge of the rule for stamps, continuation lines, line ends or buffer borders.
TEST_F(ScanTest, RestoresStampedEntriesAndCopiesEverythingElse) {
  // Longer than the channel's buffer: it passes through in pieces, every byte kept.
  std::string long_text;
  // Three buffers long, so that no single buffer can hold the line whole. It starts with a blank,
  // which matters where it follows a "|": that blank falls in column 33 and is cut, hence the
  // substr(1) in the expected copy.
  for (int i = 0; long_text.size() < 3 * ChannelTable::kBufferSize; ++i) {
    long_text += " word" + std::to_string(i);
  }
  // Lone-CR lines by the thousand, as a listing with no other line end has them: stamped
  // entries among them, F0 bytes outside the stamp's column, a CR LF line now and then.
  std::string lone_listing;
  // The expected copy grows beside the listing: restored entries in place of stamped pairs, and CR
  // LF behind each line whatever ended it in the listing.
  std::string lone_copy;
  // Counts the lines read, not those written, so a stamped pair adds 2 here though it puts one
  // line into the copy.
  int64_t lone_lines = 0;
  int64_t lone_removed = 0;
  for (int i = 0; lone_listing.size() < 3 * ChannelTable::kBufferSize; ++i) {
    // At i = 0 both this test and the one for a stamped entry hold, so the listing opens with a
    // stamped line, a lone CR, its continuation line and CR LF. A case in the table cuts exactly
    // that entry off.
    const std::string end = i % 50 == 0 ? "\r\n" : "\r";
    if (i % 7 == 0) {
      // The stamped line ends in a lone CR each time, and only its continuation line takes `end`,
      // so both mixes of line ends occur within a pair.
      lone_listing += kStamped + "\r" + kContinuation + end;
      lone_copy += kOriginal + "\r\n";
      lone_lines += 2;
      ++lone_removed;
    } else {
      // The F0h lands in column 17 for a one-digit number and moves right by one with each further
      // digit, far from column 34 where the mark would count.
      const std::string entry = "FILE" + std::to_string(i) + ".ZIP  text \xF0 art";
      lone_listing += entry + end;
      lone_copy += entry + "\r\n";
      ++lone_lines;
    }
  }
  // In the case of lone-CR lines after CR LF lines, the first lone entry is cut off: both its
  // texts plus 3 bytes of line ends from the listing, one restored line plus 2 from the copy. That
  // takes away two lines and one removal, while "header" and kEntry add two lines, so the expected
  // counts are lone_lines and lone_removed - 1.
  const struct {
    const char* name;
    std::string listing;
    std::string copy;
    // `lines` counts what is read: the first case reads 4 lines and writes 3. An empty listing
    // counts 0 lines, yet its copy holds one empty line.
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
  // The counts are checked beside the bytes because right bytes do not prove them: the scan counts
  // in batches on one path and line by line on the other. The case name tells which listing
  // failed.
  for (const auto& c : cases) {
    EXPECT_EQ(Scan(c.listing), c.copy) << c.name;
    EXPECT_EQ(counts_.lines, c.lines) << c.name;
    EXPECT_EQ(counts_.removed, c.removed) << c.name;
  }
}

// Reads 40,000 stamped pairs and one last line: 2 x 40,000 + 1 = 80,001 lines, with 40,000 stamps
// removed. The trailing "end" is a plain line that follows the last pair.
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
  // The number's text brings a leading blank of its own, so 17 blanks and " 40000" place the first
  // digit in column 19.
  EXPECT_EQ(removed_counter_, std::string(17, ' ') + " 40000");
  // 0x0E is 14, the attribute the counters pass to PrintAt.
  EXPECT_EQ(counter_attribute_, 0x0E);
}

// Whatever moment the display looks, the counters show true counts: numbers that only grow,
// no more warnings than lines, and at the end the counts of the scan. Runs of plain lines are
// counted in one step, single lines one by one; the counters pass from one to the other and
// over every added digit here.
TEST_F(ScanTest, TheCountersShowTrueCountsAtEveryChange) {
  // Reads both counter rows back from the screen at each change and keeps the pair of values, so
  // the test can look at the whole sequence and not just the end.
  class CounterRecordingDisplay : public ModelDisplay {
   public:
    void Changed(const TextScreen& screen) override {
      std::array<char, TextScreen::kColumns> buffer{};
      const std::string lines(screen.RowText(12, buffer));
      const std::string removed(screen.RowText(13, buffer));
      // A row not yet written counts as 0. The number is parsed from index 18, behind the 17
      // blanks and the leading blank of the number's text.
      shown.emplace_back(lines.size() > 18 ? std::stoll(lines.substr(18)) : 0,
                         removed.size() > 18 ? std::stoll(removed.substr(18)) : 0);
      // The whole row is compared, not just its value: a counter rewrites only the digits that
      // changed, and a stale or misplaced digit would show here.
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
    // Gives single stamped entries, as at i = 997, and runs of three, as at 1000 to 1002, so the
    // removed counter moves both alone and in quick succession between long plain runs.
    if (i % 997 == 0 || i % 1000 < 3) {
      listing.insert(listing.end(), {kStamped, kContinuation});
      lines += 2;
    } else {
      // A CR before the CR LF now and then: a line of its own, an empty one.
      listing.push_back(i % 7 == 0 ? kEntry + "\r" : kEntry);
      // Each seventh plain entry ends in CR CR LF: the first CR ends the entry, and the CR LF ends
      // an empty line, which makes two.
      lines += i % 7 == 0 ? 2 : 1;
    }
  }
  WriteAll(directory_ / "DIR1", Lines(listing));
  CounterRecordingDisplay display;
  FakeClock clock;
  Layer layer(RealFileSystem(), RealReplacer(), display, clock);
  // This test scans through a channel table of its own, not the layer's, and makes no MirrorInput
  // call as Scan does.
  ChannelTable channels(layer.files, layer.replacer, layer.console, 4096);
  layer.console.AttachChannels(&channels);
  WriteAll(directory_ / "DIR1.###", "");
  channels.RewriteFile((directory_ / "DIR1.###").string(), kCopyChannel);
  channels.OpenFile((directory_ / "DIR1").string(), kListingChannel, 5120,
                    mode_word::kInputSharedDenyNone);
  const ScanCounts counts = ScanListing({channels}, layer.console);
  channels.CloseAll();
  // Stops here when nothing was shown, since back() on an empty vector below would be undefined.
  ASSERT_FALSE(display.shown.empty());
  // Starts at 1, as each pair is held against the one before it. Equal neighbours are allowed,
  // because one counter may change while the other stands still.
  for (size_t i = 1; i < display.shown.size(); ++i) {
    ASSERT_GE(display.shown[i].first, display.shown[i - 1].first) << i;
    ASSERT_GE(display.shown[i].second, display.shown[i - 1].second) << i;
    ASSERT_LE(display.shown[i].second, display.shown[i].first) << i;
  }
  // The last pair on the screen has to be what the scan returned, so no line may be counted
  // without being shown.
  EXPECT_EQ(display.shown.back(), std::make_pair(counts.lines, counts.removed));
  EXPECT_EQ(counts.lines, lines);
}

// Listings as boards keep them, with an upload filed into them after the stamper ran.
class FiledUploadTest : public ScanTest {
 protected:
  std::string RandomText(std::mt19937& random, size_t length) {
    // Holds F0h, "|" and blanks, the characters that stamps and continuation lines are made of,
    // but no CR, LF or Ctrl-Z, which would split a line or end the listing early.
    static const std::string kAlphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-!@|\xF0\xC4\xCD\xB3";
    std::string text;
    for (size_t i = 0; i < length; ++i) text += kAlphabet[random() % kAlphabet.size()];
    return text;
  }
  // Lays out an entry in the same columns as kOriginal: 12 for the name, 9 for the size, 2 blanks,
  // 8 for the date and 2 blanks make 33, so the description starts in column 34. With the closing
  // zero that needs 34 of the 40 bytes.
  std::string EntryLine(std::mt19937& random) {
    char head[40];
    snprintf(head, sizeof head, "%-12.12s%9u  %02u-%02u-26  ", RandomText(random, 8).c_str(),
             static_cast<unsigned>(random() % 10000000), static_cast<unsigned>(random() % 12 + 1),
             static_cast<unsigned>(random() % 28 + 1));
    return head + RandomText(random, random() % 46);
  }
  // A five-line header, then 0 to 19 entries with up to three further lines each. None of it is
  // stamped, so the scan has to give all of it back unchanged.
  std::vector<std::string> RandomListing(std::mt19937& random) {
    std::vector<std::string> lines = {"", "          Demo Board - Uploads", "",
                                      "Filename       Size  Date      Description",
                                      std::string(77, '=')};
    const int entries = static_cast<int>(random() % 20);
    for (int i = 0; i < entries; ++i) {
      lines.push_back(EntryLine(random) + (random() % 4 == 0 ? "@X0E" : ""));
      for (int j = static_cast<int>(random() % 4); j > 0; --j) {
        // Continuation lines with text, with fixed text and bare, and lines with "|" in column 2
        // and trailing blanks. Without a stamped line before them they are plain lines, and their
        // blanks must survive.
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
  // The fixed seed makes a failing round repeatable with the same build.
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
    // UPDESC.1 is written, stamped and read back by its bare name, so the working directory has to
    // be the scratch one until the stamped text is in hand.
    fs::current_path(directory_);
    WriteAll("UPDESC.1", Lines(description));
    ModelDisplay display;
    FakeClock clock;
    Layer layer(RealFileSystem(), RealReplacer(), display, clock);
    ASSERT_EQ(RunStamper(layer, {"PCBNODE=1"}), 0);
    const std::string stamped = ReadAll("UPDESC.1");
    fs::current_path(previous);
    // In about half the rounds the upload is the last thing in the listing, in the others more
    // lines follow, so the end of the data is met both inside and outside a restored entry.
    const std::string trailer = random() % 2 == 0 ? "" : Lines({"", "end of area"});

    EXPECT_EQ(Scan(listing + stamped + trailer), listing + Lines(description) + trailer)
        << "round " << round;
    // One upload carries one stamp. A higher count would mean that a random line was taken for a
    // stamped one.
    EXPECT_EQ(counts_.removed, 1) << "round " << round;
  }
}

}  // namespace
}  // namespace board
