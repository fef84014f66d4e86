// feh, for window managers without a desktop of their own: it paints the root window and writes ~/.fehbg.
#include <fstream>

#include "platform/desktop/WallpaperBackends.h"

namespace platform::wallpaper {

namespace {

const char* OptionOf(TWallpaperStyle style) {
  switch (style) {
    case TWallpaperStyle::Stretched: return "--bg-scale";
    case TWallpaperStyle::Tiled: return "--bg-tile";
    case TWallpaperStyle::Zoomed: return "--bg-fill";
    default: return "--bg-center";
  }
}

class TFeh : public TWallpaperBackend {
 public:
  explicit TFeh(TCommandRunner run) : run_(std::move(run)) {}

  // The last quoted word of the script feh wrote: the picture.
  std::string Read() override {
    std::ifstream feh(Home() + "/.fehbg");
    std::string line;
    while (std::getline(feh, line)) {
      size_t q = line.rfind('\'');
      size_t p = q == std::string::npos || q == 0 ? std::string::npos : line.rfind('\'', q - 1);
      if (p != std::string::npos && q > p) {
        std::string path = line.substr(p + 1, q - p - 1);
        if (Exists(path)) return path;
      }
    }
    return {};
  }

  bool Set(const std::string& path, TWallpaperStyle style) override {
    return run_("feh", {OptionOf(style), path}).has_value();
  }

 private:
  TCommandRunner run_;
};

}  // namespace

std::unique_ptr<TWallpaperBackend> MakeFeh(TCommandRunner run) { return std::make_unique<TFeh>(std::move(run)); }

}  // namespace platform::wallpaper
