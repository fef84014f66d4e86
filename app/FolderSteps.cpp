// TFolderSteps: the pictures of the current file's folder in natural name order, for next and previous.
#include "app/FolderSteps.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "imaging/io/oxio.h"
#include "platform/fs/NaturalOrder.h"

namespace app {

namespace {

// A file in the root keeps "/", since a slash at 0 gives substr(0, 1). A bare name with no slash
// gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, std::max<size_t>(slash, 1));
}

}  // namespace

TFolderSteps::TFolderSteps() {
  // Any change in the watched folder marks the list stale, so the next Files call rescans instead
  // of returning the cached list.
  QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, [this] { stale_ = true; });
}

const std::vector<std::string>& TFolderSteps::Files(const std::string& folder) {
  if (folder == folder_ && !stale_) return files_;
  // Only a change of folder moves the watch; a stale rescan of the same folder keeps it.
  if (folder != folder_) {
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    folder_ = folder;
    watcher_.addPath(QString::fromStdString(folder));
  }
  stale_ = false;
  files_.clear();
  const QFileInfoList entries = QDir(QString::fromStdString(folder)).entryInfoList(QDir::Files | QDir::Hidden);
  for (const QFileInfo& f : entries) {
    const std::string name = f.fileName().toStdString();
    // A name is kept when its extension maps to a load format or is otherwise known to the I/O
    // component.
    if (ox::LoadFormatOfExtension(ox::LowerExtension(name)) != ox::oxffUnknown || ox::IsKnownFileExtension(name))
      files_.push_back(name);
  }
  // The NaturalLess order is required, because Candidates binary-searches this list with the same
  // comparator.
  std::sort(files_.begin(), files_.end(), platform::NaturalLess);
  return files_;
}

std::vector<std::string> TFolderSteps::Candidates(const std::string& current, TFolderStep step) {
  if (current.empty()) return {};
  const std::string folder = FolderOf(current);
  // For a bare name, find_last_of gives npos, npos + 1 wraps to 0, and the whole string is the
  // name.
  const std::string name = current.substr(current.find_last_of('/') + 1);
  const std::vector<std::string>& files = Files(folder);
  // Where the current name stands in the order, also when it is no longer there (deleted, renamed).
  const auto lower = std::lower_bound(files.begin(), files.end(), name, platform::NaturalLess);
  const bool present = lower != files.end() && *lower == name;
  // With files a, b, c: current b gives Next {c} and Previous {a}. A deleted b2 has lower at c,
  // giving Next {c}, Previous {b, a}, First {a, b} and Last {c}.
  const auto after = present ? lower + 1 : lower;
  std::vector<std::string> names;
  switch (step) {
    case TFolderStep::Next: names.assign(after, files.end()); break;
    case TFolderStep::Previous: names.assign(std::make_reverse_iterator(lower), files.rend()); break;
    case TFolderStep::First: names.assign(files.begin(), lower); break;
    case TFolderStep::Last: names.assign(files.rbegin(), std::make_reverse_iterator(after)); break;
  }
  // Avoids a double slash for files in the root folder.
  const std::string prefix = folder == "/" ? folder : folder + "/";
  std::vector<std::string> paths;
  for (const std::string& n : names) paths.push_back(prefix + n);
  return paths;
}

}  // namespace app
