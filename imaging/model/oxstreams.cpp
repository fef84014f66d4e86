// Stream classes and the checked reader (see oxstreams.h).
#include "imaging/model/oxstreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "imaging/model/OrvexError.h"

namespace ox {

namespace {

// Computes an absolute position from the base the origin names (0, the current position or the
// end) and clamps it to [0, INT64_MAX]; for example pos 10, soCurrent, offset -25 gives -15, which
// becomes 0.
int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t pos, int64_t end) {
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos : end;
  // Saturate instead of overflowing on absurd offsets.
  if (offset > 0 && base > INT64_MAX - offset) return INT64_MAX;
  const int64_t target = base + offset;
  return target < 0 ? 0 : target;
}

}  // namespace

int64_t TOXStream::Size() {
  // Remembers the position, seeks to the end to learn the size, then seeks back, so a stream that
  // uses this must implement all three seek origins.
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

// --- TOXMemoryStream

int64_t TOXMemoryStream::Read(void* buffer, int64_t n) {
  const int64_t size = Size();
  if (n <= 0 || pos_ >= size) return 0;
  // Reads stop at the end; a position past the end, left by a seek, reads nothing. Example: size
  // 100, pos 90, n 20 copies 10 bytes and leaves pos at 100.
  const int64_t count = std::min(n, size - pos_);
  std::memcpy(buffer, data_.data() + pos_, size_t(count));
  pos_ += count;
  return count;
}

int64_t TOXMemoryStream::Write(const void* buffer, int64_t n) {
  if (n <= 0) return 0;
  // Written as a subtraction so the test itself cannot overflow; the resize fills any gap between
  // the old end and pos_ with zeroes, e.g. size 10, pos 20, n 4 grows to 24 with bytes 10 to 19
  // zero.
  if (pos_ > Size() - n) data_.resize(size_t(pos_ + n));
  std::memcpy(data_.data() + pos_, buffer, size_t(n));
  pos_ += n;
  return n;
}

int64_t TOXMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  // No upper clamp: the position may pass the end, and the next Write fills the gap.
  pos_ = SeekTarget(offset, origin, pos_, Size());
  return pos_;
}

void TOXMemoryStream::SetSize(int64_t size) {
  // A negative size empties the stream.
  data_.resize(size_t(std::max<int64_t>(size, 0)));
  pos_ = std::min(pos_, Size());
}

// --- TOXFileStream

namespace {
// Bytes written between two early writeback requests.
constexpr int64_t kWritebackChunk = 4 << 20;
}  // namespace

TOXFileStream::TOXFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  // O_CLOEXEC keeps the descriptor from passing to programs started with exec.
  int flags = O_CLOEXEC;
  switch (mode) {
    case fmOpenRead: flags |= O_RDONLY; break;
    case fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
  }
  // Retried while a signal interrupts the call; the 0666 mode is used only when the file is
  // created and is reduced by the umask.
  do fd_ = ::open(fileName.c_str(), flags, 0666);
  while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    const char* what = mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"";
    throw EOrvexError(what + fileName + "\". " + std::strerror(errno));
  }
}

TOXFileStream::~TOXFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t TOXFileStream::Read(void* buffer, int64_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < n) {
    // A single read may return fewer bytes than asked, so this loops in pieces of at most 1 GiB;
    // end of file or an error other than EINTR returns what was read so far.
    const ssize_t r = ::read(fd_, p + done, size_t(std::min<int64_t>(n - done, 1 << 30)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += r;
  }
  return done;
}

int64_t TOXFileStream::Write(const void* buffer, int64_t n) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < n) {
    // Same loop as Read: an error ends it and the short count reaches the caller, where TOXWriter
    // marks it failed.
    const ssize_t w = ::write(fd_, p + done, size_t(std::min<int64_t>(n - done, 1 << 30)));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += w;
  }
  // Start the disk writes of what is written so far while the encoder goes on, so that the final fsync of a
  // save waits for the tail only.
  unflushed_ += done;
  // With 4 MiB between requests, writes of 1 MiB each start writeback on every fourth call; offset
  // 0 with length 0 covers the file to its end, and the call does not wait.
  if (earlyWriteback_ && unflushed_ >= kWritebackChunk) {
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    unflushed_ = 0;
  }
  return done;
}

int64_t TOXFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t pos = ::lseek(fd_, 0, SEEK_CUR);
  // Position() takes this early return, costing a single lseek.
  if (origin == soCurrent && offset == 0) return pos;
  // Size() needs an fstat, so it is asked only for soEnd.
  const int64_t target = SeekTarget(offset, origin, pos, origin == soEnd ? Size() : 0);
  const off_t r = ::lseek(fd_, off_t(target), SEEK_SET);
  // When the seek fails the old position is reported and kept.
  return r < 0 ? pos : r;
}

int64_t TOXFileStream::Size() {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 ? int64_t(st.st_size) : 0;
}

void TOXFileStream::SetSize(int64_t size) {
  if (::ftruncate(fd_, off_t(std::max<int64_t>(size, 0))) != 0)
    throw EOrvexError("Cannot set the size of file \"" + fileName_ + "\". " + std::strerror(errno));
  // The file offset may lie past the shortened end; it moves to the end, as the memory stream's
  // position does.
  if (Position() > Size()) Seek(0, soEnd);
}

// --- TNulStream

void TNulStream::Advance(int64_t n) {
  // Saturates at INT64_MAX and ignores negative counts; size_ keeps the furthest position ever
  // reached.
  pos_ = n > 0 && pos_ > INT64_MAX - n ? INT64_MAX : pos_ + std::max<int64_t>(n, 0);
  size_ = std::max(size_, pos_);
}

int64_t TNulStream::Read(void*, int64_t n) {
  Advance(n);
  // Reading counts like writing: it succeeds for every byte and may extend the measured size.
  return std::max<int64_t>(n, 0);
}

int64_t TNulStream::Write(const void*, int64_t n) {
  Advance(n);
  return std::max<int64_t>(n, 0);
}

int64_t TNulStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Negated so that Seek(30, soEnd) on size 100 lands on 70; INT64_MIN has no negation in range,
  // so it maps to INT64_MAX.
  if (origin == soEnd) offset = offset == INT64_MIN ? INT64_MAX : -offset;
  pos_ = SeekTarget(offset, origin, pos_, size_);
  return pos_;
}

void TNulStream::SetSize(int64_t size) {
  size_ = std::max<int64_t>(size, 0);
  pos_ = std::min(pos_, size_);
}

// --- TOXReader

namespace {
constexpr size_t kReadAhead = 1 << 16;
constexpr size_t kDirectRead = 1 << 12;  // reads this long skip the block: one copy instead of two
}

TOXReader::TOXReader(TOXStream& stream) : mode_(TMode::Direct), stream_(&stream), origin_(stream.Position()) {}

TOXReader::TOXReader(TOXStream& stream, TBuffered, int64_t limit)
    : mode_(TMode::Buffered), stream_(&stream), origin_(stream.Position()) {
  next_ = origin_;
  const int64_t size = stream.Size();
  // The limit never reaches past the stream's end: size 1000, origin 200 and no limit give limit_
  // 1000.
  const int64_t left = size > origin_ ? size - origin_ : 0;
  limit_ = origin_ + std::clamp<int64_t>(limit, 0, left);
}

TOXReader::TOXReader(const uint8_t* data, size_t size)
    : mode_(TMode::Memory), begin_(data), cur_(data), end_(data + size) {}

bool TOXReader::Refill() {
  if (mode_ != TMode::Buffered || next_ >= limit_) return false;
  block_.resize(kReadAhead);
  // The stream is positioned before each block rather than trusted to be where the last read left
  // it.
  stream_->SetPosition(next_);
  const int64_t want = std::min<int64_t>(int64_t(kReadAhead), limit_ - next_);
  const int64_t got = std::max<int64_t>(0, stream_->Read(block_.data(), want));
  if (got == 0) {
    // Shrinking limit_ keeps Remaining from counting bytes the stream does not have.
    limit_ = next_;  // the stream is shorter than it said
    return false;
  }
  begin_ = cur_ = block_.data();
  end_ = cur_ + got;
  next_ += got;
  return true;
}

bool TOXReader::Take(uint8_t* dst, int64_t n) {
  // Nothing is copied when fewer than n bytes remain.
  if (failed_ || n < 0 || (n > end_ - cur_ && n > Remaining())) {
    Fail();
    return false;
  }
  return ReadUpTo(dst, n) == n;
}

void TOXReader::Fail() {
  failed_ = true;
  cur_ = end_;  // nothing more comes out of the window either
}

int64_t TOXReader::ReadUpToSlow(void* buffer, int64_t n) {
  // A zero-byte read succeeds; only a negative count fails.
  if (failed_ || n <= 0) {
    if (n < 0) Fail();
    return 0;
  }
  auto* dst = static_cast<uint8_t*>(buffer);
  if (mode_ == TMode::Direct) {
    // Direct mode has no window: one stream read, and a short one fails the reader while still
    // returning the partial count.
    const int64_t got = std::max<int64_t>(0, stream_->Read(dst, n));
    if (got != n) Fail();
    return got;
  }
  int64_t done = 0;
  while (done < n) {
    if (cur_ == end_) {
      // A large read past the block goes straight to the stream rather than through the block.
      if (mode_ == TMode::Buffered && n - done >= int64_t(kDirectRead) && next_ < limit_) {
        stream_->SetPosition(next_);
        const int64_t want = std::min(n - done, limit_ - next_);
        const int64_t got = std::max<int64_t>(0, stream_->Read(dst + done, want));
        next_ += got;
        done += got;
        // A short direct read ends the data here, as in Refill.
        if (got < want) limit_ = next_;
        continue;
      }
      if (!Refill()) break;
    }
    const size_t k = size_t(std::min<int64_t>(n - done, end_ - cur_));
    std::memcpy(dst + done, cur_, k);
    cur_ += k;
    done += int64_t(k);
  }
  // A partial copy stays in the caller's buffer, but the reader is failed.
  if (done != n) Fail();
  return done;
}

std::vector<uint8_t> TOXReader::ReadBytes(int64_t n) {
  // Checked before allocating, so a huge length from a corrupt header fails without reserving
  // memory.
  if (failed_ || n < 0 || n > Remaining()) {
    Fail();
    return {};
  }
  std::vector<uint8_t> out(static_cast<size_t>(n));
  if (!Take(out.data(), n)) return {};
  return out;
}

bool TOXReader::ReadInto(void* buffer, int64_t n) { return Take(static_cast<uint8_t*>(buffer), n); }

int64_t TOXReader::Remaining() {
  switch (mode_) {
    case TMode::Direct: {
      const int64_t left = stream_->Size() - stream_->Position();
      return left > 0 ? left : 0;
    }
    // Untaken bytes of the block plus the stream bytes not yet read up to the limit.
    case TMode::Buffered: return (end_ - cur_) + (limit_ - next_);
    case TMode::Memory: break;
  }
  return end_ - cur_;
}

int64_t TOXReader::Position() {
  switch (mode_) {
    case TMode::Direct: return stream_->Position() - origin_;
    // Example: origin 100, one 64 KiB block read, 100 bytes taken: next_ 65636 minus 65436 untaken
    // minus 100 gives position 100.
    case TMode::Buffered: return next_ - (end_ - cur_) - origin_;
    case TMode::Memory: break;
  }
  return cur_ - begin_;
}

bool TOXReader::Skip(int64_t n) {
  if (failed_ || n < 0 || n > Remaining()) {
    Fail();
    return false;
  }
  if (n <= end_ - cur_) {
    cur_ += n;
  } else if (mode_ == TMode::Direct) {
    stream_->Seek(n, soCurrent);
  } else {
    // Past the window the buffered reader only advances next_ and empties the window; the next
    // Refill reads from there.
    next_ += n - (end_ - cur_);
    cur_ = end_;
  }
  return true;
}

bool TOXReader::At(int64_t offset) {
  if (failed_ || offset < 0) {
    Fail();
    return false;
  }
  switch (mode_) {
    case TMode::Direct:
      if (offset > stream_->Size() - origin_) break;
      stream_->SetPosition(origin_ + offset);
      return true;
    case TMode::Buffered: {
      const int64_t target = origin_ + offset;
      if (target > limit_) break;
      const int64_t blockStart = next_ - (end_ - begin_);
      // A target inside the current block, its end included, just moves cur_; otherwise the window
      // is dropped and the next read refills at the target.
      if (begin_ && target >= blockStart && target <= next_) {
        cur_ = begin_ + (target - blockStart);
      } else {
        next_ = target;
        begin_ = cur_ = end_ = nullptr;
      }
      return true;
    }
    case TMode::Memory:
      if (offset > end_ - begin_) break;
      cur_ = begin_ + offset;
      return true;
  }
  Fail();
  return false;
}

TOXReader TOXReader::Sub(int64_t n) {
  // Starts as an empty memory reader, so a failed ReadBytes yields a reader that is failed and
  // empty.
  TOXReader sub(nullptr, 0);
  std::vector<uint8_t> bytes = ReadBytes(n);
  if (failed_) {
    sub.failed_ = true;
    return sub;
  }
  sub.block_ = std::move(bytes);
  sub.begin_ = sub.cur_ = sub.block_.data();
  sub.end_ = sub.begin_ + sub.block_.size();
  return sub;
}

const uint8_t* TOXReader::Window(size_t& available) {
  // Refills only an empty window of a reader that has not failed; available is 0 at the end of the
  // data.
  if (cur_ == end_ && !failed_) Refill();
  available = size_t(end_ - cur_);
  return cur_;
}

void TOXReader::Sync() {
  // Only buffered mode has read ahead of the reader's position.
  if (mode_ == TMode::Buffered) stream_->SetPosition(next_ - (end_ - cur_));
}

// --- TOXWriter

bool TOXWriter::Write(const void* data, int64_t n) {
  if (failed_) return false;
  // After the first short write the stream is not touched again; a count of zero or less writes
  // nothing and returns the current verdict.
  if (n > 0 && stream_.Write(data, n) != n) failed_ = true;
  return !failed_;
}

int64_t TOXWriter::TChecked::Write(const void* buffer, int64_t n) {
  // Passed on even after a failure, as the encoder asked: the writer's verdict is already taken.
  const int64_t written = w_.stream_.Write(buffer, n);
  // The stream's count is returned unchanged, so the encoder sees the short write as well.
  if (written != n) w_.failed_ = true;
  return written;
}

void TOXWriter::WriteU16LE(uint16_t v) {
  uint8_t b[2];
  StoreU16LE(b, v);
  Write(b, 2);
}

void TOXWriter::WriteU32LE(uint32_t v) {
  uint8_t b[4];
  StoreU32LE(b, v);
  Write(b, 4);
}

void TOXWriter::WriteU16BE(uint16_t v) {
  // High byte first.
  const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
  Write(b, 2);
}

void TOXWriter::WriteU32BE(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  Write(b, 4);
}

}  // namespace ox
