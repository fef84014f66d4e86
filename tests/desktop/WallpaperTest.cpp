// The wallpaper backends: GNOME (gsettings' keyfile backend), Xfce (xfconf on the test's own session bus)
// and feh (on the test's X server) for real; KDE, LXQt, Cinnamon and MATE through the commands they run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/desktop/Desktop.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::TEnv;

namespace {

bool HasProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Output of a shell command, trimmed.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

const TWallpaperStyle kStyles[] = {TWallpaperStyle::Centered, TWallpaperStyle::Stretched, TWallpaperStyle::Tiled,
                                   TWallpaperStyle::Zoomed};
constexpr int kStyleCount = 4;

// A home of the test's own with two pictures, one with a space in its name.
struct TWallpaperHome {
  testsupport::TTempDir dir;
  TEnv home{"HOME", dir.path.string()};
  TEnv config{"XDG_CONFIG_HOME", dir / "config"};
  std::string pictures[2] = {dir / "first.ppm", dir / "my wall.ppm"};
  TWallpaperHome() {
    testsupport::WritePpm(pictures[0], 8, 6, 1);
    testsupport::WritePpm(pictures[1], 8, 6, 2);
  }
};

}  // namespace

TEST(Wallpaper, BackendOfTheRunningDesktop) {
  const std::pair<const char*, const char*> cases[] = {
      {"GNOME", "gnome"},   {"ubuntu:GNOME", "gnome"}, {"Budgie:GNOME", "gnome"}, {"Unity", "gnome"},
      {"X-Cinnamon", "cinnamon"}, {"MATE", "mate"},      {"KDE", "kde"},            {"XFCE", "xfce"},
      {"LXQt", "lxqt"},     {"", "feh"},               {"i3", "feh"},
  };
  for (const auto& [desktop, backend] : cases) EXPECT_EQ(TDesktopLinux::BackendName(desktop), backend) << desktop;
  EXPECT_EQ(TDesktopLinux::FileUri("/p/my wall#1.png"), "file:///p/my%20wall%231.png");
}

TEST(Wallpaper, GnomeThroughGSettings) {
  if (!HasProgram("gsettings")) GTEST_SKIP() << "gsettings is not installed (libglib2.0-bin)";
  TWallpaperHome home;
  TEnv backend("GSETTINGS_BACKEND", "keyfile");
  if (Output("gsettings list-keys org.gnome.desktop.background").find("picture-options") == std::string::npos)
    GTEST_SKIP() << "the desktop schemas are not installed (gsettings-desktop-schemas)";
  TDesktopLinux desktop({}, "GNOME");
  const char* options[] = {"'centered'", "'stretched'", "'wallpaper'", "'zoom'"};
  for (int i = 0; i < kStyleCount; ++i) {
    const std::string& picture = home.pictures[i % 2];
    ASSERT_TRUE(desktop.SetWallpaper(picture, kStyles[i]));
    EXPECT_EQ(Output("gsettings get org.gnome.desktop.background picture-options"), options[i]);
    EXPECT_EQ(Output("gsettings get org.gnome.desktop.background picture-uri"),
              "'" + TDesktopLinux::FileUri(picture) + "'");
    EXPECT_EQ(desktop.ReadWallpaper(), picture);
  }
  // Written where the keyfile backend keeps the user's settings: the test's own home.
  EXPECT_NE(ReadFile(home.dir / "config/glib-2.0/settings/keyfile").find("picture-options='zoom'"),
            std::string::npos);
}

// Runs under the test's own session bus; xfconfd is started by it with the test's home.
TEST(Wallpaper, XfceThroughXfconf) {
  if (!HasProgram("xfconf-query")) GTEST_SKIP() << "xfconf-query is not installed (xfconf)";
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  TWallpaperHome home;
  std::system(("dbus-send --session --dest=org.freedesktop.DBus --type=method_call /org/freedesktop/DBus "
               "org.freedesktop.DBus.UpdateActivationEnvironment dict:string:string:XDG_CONFIG_HOME,'" +
               home.dir / "config" + "'")
                  .c_str());
  std::system("xfconf-query -c xfce4-desktop -p /backdrop -r -R >/dev/null 2>&1");
  TDesktopLinux desktop({}, "XFCE");
  // A desktop that never had a wallpaper gets one on its first monitor and workspace.
  ASSERT_TRUE(desktop.SetWallpaper(home.pictures[0], TWallpaperStyle::Stretched));
  const std::string first = "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/";
  EXPECT_EQ(Output(first + "last-image"), home.pictures[0]);
  EXPECT_EQ(Output(first + "image-style"), "3");
  // Every monitor and workspace the desktop knows takes the picture and the placement.
  const std::string second = "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorHDMI-1/workspace1/";
  std::system((second + "last-image -n -t string -s /none.png").c_str());
  const char* styles[] = {"1", "3", "2", "5"};
  for (int i = 0; i < kStyleCount; ++i) {
    ASSERT_TRUE(desktop.SetWallpaper(home.pictures[1], kStyles[i]));
    for (const std::string& place : {first, second}) {
      EXPECT_EQ(Output(place + "last-image"), home.pictures[1]);
      EXPECT_EQ(Output(place + "image-style"), styles[i]);
    }
  }
  EXPECT_EQ(desktop.ReadWallpaper(), home.pictures[1]);
}

// feh paints the root window of the test's X server and writes ~/.fehbg, which is read back.
TEST(Wallpaper, FehOnTheXServer) {
  if (!HasProgram("feh")) GTEST_SKIP() << "feh is not installed";
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (run under xvfb-run)";
  TWallpaperHome home;
  TDesktopLinux desktop({}, "");
  const char* options[] = {"--bg-center", "--bg-scale", "--bg-tile", "--bg-fill"};
  for (int i = 0; i < kStyleCount; ++i) {
    const std::string& picture = home.pictures[i % 2];
    ASSERT_TRUE(desktop.SetWallpaper(picture, kStyles[i]));
    const std::string script = ReadFile(home.dir / ".fehbg");
    EXPECT_NE(script.find(options[i]), std::string::npos) << script;
    EXPECT_NE(script.find("'" + picture + "'"), std::string::npos) << script;
    EXPECT_EQ(desktop.ReadWallpaper(), picture);
  }
  EXPECT_FALSE(desktop.SetWallpaper(home.dir / "none.png", TWallpaperStyle::Centered));
}

TEST(Wallpaper, CommandsOfTheOtherDesktops) {
  TWallpaperHome home;
  std::vector<std::vector<std::string>> calls;
  auto record = [&](const std::string& program, const std::vector<std::string>& args) -> std::optional<std::string> {
    std::vector<std::string> call{program};
    call.insert(call.end(), args.begin(), args.end());
    calls.push_back(call);
    return "";
  };
  const std::string picture = "/p/it's.png";
  TDesktopLinux kde(record, "KDE");
  const char* fillModes[] = {"'FillMode', 6)", "'FillMode', 0)", "'FillMode', 3)", "'FillMode', 2)"};
  for (int i = 0; i < kStyleCount; ++i) {
    calls.clear();
    ASSERT_TRUE(kde.SetWallpaper(picture, kStyles[i]));
    ASSERT_EQ(calls.size(), 1u);
    const std::vector<std::string>& c = calls[0];
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[0], "dbus-send");
    EXPECT_EQ(c[5], "org.kde.PlasmaShell.evaluateScript");
    EXPECT_NE(c[6].find("d.writeConfig('Image', 'file:///p/it%27s.png')"), std::string::npos) << c[6];
    EXPECT_NE(c[6].find(fillModes[i]), std::string::npos) << c[6];
  }
  TDesktopLinux lxqt(record, "LXQt");
  const char* modes[] = {"center", "stretch", "tile", "zoom"};
  for (int i = 0; i < kStyleCount; ++i) {
    calls.clear();
    ASSERT_TRUE(lxqt.SetWallpaper(picture, kStyles[i]));
    EXPECT_EQ(calls.at(0), (std::vector<std::string>{"pcmanfm-qt", "--set-wallpaper", picture, "--wallpaper-mode", modes[i]}));
  }
  // Cinnamon and MATE: their own schemas, MATE with a plain path.
  const struct {
    const char* desktop;
    std::vector<std::string> picture;
  } schemas[] = {
      {"X-Cinnamon", {"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", "file:///p/it%27s.png"}},
      {"MATE", {"gsettings", "set", "org.mate.background", "picture-filename", picture}},
  };
  for (const auto& c : schemas) {
    calls.clear();
    ASSERT_TRUE(TDesktopLinux(record, c.desktop).SetWallpaper(picture, TWallpaperStyle::Tiled));
    ASSERT_EQ(calls.size(), 2u) << c.desktop;
    EXPECT_EQ(calls[0], c.picture);
    EXPECT_EQ(calls[1], (std::vector<std::string>{"gsettings", "set", c.picture[2], "picture-options", "wallpaper"}));
  }
  // A desktop that refuses is told apart from one that took the picture.
  TDesktopLinux refusing([](const std::string&, const std::vector<std::string>&) { return std::optional<std::string>(); },
                         "KDE");
  EXPECT_FALSE(refusing.SetWallpaper(picture, TWallpaperStyle::Tiled));
}
