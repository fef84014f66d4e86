// The running desktop's wallpaper backend, chosen by XDG_CURRENT_DESKTOP, and the commands it runs; the
// display's colour profile from its colour manager.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include <QDBusConnection>

#include "platform/desktop/ColordProfile.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/WallpaperBackends.h"

namespace platform {

namespace wallpaper {

// True only for a non-empty path the process can read.
bool Exists(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK) == 0; }

// Empty when HOME is unset.
std::string Home() {
  const char* h = std::getenv("HOME");
  return h ? h : "";
}

// Follows the XDG rule: an unset or empty XDG_CONFIG_HOME means $HOME/.config.
std::string ConfigHome() {
  const char* x = std::getenv("XDG_CONFIG_HOME");
  return x && *x ? std::string(x) : Home() + "/.config";
}

// Strips trailing newlines, carriage returns and spaces, then leading spaces only; tabs are kept.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

}  // namespace wallpaper

namespace {

using wallpaper::Exists;
using wallpaper::Trim;

// Turns each %XX into its byte, so "a%20b" becomes "a b". A '%' without two hex digits after it,
// such as a trailing "%2", is kept as written.
std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Reading happens at start-up and must not hold the window back; setting may wait for a settings daemon
// to start.
constexpr int kReadSeconds = 1, kSetSeconds = 10;

// Runs without a shell's word splitting (every argument quoted); output capped, `seconds` at most.
std::optional<std::string> RunCommand(int seconds, const std::string& program, const std::vector<std::string>& args) {
  // The command runs under timeout. Each argument is single-quoted, with an embedded quote written
  // as '\'', so "it's" becomes 'it'\''s'. The program name itself is not quoted.
  std::string cmd = "timeout " + std::to_string(seconds) + " " + program;
  for (const auto& a : args) {
    std::string quoted = "'";
    for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    cmd += " " + quoted + "'";
  }
  cmd += " 2>/dev/null </dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    if (out.size() < 65536) out.append(buf, n);
  int status = pclose(p);
  // A non-zero exit status, including the one timeout returns when the time runs out, or a death
  // by signal gives no output.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// Any name other than the six known ones gets the feh backend.
std::unique_ptr<TWallpaperBackend> MakeBackend(const std::string& name, const TCommandRunner& run) {
  using namespace wallpaper;
  if (name == "gnome") return MakeGSettings(run, TGSchema::Gnome);
  if (name == "cinnamon") return MakeGSettings(run, TGSchema::Cinnamon);
  if (name == "mate") return MakeGSettings(run, TGSchema::Mate);
  if (name == "kde") return MakeKde(run);
  if (name == "xfce") return MakeXfce(run);
  if (name == "lxqt") return MakeLxqt(run);
  return MakeFeh(run);
}

}  // namespace

TDesktopLinux::TDesktopLinux(TCommandRunner run, std::optional<std::string> desktopName) {
  using namespace std::placeholders;
  // A runner passed in serves both reading and setting. Without one, reading waits at most
  // kReadSeconds and setting at most kSetSeconds.
  run_ = run ? run : TCommandRunner(std::bind(RunCommand, kReadSeconds, _1, _2));
  const TCommandRunner setRun = run ? run : TCommandRunner(std::bind(RunCommand, kSetSeconds, _1, _2));
  if (!desktopName) {
    const char* env = std::getenv("XDG_CURRENT_DESKTOP");
    desktopName = env ? env : "";
  }
  backendName_ = BackendName(*desktopName);
  backend_ = MakeBackend(backendName_, run_);
  setter_ = MakeBackend(BackendName(*desktopName), setRun);
}

TDesktopLinux::~TDesktopLinux() = default;

// Walks the colon-separated list without regard to case, and the first recognised entry wins. For
// example, "ubuntu:GNOME" gives "gnome", and an empty or unknown list gives "feh".
std::string TDesktopLinux::BackendName(const std::string& desktopName) {
  std::stringstream list(desktopName);
  std::string part;
  while (std::getline(list, part, ':')) {
    std::transform(part.begin(), part.end(), part.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (part == "gnome" || part == "unity" || part == "budgie" || part == "budgie-desktop") return "gnome";
    if (part == "x-cinnamon" || part == "cinnamon") return "cinnamon";
    if (part == "mate") return "mate";
    if (part == "kde") return "kde";
    if (part == "xfce") return "xfce";
    if (part == "lxqt") return "lxqt";
  }
  return "feh";
}

std::string TDesktopLinux::PathFromSetting(const std::string& raw) {
  std::string v = Trim(raw);
  // Strips one pair of matching single or double quotes, as gsettings prints strings.
  if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  if (v.rfind("file://", 0) == 0) return PercentDecode(v.substr(7));
  if (!v.empty() && v.front() == '/') return v;
  return {};
}

std::string TDesktopLinux::FileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    // Letters, digits and "/-._~" pass unchanged. Every other byte, including each byte of a UTF-8
    // character, becomes %XX in upper-case hex.
    if (std::isalnum(c) || std::strchr("/-._~", c))
      uri += char(c);
    else
      uri += std::string{'%', kHex[c >> 4], kHex[c & 15]};
  }
  return uri;
}

std::string TDesktopLinux::ReadWallpaper() {
  // A path is returned only if the file exists and is readable, so a stale setting falls through
  // to the other desktops.
  if (std::string p = backend_->Read(); Exists(p)) return p;
  // The desktop may have been switched since: the others' settings in turn.
  for (const char* name : {"gnome", "xfce", "kde", "feh"}) {
    // Each fallback backend is built afresh for the lookup, using the short reading time limit.
    std::string p = MakeBackend(name, run_)->Read();
    if (Exists(p)) return p;
  }
  return {};
}

bool TDesktopLinux::SetWallpaper(const std::string& path, TWallpaperStyle style) {
  // Empty paths and paths with a newline are refused before any command runs.
  return !path.empty() && path.find('\n') == std::string::npos && setter_->Set(path, style);
}

TWallpaperPair TDesktopLinux::ReadWallpaperPair() {
  TWallpaperPair pair = backend_->ReadPair();
  if (!Exists(pair.light)) pair.light = ReadWallpaper();
  // A dark picture that is missing, unreadable or the same as the light one is reported as empty.
  if (!Exists(pair.dark) || pair.dark == pair.light) pair.dark.clear();
  return pair;
}

bool TDesktopLinux::SetWallpaperPair(const TWallpaperPair& pair, TWallpaperStyle style) {
  // A newline in either picture's path refuses the whole pair.
  for (const std::string* p : {&pair.light, &pair.dark})
    if (p->find('\n') != std::string::npos) return false;
  return !pair.light.empty() && setter_->SetPair(pair, style);
}

}  // namespace platform

namespace platform {

std::string TDesktopLinux::Requirement() const {
  struct TNeed {
    const char *backend, *text;
  };
  static const TNeed kNeeds[] = {
      {"gnome", "GNOME sets its wallpaper through gsettings: install libglib2.0-bin and gsettings-desktop-schemas"},
      {"cinnamon", "Cinnamon sets its wallpaper through gsettings: install libglib2.0-bin"},
      {"mate", "MATE sets its wallpaper through gsettings: install libglib2.0-bin"},
      {"kde", "KDE Plasma sets its wallpaper through its shell on the session bus: install dbus-bin and run plasmashell"},
      {"xfce", "Xfce sets its wallpaper through xfconf: install xfconf"},
      {"lxqt", "LXQt sets its wallpaper through its desktop: install pcmanfm-qt"},
  };
  // The message follows the backend chosen at construction, not whichever fallback a read last
  // used.
  for (const TNeed& n : kNeeds)
    if (backendName_ == n.backend) return n.text;
  return "Without a known desktop the wallpaper is painted by feh: install feh";
}

}  // namespace platform

namespace platform {

std::vector<uint8_t> TDesktopLinux::DisplayColourProfile(const std::string& output) {
  // Asks colord on the system bus each time; the call may block for up to colord's per-call time
  // limit several times over.
  return ColordDisplayProfile(QDBusConnection::systemBus(), output);
}

}  // namespace platform
