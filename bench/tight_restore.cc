// SPDX-License-Identifier: MIT
// The yardstick of the listing benchmark: the same restore and the same file dance as zendup
// (a new copy beside the listing, flushed, the listing leased, a hard-link backup, the copy
// renamed over the listing, the directory flushed), written as tightly as we can: memchr over
// a large read buffer, runs of unchanged lines sent as one piece, output gathered by writev.
// It is not product code; the benchmark checks that its result equals zendup's.
// Usage: tight_restore LISTING
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kReadSize = 1 << 20;
constexpr int kMaxSegments = 1024;
constexpr char kStampMark[] = "\xF0 WARNING:";
constexpr size_t kMarkColumn = 33;  // where the mark starts, counted from 0
constexpr size_t kMarkLength = sizeof kStampMark - 1;
constexpr size_t kPrefixLength = 33;
constexpr char kLineEnd[] = "\r\n";

// Output pieces, sent with writev when the table fills or before the buffer moves.
class Gather {
 public:
  explicit Gather(int fd) : fd_(fd) {}
  void Add(const char* data, size_t size) {
    if (size == 0) return;
    if (count_ == kMaxSegments) Send();
    segments_[count_++] = {const_cast<char*>(data), size};
  }
  void Send() {
    int first = 0;
    while (first < count_ && ok_) {
      ssize_t written = ::writev(fd_, segments_ + first, count_ - first);
      if (written <= 0) {
        ok_ = false;
        break;
      }
      while (first < count_ && static_cast<size_t>(written) >= segments_[first].iov_len) {
        written -= static_cast<ssize_t>(segments_[first].iov_len);
        ++first;
      }
      if (first < count_) {
        segments_[first].iov_base = static_cast<char*>(segments_[first].iov_base) + written;
        segments_[first].iov_len -= static_cast<size_t>(written);
      }
    }
    count_ = 0;
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  iovec segments_[kMaxSegments];
  int count_ = 0;
  bool ok_ = true;
};

// A line in the buffer: its text and where the next line begins.
struct Line {
  const char* text;
  size_t length;
  const char* next;
  bool ends_in_cr_lf;
};

// The line at `at`, or false when it is not complete in [at, end) and more data may follow.
bool LineAt(const char* at, const char* end, bool at_eof, Line& line) {
  const char* cr = static_cast<const char*>(std::memchr(at, '\r', static_cast<size_t>(end - at)));
  if (cr == nullptr) {
    if (!at_eof) return false;
    line = {at, static_cast<size_t>(end - at), end, false};
    return true;
  }
  if (cr + 1 == end && !at_eof) return false;  // an LF may follow in the next block
  const bool lf = cr + 1 < end && cr[1] == '\n';
  line = {at, static_cast<size_t>(cr - at), cr + 1 + (lf ? 1 : 0), lf};
  return true;
}

// The stamper's continuation line: 31 blanks and the mark; any other line is an entry.
bool Continues(const Line& line) {
  constexpr size_t kMarkAt = 31;
  if (line.length <= kMarkAt || line.text[kMarkAt] != '|') return false;
  for (size_t i = 0; i < kMarkAt; ++i) {
    if (line.text[i] != ' ') return false;
  }
  return true;
}

bool Stamped(const Line& line) {
  return line.length >= kMarkColumn + kMarkLength &&
         std::memcmp(line.text + kMarkColumn, kStampMark, kMarkLength) == 0;
}

struct Counts {
  long lines = 0;
  long removed = 0;
};

// Copies the listing into the copy, restoring stamped entries.
bool Restore(int in, int out, Counts& counts) {
  std::vector<char> buffer(2 * kReadSize);
  Gather gather(out);
  size_t filled = 0;
  size_t position = 0;
  bool at_eof = false;
  bool wrote_any = false;
  while (true) {
    if (!at_eof) {
      if (buffer.size() - filled < kReadSize) buffer.resize(buffer.size() * 2);
      const ssize_t got = ::read(in, buffer.data() + filled, buffer.size() - filled);
      if (got < 0) return false;
      if (got == 0) {
        at_eof = true;
      } else {
        // The first Ctrl-Z ends the data.
        const void* mark = std::memchr(buffer.data() + filled, '\x1A', static_cast<size_t>(got));
        filled += static_cast<size_t>(got);
        if (mark != nullptr) {
          filled = static_cast<size_t>(static_cast<const char*>(mark) - buffer.data());
          at_eof = true;
        }
      }
    }
    const char* at = buffer.data() + position;
    const char* end = buffer.data() + filled;
    const char* run = at;  // unchanged lines that already end in CR LF, sent as one piece
    Line line;
    while (at < end && LineAt(at, end, at_eof, line)) {
      Line continuation;
      if (Stamped(line) && line.next < end) {
        if (!LineAt(line.next, end, at_eof, continuation)) break;
        gather.Add(run, static_cast<size_t>(at - run));
        gather.Add(line.text, kPrefixLength);
        ++counts.removed;
        if (!Continues(continuation)) {
          // An entry of its own: it is looked at as the next line.
          gather.Add(kLineEnd, 2);
          ++counts.lines;
          at = run = line.next;
          continue;
        }
        if (continuation.length > kPrefixLength) {
          gather.Add(continuation.text + kPrefixLength, continuation.length - kPrefixLength);
        }
        gather.Add(kLineEnd, 2);
        counts.lines += 2;
        at = run = continuation.next;
        continue;
      }
      if (Stamped(line) && !at_eof) break;  // its continuation is still to come
      ++counts.lines;
      if (!line.ends_in_cr_lf) {
        gather.Add(run, static_cast<size_t>(line.text + line.length - run));
        gather.Add(kLineEnd, 2);
        at = run = line.next;
        continue;
      }
      at = line.next;
    }
    gather.Add(run, static_cast<size_t>(at - run));
    wrote_any = wrote_any || at != buffer.data() + position;
    gather.Send();
    if (!gather.ok()) return false;
    if (at_eof && at >= end) break;
    position = static_cast<size_t>(at - buffer.data());
    std::memmove(buffer.data(), buffer.data() + position, filled - position);
    filled -= position;
    position = 0;
  }
  if (!wrote_any) {
    // An empty listing still gives the one empty line the scan writes.
    gather.Add(kLineEnd, 2);
    gather.Send();
  }
  return gather.ok();
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

int Fail(const char* what) {
  std::perror(what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tight_restore LISTING\n");
    return 64;
  }
  const std::string listing = argv[1];
  const std::string copy = listing + ".###";
  const std::string backup = listing + ".BAK";
  const int in = ::open(listing.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(listing.c_str());
  struct stat scanned {};
  if (::fstat(in, &scanned) != 0) return Fail("fstat");
  ::unlink(copy.c_str());
  const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return Fail(copy.c_str());
  Counts counts;
  if (!Restore(in, out, counts)) return Fail("restore");
  ::close(in);
  if (counts.removed == 0) {
    ::close(out);
    ::unlink(copy.c_str());
    return 0;
  }
  if (::fsync(out) != 0) return Fail("fsync");
  (void)::fchown(out, scanned.st_uid, scanned.st_gid);
  if (::fchmod(out, scanned.st_mode & 07777) != 0) return Fail("fchmod");
  ::close(out);

  // The same checks the real replacement makes: a lease, the identity, then link and rename.
  const int held = ::open(listing.c_str(), O_RDONLY | O_CLOEXEC);
  if (held < 0) return Fail(listing.c_str());
  const bool leased = ::fcntl(held, F_SETLEASE, F_WRLCK) == 0;
  struct stat now {};
  if (::fstat(held, &now) != 0 || now.st_ino != scanned.st_ino || now.st_size != scanned.st_size) {
    std::fprintf(stderr, "the listing changed\n");
    return 1;
  }
  ::unlink(backup.c_str());
  if (::link(listing.c_str(), backup.c_str()) != 0) return Fail("link");
  if (::rename(copy.c_str(), listing.c_str()) != 0) return Fail("rename");
  const int directory = ::open(DirectoryOf(listing).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    (void)::fsync(directory);
    ::close(directory);
  }
  if (leased) (void)::fcntl(held, F_SETLEASE, F_UNLCK);
  ::close(held);
  std::printf("%ld lines, %ld removed\n", counts.lines, counts.removed);
  return 0;
}
