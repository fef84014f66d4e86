// TThumbnailsFrm ("Thumbnails"): places, folder tree, the thumbnail grid of a folder and a preview; kept in
// section [Thumbnails].
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>

#include "app/settings/IniFile.h"
#include "windows/WindowSetup.h"

class QAction;
class QComboBox;
class QFileSystemModel;
class QSplitter;
class QTreeView;

namespace ox {
class TOrvex;
class TOrvexMView;
class TOXThreadPool;
}  // namespace ox

namespace app {

struct TThumbnailsFrmSetup : TWindowSetup {
  // The folder shown when none is remembered: the process's current folder.
  std::string startFolder;
  // The program's own folder, shown at every showing while "Remember Last Folder" is off.
  std::string programFolder;
  // Where the grid decodes; the program's pool when null.
  ox::TOXThreadPool* pool = nullptr;
  // Read and fill the desktop's shared thumbnail cache.
  bool sharedCache = true;
};

class TThumbnailsFrm : public QMainWindow {
 public:
  static constexpr const char* kSection = "Thumbnails";
  // Bottom captions are painted on this colour (red 208, green 239, blue 239).
  static constexpr uint32_t kNameBackground = 0xEFEFD0;

  explicit TThumbnailsFrm(const TThumbnailsFrmSetup& setup);
  ~TThumbnailsFrm() override;

  QWidget* fr1;
  QComboBox* DirectoryBox;
  QWidget* fr2;
  QTreeView* DirectoryTreeBox;
  QSplitter* Splitter;
  ox::TOrvexMView* OrvexMView;
  ox::TOrvex* OrvexView;
  QAction *CloseItem, *DirectoryTreeItem, *PreviewItem, *ACDStyleItem, *SavePosItem, *OnTopItem, *UpdateItem,
      *RememberLastFolderItem, *ResizeWindowItem, *ShowInTaskBarItem;

  const std::string& Folder() const { return folder_; }
  // Makes `folder` the current one and lists it when it differs from the one shown.
  void SetFolder(const std::string& folder);
  // Lists the current folder again (F5).
  void UpdateItemClick();
  // Shows the entry's file in the preview.
  void OrvexMViewImageSelect(int index);
  void DirectoryBoxChange(int index);
  void ApplicationEventsIdle();
  void SavePosItemClick();
  void RememberLastFolderItemClick();
  void ApplyOptions();
  // The places offered by the drive box: home, the mounted volumes, the root.
  static std::vector<std::string> Places();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void ShowFolderInTree();
  void ShowPlaceOfFolder();
  void ListFolder();
  QAction* AddItem(QMenu* menu, const QString& caption, const QKeySequence& key, int checked);

  TThumbnailsFrmSetup setup_;
  std::unique_ptr<TIniFile> ini_;
  QFileSystemModel* dirModel_ = nullptr;
  std::string folder_;
  bool listed_ = false;
  bool shown_ = false;
};

}  // namespace app
