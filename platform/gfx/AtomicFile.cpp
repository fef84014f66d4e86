// Atomic file replacement: link resolution, permission transfer, temporary file and rename.
#include "platform/gfx/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gfx {

namespace {

// Bytes written between two early writeback requests.
constexpr uint64_t kWritebackChunk = 4u << 20;

// Linux gives up on a path after this many links (ELOOP); so do we.
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows links one by one rather than with realpath, so that a dangling link still names its target.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || size_t(n) >= buf.size()) return path;
    std::string to(buf.data(), size_t(n));
    path = to[0] == '/' ? to : FolderOf(path) + "/" + to;
  }
  return path;
}

// The umask read without changing it: setting it to read it back would give files other threads create
// meanwhile the wrong mode. umask() is only the fallback for kernels without the Umask line.
mode_t NewFileMode() {
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(f);
    if (found) return 0666 & ~mode_t(mask);
  }
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& target) : target_(FollowLinks(target)) {
  std::string name = target_.substr(target_.find_last_of('/') + 1);
  std::string tmpl = FolderOf(target_) + "/." + name + ".vantrel-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  temp_ = buf.data();
  struct stat st {};
  replacing_ = ::stat(target_.c_str(), &st) == 0;
  if (replacing_) {
    // Owner first: chown may clear set-id bits, which the chmod then restores. Not being allowed to give
    // the file away is normal for a user and leaves it ours.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) (void)!::fchown(fd_, st.st_uid, st.st_gid);
    if (::fchmod(fd_, st.st_mode & 07777) != 0) Fail(errno);
  } else if (::fchmod(fd_, NewFileMode()) != 0) {
    Fail(errno);
  }
}

void TAtomicFile::Fail(int err) {
  if (error_.empty()) error_ = std::strerror(err);
}

bool TAtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0 || !error_.empty()) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : ENOSPC);
      return false;
    }
    p += n;
    size -= size_t(n);
    written_ += uint64_t(n);
  }
  // Start the disk writes while the rest is still being encoded, so that Commit's fsync waits only for the
  // tail instead of the whole file; a new file is not synced, so nothing is gained by starting them early.
  if (replacing_ && written_ - flushed_ >= kWritebackChunk) {
    ::sync_file_range(fd_, off_t(flushed_), off_t(written_ - flushed_), SYNC_FILE_RANGE_WRITE);
    flushed_ = written_;
  }
  return true;
}

bool TAtomicFile::Commit() {
  if (fd_ < 0) return false;
  // Syncing before the rename is what keeps the old file's contents if the machine goes down right after;
  // a new file has no old contents to keep, and its sync would cost a large save the whole disk write.
  if (replacing_ && error_.empty() && ::fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
  if (error_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
  if (!error_.empty()) {
    ::unlink(temp_.c_str());
    return false;
  }
  if (!replacing_) return true;
  // The rename itself is durable only once the folder is synced; a folder that refuses leaves it pending.
  int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void TAtomicFile::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
}

}  // namespace gfx
