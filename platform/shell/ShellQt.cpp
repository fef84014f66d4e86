// Shell hand-offs through the desktop's own services.
#include "platform/shell/ShellQt.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace platform {

namespace {

// Each argument is converted on its own and no shell is involved, so spaces in an argument need no
// quoting.
QStringList ToQt(const std::vector<std::string>& args) {
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  return list;
}

QDBusMessage FileManagerCall(const char* method, const std::string& path) {
  const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", method);
  // The file manager gets the absolute path as a one-item file URL list plus an empty second
  // string.
  call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
  // The call blocks for at most 3000 ms. A missing service or a timeout yields an error message
  // rather than a reply.
  return QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
}

}  // namespace

bool TShellQt::OpenUrl(const std::string& url) { return QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

bool TShellQt::OpenDocument(const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool TShellQt::StartNewInstance(const std::vector<std::string>& args) {
  // The new instance runs the same executable as this one, detached so that it outlives this
  // process.
  return QProcess::startDetached(QCoreApplication::applicationFilePath(), ToQt(args));
}

bool TShellQt::StartProgram(const std::string& program, const std::vector<std::string>& args) {
  return QProcess::startDetached(QString::fromStdString(program), ToQt(args));
}

bool TShellQt::ShowInFolder(const std::string& path) {
  const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  // Only a real reply counts as shown; an error message or a timeout falls through to opening the
  // folder.
  if (FileManagerCall("ShowItems", path).type() == QDBusMessage::ReplyMessage) return true;
  // No file manager that selects items: open the folder itself.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

// The freedesktop Trash: the file and its .trashinfo, as file managers restore them.
bool TShellQt::MoveToTrash(const std::string& path) {
  // The path's bytes are decoded with the local file-name encoding, so names that are not valid
  // UTF-8 still reach the right file.
  QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
  return file.moveToTrash();
}

bool TShellQt::ShowProperties(const std::string& path) {
  return FileManagerCall("ShowItemProperties", path).type() == QDBusMessage::ReplyMessage;
}

std::string TShellQt::FindProgram(const std::string& name) {
  // Empty when the name is not found on the search path.
  return QStandardPaths::findExecutable(QString::fromStdString(name)).toStdString();
}

}  // namespace platform
