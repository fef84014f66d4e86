// colord's display devices and profiles over D-Bus: GetDevicesByKind, then the device's first profile's file.
#include "platform/desktop/ColordProfile.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QMap>

namespace platform {

namespace {

const char* const kService = "org.freedesktop.ColorManager";
const char* const kManagerPath = "/org/freedesktop/ColorManager";
const char* const kManager = "org.freedesktop.ColorManager";
const char* const kDevice = "org.freedesktop.ColorManager.Device";
const char* const kProfile = "org.freedesktop.ColorManager.Profile";
// A missing or busy colord must not hold the first paint of a later picture for long.
constexpr int kCallMs = 1000;
// Display profiles are a few kilobytes; a calibrated one with large tables a few megabytes.
constexpr qint64 kMaxProfileBytes = 16 << 20;

// Sends one method call to colord, waiting up to kCallMs. An error reply or a timeout gives an
// empty list.
QList<QVariant> Call(const QDBusConnection& bus, const QString& path, const char* interface, const char* method,
                     const QList<QVariant>& args) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
  call.setArguments(args);
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallMs);
  if (reply.type() != QDBusMessage::ReplyMessage) return {};
  return reply.arguments();
}

// Reads a property through the standard Properties.Get call and unwraps the variant the reply
// carries; failure gives an invalid QVariant.
QVariant Property(const QDBusConnection& bus, const QString& path, const char* interface, const char* name) {
  const QList<QVariant> got = Call(bus, path, "org.freedesktop.DBus.Properties", "Get",
                                   {QString::fromLatin1(interface), QString::fromLatin1(name)});
  if (got.isEmpty()) return {};
  return got.front().value<QDBusVariant>().variant();
}

// Converts a D-Bus array of object paths; a value of any other kind gives an empty list.
QList<QDBusObjectPath> Paths(const QVariant& v) {
  if (!v.canConvert<QDBusArgument>()) return {};
  return qdbus_cast<QList<QDBusObjectPath>>(v);
}

// Prefers the device whose Metadata XRANDR_name equals `output`. Failing that, it takes the sole
// device if there is exactly one, and otherwise returns empty.
QString ChooseDevice(const QDBusConnection& bus, const QList<QDBusObjectPath>& devices, const QString& output) {
  for (const QDBusObjectPath& d : devices) {
    const QVariant meta = Property(bus, d.path(), kDevice, "Metadata");
    if (!meta.canConvert<QDBusArgument>()) continue;
    const auto values = qdbus_cast<QMap<QString, QString>>(meta);
    if (!output.isEmpty() && values.value("XRANDR_name") == output) return d.path();
  }
  return devices.size() == 1 ? devices.front().path() : QString();
}

}  // namespace

std::vector<uint8_t> ColordDisplayProfile(const QDBusConnection& bus, const std::string& output) {
  if (!bus.isConnected()) return {};
  const QList<QVariant> got = Call(bus, kManagerPath, kManager, "GetDevicesByKind", {QString("display")});
  if (got.isEmpty()) return {};
  const QString device = ChooseDevice(bus, Paths(got.front()), QString::fromStdString(output));
  if (device.isEmpty()) return {};
  // The first of a device's profiles is its default.
  const QList<QDBusObjectPath> profiles = Paths(Property(bus, device, kDevice, "Profiles"));
  if (profiles.isEmpty()) return {};
  const QString fileName = Property(bus, profiles.front().path(), kProfile, "Filename").toString();
  if (fileName.isEmpty()) return {};
  QFile file(fileName);
  // The size is checked before reading and again after. The read asks for one byte over the limit,
  // so a file that reports no size but holds more is still refused.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxProfileBytes) return {};
  const QByteArray bytes = file.read(kMaxProfileBytes + 1);
  if (bytes.size() > kMaxProfileBytes) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace platform
