// SPDX-License-Identifier: MIT
#include "files/channels.h"

#include <algorithm>
#include <cstring>

#include "files/dos_errors.h"
#include "files/dos_names.h"
#include "files/wide_steps.h"

namespace board {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kCtrlZ = 0x1A;
constexpr int kInputMode = 1;
constexpr int kAppendMode = 8;

// A full disk shows up as a short write under DOS: the code for that, whatever the platform.
FailureCode WriteFailure(DosErrorNumber error) {
  return error == dos::kDiskFull ? FailureOf(err::kDiskFull) : FailureOf(error);
}

// The sharing field of an OpenFile mode word: bits 4 to 6 of its high byte.
Sharing SharingOf(uint16_t mode) {
  const int field = (mode >> 12) & 0x7;
  return field <= static_cast<int>(Sharing::kDenyNone) ? static_cast<Sharing>(field)
                                                       : Sharing::kCompatibility;
}
}  // namespace

namespace {

template <bool kMarked>
CrLfLines PlainLinesOf(std::string_view text, LineMark mark, PlainLineSearch search) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  // A text shorter than a stretch never asks which steps the processor takes: the first
  // question costs a processor in a virtual machine several exits to its host.
  const WideSteps* const steps =
      search == PlainLineSearch::kWideSteps && size > kPlainStretch ? PlatformWideSteps() : nullptr;
  const int wide_mark = kMarked ? static_cast<unsigned char>(mark.text[0]) : -1;
  CrLfLines plain;
  // Lines before `start` are plain and counted. Stretches from there to `at` are plain too:
  // `returns` CRs, none in the part of a line that runs on past `at`.
  size_t start = 0;
  size_t at = 0;
  size_t returns = 0;
  for (;;) {
    if (steps != nullptr) at += steps->plain_stretches(bytes + at, size - at, wide_mark, returns);
    if (returns > 0) {
      // The line the stretch to look at begins in starts after the last CR LF before it.
      start = wide::LastReturnBefore(bytes, at) + 2;
      plain.lines += static_cast<int64_t>(returns);
      returns = 0;
    }
    // Line by line, each line that starts in the stretch (or before the end of the text).
    const size_t stop = steps != nullptr ? std::min(at + kPlainStretch, size) : size;
    while (start < stop) {
      const void* found = std::memchr(bytes + start, kCarriageReturn, size - start);
      if (found == nullptr) return {start, plain.lines};
      const size_t end = static_cast<size_t>(static_cast<const unsigned char*>(found) - bytes);
      if (end + 1 == size || bytes[end + 1] != kLineFeed) return {start, plain.lines};
      // The mark's first byte looked at before the rest: most lines differ there.
      if (kMarked && end - start >= mark.column + mark.text.size() &&
          text[start + mark.column] == mark.text[0] &&
          text.substr(start + mark.column, mark.text.size()) == mark.text) {
        return {start, plain.lines};
      }
      ++plain.lines;
      start = end + 2;
    }
    if (stop == size) return {start, plain.lines};
    at = start;
  }
}

// The shortest run of a read-ahead written from where it was read: a shorter one costs less
// copied than as a piece of its own.
constexpr size_t kShortestPiece = 256;

// Whether long runs of a read-ahead are written from where they were read (Borrowed): where
// the platform gathers writes. A constant of the platform, so that one without gathered
// writes carries none of that code.
bool Gathering() { return PlatformSizes().write_pieces >= 2; }

// Whether a copy may stand unwritten for the file it copies (MirrorInput): a constant of the
// platform too.
bool Mirroring() { return PlatformSizes().copy_start == CopyStart::kFirstChange; }

}  // namespace

CrLfLines LeadingPlainLines(std::string_view text, LineMark mark, PlainLineSearch search) {
  return mark.text.empty() ? PlainLinesOf<false>(text, mark, search)
                           : PlainLinesOf<true>(text, mark, search);
}

bool ChannelTable::PendingWrites::MakeRoom(size_t size, size_t most) {
  if (HasRoom(size)) return true;
  // Pieces may point into the block: it moves only when none does.
  constexpr size_t kFirstBlock = 16 * 1024;
  if (capacity_ >= most || pieces_taken_ > 0) return false;
  const size_t capacity = std::min(most, std::max({capacity_ * 2, kFirstBlock, size_ + size + 1}));
  if (size_ + size >= capacity) return false;
  // Not zeroed: only what is copied in is ever written out.
  std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
  return true;
}

bool ChannelTable::PendingWrites::Borrow(std::string_view bytes, size_t most_pieces) {
  if (pieces_ == nullptr) pieces_ = std::make_unique_for_overwrite<WritePiece[]>(most_pieces);
  // Room for the copied run before it and for the piece itself.
  if (pieces_taken_ + 2 > most_pieces) return false;
  EndCopiedRun();
  pieces_[pieces_taken_++] = {bytes.data(), bytes.size()};
  return true;
}

WritePiece* ChannelTable::PendingWrites::Pieces(size_t& count) {
  EndCopiedRun();
  count = pieces_taken_;
  return pieces_.get();
}

void ChannelTable::PendingWrites::EndCopiedRun() {
  if (size_ == copied_start_) return;
  pieces_[pieces_taken_++] = {bytes_.get() + copied_start_, size_ - copied_start_};
  copied_start_ = size_;
}

ChannelTable::ChannelTable(FileSystem& files, Replacer& replacer, Console& console,
                           size_t buffer_size)
    : files_(files),
      replacer_(replacer),
      console_(console),
      buffer_size_(std::max(buffer_size, kMinimumBufferSize)),
      line_piece_(std::min(buffer_size_, std::max(kLinePiece, kMinimumBufferSize))) {}

ChannelTable::~ChannelTable() {
  for (Slot& slot : slots_) {
    if (slot.use == Use::kClosed) continue;
    (void)EndMirror(slot, MirrorEnd::kSinkOrSource);
    (void)FlushWrites(slot);
    (void)files_.Close(slot.fd);
  }
}

void ChannelTable::OpenFile(std::string_view name, int channel, int /*record_length*/,
                            uint16_t mode) {
  err_code_ = {};
  if (!ChannelIsFree(channel)) return;
  const int open_mode = mode & 0xFF;
  if (open_mode != kInputMode && open_mode != kAppendMode) {
    Fail(err::kBadMode);
    return;
  }
  const ResolvedName resolved = ResolveDosName(files_, name);
  if (resolved.status == NameStatus::kDirectoryMissing) {
    Fail(dos::kPathNotFound);
    return;
  }
  if (open_mode == kInputMode) {
    const SysResult<int> opened =
        files_.Open(resolved.path, Access::kRead, SharingOf(mode), Creation::kExistingOnly);
    if (!opened.ok()) {
      Fail(opened.error);
      return;
    }
    // The platform opens a directory for reading; DOS refuses it.
    const SysResult<FileStatus> status = files_.StatusOf(opened.value);
    if (status.ok() && status.value.kind == FileKind::kDirectory) {
      (void)files_.Close(opened.value);
      Fail(dos::kAccessDenied);
      return;
    }
    Install(channel, opened.value, resolved.path, Use::kInput, Access::kRead,
            status.ok() ? status.value.identity.size : -1);
    return;
  }
  const SysResult<int> opened =
      files_.Open(resolved.path, Access::kReadWrite, SharingOf(mode), Creation::kCreateIfMissing);
  if (!opened.ok()) {
    Fail(opened.error);
    return;
  }
  const SysResult<int64_t> position = PositionBehindText(opened.value);
  if (!position.ok()) {
    (void)files_.Close(opened.value);
    Fail(position.error);
    return;
  }
  Install(channel, opened.value, resolved.path, Use::kOutput, Access::kReadWrite);
  slots_[static_cast<size_t>(channel)].written_end = position.value;
}

void ChannelTable::RewriteFile(std::string_view name, int channel) {
  err_code_ = {};
  if (!ChannelIsFree(channel)) return;
  const ResolvedName resolved = ResolveDosName(files_, name);
  if (resolved.status == NameStatus::kDirectoryMissing) {
    Fail(dos::kPathNotFound);
    return;
  }
  const SysResult<int> opened =
      files_.Open(resolved.path, Access::kWrite, Sharing::kCompatibility, Creation::kEmptyExisting);
  if (!opened.ok()) {
    Fail(opened.error);
    return;
  }
  Install(channel, opened.value, resolved.path, Use::kOutput, Access::kWrite);
}

void ChannelTable::WriteText(int channel, std::string_view text) {
  (void)Lookup(channel);
  // An unopened channel stays the target, so the write fails instead of reaching the screen.
  console_.SelectOutput(OutputTarget::Channel(channel));
  console_.PrintText(text);
}

void ChannelTable::WriteLineThroughTable(int channel, std::string_view text,
                                         std::string_view more) {
  // What the console's PrintLine does with a channel as the target, without the way round
  // through it: this is the per-line path of both programs.
  if (!more.empty()) {
    AppendToChannel(channel, text, {});
    text = more;
  }
  AppendToChannel(channel, text, "\r\n");
  console_.SelectOutput(OutputTarget::Screen());
}

void ChannelTable::WriteToChannel(int channel, std::string_view bytes, std::string_view line_end) {
  AppendToChannel(channel, bytes, line_end);
}

void ChannelTable::AppendToChannel(int channel, std::string_view bytes, std::string_view line_end) {
  err_code_ = {};
  Slot* slot = OpenSlot(channel);
  if (slot == nullptr) {
    Fail(err::kBadChannel);
    return;
  }
  if (slot->use != Use::kOutput) {
    RecordFault(*slot, dos::kAccessDenied);
    return;
  }
  if (slot->read_end != 0 && !GiveBackReadAhead(*slot)) return;
  PendingWrites& buffer = slot->write_buffer;
  if (buffer.MakeRoom(bytes.size() + line_end.size(), buffer_size_)) {
    buffer.append(bytes);
    buffer.append(line_end);
    return;
  }
  for (const std::string_view part : {bytes, line_end}) {
    if (buffer.MakeRoom(part.size(), buffer_size_)) {
      buffer.append(part);
      continue;
    }
    (void)FlushWrites(*slot);
    // A text as large as the buffer goes out as it is, without a copy.
    if (buffer.MakeRoom(part.size(), buffer_size_)) {
      buffer.append(part);
    } else {
      (void)WriteOut(*slot, part);
    }
  }
}

void ChannelTable::ReadLineThroughTable(int channel, std::string& line) {
  line.clear();
  if (Slot* slot = Lookup(channel)) {
    NoteLineStart(channel);
    ReadLineFrom(*slot, line);
  }
  console_.SelectOutput(OutputTarget::Screen());
}

void ChannelTable::PassPeekedLines(int from, int to, size_t bytes) {
  Slot& source = slots_[static_cast<size_t>(from)];
  if (Mirroring() &&
      MirrorsUpTo(from, to, source.buffer_start + static_cast<int64_t>(source.read_position))) {
    // The bytes the copy would get are the file's own, where it holds them already.
    mirror_.bytes += static_cast<int64_t>(bytes);
    source.read_position += bytes;
    source.last_piece = LinePiece::kWhole;
    err_code_ = {};
    console_.SelectOutput(OutputTarget::Screen());
    return;
  }
  const std::string_view passed(source.read_buffer.get() + source.read_position, bytes);
  // A short run is copied in where there is room: the path of a listing dense with stamps.
  // One that goes on from the last piece joins it.
  Slot* sink = bytes < kShortestPiece || !Gathering() ? SlotWithRoom(to, bytes) : nullptr;
  if (sink != nullptr && Gathering() && sink->borrows_from == from &&
      sink->write_buffer.ExtendLastPiece(passed)) {
    err_code_ = {};
  } else if (sink != nullptr) {
    sink->write_buffer.append(passed);
    err_code_ = {};
  } else if (!Borrowed(from, to, passed)) {
    AppendToChannel(to, passed, {});
  }
  source.read_position += bytes;
  source.last_piece = LinePiece::kWhole;
  console_.SelectOutput(OutputTarget::Screen());
}

void ChannelTable::PassReadLine(int from, int to, std::string_view start) {
  if (!Mirroring() || from < 1 || from > kChannels || OpenSlot(from) == nullptr ||
      !MirrorsUpTo(from, to, slots_[static_cast<size_t>(from)].line_start)) {
    WriteLineWithRest(to, start, from);
    return;
  }
  Slot& source = slots_[static_cast<size_t>(from)];
  const auto offset = [&source] {
    return source.buffer_start + static_cast<int64_t>(source.read_position);
  };
  // The line read so far, its line end too when it was whole, is the file's own.
  int64_t line_start = source.line_start;
  std::string piece;
  while (LastLinePiece(from) == LinePiece::kCut) {
    mirror_.bytes = offset() - mirror_.start;
    // The rest goes by in the read-ahead it lies in, read again when used up.
    const bool ready =
        source.read_position < source.read_end || FillReadBuffer(source) == Fill::kReady;
    const std::string_view ahead = ready ? ReadAhead(from) : std::string_view();
    const size_t text = std::min(ahead.find(kCarriageReturn), ahead.size());
    source.read_position += text;
    if (text > 0 && text == ahead.size()) continue;
    mirror_.bytes = offset() - mirror_.start;
    ReadLine(from, piece);
    line_start = source.line_start;
    start = piece;
  }
  const int64_t taken = offset() - line_start;
  if (taken == static_cast<int64_t>(start.size()) + 2) {
    mirror_.bytes = offset() - mirror_.start;
    err_code_ = {};
    console_.SelectOutput(OutputTarget::Screen());
    return;
  }
  // A lone CR, or no line end at all: the copy's CR LF differs, and is written after what
  // the copy stands for.
  mirror_.bytes = line_start - mirror_.start;
  WriteLine(to, start);
}

int64_t ChannelTable::PassLoneCrLines(int from, int to, LineMark mark) {
  const std::string_view ahead = ReadAhead(from);
  int64_t lines = 0;
  const char* const begin = ahead.data();
  const char* at = begin;
  // The byte after a CR is in the read-ahead: whether an LF follows is known.
  const char* const last = ahead.empty() ? begin : begin + ahead.size() - 1;
  const size_t marked = mark.column + mark.text.size();
  // The sink is looked up once: each line only asks for room.
  Slot* const sink = SlotWithRoom(to, 0);
  // As in PlainLinesOf: a short read-ahead goes line by line without asking.
  const WideSteps* const steps = PlatformSizes().plain_line_search == PlainLineSearch::kWideSteps &&
                                         ahead.size() > kPlainStretch
                                     ? PlatformWideSteps()
                                     : nullptr;
  const int wide_mark = mark.text.empty() ? -1 : static_cast<unsigned char>(mark.text[0]);
  for (;;) {
    // Most lines go in wide steps; the one they stop at is looked at by itself below.
    if (steps != nullptr && sink != nullptr) {
      size_t room = 0;
      char* const tail = sink->write_buffer.Tail(room);
      const LoneCrRun run = steps->lone_cr_lines(reinterpret_cast<const unsigned char*>(at),
                                                 ahead.size() - static_cast<size_t>(at - begin),
                                                 wide_mark, tail, room);
      sink->write_buffer.Commit(run.written);
      at += run.read;
      lines += static_cast<int64_t>(run.lines);
    }
    const auto* end =
        static_cast<const char*>(std::memchr(at, kCarriageReturn, static_cast<size_t>(last - at)));
    if (end == nullptr || end[1] == kLineFeed) break;
    const std::string_view line(at, static_cast<size_t>(end - at));
    // The mark's first byte looked at before the rest: most lines differ there.
    if (!mark.text.empty() && line.size() >= marked && line[mark.column] == mark.text[0] &&
        line.substr(mark.column, mark.text.size()) == mark.text) {
      break;
    }
    if (sink != nullptr && sink->write_buffer.HasRoom(line.size() + 2)) {
      sink->write_buffer.AppendWithLineFeed({at, line.size() + 1});
    } else {
      AppendToChannel(to, line, "\r\n");
    }
    at = end + 1;
    ++lines;
  }
  Slot& source = slots_[static_cast<size_t>(from)];
  source.read_position += static_cast<size_t>(at - begin);
  source.last_piece = LinePiece::kWhole;
  err_code_ = {};
  console_.SelectOutput(OutputTarget::Screen());
  return lines;
}

void ChannelTable::WriteCutLine(int to, std::string_view start, int from) {
  WriteText(to, start);
  std::string piece;
  while (LastLinePiece(from) == LinePiece::kCut) {
    // The rest of the line goes out from the read-ahead it lies in, read again when used up,
    // not copied out piece by piece; its end is read as ReadLine reads it.
    Slot& source = slots_[static_cast<size_t>(from)];
    const bool ready =
        source.read_position < source.read_end || FillReadBuffer(source) == Fill::kReady;
    const std::string_view ahead = ready ? ReadAhead(from) : std::string_view();
    const size_t text = std::min(ahead.find(kCarriageReturn), ahead.size());
    if (text > 0) {
      if (!Borrowed(from, to, ahead.substr(0, text)))
        AppendToChannel(to, ahead.substr(0, text), {});
      source.read_position += text;
      if (text == ahead.size()) continue;
    }
    ReadLine(from, piece);
    WriteText(to, piece);
  }
  WriteLine(to, "");
}

void ChannelTable::ReadLineFrom(Slot& slot, std::string& line) {
  slot.last_piece = LinePiece::kWhole;
  if (slot.data_end == DataEnd::kEndMarkSeen) {
    Fail(err::kEndOfData);
    return;
  }
  for (;;) {
    const Fill fill = slot.read_position < slot.read_end ? Fill::kReady : FillReadBuffer(slot);
    if (fill == Fill::kEndOfData) Fail(err::kEndOfData);
    if (fill != Fill::kReady) return;
    const char* begin = slot.read_buffer.get() + slot.read_position;
    // One byte past the room left is looked at too: a line that fills the piece exactly and
    // ends there is whole.
    const size_t room = line_piece_ - line.size();
    const size_t window = std::min(slot.read_end - slot.read_position, room + 1);
    const char* end = begin + window;
    // The line stops at the first CR, or at the end mark found when the buffer was filled:
    // one memchr a line, not a byte loop, as this is the hot path of both programs.
    const char* search_end = begin + std::min(window, slot.end_mark - slot.read_position);
    const void* carriage_return =
        std::memchr(begin, kCarriageReturn, static_cast<size_t>(search_end - begin));
    const char* stop =
        carriage_return != nullptr ? static_cast<const char*>(carriage_return) : search_end;
    const size_t taken = static_cast<size_t>(stop - begin);
    if (taken > room) {
      // The line goes on past the piece: the rest waits for the next ReadLine.
      line.append(begin, room);
      slot.read_position += room;
      slot.last_piece = LinePiece::kCut;
      return;
    }
    line.append(begin, taken);
    slot.read_position += taken;
    if (stop == end) continue;
    if (*stop == kCtrlZ) {
      // Left unread, also when it is the line's first byte: the data ends here.
      slot.data_end = DataEnd::kEndMarkSeen;
      Fail(err::kEndOfData);
      return;
    }
    ++slot.read_position;
    break;
  }
  const Fill fill = slot.read_position < slot.read_end ? Fill::kReady : FillReadBuffer(slot);
  if (fill == Fill::kEndOfData) Fail(err::kEndOfData);
  if (fill != Fill::kReady) return;
  const char next = slot.read_buffer[slot.read_position];
  if (next == kLineFeed) {
    ++slot.read_position;
  } else if (next == kCtrlZ) {
    slot.data_end = DataEnd::kEndMarkSeen;
    Fail(err::kEndOfData);
  }
}

int ChannelTable::AtEndOfData(int channel) {
  Slot* slot = Lookup(channel);
  if (slot == nullptr) return -1;
  // What follows the end mark is no data, however many times the channel is asked.
  if (slot->data_end == DataEnd::kEndMarkSeen) return -1;
  if (slot->read_position == slot->read_end && FillReadBuffer(*slot) != Fill::kReady) return -1;
  if (slot->read_buffer[slot->read_position] == kCtrlZ) {
    ++slot->read_position;
    slot->data_end = DataEnd::kEndMarkSeen;
    return -1;
  }
  return 0;
}

void ChannelTable::CloseFile(int channel) {
  if (Slot* slot = Lookup(channel)) (void)CloseSlot(*slot);
}

void ChannelTable::CloseAll() {
  err_code_ = {};
  for (int channel = kChannels; channel >= 1; --channel) {
    Slot* slot = OpenSlot(channel);
    if (slot != nullptr && CloseSlot(*slot) != FailureCode::kNone) return;
  }
}

void ChannelTable::NameFile(std::string_view old_name, std::string_view new_name) {
  err_code_ = {};
  if (const DosErrorNumber error = RenameDosName(files_, old_name, new_name); error != dos::kNone) {
    // DOS refuses a rename onto an existing name as access denied.
    Fail(error == dos::kRenameTarget ? dos::kAccessDenied : error);
  }
}

void ChannelTable::SyncFile(int channel) {
  Slot* slot = Lookup(channel);
  if (slot == nullptr) return;
  (void)FlushWrites(*slot);
  if (const DosErrorNumber error = files_.Sync(slot->fd); error != dos::kNone) {
    RecordFault(*slot, error);
  }
}

FailureCode ChannelTable::ChannelFault(int channel) const {
  if (channel < 1 || channel > kChannels) return {};
  return slots_[static_cast<size_t>(channel)].fault;
}

bool ChannelTable::ReadAheadMore(int channel) {
  // What keeps a copy unwritten across the read-ahead's ends; where copies are written from
  // their first line on, a cut line is read as the line by line steps read it.
  if (!Mirroring()) return false;
  Slot* slot = OpenSlot(channel);
  if (slot == nullptr || slot->use != Use::kInput) return false;
  if (slot->read_buffer == nullptr) return FillReadBuffer(*slot) == Fill::kReady;
  const size_t kept = slot->read_end - slot->read_position;
  if (slot->end_mark < slot->read_end || slot->data_end == DataEnd::kEndMarkSeen ||
      kept > slot->read_capacity / 2) {
    return false;
  }
  // Pieces of pending writes point into the read-ahead about to move.
  if (Gathering()) FlushBorrowers(*slot);
  char* buffer = slot->read_buffer.get();
  std::memmove(buffer, buffer + slot->read_position, kept);
  slot->buffer_start += static_cast<int64_t>(slot->read_position);
  slot->read_position = 0;
  slot->read_end = kept;
  slot->end_mark = kept;
  const SysResult<size_t> got = files_.Read(slot->fd, buffer + kept, slot->read_capacity - kept);
  if (!got.ok()) {
    RecordFault(*slot, got.error);
    return false;
  }
  if (got.value == 0) {
    slot->digest.MarkEnd();
    return false;
  }
  if (slot->digested) slot->digest.Add(buffer + kept, got.value);
  slot->read_end = kept + got.value;
  const void* end_mark = std::memchr(buffer + kept, kCtrlZ, got.value);
  if (end_mark != nullptr) slot->digest.MarkEndOfData();
  slot->end_mark = end_mark != nullptr
                       ? static_cast<size_t>(static_cast<const char*>(end_mark) - buffer)
                       : slot->read_end;
  return true;
}

void ChannelTable::MirrorInput(int from, int to) {
  if (!Mirroring()) return;
  Slot* source = OpenSlot(from);
  Slot* sink = OpenSlot(to);
  if (source == nullptr || sink == nullptr || source->use != Use::kInput ||
      sink->use != Use::kOutput || !sink->write_buffer.empty() || sink->written_end != 0) {
    return;
  }
  if (!EndMirror(slots_[static_cast<size_t>(mirror_.sink)], MirrorEnd::kSinkOnly)) return;
  mirror_ = {to, from, source->buffer_start + static_cast<int64_t>(source->read_position), 0};
}

void ChannelTable::AbandonFile(int channel) {
  if (Slot* slot = OpenSlot(channel)) {
    if (mirror_.sink == channel) mirror_ = {};
    slot->write_buffer.clear();
    slot->borrows_from = 0;
    (void)CloseSlot(*slot);
  }
}

bool ChannelTable::EndMirror(const Slot& slot, MirrorEnd end) {
  const int channel = static_cast<int>(&slot - slots_.data());
  if (!Mirroring() || mirror_.sink == 0 ||
      (channel != mirror_.sink && (end == MirrorEnd::kSinkOnly || channel != mirror_.source))) {
    return true;
  }
  Slot& source = slots_[static_cast<size_t>(mirror_.source)];
  Slot& sink = slots_[static_cast<size_t>(mirror_.sink)];
  int64_t offset = mirror_.start;
  int64_t left = mirror_.bytes;
  mirror_ = {};
  while (left > 0) {
    const SysResult<size_t> copied =
        files_.CopyRange(source.fd, offset, sink.fd, static_cast<size_t>(left));
    if (copied.error == dos::kInvalidFunction) return CopyByHand(source, sink, offset, left);
    if (!copied.ok()) {
      RecordFault(sink, WriteFailure(copied.error));
      return false;
    }
    // The listing lost bytes it was read with: the copy cannot be made of it.
    if (copied.value == 0) {
      RecordFault(source, dos::kDataError);
      RecordFault(sink, dos::kDataError);
      return false;
    }
    offset += static_cast<int64_t>(copied.value);
    left -= static_cast<int64_t>(copied.value);
    sink.written_end += static_cast<int64_t>(copied.value);
  }
  return true;
}

bool ChannelTable::CopyByHand(Slot& source, Slot& sink, int64_t offset, int64_t size) {
  // A block of its own: the copy's pending writes wait behind what is copied.
  constexpr size_t kMostBlock = 64 * 1024;
  const size_t room = std::min(buffer_size_, kMostBlock);
  const std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(room);
  const SysResult<int64_t> resume = files_.Seek(source.fd, 0, SeekFrom::kCurrent);
  if (!resume.ok()) {
    RecordFault(sink, resume.error);
    return false;
  }
  bool copied = files_.Seek(source.fd, offset, SeekFrom::kStart).ok();
  while (copied && size > 0) {
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(room)));
    const SysResult<size_t> got = files_.Read(source.fd, block.get(), wanted);
    if (!got.ok() || got.value == 0) {
      RecordFault(source, got.ok() ? dos::kDataError : got.error);
      RecordFault(sink, got.ok() ? dos::kDataError : got.error);
      copied = false;
      break;
    }
    copied = WriteOut(sink, std::string_view(block.get(), got.value));
    size -= static_cast<int64_t>(got.value);
  }
  if (!files_.Seek(source.fd, resume.value, SeekFrom::kStart).ok()) {
    RecordFault(source, dos::kDataError);
    return false;
  }
  return copied;
}

void ChannelTable::DigestReads(int channel) {
  if (Slot* slot = OpenSlot(channel)) slot->digested = true;
}

const ReadDigest& ChannelTable::ChannelDigest(int channel) const {
  static const ReadDigest kNothingRead;
  if (channel < 1 || channel > kChannels) return kNothingRead;
  return slots_[static_cast<size_t>(channel)].digest;
}

SysResult<FileStatus> ChannelTable::ChannelStatus(int channel) {
  Slot* slot = Lookup(channel);
  // No file open on the channel (err::kBadChannel): no handle to ask.
  if (slot == nullptr) return {{}, dos::kInvalidHandle};
  return files_.StatusOf(slot->fd);
}

TemporaryEnd ChannelTable::ReplaceFile(std::string_view from, std::string_view to) {
  err_code_ = {};
  const ResolvedName source = ResolveDosName(files_, from);
  if (source.status != NameStatus::kFound) {
    Fail(source.status == NameStatus::kNew ? dos::kFileNotFound : dos::kPathNotFound);
    return TemporaryEnd::kRenameRefused;
  }
  const ResolvedName target = ResolveDosName(files_, to);
  if (target.status == NameStatus::kDirectoryMissing) {
    Fail(dos::kPathNotFound);
    return TemporaryEnd::kRenameRefused;
  }
  const TemporaryResult result = replacer_.ReplaceByTemporary(source.path, target.path);
  Fail(result.error);
  return result.end;
}

ChannelTable::Slot* ChannelTable::Lookup(int channel) {
  err_code_ = {};
  Slot* slot = OpenSlot(channel);
  if (slot == nullptr) Fail(err::kBadChannel);
  return slot;
}

ChannelTable::Slot* ChannelTable::OpenSlot(int channel) {
  if (channel < 1 || channel > kChannels) return nullptr;
  Slot& slot = slots_[static_cast<size_t>(channel)];
  return slot.use == Use::kClosed ? nullptr : &slot;
}

bool ChannelTable::ChannelIsFree(int channel) {
  if (channel < 1 || channel > kChannels) {
    Fail(err::kBadChannel);
    return false;
  }
  if (slots_[static_cast<size_t>(channel)].use != Use::kClosed) {
    Fail(err::kChannelInUse);
    return false;
  }
  return true;
}

void ChannelTable::Install(int channel, int fd, const std::string& path, Use use, Access access,
                           int64_t size) {
  Slot& slot = slots_[static_cast<size_t>(channel)];
  slot = Slot{};
  slot.use = use;
  slot.access = access;
  slot.fd = fd;
  slot.path = path;
  // A buffer that holds the whole file and the end after it, in one read: a short file gets
  // no large buffer. A file that grows meanwhile is read in more steps.
  constexpr size_t kSmallestRead = 4096;
  slot.read_capacity = buffer_size_;
  if (size >= 0 && static_cast<uint64_t>(size) < buffer_size_) {
    slot.read_capacity =
        std::min(buffer_size_, std::max(static_cast<size_t>(size) + 1, kSmallestRead));
  }
}

SysResult<int64_t> ChannelTable::PositionBehindText(int fd) {
  const SysResult<int64_t> end = files_.Seek(fd, 0, SeekFrom::kEnd);
  if (!end.ok()) return end;
  int64_t position = end.value;
  std::array<char, 4096> chunk;
  while (position > 0) {
    const int64_t size = std::min<int64_t>(position, static_cast<int64_t>(chunk.size()));
    const int64_t start = position - size;
    const SysResult<int64_t> moved = files_.Seek(fd, start, SeekFrom::kStart);
    if (!moved.ok()) return moved;
    const SysResult<size_t> got = files_.Read(fd, chunk.data(), static_cast<size_t>(size));
    if (!got.ok()) return {-1, got.error};
    size_t kept = got.value;
    while (kept > 0 && chunk[kept - 1] == kCtrlZ) --kept;
    position = start + static_cast<int64_t>(kept);
    if (kept > 0 || got.value < static_cast<size_t>(size)) break;
  }
  return files_.Seek(fd, position, SeekFrom::kStart);
}

void ChannelTable::Fail(FailureCode code) {
  if (err_code_ == FailureCode::kNone) err_code_ = code;
}

void ChannelTable::RecordFault(Slot& slot, FailureCode code) {
  Fail(code);
  if (slot.fault == FailureCode::kNone) slot.fault = code;
}

ChannelTable::Fill ChannelTable::FillReadBuffer(Slot& slot) {
  if (slot.read_position < slot.read_end) return Fill::kReady;
  if (slot.access == Access::kWrite) {
    RecordFault(slot, dos::kAccessDenied);
    return Fill::kFailed;
  }
  // Pending writes go out first, so that the read sees the file as written, and so do those
  // that point into the read-ahead about to be read over.
  (void)FlushWrites(slot);
  if (Gathering()) FlushBorrowers(slot);
  // Not zeroed, as the write buffer: only what a read fills is ever looked at.
  if (slot.read_buffer == nullptr)
    slot.read_buffer = std::make_unique_for_overwrite<char[]>(slot.read_capacity);
  slot.buffer_start += static_cast<int64_t>(slot.read_end);
  slot.read_position = 0;
  slot.read_end = 0;
  slot.end_mark = 0;
  const SysResult<size_t> got = files_.Read(slot.fd, slot.read_buffer.get(), slot.read_capacity);
  if (!got.ok()) {
    RecordFault(slot, got.error);
    return Fill::kFailed;
  }
  if (got.value == 0) {
    slot.digest.MarkEnd();
    return Fill::kEndOfData;
  }
  if (slot.digested) slot.digest.Add(slot.read_buffer.get(), got.value);
  slot.read_end = got.value;
  const void* end_mark = std::memchr(slot.read_buffer.get(), kCtrlZ, got.value);
  if (end_mark != nullptr) slot.digest.MarkEndOfData();
  slot.end_mark =
      end_mark != nullptr
          ? static_cast<size_t>(static_cast<const char*>(end_mark) - slot.read_buffer.get())
          : got.value;
  return Fill::kReady;
}

bool ChannelTable::GiveBackReadAhead(Slot& slot) {
  const size_t unread = slot.read_end - slot.read_position;
  slot.read_position = 0;
  slot.read_end = 0;
  slot.end_mark = 0;
  if (unread == 0) return true;
  const SysResult<int64_t> moved =
      files_.Seek(slot.fd, -static_cast<int64_t>(unread), SeekFrom::kCurrent);
  if (!moved.ok()) {
    RecordFault(slot, moved.error);
    return false;
  }
  return true;
}

bool ChannelTable::WriteOut(Slot& slot, std::string_view bytes) {
  if (bytes.empty()) return true;
  WritePiece piece{bytes.data(), bytes.size()};
  return WriteOutPieces(slot, &piece, 1);
}

bool ChannelTable::WriteOutPieces(Slot& slot, WritePiece* pieces, size_t count) {
  while (count > 0) {
    const SysResult<size_t> written = count == 1 ? files_.Write(slot.fd, pieces->data, pieces->size)
                                                 : files_.WriteGathered(slot.fd, pieces, count);
    if (!written.ok()) {
      RecordFault(slot, WriteFailure(written.error));
      return false;
    }
    // A system may write less per call than asked (Linux stops near 2 GiB): the rest goes
    // on. Only a write that takes nothing means the disk is full, as under DOS.
    if (written.value == 0) {
      RecordFault(slot, err::kDiskFull);
      return false;
    }
    slot.written_end += static_cast<int64_t>(written.value);
    // No piece is empty: each one written whole is left behind.
    size_t left = written.value;
    while (count > 0 && left >= pieces->size) {
      left -= pieces->size;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->data += left;
      pieces->size -= left;
    }
  }
  return true;
}

bool ChannelTable::FlushWrites(Slot& slot) {
  if (!EndMirror(slot, MirrorEnd::kSinkOnly)) return false;
  PendingWrites& pending = slot.write_buffer;
  if (pending.empty()) return true;
  bool written = true;
  if (Gathering() && pending.HasPieces()) {
    size_t count = 0;
    WritePiece* pieces = pending.Pieces(count);
    written = WriteOutPieces(slot, pieces, count);
  } else {
    written = WriteOut(slot, pending);
  }
  pending.clear();
  slot.borrows_from = 0;
  return written;
}

void ChannelTable::FlushBorrowers(const Slot& source) {
  const int channel = static_cast<int>(&source - slots_.data());
  for (Slot& slot : slots_) {
    if (slot.borrows_from == channel) (void)FlushWrites(slot);
  }
}

bool ChannelTable::Borrowed(int from, int to, std::string_view bytes) {
  const size_t most_pieces = PlatformSizes().write_pieces;
  if (!Gathering()) return false;
  Slot* sink = OpenSlot(to);
  if (sink == nullptr || sink->use != Use::kOutput || sink->read_end != 0) return false;
  if (sink->borrows_from == from && sink->write_buffer.ExtendLastPiece(bytes)) {
    err_code_ = {};
    return true;
  }
  if (bytes.size() < kShortestPiece) return false;
  if (sink->borrows_from != 0 && sink->borrows_from != from) (void)FlushWrites(*sink);
  if (!sink->write_buffer.Borrow(bytes, most_pieces)) {
    (void)FlushWrites(*sink);
    if (!sink->write_buffer.Borrow(bytes, most_pieces)) return false;
  }
  sink->borrows_from = from;
  err_code_ = {};
  return true;
}

FailureCode ChannelTable::CloseSlot(Slot& slot) {
  (void)FlushWrites(slot);
  if (Gathering()) FlushBorrowers(slot);
  (void)EndMirror(slot, MirrorEnd::kSinkOrSource);
  const int fd = slot.fd;
  const FailureCode fault = slot.fault;
  const int64_t written_end = slot.written_end;
  const std::string path = std::move(slot.path);
  const ReadDigest digest = slot.digest;
  slot = Slot{};
  slot.fault = fault;
  slot.digest = digest;
  // The platform releases the descriptor even when it reports an error (data that did not
  // reach the disk), so the channel is closed either way and the error is a fault.
  if (const DosErrorNumber error = files_.Close(fd); error != dos::kNone) {
    RecordFault(slot, error);
    return FailureOf(error);
  }
  // A file shorter than what was written to it lost bytes reported written: a full disk
  // behind a cache (DOS reports one so), which shows only once the file is closed.
  if (fault == FailureCode::kNone && written_end > 0) {
    const SysResult<FileStatus> status = files_.StatusForKind(path, LinkHandling::kNoFollow);
    if (status.ok() && status.value.identity.size < written_end) {
      RecordFault(slot, err::kDiskFull);
      return FailureOf(err::kDiskFull);
    }
  }
  return {};
}

}  // namespace board
