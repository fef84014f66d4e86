// Xfce: xfconf's "last-image" and "image-style" of every monitor and workspace of the desktop channel.
#include <sstream>
#include <vector>

#include "platform/desktop/WallpaperBackends.h"

namespace platform::wallpaper {

namespace {

const char* const kChannel = "xfce4-desktop";
// Where a desktop that never had a wallpaper keeps its first one.
const char* const kFirstImage = "/backdrop/screen0/monitor0/workspace0/last-image";
// Also used to strip a property down to its monitor and workspace prefix, and to pick the image
// properties out of the channel's listing.
const char* const kImageSuffix = "/last-image";

// Xfce's image-style values.
int ImageStyleOf(TWallpaperStyle style) {
  // Tiled, Stretched and Zoomed map to 2, 3 and 5; every other style maps to 1.
  switch (style) {
    case TWallpaperStyle::Tiled: return 2;
    case TWallpaperStyle::Stretched: return 3;
    case TWallpaperStyle::Zoomed: return 5;
    default: return 1;  // centred
  }
}

class TXfce : public TWallpaperBackend {
 public:
  explicit TXfce(TCommandRunner run) : run_(std::move(run)) {}

  std::string Read() override {
    std::vector<std::string> images = ImageProperties();
    // When the listing fails or has no last-image property, the first workspace's key is still
    // tried, so a fresh desktop can be read.
    if (images.empty()) images.push_back(kFirstImage);
    for (const std::string& property : images) {
      auto value = run_("xfconf-query", {"-c", kChannel, "-p", property});
      // The first listed property whose value names an existing file wins; an empty result means
      // none did.
      if (std::string p = value ? TDesktopLinux::PathFromSetting(*value) : std::string(); Exists(p)) return p;
    }
    return {};
  }

  bool Set(const std::string& path, TWallpaperStyle style) override {
    std::vector<std::string> images = ImageProperties();
    // The same fallback applies here, and "-n" creates the property, so a desktop that never had a
    // wallpaper gets its first one.
    if (images.empty()) images.push_back(kFirstImage);
    bool all = true;
    for (const std::string& property : images) {
      // For example, "/backdrop/screen0/monitor1/workspace2/last-image" loses its 11-character
      // suffix, and "/image-style" is then appended to the remaining prefix.
      const std::string base = property.substr(0, property.size() - std::string(kImageSuffix).size());
      // The call comes before "&& all", so every property is still written after one fails; the
      // result is false if any single call failed.
      all = run_("xfconf-query", {"-c", kChannel, "-p", property, "-n", "-t", "string", "-s", path}) && all;
      all = run_("xfconf-query", {"-c", kChannel, "-p", base + "/image-style", "-n", "-t", "int", "-s",
                                  std::to_string(ImageStyleOf(style))}) &&
            all;
    }
    return all;
  }

 private:
  // Every "…/last-image" property of the channel, one per monitor and workspace.
  std::vector<std::string> ImageProperties() {
    std::vector<std::string> found;
    // "-l" lists every property name of the channel, one per line.
    auto list = run_("xfconf-query", {"-c", kChannel, "-l"});
    if (!list) return found;
    std::istringstream lines(*list);
    std::string line;
    const std::string suffix = kImageSuffix;
    while (std::getline(lines, line)) {
      line = Trim(line);
      // The line must be longer than the suffix, so a bare "/last-image" is not counted.
      if (line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
        found.push_back(line);
    }
    return found;
  }

  TCommandRunner run_;
};

}  // namespace

std::unique_ptr<TWallpaperBackend> MakeXfce(TCommandRunner run) { return std::make_unique<TXfce>(std::move(run)); }

}  // namespace platform::wallpaper
