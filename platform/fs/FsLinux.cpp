// File facts through stat(2) (read-only means no write bit at all) and where the settings file lies.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/fs/Fs.h"

namespace platform {

namespace {

// Tried for real: permission bits say nothing for root or on read-only mounts.
bool FolderAcceptsFiles(const std::string& dir) {
  // mkostemp replaces the six X's in place, so it needs a writable buffer with a NUL at the end,
  // not the string's own storage.
  std::string tmpl = dir + "/.vantrel-probe-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(name.data());
  return true;
}

}  // namespace

std::string SettingsFilePath(const std::string& executablePath) {
  namespace fs = std::filesystem;
  fs::path exe(executablePath);
  fs::path dir = exe.parent_path();
  // For example, "/opt/app/vantrel" gives "/opt/app/vantrel.ini". stem() drops an extension, so
  // "x.bin" gives "x.ini". A bare file name has no parent folder and goes to the config folder.
  if (!dir.empty() && FolderAcceptsFiles(dir.string())) return (dir / exe.stem()).string() + ".ini";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An empty XDG_CONFIG_HOME counts as unset; when HOME is also unset, the base becomes
  // /tmp/.config.
  fs::path base = (xdg && *xdg) ? fs::path(xdg) : fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") / ".config";
  std::error_code ec;
  // The error_code overload keeps a failed creation from throwing; the path is returned either
  // way.
  fs::create_directories(base / "vantrel", ec);
  return (base / "vantrel" / "vantrel.ini").string();
}

std::string TFsLinux::SettingsPath() { return SettingsFilePath(exe_); }

TFileFacts TFsLinux::Stat(const std::string& path) {
  TFileFacts f;
  struct stat st {};
  // stat follows links. When it fails, every fact stays false or zero.
  if (::stat(path.c_str(), &st) != 0) return f;
  f.Exists = true;
  f.IsFolder = S_ISDIR(st.st_mode);
  f.ReadOnly = (st.st_mode & 0222) == 0;
  f.Size = st.st_size;
  f.Modified = st.st_mtime;
  return f;
}

bool TFsLinux::SetReadOnly(const std::string& path, bool readOnly) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // Keeps the permission, set-id and sticky bits and drops the file-type bits, so the value can go
  // to chmod.
  const mode_t mode = st.st_mode & 07777;
  mode_t wanted;
  if (readOnly) {
    wanted = mode & ~mode_t(0222);
  } else {
    // The umask can only be read by setting it, so it is set to 0 and restored straight after.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Each read bit is shifted onto the write bit beside it (04 to 02). For example, with mode
    // 0444 and umask 022, the group and others' write bits are masked away, giving 0644; with
    // umask 002 the result is 0664.
    wanted = mode | S_IWUSR | (((mode & 0044) >> 1) & ~mask);
  }
  // chmod is skipped when the bits already match, so an unchanged file reports success.
  return wanted == mode || ::chmod(path.c_str(), wanted) == 0;
}

}  // namespace platform
