// The gsettings desktops: the GNOME family (GNOME, Unity, Budgie), Cinnamon and MATE.
#include "platform/desktop/WallpaperBackends.h"

namespace platform::wallpaper {

namespace {

struct TSchemaKeys {
  const char* schema;
  // The picture as a file: URI ("picture-uri"), or as a plain path (MATE's "picture-filename").
  const char* pictureKey;
  bool uri;
  // GNOME 42 and later keep a second picture for the dark style; older ones have no such key.
  const char* darkKey;
};

const TSchemaKeys kSchemas[] = {
    {"org.gnome.desktop.background", "picture-uri", true, "picture-uri-dark"},
    {"org.cinnamon.desktop.background", "picture-uri", true, nullptr},
    {"org.mate.background", "picture-filename", false, nullptr},
};

// The values of "picture-options" the three placements take.
const char* OptionOf(TWallpaperStyle style) {
  switch (style) {
    case TWallpaperStyle::Stretched: return "stretched";
    case TWallpaperStyle::Tiled: return "wallpaper";
    case TWallpaperStyle::Zoomed: return "zoom";
    default: return "centered";
  }
}

class TGSettings : public TWallpaperBackend {
 public:
  TGSettings(TCommandRunner run, const TSchemaKeys& keys) : run_(std::move(run)), keys_(keys) {}

  std::string Read() override {
    for (const char* key : {keys_.darkKey, keys_.pictureKey}) {
      if (!key) continue;
      auto value = run_("gsettings", {"get", keys_.schema, key});
      if (std::string p = value ? TDesktopLinux::PathFromSetting(*value) : std::string(); Exists(p)) return p;
    }
    return {};
  }

  bool Set(const std::string& path, TWallpaperStyle style) override { return SetPair({path, {}}, style); }

  TWallpaperPair ReadPair() override {
    TWallpaperPair pair;
    pair.light = Get(keys_.pictureKey);
    if (keys_.darkKey) pair.dark = Get(keys_.darkKey);
    return pair;
  }

  // Both keys, so that the picture shows in the light and the dark style alike.
  bool SetPair(const TWallpaperPair& pair, TWallpaperStyle style) override {
    if (!run_("gsettings", {"set", keys_.schema, keys_.pictureKey, Value(pair.light)})) return false;
    if (keys_.darkKey) run_("gsettings", {"set", keys_.schema, keys_.darkKey, Value(pair.dark.empty() ? pair.light : pair.dark)});
    return run_("gsettings", {"set", keys_.schema, "picture-options", OptionOf(style)}).has_value();
  }

 private:
  std::string Value(const std::string& path) const { return keys_.uri ? TDesktopLinux::FileUri(path) : path; }
  std::string Get(const char* key) {
    auto value = run_("gsettings", {"get", keys_.schema, key});
    return value ? TDesktopLinux::PathFromSetting(*value) : std::string();
  }

  TCommandRunner run_;
  TSchemaKeys keys_;
};

}  // namespace

std::unique_ptr<TWallpaperBackend> MakeGSettings(TCommandRunner run, TGSchema schema) {
  return std::make_unique<TGSettings>(std::move(run), kSchemas[int(schema)]);
}

}  // namespace platform::wallpaper
