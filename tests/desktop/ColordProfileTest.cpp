// The display's profile from colord, asked of a stand-in colord on the test's own session bus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>

#include "platform/desktop/ColordProfile.h"
#include "tests/support/TempDir.h"

namespace {

using TStringMap = QMap<QString, QString>;

struct TFakeDevice {
  QString output;
  QStringList profiles;  // object paths, default first
};

// Answers GetDevicesByKind and the property reads of devices and profiles, from tables.
class TFakeColord : public QDBusVirtualObject {
 public:
  std::map<QString, TFakeDevice> devices;   // by object path
  std::map<QString, QString> profileFiles;  // profile path -> file name

  QString introspect(const QString&) const override { return {}; }
  // Each GetDevicesByKind call gets every device path, whatever kind is asked for. Get calls with
  // 2 arguments (interface, property) are answered from the tables by object path and property
  // name.
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    QVariant answer;
    if (m.member() == "GetDevicesByKind") {
      QList<QDBusObjectPath> paths;
      for (const auto& d : devices) paths.push_back(QDBusObjectPath(d.first));
      answer = QVariant::fromValue(paths);
    } else if (m.member() == "Get" && m.arguments().size() == 2) {
      const QString name = m.arguments()[1].toString();
      if (auto d = devices.find(m.path()); d != devices.end() && name == "Metadata") {
        // Metadata is a string map holding XRANDR_name, wrapped in a variant as a property reply
        // is.
        answer = QVariant::fromValue(QDBusVariant(QVariant::fromValue(TStringMap{{"XRANDR_name", d->second.output}})));
      } else if (d != devices.end() && name == "Profiles") {
        QList<QDBusObjectPath> paths;
        for (const QString& p : d->second.profiles) paths.push_back(QDBusObjectPath(p));
        answer = QVariant::fromValue(QDBusVariant(QVariant::fromValue(paths)));
      } else if (auto p = profileFiles.find(m.path()); p != profileFiles.end() && name == "Filename") {
        answer = QVariant::fromValue(QDBusVariant(p->second));
      }
    }
    // Anything not answered, such as an unknown path or property, gets an error reply at once
    // instead of no reply.
    if (!answer.isValid()) return bus.send(m.createErrorReply(QDBusError::UnknownObject, "no such thing"));
    return bus.send(m.createReply(answer));
  }
};

// The question runs on a worker, as in the viewer; the stand-in answers on this thread meanwhile.
std::vector<uint8_t> Ask(const std::string& output) {
  auto answer = std::async(std::launch::async, [output] {
    return platform::ColordDisplayProfile(QDBusConnection::sessionBus(), output);
  });
  while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
    QCoreApplication::processEvents();
  return answer.get();
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ColordProfile, TheWindowsOutputChoosesTheDeviceAndItsDefaultProfile) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  // Static, so that the single QCoreApplication lives for the rest of the process.
  static QCoreApplication app(argc, argv);
  // Registered so that the string map in the Metadata reply can be marshalled.
  qDBusRegisterMetaType<TStringMap>();

  // Without colord on the bus there is no profile, and no waiting for one.
  EXPECT_TRUE(Ask("HDMI-1").empty());

  testsupport::TTempDir dir;
  // Each file holds "profile " and its own name; gone.icc is never written.
  for (const char* f : {"a.icc", "b.icc", "c.icc"}) std::ofstream(dir / f) << "profile " << f;
  TFakeColord colord;
  colord.profileFiles = {{"/p/a", QString::fromStdString(dir / "a.icc")},
                         {"/p/b", QString::fromStdString(dir / "b.icc")},
                         {"/p/c", QString::fromStdString(dir / "c.icc")},
                         {"/p/gone", QString::fromStdString(dir / "gone.icc")}};
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-colord");
  // SubPath sends messages for every path under "/" to handleMessage.
  ASSERT_TRUE(bus.registerVirtualObject("/", &colord, QDBusConnection::SubPath));
  ASSERT_TRUE(bus.registerService("org.freedesktop.ColorManager"));

  const struct {
    const char* name;
    std::map<QString, TFakeDevice> devices;
    std::string output;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"by its output, the first profile", {{"/d/1", {"DP-1", {"/p/a"}}}, {"/d/2", {"HDMI-1", {"/p/b", "/p/c"}}}},
       "HDMI-1", Bytes("profile b.icc")},
      {"the other output", {{"/d/1", {"DP-1", {"/p/a"}}}, {"/d/2", {"HDMI-1", {"/p/b"}}}}, "DP-1", Bytes("profile a.icc")},
      {"an output colord does not know, among two", {{"/d/1", {"DP-1", {"/p/a"}}}, {"/d/2", {"HDMI-1", {"/p/b"}}}},
       "VGA-1", {}},
      {"the only display, whatever its name", {{"/d/1", {"eDP-1", {"/p/c"}}}}, "screen", Bytes("profile c.icc")},
      {"a device without profiles", {{"/d/1", {"DP-1", {}}}}, "DP-1", {}},
      {"a profile whose file is gone", {{"/d/1", {"DP-1", {"/p/gone"}}}}, "DP-1", {}},
      {"no display devices", {}, "DP-1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the device table changes between cases; the registration stays the same.
    colord.devices = c.devices;
    EXPECT_EQ(Ask(c.output), c.expected);
  }
  bus.unregisterService("org.freedesktop.ColorManager");
  QDBusConnection::disconnectFromBus("fake-colord");
}

}  // namespace
