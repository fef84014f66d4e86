// Platform stand-ins that hold logic of their own: chooser filters, wallpaper settings, file facts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/desktop/Desktop.h"
#include "platform/fs/FileCopy.h"
#include "platform/fs/Fs.h"
#include "platform/ui/Ui.h"

using namespace platform;

TEST(Platform, ChooserFilterInQtForm) {
  // Each description and pattern pair separated by bars becomes "description (patterns)", with
  // semicolons between patterns turned into spaces and pairs joined by ";;"; an empty filter gives
  // an empty string.
  EXPECT_EQ(QtFilterOf("JPEG Bitmap (JPG)|*.jpg;*.jpeg|All files|*.*"), "JPEG Bitmap (JPG) (*.jpg *.jpeg);;All files (*.*)");
  EXPECT_EQ(QtFilterOf(""), "");
}

TEST(Platform, SaveChooserOpensOnTheFilesOwnType) {
  const std::string filter = "TIFF Bitmap|*.tif;*.tiff;*.fax|PNG|*.png|JPEG|*.jpg;*.jpeg|All files|*.*";
  // The index counts filter pairs from zero, and extensions match regardless of case (b.TIFF gives
  // 0). An extension outside the list, no extension, a dot only in the folder name, a trailing dot
  // or an empty path all give -1, so the catch-all *.* pair is never chosen.
  const struct { const char* path; int index; } cases[] = {
      {"/p/a.png", 1}, {"/p/b.TIFF", 0}, {"/p/c.jpeg", 2}, {"/p/d.pcx", -1},
      {"/p/noext", -1}, {"/p.d/noext", -1}, {"/p/e.", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(FilterIndexOfFile(filter, c.path), c.index) << c.path;
}

TEST(Platform, WallpaperSettingValues) {
  // A quoted setting with a trailing newline is unquoted and trimmed, a file URI loses its scheme
  // and has %20 decoded, and a plain path passes through. Empty quotes and a URI of any other
  // scheme give an empty path.
  EXPECT_EQ(TDesktopLinux::PathFromSetting("'file:///home/u/My%20Pictures/a.jpg'\n"), "/home/u/My Pictures/a.jpg");
  EXPECT_EQ(TDesktopLinux::PathFromSetting("/usr/share/backgrounds/x.png"), "/usr/share/backgrounds/x.png");
  EXPECT_EQ(TDesktopLinux::PathFromSetting("''"), "");
  EXPECT_EQ(TDesktopLinux::PathFromSetting("'http://example.org/a.png'"), "");
}

TEST(Platform, WallpaperFromTheFirstDesktopThatAnswers) {
  char tmpl[] = "/tmp/vantrel-wall-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string pic = dir + "/wall.png";
  std::ofstream(pic) << "x";
  std::vector<std::string> asked;
  // An unknown desktop: feh's script first (none in an empty home), then the others' settings.
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  // HOME points at the empty temporary folder, so no feh script is found there.
  setenv("HOME", dir.c_str(), 1);
  // The runner records each program with its last argument and answers only xfconf-query (other
  // than a -l listing) with the picture, so the earlier settings come back empty and the reading
  // stops at xfconf.
  TDesktopLinux desktop(
      [&](const std::string& program, const std::vector<std::string>& args) -> std::string {
        asked.push_back(program + " " + args.back());
        if (program == "xfconf-query" && args.back() != "-l") return pic + "\n";
        return "";
      },
      "");
  EXPECT_EQ(desktop.ReadWallpaper(), pic);
  setenv("HOME", savedHome.c_str(), 1);
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0], "gsettings picture-uri-dark");
  EXPECT_EQ(asked[3], "xfconf-query /backdrop/screen0/monitor0/workspace0/last-image");
  std::filesystem::remove_all(dir);
}

TEST(Platform, FileFacts) {
  char tmpl[] = "/tmp/vantrel-fs-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string file = dir + "/a.bin";
  std::ofstream(file) << "12345";
  // With every write bit cleared, Stat must report the file as read-only.
  chmod(file.c_str(), 0444);
  TFsLinux fs(dir + "/vantrel");
  TFileFacts f = fs.Stat(file);
  EXPECT_TRUE(f.Exists);
  EXPECT_TRUE(f.ReadOnly);
  EXPECT_EQ(f.Size, 5);
  EXPECT_TRUE(fs.Stat(dir).IsFolder);
  EXPECT_FALSE(fs.Stat(dir + "/none").Exists);
  // The settings file sits beside the path given to TFsLinux, with .ini added.
  EXPECT_EQ(fs.SettingsPath(), dir + "/vantrel.ini");
  std::filesystem::remove_all(dir);
}

TEST(Platform, SettingsPathBesideAWritableExecutable) {
  char tmpl[] = "/tmp/vantrel-fs-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  // In a writable folder the settings file sits beside the executable; under /proc it falls back
  // to XDG_CONFIG_HOME/vantrel.
  EXPECT_EQ(SettingsFilePath((dir / "vantrel").string()), (dir / "vantrel.ini").string());
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(SettingsFilePath("/proc/vantrel"), (dir / "vantrel" / "vantrel.ini").string());
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(dir);
}

// The copy follows the file replacement rule: through a link onto the file it names, with that file's bits.
TEST(Platform, CopyOntoALinkReplacesTheFileItNames) {
  char tmpl[] = "/tmp/vantrel-fs-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  std::ofstream(dir / "source.png") << "new picture";
  std::ofstream(dir / "kept.png") << "old";
  chmod((dir / "kept.png").c_str(), 0640);
  // The link's target is relative, so it resolves to kept.png in the same folder.
  std::filesystem::create_symlink("kept.png", dir / "link.png");
  ASSERT_TRUE(CopyFileReplacing((dir / "source.png").string(), (dir / "link.png").string()));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
  std::ifstream in(dir / "kept.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new picture");
  struct stat st {};
  stat((dir / "kept.png").c_str(), &st);
  // Unchanged bits show that the named file was written in place rather than replaced by a new
  // file.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(CopyFileReplacing((dir / "missing.png").string(), (dir / "link.png").string()));
  std::filesystem::remove_all(dir);
}
