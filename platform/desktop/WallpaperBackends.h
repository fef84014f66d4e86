// The wallpaper backends, one source each, and what they share.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop/Desktop.h"

namespace platform::wallpaper {

// The gsettings schemas of the GNOME family, Cinnamon and MATE.
enum class TGSchema { Gnome, Cinnamon, Mate };

std::unique_ptr<TWallpaperBackend> MakeGSettings(TCommandRunner run, TGSchema schema);
std::unique_ptr<TWallpaperBackend> MakeKde(TCommandRunner run);
std::unique_ptr<TWallpaperBackend> MakeXfce(TCommandRunner run);
std::unique_ptr<TWallpaperBackend> MakeLxqt(TCommandRunner run);
std::unique_ptr<TWallpaperBackend> MakeFeh(TCommandRunner run);

// A readable file's path.
bool Exists(const std::string& path);
// $HOME, and $XDG_CONFIG_HOME (~/.config when unset).
std::string Home();
std::string ConfigHome();
std::string Trim(std::string s);

}  // namespace platform::wallpaper
