// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/dos_errors.h"
#include "files/file_system.h"
#include "files/platform_sizes.h"
#include "files/read_digest.h"
#include "files/replacer.h"
#include "screen/console.h"

namespace board {

// Mode words of OpenFile: low byte the mode, high byte the access and sharing requests.
namespace mode_word {
inline constexpr uint16_t kInput = 0x0001;
inline constexpr uint16_t kAppend = 0x0008;
inline constexpr uint16_t kInputSharedDenyNone = 0x4101;
}  // namespace mode_word

// Whether the last ReadLine on a channel gave a whole line or a piece of a longer one.
enum class LinePiece { kWhole, kCut };

// Whole lines that end in CR LF: their bytes and how many there are.
struct CrLfLines {
  size_t bytes = 0;
  int64_t lines = 0;
};

// A text that sets a line apart when the line holds it from a column on (zero-based).
struct LineMark {
  std::string_view text;
  size_t column = 0;
};

// The whole lines at the start of `text` that a copy keeps as they are: each ends in CR LF
// (a CR with nothing after it in `text` ends no whole line yet) and holds no `mark`. Counted
// in one pass: in wide steps, with no work of its own for such a line, a line of another
// kind, or one the mark's first byte is in, looked at by itself; or line by line, as the
// platform's search says.
[[nodiscard]] CrLfLines LeadingPlainLines(
    std::string_view text, LineMark mark = {},
    PlainLineSearch search = PlatformSizes().plain_line_search);

// The numbered file channels 1 to 15 with their line reading rules and the ErrCode error
// model: a failure records a code and the operation returns a defined result.
// Reads and writes are buffered inside the table; every effect callers can see is as if the
// file were read byte by byte and written at once. Memory stays within a few buffers
// whatever the files hold: a line longer than a buffer comes in pieces.
class ChannelTable : public ChannelWriter {
 public:
  static constexpr int kChannels = 15;
  // How many bytes a channel reads ahead, and holds back of writes, at most.
  // The platform chooses it (small where memory is).
  static inline const size_t kBufferSize = PlatformSizes().channel_buffer;
  // The longest piece of a line ReadLine gives, at most the buffer: what a program holds of
  // a line. The platform chooses it too.
  static inline const size_t kLinePiece = PlatformSizes().line_piece;
  // The smallest buffer: the first piece of a line holds every column a program looks at.
  static constexpr size_t kMinimumBufferSize = 128;

  // `buffer_size` bytes for each channel's buffer (kMinimumBufferSize at least), lines in
  // pieces of kLinePiece bytes or of the buffer, whichever is less; ReplaceFile through
  // `replacer`.
  ChannelTable(FileSystem& files, Replacer& replacer, Console& console,
               size_t buffer_size = kBufferSize);
  ~ChannelTable() override;  // flushes and closes what is still open
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;

  // Opens a DOS name on a channel: mode 1 input, mode 8 append (created when missing,
  // writing over trailing Ctrl-Z bytes). The record length is not used.
  void OpenFile(std::string_view name, int channel, int record_length, uint16_t mode);
  // Writes text to the channel's file, no line end; the output target stays on the channel.
  void WriteText(int channel, std::string_view text);
  // Writes text (and more text after it) and CR LF to the channel's file; the output target
  // is the screen afterwards.
  void WriteLine(int channel, std::string_view text, std::string_view more = {}) {
    // The common case, inline as it is the per-line path of both programs: an output
    // channel with room for the line and its CR LF.
    if (Slot* slot = SlotWithRoom(channel, text.size() + more.size() + 2)) {
      err_code_ = {};
      slot->write_buffer.AppendLine(text, more);
      console_.SelectOutput(OutputTarget::Screen());
      return;
    }
    WriteLineThroughTable(channel, text, more);
  }
  // Reads one line: up to a CR (an LF right after it is taken too) or the end of data (end of
  // file or a Ctrl-Z, which is left unread). Once a Ctrl-Z ended the data, every further
  // ReadLine gives the empty line. A longer line comes in pieces of at most LinePieceSize()
  // bytes, one a call; LastLinePiece says whether more of the line follows.
  void ReadLine(int channel, std::string& line) {
    // The common case inline, as this is the per-line path of both programs.
    if (const std::optional<std::string_view> whole = PeekWholeLine(channel)) {
      line.assign(*whole);
      NoteLineStart(channel);
      SkipPeekedLine(channel, *whole);
      return;
    }
    ReadLineThroughTable(channel, line);
  }
  // Writes the line the last ReadLine on channel `from` gave, unchanged (`start`), and the
  // rest of it when it was cut, to channel `to` with CR LF, as WriteLineWithRest does; where
  // `to` stands for `from`'s bytes (MirrorInput) and the line ended in CR LF, it goes on
  // standing for them without a write.
  void PassReadLine(int from, int to, std::string_view start);
  // The line the next ReadLine would give (or, `offset` bytes further on, the line a later
  // one would), when it lies whole in what AtEnd or ReadLine read ahead, with the byte after
  // its CR (so it is no piece and not the last line), else nothing. A caller can look at it and
  // pass it on without a copy; it stays valid until the channel is used again.
  [[nodiscard]] std::optional<std::string_view> PeekWholeLine(int channel,
                                                              size_t offset = 0) const {
    if (channel < 1 || channel > kChannels) return std::nullopt;
    const Slot& slot = slots_[static_cast<size_t>(channel)];
    const size_t position = slot.read_position + offset;
    // Read-ahead before the first end mark means an open channel whose data goes on.
    const size_t ahead = slot.end_mark - std::min(position, slot.end_mark);
    if (ahead == 0) return std::nullopt;
    const char* begin = slot.read_buffer.get() + position;
    const void* carriage_return = std::memchr(begin, '\r', std::min(ahead - 1, line_piece_));
    if (carriage_return == nullptr) return std::nullopt;
    return std::string_view(begin,
                            static_cast<size_t>(static_cast<const char*>(carriage_return) - begin));
  }
  // What AtEnd or ReadLine read ahead on a channel and the next ReadLines give, line ends and
  // all, up to the first end mark; empty when there is none. Valid as PeekWholeLine's lines.
  [[nodiscard]] std::string_view ReadAhead(int channel) const {
    if (channel < 1 || channel > kChannels) return {};
    const Slot& slot = slots_[static_cast<size_t>(channel)];
    if (slot.read_position >= slot.end_mark) return {};
    return {slot.read_buffer.get() + slot.read_position, slot.end_mark - slot.read_position};
  }
  // Takes the line PeekWholeLine just gave, with its line end, as ReadLine would.
  void SkipPeekedLine(int channel, std::string_view line) {
    Slot& slot = slots_[static_cast<size_t>(channel)];
    slot.read_position += line.size() + (line.data()[line.size() + 1] == '\n' ? 2 : 1);
    slot.last_piece = LinePiece::kWhole;
    err_code_ = {};
    console_.SelectOutput(OutputTarget::Screen());
  }
  // Writes the next `bytes` of the read-ahead of channel `from`, whole lines that each end in
  // CR LF (or a part of a line the caller writes the rest of), to channel `to` as they are,
  // and takes them: what ReadLine and WriteLine would do with them line by line, in one step.
  // A long run, or one that goes on from the last run written so, is written from where it
  // was read, once before the read-ahead is read over.
  void PassPeekedLines(int from, int to, size_t bytes);
  // Takes the next `bytes` of the read-ahead of channel `from` without writing them.
  void SkipPeekedBytes(int from, size_t bytes) {
    slots_[static_cast<size_t>(from)].read_position += bytes;
  }
  // Reads more of channel `from`'s file in behind what is left of its read-ahead, when that
  // is at most half a buffer and no Ctrl-Z ended the data: a line that the read-ahead cut is
  // then whole in it. False when nothing more came (the file's end, a failed read), and where
  // the platform writes copies from their first line on (CopyStart::kFirstLine).
  [[nodiscard]] bool ReadAheadMore(int channel);
  // Lets output channel `to`, with nothing written yet, stand for a copy of what input
  // channel `from` reads from here on: lines passed on to it (PassPeekedLines) are not
  // written, until anything else is written to it or it is flushed or closed; then the bytes
  // they were are copied from `from`'s file in one step, inside the system where it can.
  // A file that is abandoned (AbandonFile) before that was never written to at all.
  void MirrorInput(int from, int to);
  // Closes an output channel whose file is about to be deleted, dropping what it held back.
  void AbandonFile(int channel);
  // Writes the whole lines at the start of the read-ahead of channel `from` that end in a lone
  // CR to channel `to`, each with CR LF, and takes them, as ReadLine and WriteLine would one
  // by one; stops at a line that ends in CR LF, holds `mark` or is not whole there. Returns
  // how many lines it passed.
  int64_t PassLoneCrLines(int from, int to, LineMark mark);
  // kCut when the last ReadLine on the channel stopped inside a line that goes on.
  [[nodiscard]] LinePiece LastLinePiece(int channel) const {
    if (channel < 1 || channel > kChannels) return LinePiece::kWhole;
    return slots_[static_cast<size_t>(channel)].last_piece;
  }
  // Writes `start` to channel `to`, then what is left of a line cut on channel `from`, read
  // piece by piece, then CR LF: a line of any length passes through in bounded memory.
  void WriteLineWithRest(int to, std::string_view start, int from) {
    if (LastLinePiece(from) == LinePiece::kWhole) {
      WriteLine(to, start);
    } else {
      WriteCutLine(to, start, from);
    }
  }
  // The size of each channel's buffer.
  [[nodiscard]] size_t BufferSize() const { return buffer_size_; }
  // The longest piece of a line ReadLine gives.
  [[nodiscard]] size_t LinePieceSize() const { return line_piece_; }
  // -1 at the end of data (end of file, a Ctrl-Z, which is consumed, or a failed read), else 0.
  // A Ctrl-Z stays the end for as long as the channel is open.
  [[nodiscard]] int AtEnd(int channel) {
    // Unread data before the first end mark means an open channel with no end seen: the
    // common case, answered without a call.
    if (channel >= 1 && channel <= kChannels) {
      const Slot& slot = slots_[static_cast<size_t>(channel)];
      if (slot.read_position < slot.end_mark) {
        err_code_ = {};
        return 0;
      }
    }
    return AtEndOfData(channel);
  }
  // Writes out what is buffered and closes the channel. A file then shorter than what was
  // written to it lost bytes reported written: the fault err::kDiskFull.
  void CloseFile(int channel);
  // Closes every open channel, from 15 down to 1.
  void CloseAll();
  // Renames a file; fails when the new name exists.
  // Stays though ReplaceFile took its step: the stamper's steps are told in this operation.
  void NameFile(std::string_view old_name, std::string_view new_name);
  // The code of the last failure of a channel operation, none (0) when it went well.
  [[nodiscard]] FailureCode ErrCode() const { return err_code_; }

  // Opens an existing file on a channel to write it anew, emptied: a working file this
  // process holds the claim on (Replacer::ClaimFile). Never through a symbolic link.
  void RewriteFile(std::string_view name, int channel);
  // Writes out what is buffered and flushes the file to the disk.
  void SyncFile(int channel);
  // The first read or write failure on the channel since it was opened (none for none; the
  // end of data is no failure). It stays readable after the channel is closed.
  [[nodiscard]] FailureCode ChannelFault(int channel) const;
  // Keeps the digest of what the channel reads (ChannelDigest), asked before its first read:
  // a pass over every byte that only a caller who compares the bytes later needs.
  void DigestReads(int channel);
  // What the channel read from its file so far, from the start: its digest (when asked for
  // with DigestReads), and whether the reads found the end. It stays readable after the
  // channel is closed.
  [[nodiscard]] const ReadDigest& ChannelDigest(int channel) const;
  // The status of the file open on a channel, from its handle.
  [[nodiscard]] SysResult<FileStatus> ChannelStatus(int channel);
  // Puts the complete temporary file `from` in the place of `to` in one step, with the
  // attributes of `to`; says which step refused it.
  TemporaryEnd ReplaceFile(std::string_view from, std::string_view to);

  // The write path of PrintText while a channel is the output target.
  void WriteToChannel(int channel, std::string_view bytes, std::string_view line_end) override;

 private:
  // Bytes written but not yet handed to the system: one block filled with memcpy, which the
  // per-line path of both programs needs cheaper than appending to a string, and pieces of
  // other channels' read-ahead that go out as they are (Borrow), in the order written.
  class PendingWrites {
   public:
    // Whether `size` more bytes fit in the block without filling it.
    [[nodiscard]] bool HasRoom(size_t size) const { return size_ + size < capacity_; }
    // HasRoom, after growing the block towards `most` bytes where it is smaller: a short
    // file never gets the large block a long one writes through.
    [[nodiscard]] bool MakeRoom(size_t size, size_t most);
    // Copies a part in, when a check for room was made.
    void append(std::string_view part) {
      if (part.empty()) return;  // an empty view may have no data to copy from
      std::memcpy(bytes_.get() + size_, part.data(), part.size());
      size_ += part.size();
    }
    // Text, more text and CR LF, when a check for room was made.
    void AppendLine(std::string_view text, std::string_view more = {}) {
      append(text);
      append(more);
      bytes_[size_++] = '\r';
      bytes_[size_++] = '\n';
    }
    // A line with its CR and an LF after it, when a check for room was made.
    void AppendWithLineFeed(std::string_view line_and_return) {
      std::memcpy(bytes_.get() + size_, line_and_return.data(), line_and_return.size());
      size_ += line_and_return.size();
      bytes_[size_++] = '\n';
    }
    // Where the next bytes copied in go, and how many fit there, for a step that copies in
    // by itself.
    [[nodiscard]] char* Tail(size_t& room) {
      room = capacity_ - size_;
      return bytes_.get() + size_;
    }
    // Takes the `size` bytes a step put at the Tail as copied in.
    void Commit(size_t size) { size_ += size; }
    // Takes `bytes` as a piece that stays where it is until it is written; false when
    // `most_pieces` are taken already.
    [[nodiscard]] bool Borrow(std::string_view bytes, size_t most_pieces);
    // Takes `bytes` into the last piece when they follow it where they lie, nothing copied
    // in between; false otherwise.
    [[nodiscard]] bool ExtendLastPiece(std::string_view bytes) {
      if (pieces_taken_ == 0 || copied_start_ != size_) return false;
      WritePiece& last = pieces_[pieces_taken_ - 1];
      if (last.data + last.size != bytes.data()) return false;
      last.size += bytes.size();
      return true;
    }
    // Whether a borrowed piece is among the pending writes.
    [[nodiscard]] bool HasPieces() const { return pieces_taken_ > 0; }
    // Every pending write in order as pieces, once HasPieces.
    [[nodiscard]] WritePiece* Pieces(size_t& count);
    [[nodiscard]] size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0 && pieces_taken_ == 0; }
    void clear() { size_ = copied_start_ = pieces_taken_ = 0; }
    operator std::string_view() const { return {bytes_.get(), size_}; }

   private:
    // Ends the run of copied bytes since the last piece as a piece of its own.
    void EndCopiedRun();

    std::unique_ptr<char[]> bytes_;
    size_t capacity_ = 0;
    size_t size_ = 0;
    std::unique_ptr<WritePiece[]> pieces_;
    size_t pieces_taken_ = 0;
    size_t copied_start_ = 0;  // where the copied bytes not yet in a piece begin
  };
  enum class Use { kClosed, kInput, kOutput };
  // Whether a Ctrl-Z ended the channel's data: what lies behind it is never read.
  enum class DataEnd { kNotSeen, kEndMarkSeen };
  struct Slot {
    Use use = Use::kClosed;
    Access access = Access::kRead;  // what the descriptor allows
    int fd = -1;
    std::string path;
    // Bytes read ahead; read_position is the file position the callers see. A slot holds
    // either read-ahead or pending writes, never both.
    std::unique_ptr<char[]> read_buffer;  // read_capacity bytes once the channel first reads
    size_t read_capacity = 0;             // the file's size, within the bounds of a buffer
    size_t read_position = 0;
    size_t read_end = 0;
    // Where the first Ctrl-Z of the read-ahead lies (read_end when there is none), found once
    // a fill, so that a line costs one search. read_position never passes it unless the
    // channel's data has ended.
    size_t end_mark = 0;
    PendingWrites write_buffer;
    int borrows_from = 0;  // the channel whose read-ahead pending writes refer to, or 0
    DataEnd data_end = DataEnd::kNotSeen;
    LinePiece last_piece = LinePiece::kWhole;
    FailureCode fault = FailureCode::kNone;
    // Where the writes through the slot end in the file. A file shorter than that once closed
    // lost bytes that were reported written: a full disk (err::kDiskFull).
    int64_t written_end = 0;
    ReadDigest digest;  // of every byte read from the file, once asked for
    bool digested = false;
    int64_t buffer_start = 0;  // where in the file the read-ahead's first byte is
    int64_t line_start = 0;    // where the line the last ReadLine gave starts in the file
  };
  // An output channel that stands for bytes of an input channel's file, not yet written
  // (MirrorInput), followed by its pending writes: one at a time.
  struct Mirror {
    int sink = 0;  // 0 when there is none
    int source = 0;
    int64_t start = 0;  // where in the source's file the bytes begin
    int64_t bytes = 0;
  };
  // Whether an unread byte is in the read buffer.
  enum class Fill { kReady, kEndOfData, kFailed };

  Slot* Lookup(int channel);
  Slot* OpenSlot(int channel);
  bool ChannelIsFree(int channel);
  void Install(int channel, int fd, const std::string& path, Use use, Access access,
               int64_t size = -1);
  SysResult<int64_t> PositionBehindText(int fd);
  // Keeps where in the file the line a ReadLine is about to give starts, for PassReadLine.
  void NoteLineStart(int channel) {
    if (PlatformSizes().copy_start != CopyStart::kFirstChange) return;
    Slot& slot = slots_[static_cast<size_t>(channel)];
    slot.line_start = slot.buffer_start + static_cast<int64_t>(slot.read_position);
  }
  // Whether channel `to` stands for `from`'s bytes up to where `from` is read to now.
  [[nodiscard]] bool MirrorsUpTo(int from, int to, int64_t offset) const {
    return mirror_.sink == to && mirror_.source == from &&
           mirror_.start + mirror_.bytes == offset &&
           slots_[static_cast<size_t>(to)].write_buffer.empty();
  }
  // An output slot whose pending writes have room for `size` more bytes, or nullptr.
  Slot* SlotWithRoom(int channel, size_t size) {
    if (channel < 1 || channel > kChannels) return nullptr;
    Slot& slot = slots_[static_cast<size_t>(channel)];
    const bool room =
        slot.use == Use::kOutput && slot.read_end == 0 && slot.write_buffer.HasRoom(size);
    return room ? &slot : nullptr;
  }
  void WriteLineThroughTable(int channel, std::string_view text, std::string_view more);
  void ReadLineThroughTable(int channel, std::string& line);
  void WriteCutLine(int to, std::string_view start, int from);
  void ReadLineFrom(Slot& slot, std::string& line);
  int AtEndOfData(int channel);
  void AppendToChannel(int channel, std::string_view bytes, std::string_view line_end);
  void Fail(FailureCode code);
  // The DOS error number of a call or the table's own code as the operation's failure.
  void Fail(DosErrorNumber number) { Fail(FailureOf(number)); }
  void Fail(ChannelError code) { Fail(FailureOf(code)); }
  void RecordFault(Slot& slot, FailureCode code);
  void RecordFault(Slot& slot, DosErrorNumber number) { RecordFault(slot, FailureOf(number)); }
  void RecordFault(Slot& slot, ChannelError code) { RecordFault(slot, FailureOf(code)); }
  Fill FillReadBuffer(Slot& slot);
  bool GiveBackReadAhead(Slot& slot);
  bool WriteOut(Slot& slot, std::string_view bytes);
  bool WriteOutPieces(Slot& slot, WritePiece* pieces, size_t count);
  bool Borrowed(int from, int to, std::string_view bytes);
  void FlushBorrowers(const Slot& source);
  bool FlushWrites(Slot& slot);
  // Which channel's use ends a mirror: its sink's (a write, a flush), or either's (a close).
  enum class MirrorEnd { kSinkOnly, kSinkOrSource };
  // Writes the bytes the mirror stands for, when `slot` ends it.
  bool EndMirror(const Slot& slot, MirrorEnd end);
  bool CopyByHand(Slot& source, Slot& sink, int64_t offset, int64_t size);
  FailureCode CloseSlot(Slot& slot);

  FileSystem& files_;
  Replacer& replacer_;
  Console& console_;
  size_t buffer_size_;
  size_t line_piece_;
  std::array<Slot, kChannels + 1> slots_{};
  Mirror mirror_;
  FailureCode err_code_ = FailureCode::kNone;
};

}  // namespace board
