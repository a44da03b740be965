// SPDX-License-Identifier: MIT
#include "files/channels.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fault_injecting_file_system.h"
#include "file_contents.h"
#include "files/dos_errors.h"
#include "model_display.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using Operation = FaultInjectingFileSystem::Operation;

// Passed where OpenFile asks for a record length, which it does not use; one test passes 5120
// instead and gets the same behaviour.
constexpr int kNoRecordLength = -1;
// A std::string, so that it joins literals with +. Written inside a literal, the escape would go
// on into hex digits that follow: in "\x1Acd" the c and d would be taken as part of the number.
const std::string kCtrlZ = "\x1A";

// A channel table with its console, over a fault-injecting file system, in a scratch
// directory that is the current directory while a test runs.
class ChannelsTest : public ::testing::Test {
 protected:
  // The console and the table refer to each other. The table takes the console when it is built,
  // so the console learns of the table here, once both members exist; PrintText needs that to
  // reach WriteToChannel while a channel is the output target.
  ChannelsTest() { console_.AttachChannels(&channels_); }
  void SetUp() override {
    directory_ = scratch_.Path().string();
    // Kept before the directory changes, as TearDown goes back to it. The tests name their files
    // relative to the current directory, so this change is what keeps them inside the scratch
    // directory.
    previous_ = fs::current_path();
    fs::current_path(directory_);
  }
  void TearDown() override {
    // Comes before the directory changes back, so that what a test left open is written out and
    // closed while the scratch directory is still current. CloseAll stops at a close that fails,
    // so a test that injects such a failure has to deal with the rest itself.
    channels_.CloseAll();
    fs::current_path(previous_);
  }

  void OpenInput(const std::string& name, int channel = 1) {
    channels_.OpenFile(name, channel, kNoRecordLength, mode_word::kInput);
    // A failed ASSERT returns from this helper and not from the test that called it: the test goes
    // on with the channel closed and then fails at its later checks too.
    ASSERT_EQ(Number(channels_.ErrCode()), 0) << name;
  }
  void OpenAppend(const std::string& name, int channel = 2) {
    channels_.OpenFile(name, channel, kNoRecordLength, mode_word::kAppend);
    ASSERT_EQ(Number(channels_.ErrCode()), 0) << name;
  }
  // Makes `name` an empty file and opens it on `channel` to be written, as a claimed copy is.
  void OpenRewrite(const std::string& name, int channel = 2) {
    // RewriteFile opens existing files and creates none, so the file has to be there first. The
    // helper does not check ErrCode; the tests that need the open to have worked do so themselves.
    WriteAll(name, "");
    channels_.RewriteFile(name, channel);
  }
  // Whether a file is open on the channel.
  bool IsOpen(int channel) { return channels_.ChannelStatus(channel).ok(); }
  // Gives the row as a string of its own, as the buffer handed to RowText ends with this call.
  std::string ScreenRow(int row) {
    std::array<char, TextScreen::kColumns> buffer{};
    return std::string(screen_.RowText(row, buffer));
  }

  ScratchDirectory scratch_{"channels-test"};
  std::string directory_;
  fs::path previous_;
  FaultInjectingFileSystem files_;
  TextScreen screen_;
  ModelDisplay display_;
  Console console_{screen_, display_};
  // The table comes last among the members, so it is destroyed first: its destructor writes out
  // and closes through files_ and console_, which must still exist then. files_ is passed twice
  // because it serves both as the file system and as the replacer, which lets a test inject
  // failures into either.
  ChannelTable channels_{files_, files_, console_};
};

// One step of a reading case: a ReadLine with the line (or piece) and ErrCode it gives, or an
// AtEnd with its result.
struct ReadStep {
  enum class Kind { kReadLine, kAtEnd };
  Kind kind;
  std::string line;
  int result;  // ErrCode after ReadLine, or what AtEnd returns
  // Compared after a ReadLine and ignored for an AtEnd. A line that the end of data cut off counts
  // as kWhole too, since nothing more of it follows.
  LinePiece piece = LinePiece::kWhole;
};
// An err_code of 62 is err::kEndOfData: the line ran into the end of the file or a Ctrl-Z. It
// comes together with the text read up to there, so a last line without a line end gives its text
// and 62 in one step.
ReadStep Line(std::string line, int err_code = 0) {
  return {ReadStep::Kind::kReadLine, std::move(line), err_code};
}
// A ReadLine that gives the first or a further piece of a line longer than the buffer.
ReadStep Piece(std::string piece) {
  return {ReadStep::Kind::kReadLine, std::move(piece), 0, LinePiece::kCut};
}
ReadStep AtEnd(int result) { return {ReadStep::Kind::kAtEnd, "", result}; }

// The same rules with the default buffer and with the smallest one (as the DOS build has).
class ReadingRulesTest : public ChannelsTest, public ::testing::WithParamInterface<size_t> {};

// Runs the cases once with the buffer the platform chooses and once with 128 bytes, the least a
// table takes. The cases size their long lines by the buffer, so the same boundaries are met in
// both runs.
INSTANTIATE_TEST_SUITE_P(BufferSizes, ReadingRulesTest,
                         ::testing::Values(ChannelTable::kBufferSize,
                                           ChannelTable::kMinimumBufferSize));

TEST_P(ReadingRulesTest, ReadsLinesAsIfByteByByte) {
  const size_t buffer = GetParam();
  // A table of its own, since the fixture's channels_ has the default buffer. The cases expect cut
  // lines in pieces of exactly `buffer` bytes; a piece is the lesser of kLinePiece and the buffer,
  // so they count on a kLinePiece no shorter than the buffer.
  ChannelTable channels(files_, files_, console_, buffer);
  ASSERT_EQ(channels.BufferSize(), buffer);
  // One byte short of a buffer, so that a CR after it is the buffer's last byte. With 128 bytes:
  // 127 letters and the CR fill it, and whether an LF belongs to the line shows only in the next
  // fill. With one letter fewer, 126 letters and CR LF fill it exactly.
  const std::string as(buffer - 1, 'a');
  const struct {
    const char* name;
    std::string bytes;
    // What ReadLine and AtEnd are to give, in order. A line ended by CR LF gives code 0 even as
    // the last of the file, but a lone CR with nothing after it gives 62: "abc\r" is one line with
    // 62, while in "abc\rX" the first line has 0 and X has 62. With a buffer of 128, the 391
    // letters of the first long line come as three pieces of 128 and a whole line of 7. Steps
    // repeated after the end show that the end stays.
    std::vector<ReadStep> steps;
  } cases[] = {
      {"CR LF lines", "abc\r\ndef\r\n", {Line("abc"), Line("def"), AtEnd(-1), Line("", 62)}},
      {"a lone CR ends a line", "abc\rdef\r\n", {Line("abc"), Line("def"), AtEnd(-1)}},
      {"a lone LF is text", "a\nb\r\n", {Line("a\nb"), AtEnd(-1)}},
      {"LF before CR is text", "\n\r\n", {Line("\n"), AtEnd(-1)}},
      {"CR LF alone", "\r\n", {Line(""), AtEnd(-1)}},
      {"CR CR LF", "\r\r\n", {Line(""), Line(""), AtEnd(-1)}},
      {"CR then another byte", "abc\rX", {Line("abc"), Line("X", 62)}},
      {"a last line without CR LF", "abc\r\ndef", {Line("abc"), Line("def", 62), AtEnd(-1)}},
      {"a last line ending in CR", "abc\r", {Line("abc", 62), AtEnd(-1)}},
      {"Ctrl-Z ends a line and stays the end",
       "ab" + kCtrlZ + "cd\r\n",
       {Line("ab", 62), AtEnd(-1), Line("", 62), AtEnd(-1)}},
      {"Ctrl-Z after CR", "abc\r" + kCtrlZ, {Line("abc", 62), AtEnd(-1), AtEnd(-1)}},
      {"Ctrl-Z after CR LF",
       "abc\r\n" + kCtrlZ + "junk",
       {Line("abc"), AtEnd(-1), AtEnd(-1), Line("", 62)}},
      // Nothing behind the end mark is ever read as text, whichever call meets it first.
      {"ReadLine starting on a Ctrl-Z",
       kCtrlZ + std::string(300, 'z'),
       {Line("", 62), Line("", 62), AtEnd(-1), Line("", 62), AtEnd(-1)}},
      {"AtEnd meeting a Ctrl-Z as the first byte",
       kCtrlZ + "junk\r\nmore junk\r\n",
       {AtEnd(-1), AtEnd(-1), Line("", 62), AtEnd(-1), Line("", 62)}},
      {"ReadLine at the end of the file", "x\r\n", {Line("x"), Line("", 62), Line("", 62)}},
      {"an empty file", "", {AtEnd(-1), Line("", 62), AtEnd(-1)}},
      {"AtEnd looks without taking", "x\r\n", {AtEnd(0), AtEnd(0), Line("x"), AtEnd(-1)}},
      {"quote and comma lines come back as they are",
       "\"\r\n,\r\n\",\r\n",
       {Line("\""), Line(","), Line("\",")}},
      {"every other byte is text",
       std::string("\0\xFF\x1B\t\r\n", 6),
       {Line(std::string("\0\xFF\x1B\t", 4))}},
      {"lines longer than the buffer come in pieces",
       std::string(3 * buffer + 7, 'L') + "\r\nshort\r\n" + std::string(buffer, 'M'),
       {Piece(std::string(buffer, 'L')), Piece(std::string(buffer, 'L')),
        Piece(std::string(buffer, 'L')), Line(std::string(7, 'L')), Line("short"),
        Line(std::string(buffer, 'M'), 62)}},
      {"a line as long as the buffer is whole",
       std::string(buffer, 'a') + "\r\nnext\r\n",
       {Line(std::string(buffer, 'a')), Line("next"), AtEnd(-1)}},
      {"a cut line ending at a Ctrl-Z",
       std::string(buffer + 5, 'c') + kCtrlZ + "junk\r\n",
       {Piece(std::string(buffer, 'c')), AtEnd(0), Line("ccccc", 62), AtEnd(-1), Line("", 62)}},
      {"a cut line ending the file",
       std::string(buffer + 1, 'd'),
       {Piece(std::string(buffer, 'd')), Line("d", 62), AtEnd(-1)}},
      {"a cut line ending in CR LF across buffers",
       std::string(2 * buffer, 'e') + "\r\nnext\r\n",
       {Piece(std::string(buffer, 'e')), Line(std::string(buffer, 'e')), Line("next")}},
      {"CR last in the buffer, LF first in the next",
       as + "\r\nnext\r\n",
       {Line(as), Line("next"), AtEnd(-1)}},
      {"CR LF last in the buffer",
       as.substr(1) + "\r\nnext\r\n",
       {Line(as.substr(1)), Line("next")}},
      {"CR last in the buffer, a line next", as + "\rnext\r\n", {Line(as), Line("next")}},
      {"CR last in the buffer, Ctrl-Z next", as + "\r" + kCtrlZ, {Line(as, 62), AtEnd(-1)}},
      {"Ctrl-Z first in the next buffer",
       std::string(buffer, 'b') + kCtrlZ + "x",
       {Line(std::string(buffer, 'b'), 62), AtEnd(-1), AtEnd(-1), Line("", 62)}},
  };
  // The cases share one table and one channel, so each open must also clear what the case before
  // left behind: the read-ahead, a Ctrl-Z seen and the kind of the last piece.
  for (const auto& c : cases) {
    WriteAll("input.txt", c.bytes);
    channels.OpenFile("input.txt", 1, kNoRecordLength, mode_word::kInput);
    ASSERT_EQ(Number(channels.ErrCode()), 0) << c.name;
    // Starts out with text in it, so that a step expecting the empty line fails if ReadLine leaves
    // the string as it was.
    std::string line = "old text";
    int step_number = 0;
    for (const ReadStep& step : c.steps) {
      ++step_number;
      if (step.kind == ReadStep::Kind::kReadLine) {
        channels.ReadLine(1, line);
        EXPECT_EQ(line, step.line) << c.name << ", step " << step_number;
        EXPECT_EQ(Number(channels.ErrCode()), step.result) << c.name << ", step " << step_number;
        EXPECT_EQ(channels.LastLinePiece(1), step.piece) << c.name << ", step " << step_number;
      } else {
        EXPECT_EQ(channels.AtEnd(1), step.result) << c.name << ", step " << step_number;
      }
    }
    // Many cases end with ErrCode 62, yet the channel has no fault: the end of data is reported by
    // the operation and not recorded as a failure of the file.
    EXPECT_EQ(Number(channels.ChannelFault(1)), 0) << c.name;
    channels.CloseFile(1);
    // Closing sets the code anew, so the 62 of the last step is gone.
    EXPECT_EQ(Number(channels.ErrCode()), 0) << c.name;
  }
}

TEST(LeadingPlainLinesTest, CountsPlainLinesUpToOneThatNeedsALook) {
  // Wide steps of the count cover 192 bytes: line ends and marks across such a boundary,
  // and lines that start in one step and end steps later.
  const std::string before_boundary(190, 'a');
  // With its CR LF a line of 1002 bytes, more than five steps of 192, so several steps in a row
  // hold no line end at all. Two such lines make the 2004 bytes some cases expect.
  const std::string long_line(1000, 'a');
  // A line is set apart when these three bytes stand at column 3, that is, after exactly three
  // other bytes. The cases put the mark, or just its first byte, at column 3 and elsewhere.
  const LineMark mark{"\xF0 M", 3};
  // The count stops before the first line that is not plain, so bytes is where that line starts:
  // "a\r\nb\rc\r\n" gives 3 bytes and 1 line. With before_boundary and an x, the CR is byte 191
  // and its LF byte 192, the first of the next step; the two lines make 193 + 3 = 196 bytes. In
  // the case of the mark's byte elsewhere, lines of 7, 7 and 3 bytes stay plain, 17 in all, as
  // none has the whole mark at column 3.
  const struct {
    const char* name;
    std::string text;
    size_t bytes;
    int64_t lines;
  } cases[] = {
      {"nothing", "", 0, 0},
      {"no line end", "abc", 0, 0},
      {"two lines", "a\r\nb\r\n", 6, 2},
      {"a line not yet ended", "a\r\nb", 3, 1},
      {"a CR last, its LF not yet read", "a\r\nb\r", 3, 1},
      {"empty lines", "\r\n\r\n", 4, 2},
      {"a lone CR first", "a\rb\r\n", 0, 0},
      {"up to a lone CR", "a\r\nb\rc\r\n", 3, 1},
      {"CR CR LF", "\r\r\n", 0, 0},
      {"an LF alone is text", "a\nb\r\n", 5, 1},
      {"CR LF across a step", before_boundary + "x\r\nb\r\n", 196, 2},
      {"a lone CR across a step", before_boundary + "x\rb\r\n", 0, 0},
      {"a lone CR steps later", long_line + "\r\n" + long_line + "\rb\r\n", 1002, 1},
      {"long lines", long_line + "\r\n" + long_line + "\r\n" + long_line, 2004, 2},
      {"many short lines",
       [] {
         // 500 lines of 4 bytes make 2000 bytes. One step of 192 bytes holds 48 of them, so this
         // checks that many line ends within one step are counted right.
         std::string text;
         for (int i = 0; i < 500; ++i) text += "ab\r\n";
         return text;
       }(),
       2000, 500},
      {"the mark in its column", "abc\r\nxyz\xF0 M\r\nend\r\n", 5, 1},
      {"the mark first", "xyz\xF0 M tail\r\nend\r\n", 0, 0},
      {"the mark after many plain lines", long_line + "\r\n" + long_line + "\r\nxyz\xF0 M\r\n",
       2004, 2},
      {"the mark's byte elsewhere", "\xF0\xF0\xF0\xF0\xF0\r\nxy\xF0 M\r\n\xF0\r\n", 17, 3},
      {"the mark in another column", "xy\xF0 M\r\nxyzw\xF0 M\r\n", 16, 2},
      {"the mark cut short by the line end", "xyz\xF0 \r\n", 7, 1},
      {"the mark across a step", before_boundary + "\r\nxyz\xF0 M\r\n", 192, 1},
  };
  // Either way through the text, whichever the platform takes.
  for (const PlainLineSearch search : {PlainLineSearch::kWideSteps, PlainLineSearch::kLineByLine}) {
    for (const auto& c : cases) {
      // The search is passed explicitly, as the default argument would take the platform's choice
      // both times and leave the other way untested.
      const CrLfLines found = LeadingPlainLines(c.text, mark, search);
      EXPECT_EQ(found.bytes, c.bytes) << c.name;
      EXPECT_EQ(found.lines, c.lines) << c.name;
    }
    // Without a mark, only the line ends count.
    EXPECT_EQ(LeadingPlainLines("xyz\xF0 M\r\nend\r\n", {}, search).lines, 2);
  }
}

// A peeked line is the line ReadLine would give, offered only while it lies whole in the
// read-ahead with the byte after its CR; passing or skipping it leaves the channel where
// ReadLine would.
TEST_F(ChannelsTest, PeekedLinesAreTheLinesReadLineGives) {
  using Peek = std::optional<std::string_view>;
  // Offsets for the peeks below: "one" starts at 0, "two" at 5, "three" at 9, "four" at 16, and
  // the Ctrl-Z lies at 21. At offset 16 there are 5 bytes before the end mark; the search covers
  // all but the last, finds no CR in "four" and gives nothing.
  WriteAll("input.txt", "one\r\ntwo\rthree\r\nfour\r" + kCtrlZ + "gone\r\n");
  OpenInput("input.txt");
  OpenAppend("out.txt");
  // Nothing is read ahead before the first AtEnd or ReadLine.
  EXPECT_EQ(channels_.PeekWholeLine(1), Peek());
  ASSERT_EQ(channels_.AtEnd(1), 0);
  EXPECT_EQ(channels_.PeekWholeLine(1), Peek("one"));
  EXPECT_EQ(channels_.PeekWholeLine(1, 5), Peek("two"));
  EXPECT_EQ(channels_.PeekWholeLine(1, 9), Peek("three"));
  // The byte after its CR is the end mark: the last line is not offered.
  EXPECT_EQ(channels_.PeekWholeLine(1, 16), Peek());
  // 0 and 16 are outside the table's range, 2 is open for output and 3 is closed: no read-ahead to
  // look at in any of them.
  for (const int channel : {0, 2, 3, 16}) EXPECT_EQ(channels_.PeekWholeLine(channel), Peek());

  // Five bytes are "one" and its CR LF. The count includes the line end, as the run is written
  // just as it was read.
  channels_.PassPeekedLines(1, 2, 5);
  // Passing lines leaves the output target on the screen, as the ReadLine and WriteLine it stands
  // for would.
  EXPECT_EQ(console_.Output().to_screen, true);
  std::string line;
  channels_.ReadLine(1, line);
  EXPECT_EQ(line, "two");
  const Peek three = channels_.PeekWholeLine(1);
  ASSERT_EQ(three, Peek("three"));
  // Moves past the 5 letters and, as an LF follows the CR, 2 bytes more: from 9 to 16, where
  // "four" starts. Nothing is written.
  channels_.SkipPeekedLine(1, *three);
  EXPECT_EQ(channels_.LastLinePiece(1), LinePiece::kWhole);
  channels_.ReadLine(1, line);
  EXPECT_EQ(line, "four");
  // The CR of "four" is followed by the Ctrl-Z, so the line comes whole but with the code for the
  // end of data.
  EXPECT_EQ(channels_.ErrCode(), err::kEndOfData);
  EXPECT_EQ(channels_.PeekWholeLine(1), Peek());
  channels_.CloseAll();
  // Just the passed run reached the file; the lines read or skipped afterwards were not sent on to
  // it.
  EXPECT_EQ(ReadAll("out.txt"), "one\r\n");

  // A file's last CR with nothing after it: whether an LF follows is not known yet.
  WriteAll("input.txt", "x\r");
  OpenInput("input.txt");
  ASSERT_EQ(channels_.AtEnd(1), 0);
  // Two bytes are read ahead and the search covers the first alone, which is the x, so the CR is
  // not taken for a line end.
  EXPECT_EQ(channels_.PeekWholeLine(1), Peek());
  channels_.CloseFile(1);
}

TEST_F(ChannelsTest, AppendWritesOverTrailingCtrlZ) {
  // Opening for append starts writing at the first Ctrl-Z of the run at the file's end and does
  // not shorten the file. In the first case writing starts at byte 5: X replaces one Ctrl-Z and
  // the other stays behind it. A Ctrl-Z with text after it is not part of that run and is kept.
  // The case with 5000 of them makes the search for the run's start go far back.
  const struct {
    const char* name;
    std::string before;
    std::string written;
    std::string after;
  } cases[] = {
      {"one of two Ctrl-Z covered", "abc\r\n" + kCtrlZ + kCtrlZ, "X", "abc\r\nX" + kCtrlZ},
      {"both covered", "abc\r\n" + kCtrlZ + kCtrlZ, "XYZ", "abc\r\nXYZ"},
      {"a file of Ctrl-Z only", kCtrlZ + kCtrlZ + kCtrlZ, "Q", "Q" + kCtrlZ + kCtrlZ},
      {"only trailing ones count", "a" + kCtrlZ + "b" + kCtrlZ, "X", "a" + kCtrlZ + "bX"},
      {"more than one read back", std::string("t").append(5000, '\x1A'), "X",
       std::string("tX").append(4999, '\x1A')},
      {"an empty file", "", "new", "new"},
      {"no Ctrl-Z", "abc\r\n", "d", "abc\r\nd"},
  };
  for (const auto& c : cases) {
    WriteAll("out.txt", c.before);
    OpenAppend("out.txt");
    channels_.WriteText(2, c.written);
    channels_.CloseFile(2);
    EXPECT_EQ(Number(channels_.ErrCode()), 0) << c.name;
    EXPECT_EQ(ReadAll("out.txt"), c.after) << c.name;
  }
}

TEST_F(ChannelsTest, AppendCreatesAMissingFileUnderTheNameGiven) {
  OpenAppend("New.Txt");
  channels_.WriteLine(2, "first");
  EXPECT_TRUE(IsOpen(2));
  // Lists the directory because a test for existence would also find the name in another case on
  // systems that ignore case. The listing shows the spelling the file was created with, and that
  // nothing else was created.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"New.Txt"});
  channels_.CloseFile(2);
  EXPECT_EQ(ReadAll("New.Txt"), "first\r\n");
  EXPECT_FALSE(IsOpen(2));
}

TEST_F(ChannelsTest, OpensNamesWithoutRegardToCase) {
  if (!kScratchNamesAreCaseSensitive)
    GTEST_SKIP() << "the system matches names without regard to case itself";
  WriteAll("UPDESC.3", "line\r\n");
  WriteAll("UPDESC", "plain\r\n");
  std::string line;
  OpenInput("updesc.3");
  channels_.ReadLine(1, line);
  EXPECT_EQ(line, "line");
  // A dot with nothing after it means an empty extension, so this opens UPDESC and not UPDESC.3.
  // It goes to channel 3 as channel 1 is still open.
  OpenInput("UPDESC.", 3);
  channels_.ReadLine(3, line);
  EXPECT_EQ(line, "plain");
  OpenInput("./updesc.", 4);
  channels_.ReadLine(4, line);
  EXPECT_EQ(line, "plain");
}

TEST_F(ChannelsTest, RefusedOpensLeaveTheChannelClosed) {
  fs::create_directory("folder");
  WriteAll("exists.txt", "x");
  // Covers names that cannot be opened, mode words whose low byte is neither 1 nor 8, and channels
  // outside 1 to 15. The high byte does not rescue a mode: 0x0104 is refused for its low byte 4.
  const struct {
    const char* name;
    const char* file;
    int channel;
    uint16_t mode;
    uint16_t err_code;
  } cases[] = {
      {"input of a missing file", "missing.txt", 1, mode_word::kInput, 2},
      {"input in a missing directory", "nodir/x.txt", 1, mode_word::kInput, 3},
      {"append in a missing directory", "nodir/x.txt", 1, mode_word::kAppend, 3},
      {"input of a directory", "folder", 1, mode_word::kInput, 5},
      {"append to a directory", "folder", 1, mode_word::kAppend, 5},
      {"mode 2", "exists.txt", 1, 0x0002, 1},
      {"mode 0", "exists.txt", 1, 0x0000, 1},
      {"mode 4", "exists.txt", 1, 0x0104, 1},
      {"channel 0", "exists.txt", 0, mode_word::kInput, 6},
      {"channel 16", "exists.txt", 16, mode_word::kInput, 6},
      {"channel -1", "exists.txt", -1, mode_word::kAppend, 6},
  };
  for (const auto& c : cases) {
    channels_.OpenFile(c.file, c.channel, kNoRecordLength, c.mode);
    EXPECT_EQ(Number(channels_.ErrCode()), c.err_code) << c.name;
    EXPECT_FALSE(IsOpen(c.channel)) << c.name;
    // AtEnd gives -1 for a closed channel as it does at the end of data, so a loop that reads
    // until AtEnd stops even after a refused open. The code tells the two apart.
    EXPECT_EQ(channels_.AtEnd(c.channel), -1) << c.name;
    EXPECT_EQ(channels_.ErrCode(), err::kBadChannel) << c.name;
  }
  // A refused input creates no file, and a refused append no directory.
  EXPECT_FALSE(fs::exists("missing.txt"));
  EXPECT_FALSE(fs::exists("nodir"));
}

TEST_F(ChannelsTest, OpeningAnOpenChannelLeavesItsFileAlone) {
  WriteAll("first.txt", "one\r\ntwo\r\n");
  WriteAll("second.txt", "other\r\n");
  std::string line;
  OpenInput("first.txt");
  channels_.ReadLine(1, line);
  // The last mode is one that OpenFile refuses on a free channel with code 1. Here it gives
  // kChannelInUse, so the channel is checked before the mode. It is spelled as a uint16_t because
  // the list needs one type throughout.
  for (uint16_t mode : {mode_word::kInput, mode_word::kAppend, uint16_t{0x0002}}) {
    channels_.OpenFile("second.txt", 1, kNoRecordLength, mode);
    EXPECT_EQ(channels_.ErrCode(), err::kChannelInUse);
  }
  WriteAll("third.txt", "third");
  channels_.RewriteFile("third.txt", 1);
  EXPECT_EQ(channels_.ErrCode(), err::kChannelInUse);
  // The refusal comes before the file is emptied, so its text is still there.
  EXPECT_EQ(ReadAll("third.txt"), "third");
  channels_.ReadLine(1, line);
  // The second line of the first file: the refused opens left the channel's file, read-ahead and
  // position as they were.
  EXPECT_EQ(line, "two");
  EXPECT_EQ(ReadAll("second.txt"), "other\r\n");
}

TEST_F(ChannelsTest, SharingRequestsAndRecordLengthsAreIgnored) {
  WriteAll("listing", "entry\r\n");
  channels_.OpenFile("LISTING", 1, 5120, mode_word::kInputSharedDenyNone);
  ASSERT_EQ(Number(channels_.ErrCode()), 0);
  // The low byte 0x08 makes this an append; the sharing and access requests in the high byte 0x42
  // change nothing about what is read or written.
  channels_.OpenFile("copy", 2, 5120, 0x4208);
  ASSERT_EQ(Number(channels_.ErrCode()), 0);
  std::string line;
  channels_.ReadLine(1, line);
  channels_.WriteLine(2, line);
  channels_.CloseAll();
  EXPECT_EQ(ReadAll("copy"), "entry\r\n");
}

TEST_F(ChannelsTest, OpensHandTheModeWordsSharingToThePlatform) {
  WriteAll("listing", "entry\r\n");
  // The first hex digit of the mode word picks the sharing: 1 denies all, 2 writing, 3 reading and
  // 4 nothing, while 0 and 7 give compatibility. The low byte plays no part in it, as the append
  // case 0x2008 shows.
  const struct {
    uint16_t mode;
    Sharing sharing;
  } cases[] = {
      {mode_word::kInput, Sharing::kCompatibility},
      {mode_word::kInputSharedDenyNone, Sharing::kDenyNone},
      {0x1001, Sharing::kDenyAll},
      {0x2008, Sharing::kDenyWrite},
      {0x3001, Sharing::kDenyRead},
      {0x7001, Sharing::kCompatibility},  // no sharing mode of DOS
  };
  for (const auto& c : cases) {
    channels_.OpenFile("LISTING", 1, kNoRecordLength, c.mode);
    ASSERT_EQ(Number(channels_.ErrCode()), 0) << c.mode;
    EXPECT_EQ(files_.LastSharing(), c.sharing) << c.mode;
    channels_.CloseFile(1);
  }
}

TEST_F(ChannelsTest, RewriteFileEmptiesAnExistingFileButNeverFollowsALink) {
  if (!kScratchHasSymbolicLinks) GTEST_SKIP() << "no symbolic links here";
  // Longer than the line written at the end of the test, so that a file opened without being
  // emptied would show a rest of the old text behind "anew".
  WriteAll("claimed.###", "the last scan's copy, longer than the next");
  WriteAll("victim", "precious");
  fs::create_symlink("victim", "link.###");
  const struct {
    const char* name;
    uint16_t err_code;
  } cases[] = {
      {"missing.###", 2},
      {"link.###", 3},
      {"nodir/claimed.###", 3},
  };
  for (const auto& c : cases) {
    channels_.RewriteFile(c.name, 2);
    EXPECT_EQ(Number(channels_.ErrCode()), c.err_code) << c.name;
    EXPECT_FALSE(IsOpen(2)) << c.name;
  }
  // The link was refused before anything behind it was opened or emptied.
  EXPECT_EQ(ReadAll("victim"), "precious");
  EXPECT_FALSE(fs::exists("missing.###"));

  channels_.RewriteFile("CLAIMED.###", 2);
  ASSERT_EQ(Number(channels_.ErrCode()), 0);
  channels_.WriteLine(2, "anew");
  channels_.CloseFile(2);
  EXPECT_EQ(ReadAll("claimed.###"), "anew\r\n");
}

TEST_F(ChannelsTest, WritesToAClosedChannelGoNowhere) {
  // Channel 2 is within the range but closed, while 0 and 16 are outside it; both kinds have to
  // give the same code.
  for (int channel : {2, 0, 16}) {
    channels_.WriteText(channel, "lost");
    EXPECT_EQ(channels_.ErrCode(), err::kBadChannel) << channel;
    // Writing no bytes is still an operation on the channel, so it is checked and refused like the
    // write before it.
    channels_.WriteText(channel, "");
    EXPECT_EQ(channels_.ErrCode(), err::kBadChannel) << channel;
    console_.PrintText("also lost");  // the target is still the channel asked for
    EXPECT_EQ(channels_.ErrCode(), err::kBadChannel) << channel;
    channels_.WriteLine(channel, "lost too");
    EXPECT_EQ(channels_.ErrCode(), err::kBadChannel) << channel;
    EXPECT_TRUE(console_.Output().to_screen) << channel;
  }
  // Text meant for a channel that cannot take it is dropped and does not end up on the screen
  // instead.
  EXPECT_EQ(display_.stream, "");
  EXPECT_EQ(ScreenRow(0), "");
  console_.PrintLine("screen");
  EXPECT_EQ(ScreenRow(0), "screen");
  EXPECT_TRUE(fs::is_empty("."));
}

TEST_F(ChannelsTest, TheOutputTargetStaysOnTheChannelUntilTheLineEnds) {
  WriteAll("input.txt", "in\r\n");
  OpenInput("input.txt");
  OpenAppend("out.txt");
  // PrintText now goes to channel 2, so "a", "b" and "c" from three calls make one line in the
  // file. WriteLine ends it and turns the output back to the screen.
  channels_.WriteText(2, "a");
  EXPECT_FALSE(console_.Output().to_screen);
  console_.PrintText("b");
  channels_.WriteLine(2, "c");
  EXPECT_TRUE(console_.Output().to_screen);
  console_.PrintText("screen");

  channels_.WriteText(2, "d");
  std::string line;
  // A ReadLine, even on another channel, puts the target back on the screen, although the "d"
  // before it ended no line. The "d" itself is still written at the close.
  channels_.ReadLine(1, line);
  EXPECT_TRUE(console_.Output().to_screen);
  channels_.CloseFile(2);
  EXPECT_EQ(ReadAll("out.txt"), "abc\r\nd");
  EXPECT_EQ(ScreenRow(0), "screen");
}

TEST_F(ChannelsTest, AWriteToAnInputChannelIsRefused) {
  WriteAll("input.txt", "in\r\n");
  OpenInput("input.txt");
  channels_.WriteLine(1, "out");
  EXPECT_EQ(channels_.ErrCode(), dos::kAccessDenied);
  // The refused write is also a fault of the input channel, so it can still be found there after
  // later operations have set ErrCode anew.
  EXPECT_EQ(channels_.ChannelFault(1), dos::kAccessDenied);
  channels_.CloseFile(1);
  EXPECT_EQ(ReadAll("input.txt"), "in\r\n");
  EXPECT_EQ(display_.stream, "");
}

TEST_F(ChannelsTest, WritesReachTheFileWhenTheBufferFillsAndAtClose) {
  OpenAppend("out.txt");
  const std::string piece(1000, 'p');
  size_t written = 0;
  // More than one buffer's worth, so that at least one write has to happen before the close.
  while (written < ChannelTable::kBufferSize + 5000) {
    channels_.WriteText(2, piece);
    written += piece.size();
  }
  EXPECT_GE(files_.Calls(Operation::kWrite), 1);
  // Seen through the file system, which on Windows may still be writing the block behind.
  const SysResult<FileStatus> status = files_.StatusForKind("out.txt", LinkHandling::kNoFollow);
  ASSERT_TRUE(status.ok());
  // A block may go out as soon as the next piece finds no room, when it lacks up to 1000 bytes of
  // being full. That is why the bound is the buffer less one piece.
  EXPECT_GE(status.value.identity.size,
            static_cast<int64_t>(ChannelTable::kBufferSize - piece.size()));
  channels_.WriteLine(2, "");
  channels_.CloseFile(2);
  EXPECT_EQ(ReadAll("out.txt"), std::string(written, 'p') + "\r\n");
}

TEST_F(ChannelsTest, FailedWritesAreRecordedWhereTheyHappen) {
  // With an error, the first call of `operation` fails with it; with kNone, the first write takes
  // just `accepted` bytes. Taking 3 of the 8 bytes of "abcdef\r\n" is no failure, as the next call
  // writes the other 5. Taking 0 counts as a full disk, code 61, since asking again would get
  // nowhere. When the close fails, the bytes are already in the file.
  const struct {
    const char* name;
    Operation operation;  // the call that fails, or kWrite with `accepted` for a short write
    DosErrorNumber error;
    size_t accepted;
    uint16_t err_code;
    std::string on_disk;
  } cases[] = {
      {"disk full at close", Operation::kWrite, dos::kDiskFull, 0, 61, ""},
      {"an I/O error at close", Operation::kWrite, dos::kDataError, 0, 23, ""},
      {"a short write is continued", Operation::kWrite, dos::kNone, 3, 0, "abcdef\r\n"},
      {"a write that takes nothing", Operation::kWrite, dos::kNone, 0, 61, ""},
      {"a failing close", Operation::kClose, dos::kDataError, 0, 23, "abcdef\r\n"},
  };
  for (const auto& c : cases) {
    OpenRewrite("out.txt");
    ASSERT_EQ(Number(channels_.ErrCode()), 0);
    if (c.error != dos::kNone) {
      // The number counts calls from here on, not from the start of the test, so 1 is the next
      // such call in each round.
      files_.FailCall(c.operation, 1, c.error);
    } else {
      files_.ShortWrite(1, c.accepted);
    }
    channels_.WriteLine(2, "abcdef");
    EXPECT_EQ(Number(channels_.ErrCode()), 0) << c.name;  // still in the buffer
    EXPECT_EQ(Number(channels_.ChannelFault(2)), 0) << c.name;
    channels_.CloseFile(2);
    EXPECT_EQ(Number(channels_.ErrCode()), c.err_code) << c.name;
    EXPECT_EQ(Number(channels_.ChannelFault(2)), c.err_code) << c.name;
    // A channel is free again even when its last write or its close failed; otherwise it could not
    // be opened anew.
    EXPECT_FALSE(IsOpen(2)) << c.name;
    EXPECT_EQ(ReadAll("out.txt"), c.on_disk) << c.name;
  }
  // The fault is the channel's until it is opened again.
  OpenRewrite("again.txt");
  EXPECT_EQ(Number(channels_.ChannelFault(2)), 0);
}

// A system that writes less per call than asked (Linux at most 2,147,479,552 bytes) is
// asked again for the rest; only a call that takes nothing, or fails, is a failure.
TEST_F(ChannelsTest, ShortWritesGoOnUntilAllIsWrittenOrACallMakesNoProgress) {
  std::string text;
  // Running numbers instead of one repeated letter, so that a part lost, written twice or out of
  // place after a short write makes the texts differ.
  for (int i = 0; text.size() < 3 * ChannelTable::kBufferSize; ++i) text += std::to_string(i);
  OpenAppend("out.txt");
  files_.ShortWrite(1, 1000);
  files_.ShortWrite(2, 1);
  files_.ShortWrite(3, ChannelTable::kBufferSize - 1);
  channels_.WriteText(2, text);
  EXPECT_EQ(Number(channels_.ErrCode()), 0);
  channels_.CloseFile(2);
  EXPECT_EQ(Number(channels_.ChannelFault(2)), 0);
  EXPECT_EQ(ReadAll("out.txt"), text);

  fs::remove("out.txt");
  OpenAppend("out.txt");
  files_.ShortWrite(1, 1000);
  files_.FailCall(Operation::kWrite, 2, dos::kDiskFull);
  // The text is longer than three buffers, so it is written out within this call and the failure
  // shows in its own ErrCode, before the close.
  channels_.WriteText(2, text);
  EXPECT_EQ(channels_.ErrCode(), err::kDiskFull);
  channels_.CloseFile(2);
  EXPECT_EQ(channels_.ChannelFault(2), err::kDiskFull);
  // The 1000 bytes the first call took stay in the file; after the failure nothing more of this
  // text is written.
  EXPECT_EQ(ReadAll("out.txt"), text.substr(0, 1000));
}

// Long runs of lines go out from the read-ahead they were read into, between lines written
// by copy: all in the order written, before the read-ahead is read over, through short writes.
TEST_F(ChannelsTest, PassedRunsAndWrittenLinesReachTheFileInOrder) {
  std::string input;
  std::string expected;
  for (int i = 0; input.size() < 3 * ChannelTable::kBufferSize; ++i) {
    // Run lengths go from 0 to 39 lines and start again, so short and long runs alternate and both
    // ways of holding back writes, copied bytes and borrowed pieces, get mixed.
    for (int j = i % 40; j > 0; --j) {
      const std::string line = "run " + std::to_string(i) + " line " + std::to_string(j);
      input += line + "\r\n";
      expected += line + "\r\n";
    }
    // A lone CR breaks up the runs. Such a line cannot go out as it was read: its output has an LF
    // that the input lacks.
    input += "lone " + std::to_string(i) + "\r";
    expected += "lone " + std::to_string(i) + "\r\n";
  }
  input += "last";
  expected += "last\r\n";
  WriteAll("input.txt", input);
  for (const size_t cut : {size_t{0}, size_t{1}, size_t{700}}) {
    // Without this, the next round would append to the file of the round before.
    fs::remove("out.txt");
    OpenInput("input.txt");
    OpenAppend("out.txt");
    if (cut > 0) {
      for (int nth = 1; nth <= 3; ++nth) files_.ShortWrite(nth, cut);
    }
    std::string line;
    // AtEnd also fills the read-ahead, which ReadAhead and PeekWholeLine look at but do not fill
    // themselves.
    while (!channels_.AtEnd(1)) {
      const CrLfLines plain = LeadingPlainLines(channels_.ReadAhead(1));
      if (plain.bytes > 0) {
        channels_.PassPeekedLines(1, 2, plain.bytes);
      } else if (const std::optional<std::string_view> whole = channels_.PeekWholeLine(1)) {
        // Written before the line is taken, because the view points into channel 1's read-ahead
        // and is valid only until that channel is used again.
        channels_.WriteLine(2, *whole);
        channels_.SkipPeekedLine(1, *whole);
      } else {
        // Reached for a line that the read-ahead cut and for the last line, which have to be read
        // through the table. WriteLineWithRest then also copies what follows if ReadLine gave just
        // a piece.
        channels_.ReadLine(1, line);
        channels_.WriteLineWithRest(2, line, 1);
      }
    }
    channels_.CloseAll();
    EXPECT_EQ(Number(channels_.ChannelFault(2)), 0) << cut;
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two texts of several buffers'
    // length.
    EXPECT_TRUE(ReadAll("out.txt") == expected) << "short writes of " << cut;
  }
}

// A copy that stands for its input is written only once it differs from it: the lines passed
// before then are copied from the input's file in one step (by hand here, where the file
// system copies no ranges), in their place before what came after, whichever channel closes
// first; a copy abandoned before then was never written at all.
TEST_F(ChannelsTest, AMirroredCopyIsWrittenOnlyOnceItDiffers) {
  std::string input;
  for (int i = 0; input.size() < 3 * ChannelTable::kBufferSize; ++i) {
    input += "line " + std::to_string(i) + "\r\n";
  }
  WriteAll("input.txt", input);
  enum class Then { kCloseSinkFirst, kCloseSourceFirst, kWriteALine, kSkipALine, kAbandon };
  for (const Then then : {Then::kCloseSinkFirst, Then::kCloseSourceFirst, Then::kWriteALine,
                          Then::kSkipALine, Then::kAbandon}) {
    fs::remove("out.txt");
    OpenInput("input.txt");
    OpenAppend("out.txt");
    const int writes_before = files_.Calls(Operation::kWrite);
    // Has to come before anything is written to channel 2: from here on it stands for what channel
    // 1 reads, and passing lines on just makes that stretch longer.
    channels_.MirrorInput(1, 2);
    std::string expected;
    // Two buffers' worth, the line cut by the first read-ahead's end read in behind it.
    while (expected.size() < 2 * ChannelTable::kBufferSize) {
      const CrLfLines plain = LeadingPlainLines(channels_.ReadAhead(1));
      // No plain line means that nothing is read ahead yet, as in the first round, or that what is
      // left is one cut line. Reading more in behind it makes the line whole.
      if (plain.bytes == 0) {
        ASSERT_TRUE(channels_.ReadAheadMore(1));
        continue;
      }
      // Copied before the lines are passed on, since that takes them out of the read-ahead.
      expected += std::string(channels_.ReadAhead(1).substr(0, plain.bytes));
      channels_.PassPeekedLines(1, 2, plain.bytes);
    }
    // Two buffers' worth of lines were passed and not one write call was made for them.
    EXPECT_EQ(files_.Calls(Operation::kWrite), writes_before);
    std::optional<std::string_view> next = channels_.PeekWholeLine(1);
    if (!next.has_value()) {
      // The next line may be cut by the end of the read-ahead, and the case that skips a line
      // needs a whole one.
      ASSERT_TRUE(channels_.ReadAheadMore(1));
      next = channels_.PeekWholeLine(1);
    }
    ASSERT_TRUE(next.has_value());
    switch (then) {
      case Then::kCloseSinkFirst:
        channels_.CloseFile(2);
        break;
      case Then::kCloseSourceFirst:
        // The mirrored bytes exist only in the input's file so far, so they must be copied before
        // its handle is closed.
        channels_.CloseFile(1);
        break;
      case Then::kWriteALine:
        // The first text that differs: the lines passed so far have to be in the file before it.
        channels_.WriteLine(2, "changed");
        expected += "changed\r\n";
        break;
      case Then::kSkipALine: {
        // A line taken without passing it on: what is passed after it follows the rest.
        channels_.SkipPeekedLine(1, *next);
        // These lines do not join on to the mirrored stretch, as the skipped line lies between
        // them in the input. The stretch has to be written first, then this run.
        const CrLfLines plain = LeadingPlainLines(channels_.ReadAhead(1));
        expected += std::string(channels_.ReadAhead(1).substr(0, plain.bytes));
        channels_.PassPeekedLines(1, 2, plain.bytes);
        break;
      }
      case Then::kAbandon:
        channels_.AbandonFile(2);
        // The file is there, as the append created it, but it stays empty.
        expected.clear();
        break;
    }
    channels_.CloseAll();
    EXPECT_EQ(Number(channels_.ChannelFault(2)), 0) << static_cast<int>(then);
    EXPECT_TRUE(ReadAll("out.txt") == expected) << static_cast<int>(then);
    if (then == Then::kAbandon) {
      EXPECT_EQ(files_.Calls(Operation::kWrite), writes_before);
    }
  }
}

// A copy of the input that fails is a fault of the copy's channel, as a failed write is.
TEST_F(ChannelsTest, AFailedCopyOfTheMirroredLinesIsAFault) {
  WriteAll("input.txt", "one\r\ntwo\r\nthree\r\n");
  OpenInput("input.txt");
  OpenAppend("out.txt");
  channels_.MirrorInput(1, 2);
  ASSERT_FALSE(channels_.AtEnd(1));
  // AtEnd above has read the three lines ahead; passing them on writes nothing yet, so the failure
  // injected next is still to come.
  channels_.PassPeekedLines(1, 2, LeadingPlainLines(channels_.ReadAhead(1)).bytes);
  files_.FailCall(Operation::kWrite, 1, dos::kDiskFull);
  // Writing something else ends the mirroring, so the first write call, the one that fails,
  // belongs to the lines passed before and not to "after".
  channels_.WriteLine(2, "after");
  channels_.CloseAll();
  EXPECT_EQ(channels_.ChannelFault(2), err::kDiskFull);
}

TEST_F(ChannelsTest, AFailedWriteOfAFullBufferIsRecordedAtOnce) {
  OpenAppend("out.txt");
  files_.FailCall(Operation::kWrite, 1, dos::kDiskFull);
  // HasRoom asks for less than the capacity, so text as long as the buffer cannot wait in it and
  // is written out within this call.
  channels_.WriteText(2, std::string(ChannelTable::kBufferSize, 'x'));
  EXPECT_EQ(channels_.ErrCode(), err::kDiskFull);
  EXPECT_EQ(channels_.ChannelFault(2), err::kDiskFull);
  // Later writes go on, and a later success clears ErrCode but not the fault.
  channels_.WriteLine(2, "after");
  channels_.CloseFile(2);
  EXPECT_EQ(Number(channels_.ErrCode()), 0);
  EXPECT_EQ(channels_.ChannelFault(2), err::kDiskFull);
  // The block that failed is dropped and not tried again, so the later line is the whole file.
  EXPECT_EQ(ReadAll("out.txt"), "after\r\n");
}

TEST_F(ChannelsTest, SyncFileWritesOutAndFlushes) {
  OpenRewrite("out.txt");
  channels_.WriteLine(2, "kept");
  channels_.SyncFile(2);
  EXPECT_EQ(Number(channels_.ErrCode()), 0);
  EXPECT_EQ(files_.Calls(Operation::kSync), 1);
  EXPECT_EQ(ReadAll("out.txt"), "kept\r\n");

  files_.FailCall(Operation::kSync, 1, dos::kDataError);
  channels_.WriteLine(2, "more");
  channels_.SyncFile(2);
  EXPECT_EQ(Number(channels_.ErrCode()), 23);
  EXPECT_EQ(Number(channels_.ChannelFault(2)), 23);
  channels_.CloseFile(2);
  // The close itself went well and clears ErrCode. A caller who checks just that would miss the
  // failed sync, which ChannelFault still tells.
  EXPECT_EQ(Number(channels_.ErrCode()), 0);
  EXPECT_EQ(Number(channels_.ChannelFault(2)), 23);
  EXPECT_EQ(ReadAll("out.txt"), "kept\r\nmore\r\n");
}

// A write reported whole that never reached the disk (a DOS drive that filled behind its
// cache) shows when the closed file is shorter than what was written: a full disk. A file
// opened for appending counts from the end of its text.
TEST_F(ChannelsTest, ClosingFindsBytesReportedWrittenButLost) {
  const struct {
    const char* name;
    bool append;
    bool lost;
  } cases[] = {
      {"a rewritten file, whole", false, false},
      {"a rewritten file, a write lost", false, true},
      {"an appended file, whole", true, false},
      {"an appended file, a write lost", true, true},
  };
  for (const auto& c : cases) {
    // The text is 15 bytes long up to the Ctrl-Z, which is where an append starts to write and to
    // count.
    WriteAll("out.txt", "already there\r\n\x1A");
    if (c.append) {
      OpenAppend("out.txt");
    } else {
      channels_.RewriteFile("out.txt", 2);
      ASSERT_EQ(Number(channels_.ErrCode()), 0) << c.name;
    }
    channels_.WriteText(2, std::string(ChannelTable::kBufferSize, 'a'));
    // Set after the full buffer has gone out, so the write that gets lost is the one SyncFile
    // makes for "last\r\n", 6 bytes. Counted from 0, an append would miss this: the 15 bytes
    // already there would make up for the 6 lost ones.
    if (c.lost) files_.LoseWrite(1);
    channels_.WriteLine(2, "last");
    channels_.SyncFile(2);
    // The lost write was reported as done and the sync went well, so nothing shows before the
    // close compares the sizes.
    EXPECT_EQ(Number(channels_.ErrCode()), 0) << c.name;
    channels_.CloseFile(2);
    const FailureCode expected = c.lost ? FailureOf(err::kDiskFull) : FailureCode::kNone;
    EXPECT_EQ(channels_.ErrCode(), expected) << c.name;
    EXPECT_EQ(channels_.ChannelFault(2), expected) << c.name;
  }
}

TEST_F(ChannelsTest, FailedReadsAreFaultsButTheEndOfDataIsNot) {
  WriteAll("input.txt", "first\r\n" + std::string(ChannelTable::kBufferSize, 'r'));
  OpenInput("input.txt");
  std::string line;
  channels_.ReadLine(1, line);
  EXPECT_EQ(line, "first");
  files_.FailCall(Operation::kRead, 1, dos::kDataError);
  channels_.ReadLine(1, line);
  // The first read fills the buffer with the 7 bytes of "first\r\n" and letters for the rest, 121
  // of them with a buffer of 128. The read for more fails, and the line comes with what was there
  // and the code of the failure.
  EXPECT_EQ(line, std::string(ChannelTable::kBufferSize - 7, 'r'));
  EXPECT_EQ(Number(channels_.ErrCode()), 23);
  EXPECT_EQ(Number(channels_.ChannelFault(1)), 23);
  channels_.CloseFile(1);
  EXPECT_EQ(Number(channels_.ChannelFault(1)), 23);

  OpenInput("input.txt");
  files_.FailCall(Operation::kRead, 1, dos::kDataError);
  // A failed read answers as the end of data does, so that a reading loop stops; the fault tells
  // that the file was not read to its end.
  EXPECT_EQ(channels_.AtEnd(1), -1);
  EXPECT_EQ(Number(channels_.ErrCode()), 23);
  EXPECT_EQ(Number(channels_.ChannelFault(1)), 23);
}

TEST_F(ChannelsTest, CloseAllClosesFromFifteenDownAndStopsAtARefusal) {
  for (int channel : {1, 2, 3}) {
    OpenRewrite("file" + std::to_string(channel), channel);
    channels_.WriteText(channel, "data");
  }
  // Channel 3 is closed first, so the second close is that of channel 2. It fails and CloseAll
  // stops there, with channel 1 still open.
  files_.FailCall(Operation::kClose, 2, dos::kDataError);
  channels_.CloseAll();
  EXPECT_EQ(Number(channels_.ErrCode()), 23);
  EXPECT_FALSE(IsOpen(3));
  EXPECT_FALSE(IsOpen(2));
  EXPECT_TRUE(IsOpen(1));
  EXPECT_EQ(ReadAll("file3"), "data");
  // The bytes went out before the close that failed.
  EXPECT_EQ(ReadAll("file2"), "data");
  // Channel 1 was not reached, so its text is still held back in memory. The next CloseAll takes
  // up the channels still open and writes it.
  EXPECT_EQ(ReadAll("file1"), "");

  channels_.CloseAll();
  EXPECT_EQ(Number(channels_.ErrCode()), 0);
  EXPECT_FALSE(IsOpen(1));
  EXPECT_EQ(ReadAll("file1"), "data");

  // Leaves a failure code behind, to show that a CloseAll with nothing open clears it without a
  // single close call.
  channels_.OpenFile("missing", 1, kNoRecordLength, mode_word::kInput);
  const int closes = files_.Calls(Operation::kClose);
  channels_.CloseAll();
  EXPECT_EQ(Number(channels_.ErrCode()), 0);
  EXPECT_EQ(files_.Calls(Operation::kClose), closes);
}

TEST_F(ChannelsTest, CloseFileOfAClosedChannelOnlySetsTheCode) {
  channels_.CloseFile(2);
  EXPECT_EQ(channels_.ErrCode(), err::kBadChannel);
  EXPECT_EQ(files_.Calls(Operation::kClose), 0);
}

TEST_F(ChannelsTest, TheTableWritesOutWhatIsStillOpenWhenItGoes) {
  {
    TextScreen screen;
    ModelDisplay display;
    Console console(screen, display);
    // Declared after the console, so it is destroyed first and can still use it. At the end of
    // this block the destructor is the only thing that writes the line out.
    ChannelTable channels(RealFileSystem(), RealReplacer(), console);
    console.AttachChannels(&channels);
    channels.OpenFile("out.txt", 2, kNoRecordLength, mode_word::kAppend);
    channels.WriteLine(2, "pending");
  }
  EXPECT_EQ(ReadAll("out.txt"), "pending\r\n");
}

TEST_F(ChannelsTest, NameFileRenamesButNeverReplaces) {
  fs::create_directory("Sub");
  const struct {
    const char* name;
    const char* old_name;
    const char* new_name;
    uint16_t err_code;
  } cases[] = {
      {"onto an existing file", "old.txt", "taken.txt", 5},
      {"onto an existing file in another case", "old.txt", "TAKEN.TXT", 5},
      {"a missing old file", "gone.txt", "new.txt", 2},
      {"a missing directory in the old name", "nodir/old.txt", "new.txt", 3},
      {"a missing directory in the new name", "old.txt", "nodir/new.txt", 3},
  };
  // Both files are made anew for each case, so that a rename that wrongly went through does not
  // spoil the cases after it.
  for (const auto& c : cases) {
    WriteAll("old.txt", "old");
    WriteAll("taken.txt", "taken");
    channels_.NameFile(c.old_name, c.new_name);
    EXPECT_EQ(Number(channels_.ErrCode()), c.err_code) << c.name;
    EXPECT_EQ(ReadAll("old.txt"), "old") << c.name;
    EXPECT_EQ(ReadAll("taken.txt"), "taken") << c.name;
    EXPECT_FALSE(fs::exists("new.txt")) << c.name;
  }
  // The old name and the directory are found without regard to case, while the file's new name
  // keeps the spelling given here.
  channels_.NameFile("OLD.TXT", "sub/New.Txt");
  EXPECT_EQ(Number(channels_.ErrCode()), 0);
  EXPECT_FALSE(fs::exists("old.txt"));
  EXPECT_EQ(ReadAll("Sub/New.Txt"), "old");
}

TEST_F(ChannelsTest, ReplaceFilePutsOneFileInAnothersPlace) {
  WriteAll("copy.###", "new");
  WriteAll("LISTING", "old");
  // "listing" finds LISTING, and the file keeps that spelling with the new contents.
  EXPECT_EQ(channels_.ReplaceFile("copy.###", "listing"), TemporaryEnd::kReplaced);
  EXPECT_EQ(Number(channels_.ErrCode()), 0);
  EXPECT_EQ(ReadAll("LISTING"), "new");
  EXPECT_FALSE(fs::exists("copy.###"));
  // One call put the new file in place, so there is no moment between two steps at which LISTING
  // is missing.
  EXPECT_EQ(files_.Calls(Operation::kReplaceByTemporary), 1);

  const struct {
    const char* name;
    const char* from;
    const char* to;
    DosErrorNumber error;  // injected into the replacement, kNone for none
    uint16_t err_code;
  } cases[] = {
      {"a missing file", "gone.###", "LISTING", dos::kNone, 2},
      {"a missing directory", "copy.###", "nodir/LISTING", dos::kNone, 3},
      {"a refused replacement", "copy.###", "LISTING", dos::kAccessDenied, 5},
  };
  for (const auto& c : cases) {
    // Differs from the "new" that LISTING holds by now, so that a replacement that took place in
    // spite of the refusal would show.
    WriteAll("copy.###", "newer");
    if (c.error != dos::kNone) files_.FailCall(Operation::kReplaceByTemporary, 1, c.error);
    EXPECT_EQ(channels_.ReplaceFile(c.from, c.to), TemporaryEnd::kRenameRefused) << c.name;
    EXPECT_EQ(Number(channels_.ErrCode()), c.err_code) << c.name;
    EXPECT_EQ(ReadAll("LISTING"), "new") << c.name;
  }
}

}  // namespace
}  // namespace board
