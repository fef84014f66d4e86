// LXQt: the desktop of pcmanfm-qt, set through its command line and read from its settings file.
#include <fstream>

#include "platform/desktop/WallpaperBackends.h"

namespace platform::wallpaper {

namespace {

// Gives pcmanfm-qt's --wallpaper-mode word for a placement; any style other than the three named
// ones falls back to "center".
const char* ModeOf(TWallpaperStyle style) {
  switch (style) {
    case TWallpaperStyle::Stretched: return "stretch";
    case TWallpaperStyle::Tiled: return "tile";
    case TWallpaperStyle::Zoomed: return "zoom";
    default: return "center";
  }
}

class TLxqt : public TWallpaperBackend {
 public:
  explicit TLxqt(TCommandRunner run) : run_(std::move(run)) {}

  // Returns the value of the first line that starts with "Wallpaper=", passed through
  // PathFromSetting; the path is not checked with Exists. Returns an empty string when the
  // settings file cannot be opened or has no such line.
  std::string Read() override {
    std::ifstream settings(ConfigHome() + "/pcmanfm-qt/lxqt/settings.conf");
    std::string line;
    while (std::getline(settings, line))
      if (line.rfind("Wallpaper=", 0) == 0) return TDesktopLinux::PathFromSetting(line.substr(10));
    return {};
  }

  bool Set(const std::string& path, TWallpaperStyle style) override {
    // True when the runner yields a value for the pcmanfm-qt call; the path is passed as given.
    return run_("pcmanfm-qt", {"--set-wallpaper", path, "--wallpaper-mode", ModeOf(style)}).has_value();
  }

 private:
  TCommandRunner run_;
};

}  // namespace

std::unique_ptr<TWallpaperBackend> MakeLxqt(TCommandRunner run) { return std::make_unique<TLxqt>(std::move(run)); }

}  // namespace platform::wallpaper
