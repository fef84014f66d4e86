// KDE Plasma: the shell's desktop script sets every desktop's image plug-in; its applet file is read back.
#include <fstream>

#include "platform/desktop/WallpaperBackends.h"

namespace platform::wallpaper {

namespace {

// The image plug-in's FillMode values.
int FillModeOf(TWallpaperStyle style) {
  switch (style) {
    case TWallpaperStyle::Stretched: return 0;  // scaled to the screen
    case TWallpaperStyle::Tiled: return 3;
    case TWallpaperStyle::Zoomed: return 2;  // scaled, the shape kept, cropped
    default: return 6;  // centred
  }
}

// A string literal of the script language.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

class TKde : public TWallpaperBackend {
 public:
  explicit TKde(TCommandRunner run) : run_(std::move(run)) {}

  std::string Read() override {
    std::ifstream applets(ConfigHome() + "/plasma-org.kde.plasma.desktop-appletsrc");
    std::string line;
    while (std::getline(applets, line))
      if (line.rfind("Image=", 0) == 0) {
        std::string p = TDesktopLinux::PathFromSetting(line.substr(6));
        if (Exists(p)) return p;
      }
    return {};
  }

  bool Set(const std::string& path, TWallpaperStyle style) override {
    const std::string script =
        "var all = desktops(); for (var i = 0; i < all.length; i++) { var d = all[i];"
        " d.wallpaperPlugin = 'org.kde.image';"
        " d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
        " d.writeConfig('Image', " + Quoted(TDesktopLinux::FileUri(path)) + ");"
        " d.writeConfig('FillMode', " + std::to_string(FillModeOf(style)) + "); }";
    return run_("dbus-send", {"--session", "--print-reply", "--dest=org.kde.plasmashell", "/PlasmaShell",
                              "org.kde.PlasmaShell.evaluateScript", "string:" + script})
        .has_value();
  }

 private:
  TCommandRunner run_;
};

}  // namespace

std::unique_ptr<TWallpaperBackend> MakeKde(TCommandRunner run) { return std::make_unique<TKde>(std::move(run)); }

}  // namespace platform::wallpaper
