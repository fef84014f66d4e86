// Launchers as desktop entries, a GNOME Files script and a Dolphin service menu, each written atomically.
#include "windows/Launchers.h"

#include <sys/stat.h>

#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/gfx/AtomicFile.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// Launchers written here use this name, which differs in case from kInstalledFileName. On a
// case-sensitive file system, InstalledMenuEntry therefore does not find a launcher written here.
constexpr const char* kFileName = "Vantrel.desktop";
// The name `cmake --install` gives the menu entry.
constexpr const char* kInstalledFileName = "vantrel.desktop";
constexpr const char* kScriptName = "Open in Vantrel";
constexpr const char* kServiceMenuName = "vantrel-open.desktop";
// Mode for the desktop launcher, the file manager script and the service menu: owner read, write
// and execute; others read and execute.
constexpr mode_t kExecutable = 0755;
// The list ends with ';', as a desktop entry's string list does. The same list serves the menu
// entries and the service menu.
constexpr const char* kMimeTypes =
    "image/bmp;image/gif;image/jpeg;image/png;image/tiff;image/x-tga;image/x-pcx;image/x-portable-anymap;"
    "image/x-portable-bitmap;image/x-portable-graymap;image/x-portable-pixmap;image/vnd.microsoft.icon;";

// An unset variable reads as empty, so callers treat unset and empty alike.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// One argument of an Exec key: quoted, with the characters the quoting reserves escaped, then the value's
// own backslash escaping, and '%' doubled so it is no field code.
std::string ExecArgument(const std::string& arg) {
  // Example: a\b becomes "a\\b" inside the quotes, then each backslash is doubled again for the
  // entry's value, giving "a\\\\b". x%y becomes "x%%y".
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += "\\\\";
    else if (c == '%') out += "%%";
    else out += c;
  }
  return out;
}

// A value of the desktop entry: backslashes escaped.
std::string Value(const std::string& s) {
  std::string out;
  // Each backslash becomes two; nothing else changes.
  for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// A single-quoted shell word.
std::string ShellWord(const std::string& s) {
  std::string out = "'";
  // An embedded quote closes the word, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ApplicationEntry(const std::string& program, bool withFile, bool autostart) {
  std::string e = "[Desktop Entry]\nType=Application\nVersion=1.4\nName=Vantrel\nGenericName=Image Viewer\n"
                  "Comment=View and edit pictures\n";
  // With a file, %f passes one picture. The autostart entry has no %f and so starts the program
  // without one.
  e += "Exec=" + ExecArgument(program) + (withFile ? " %f" : "") + "\n";
  // The working folder is the program's own folder: /opt/v/vantrel gives /opt/v.
  e += "Path=" + Value(fs::path(program).parent_path().string()) + "\n";
  e += "Icon=vantrel\nTerminal=false\nCategories=Graphics;Viewer;\n";
  if (withFile) e += std::string("MimeType=") + kMimeTypes + "\n";
  if (autostart) e += "X-GNOME-Autostart-enabled=true\n";
  return e;
}

std::string ServiceMenu(const std::string& program) {
  return std::string("[Desktop Entry]\nType=Service\nName=Vantrel\nMimeType=") + kMimeTypes +
         "\nActions=openInVantrel;\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n\n"
         "[Desktop Action openInVantrel]\nName=Open in Vantrel\nIcon=vantrel\nExec=" +
         ExecArgument(program) + " %f\n";
}

std::string Script(const std::string& program) {
  return "#!/bin/sh\n# The file manager passes the selected files; the viewer opens the first.\nexec " +
         ShellWord(program) + " \"$1\"\n";
}

bool WriteFile(const std::string& path, const std::string& text, bool executable) {
  std::error_code ec;
  // Errors from creating the folders stay in ec and are not checked. Success is judged only by the
  // file steps below.
  fs::create_directories(fs::path(path).parent_path(), ec);
  gfx::TAtomicFile f(path);
  // The write fails as soon as any of Ok, Write or Commit reports false.
  if (!f.Ok() || !f.Write(text.data(), text.size()) || !f.Commit()) return false;
  // The mode is set after the commit, on the file's final name. A file that needs no execute bit
  // succeeds without chmod.
  return !executable || ::chmod(f.Target().c_str(), kExecutable) == 0;
}

// The desktop folder named in user-dirs.dirs, "$HOME/..." expanded; empty when none is named.
std::string UserDirsDesktop(const std::string& configHome, const std::string& home) {
  std::ifstream in(fs::path(configHome) / "user-dirs.dirs");
  // Matches a whole line such as XDG_DESKTOP_DIR="$HOME/Desktop", with optional blanks around the
  // name and the '='.
  static const std::regex line(R"re(^\s*XDG_DESKTOP_DIR\s*=\s*"([^"]*)"\s*$)re");
  std::string s;
  std::smatch m;
  while (std::getline(in, s)) {
    if (!std::regex_match(s, m, line)) continue;
    std::string dir = m[1];
    // Only a leading $HOME is expanded: "$HOME/Bureau" with home /home/u gives /home/u/Bureau.
    if (dir.rfind("$HOME", 0) == 0) dir = home + dir.substr(5);
    // A relative value is skipped and later lines are tried. A missing file yields no lines and so
    // an empty result.
    if (!dir.empty() && dir.front() == '/') return dir;
  }
  return "";
}

}  // namespace

TLauncherFolders TLauncherFolders::FromEnvironment() {
  TLauncherFolders f;
  const std::string home = Env("HOME");
  // Each folder falls back to the standard's default under HOME when its variable is unset or
  // empty.
  f.dataHome = Env("XDG_DATA_HOME").empty() ? home + "/.local/share" : Env("XDG_DATA_HOME");
  f.configHome = Env("XDG_CONFIG_HOME").empty() ? home + "/.config" : Env("XDG_CONFIG_HOME");
  f.desktop = Env("XDG_DESKTOP_DIR");
  // The desktop is looked up in order: the variable, then user-dirs.dirs under the config folder,
  // then HOME/Desktop.
  if (f.desktop.empty()) f.desktop = UserDirsDesktop(f.configHome, home);
  if (f.desktop.empty()) f.desktop = home + "/Desktop";
  f.markTrusted = true;
  std::stringstream dirs(Env("XDG_DATA_DIRS").empty() ? std::string("/usr/local/share:/usr/share") : Env("XDG_DATA_DIRS"));
  // Empty fields are dropped: "/a::/b" gives /a and /b.
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty()) f.dataDirs.push_back(d);
  return f;
}

std::string InstalledMenuEntry(const TLauncherFolders& folders) {
  std::vector<std::string> roots{folders.dataHome};
  roots.insert(roots.end(), folders.dataDirs.begin(), folders.dataDirs.end());
  std::error_code ec;
  // The user's data folder is searched before the system ones. The first regular file found wins,
  // and empty roots are skipped.
  for (const std::string& root : roots) {
    const fs::path entry = fs::path(root) / "applications" / kInstalledFileName;
    if (!root.empty() && fs::is_regular_file(entry, ec)) return entry.string();
  }
  return "";
}

std::vector<std::string> LauncherFiles(TLauncherPlace place, const TLauncherFolders& folders) {
  const fs::path data(folders.dataHome);
  switch (place) {
    case TLauncherPlace::Desktop:
      return {(fs::path(folders.desktop) / kFileName).string()};
    // The menu has one level for both: the two buttons write the same entry.
    case TLauncherPlace::MenuPrograms:
    case TLauncherPlace::StartMenu:
      return {(data / "applications" / kFileName).string()};
    case TLauncherPlace::Startup:
      return {(fs::path(folders.configHome) / "autostart" / kFileName).string()};
    case TLauncherPlace::SendTo:
      return {(data / "nautilus/scripts" / kScriptName).string(),
              (data / "kio/servicemenus" / kServiceMenuName).string()};
  }
  // Reached only for a value outside the enumerators. For such a value CreateLauncher's switch
  // also falls through, to false.
  return {};
}

bool CreateLauncher(TLauncherPlace place, const std::string& program, const TLauncherFolders& folders) {
  // A line break would end the Exec line and start a new key, so such a path is refused before
  // anything is written.
  if (program.empty() || program.find_first_of("\r\n") != std::string::npos) return false;
  const std::vector<std::string> files = LauncherFiles(place, folders);
  switch (place) {
    case TLauncherPlace::Desktop: {
      if (!WriteFile(files[0], ApplicationEntry(program, true, false), true)) return false;
      if (folders.markTrusted)
        QProcess::startDetached("gio", {"set", QString::fromStdString(files[0]), "metadata::trusted", "true"});
      return true;
    }
    case TLauncherPlace::MenuPrograms:
    case TLauncherPlace::StartMenu:
      return WriteFile(files[0], ApplicationEntry(program, true, false), false);
    case TLauncherPlace::Startup:
      return WriteFile(files[0], ApplicationEntry(program, false, true), false);
    case TLauncherPlace::SendTo: {
      // The script is written first, and the service menu is attempted even when the script fails.
      // The result is true only when both were written.
      const bool script = WriteFile(files[0], Script(program), true);
      return WriteFile(files[1], ServiceMenu(program), true) && script;
    }
  }
  return false;
}

}  // namespace app
