// platform::desktop: the desktop wallpaper, read and set through the running desktop's own settings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Zoomed fills the screen with the picture's shape kept, cropping what overflows.
enum class TWallpaperStyle { Centered, Stretched, Tiled, Zoomed };

// The pictures of the light and the dark style; dark is empty where the desktop keeps one picture only.
struct TWallpaperPair {
  std::string light, dark;
};

class TDesktop {
 public:
  virtual ~TDesktop() = default;
  // Path of the picture the desktop shows, or empty when none can be found.
  virtual std::string ReadWallpaper() = 0;
  // False when the desktop did not take the picture.
  virtual bool SetWallpaper(const std::string& path, TWallpaperStyle style) = 0;
  // Both styles' pictures, to put back later as they were.
  virtual TWallpaperPair ReadWallpaperPair() { return {ReadWallpaper(), {}}; }
  // The light picture, and the dark one where the desktop keeps one (the light one when `pair.dark` is empty).
  virtual bool SetWallpaperPair(const TWallpaperPair& pair, TWallpaperStyle style) {
    return SetWallpaper(pair.light, style);
  }
  // For the user when a picture was not taken: the desktop's name and what it needs installed to take one.
  virtual std::string Requirement() const { return {}; }
  // Centred, stretched and tiled work everywhere; zoomed only where the desktop has it.
  virtual bool Supports(TWallpaperStyle style) const { return style != TWallpaperStyle::Zoomed; }
  // The ICC profile the desktop's colour manager assigned to the display output `output` ("HDMI-1"), empty
  // when none. May block for a while: called off the user-interface thread.
  virtual std::vector<uint8_t> DisplayColourProfile(const std::string& output) {
    (void)output;
    return {};
  }
};

class TDesktopDouble : public TDesktop {
 public:
  std::string Wallpaper;
  // The dark style's picture; set with Wallpaper unless a pair is set.
  std::string DarkWallpaper;
  TWallpaperStyle Style = TWallpaperStyle::Centered;
  int Reads = 0;
  // Every picture handed over, in order.
  std::vector<std::string> Sets;
  bool SetResult = true;
  std::string Needs = "Test desktop: install its settings tool";
  std::string Requirement() const override { return Needs; }
  bool Zooms = true;
  bool Supports(TWallpaperStyle style) const override { return Zooms || style != TWallpaperStyle::Zoomed; }
  std::string ReadWallpaper() override {
    ++Reads;
    return Wallpaper;
  }
  bool SetWallpaper(const std::string& path, TWallpaperStyle style) override {
    Sets.push_back(path);
    if (!SetResult) return false;
    Wallpaper = DarkWallpaper = path;
    Style = style;
    return true;
  }
  // The display's profile, and the outputs it was asked for (from a worker thread, hence the lock).
  std::vector<uint8_t> DisplayProfile;
  std::vector<std::string> ProfileOutputs() const {
    std::lock_guard<std::mutex> hold(profileLock_);
    return profileOutputs_;
  }
  std::vector<uint8_t> DisplayColourProfile(const std::string& output) override {
    std::lock_guard<std::mutex> hold(profileLock_);
    profileOutputs_.push_back(output);
    return DisplayProfile;
  }
  TWallpaperPair ReadWallpaperPair() override { return {Wallpaper, DarkWallpaper}; }
  bool SetWallpaperPair(const TWallpaperPair& pair, TWallpaperStyle style) override {
    if (!SetWallpaper(pair.light, style)) return false;
    if (!pair.dark.empty()) DarkWallpaper = pair.dark;
    return true;
  }

 private:
  mutable std::mutex profileLock_;
  std::vector<std::string> profileOutputs_;
};

// Runs a program and returns its standard output, nothing when it fails or runs out of time.
using TCommandRunner =
    std::function<std::optional<std::string>(const std::string& program, const std::vector<std::string>& args)>;

// One desktop's way of keeping its wallpaper (WallpaperBackends.h makes them).
class TWallpaperBackend {
 public:
  virtual ~TWallpaperBackend() = default;
  virtual std::string Read() = 0;
  virtual bool Set(const std::string& path, TWallpaperStyle style) = 0;
  virtual TWallpaperPair ReadPair() { return {Read(), {}}; }
  virtual bool SetPair(const TWallpaperPair& pair, TWallpaperStyle style) { return Set(pair.light, style); }
};

// The backend of the desktop named by XDG_CURRENT_DESKTOP (a colon-separated list): the GNOME family
// (GNOME, Unity, Budgie), Cinnamon, MATE, KDE Plasma, Xfce, LXQt; feh for any other. Reading falls back
// to the other desktops' settings in turn.
class TDesktopLinux : public TDesktop {
 public:
  // `desktopName` in XDG_CURRENT_DESKTOP's form; the variable's value when not given.
  explicit TDesktopLinux(TCommandRunner run = {}, std::optional<std::string> desktopName = std::nullopt);
  ~TDesktopLinux() override;
  std::string ReadWallpaper() override;
  bool SetWallpaper(const std::string& path, TWallpaperStyle style) override;
  TWallpaperPair ReadWallpaperPair() override;
  bool SetWallpaperPair(const TWallpaperPair& pair, TWallpaperStyle style) override;
  std::string Requirement() const override;
  // From colord on the system bus.
  std::vector<uint8_t> DisplayColourProfile(const std::string& output) override;
  // Every backend has a zoomed placement.
  bool Supports(TWallpaperStyle) const override { return true; }

  // "'file:///a%20b.png'" -> "/a b.png"; plain paths pass through; empty for anything else.
  static std::string PathFromSetting(const std::string& value);
  // "/a b.png" -> "file:///a%20b.png".
  static std::string FileUri(const std::string& path);
  // The backend's name for a desktop list: "gnome", "cinnamon", "mate", "kde", "xfce", "lxqt" or "feh".
  static std::string BackendName(const std::string& desktopName);

 private:
  TCommandRunner run_;
  std::string backendName_;
  // The same desktop's backend, reading with a short time limit and setting with a longer one.
  std::unique_ptr<TWallpaperBackend> backend_, setter_;
};

}  // namespace platform
