// The colour profile the desktop's colour manager (colord, on the system bus) assigned to a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QDBusConnection;

namespace platform {

// The ICC bytes of the default profile colord keeps for the display output `output` as the screen names it
// ("HDMI-1", the device's XRANDR_name), or of the only display device when colord knows one. Empty when colord
// is not running or has no such device, profile or readable file. Blocking, each call bounded by a time limit:
// call it off the user-interface thread.
std::vector<uint8_t> ColordDisplayProfile(const QDBusConnection& bus, const std::string& output);

}  // namespace platform
