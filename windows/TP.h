// TThumbnailsFrm ("Thumbnails"): places, folder tree, the thumbnail grid of a folder and a preview; kept in
// section [Thumbnails].
#pragma once

#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "app/settings/IniFile.h"
#include "platform/desktop/Desktop.h"
#include "windows/TPOrder.h"
#include "windows/TPTransfer.h"
#include "windows/WindowSetup.h"

class QAction;
class QComboBox;
class QSlider;
class QFileSystemModel;
class QSplitter;
class QTreeView;

namespace ox {
struct TThumbResult;
class TOrvex;
class TOrvexMView;
class TOXPreviewLoader;
class TOXThreadPool;
}  // namespace ox

namespace app {

struct TThumbnailsFrmSetup : TWindowSetup {
  // The folder shown when none is remembered: the process's current folder.
  std::string startFolder;
  // The main window's picture; while "Remember Last Folder" is off every showing starts in its folder.
  std::function<std::string()> currentFile;
  // Opens a picture in the main window (a double click or Enter on a thumbnail).
  std::function<void(const std::string& path)> openPicture;
  // The main window's question before files go to the Trash; false when they stay.
  std::function<bool(const std::vector<std::string>& paths)> confirmTrash;
  // Makes the picture the desktop's wallpaper as the main window's command does; empty when the desktop took
  // it, else why not. Without it the browser offers no wallpaper items.
  std::function<std::string(const std::string& path, platform::TWallpaperStyle style)> setWallpaper;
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
  static constexpr int kMinThumbSize = 64, kMaxThumbSize = 512, kDefaultThumbSize = 128, kThumbSizeStep = 16;

  explicit TThumbnailsFrm(const TThumbnailsFrmSetup& setup);
  ~TThumbnailsFrm() override;

  QWidget* fr1;
  QComboBox* DirectoryBox;
  // The size of the thumbnails' pictures, kMinThumbSize to kMaxThumbSize pixels; Ctrl+wheel over the grid too.
  QSlider* SizeSlider;
  QWidget* fr2;
  QTreeView* DirectoryTreeBox;
  QSplitter* Splitter;
  ox::TOrvexMView* OrvexMView;
  ox::TOrvex* OrvexView;
  // The commands on the selected pictures, in "File" and the grid's context menu.
  QAction *OpenItem, *OpenInNewWindowItem, *CopyPathItem, *OpenFolderItem, *RenameItem, *TrashItem;
  QAction *CopyToItem, *MoveToItem;
  // "Set as Wallpaper": centred, stretched, tiled.
  QMenu* WallpaperMenu = nullptr;
  QAction* WallpaperItems[3] = {};
  // "Captions" off gives the picture the whole cell.
  QAction* CaptionsItem;
  QAction *CloseItem, *DirectoryTreeItem, *PreviewItem, *ACDStyleItem, *SavePosItem, *OnTopItem, *UpdateItem,
      *RememberLastFolderItem, *ResizeWindowItem, *ShowInTaskBarItem;
  // "Sort By": one item a key (in TThumbSort's order) and "Descending".
  QAction* SortItems[tsCount];
  QAction* SortDescendingItem;

  const std::string& Folder() const { return folder_; }
  // Makes `folder` the current one and lists it when it differs from the one shown.
  void SetFolder(const std::string& folder);
  // Lists the picture's folder (unless it is shown already) and selects the picture.
  void ShowFile(const std::string& path);
  // Lists the current folder again (F5).
  void UpdateItemClick();
  // Takes in what changed in the folder (run by the file-system watcher), keeping the selection.
  void RefreshFolder();
  // Shows the entry's file in the preview: decoded on the pool, reduced to the pane; a selection that moves
  // on drops the decode.
  void OrvexMViewImageSelect(int index);
  ox::TOXPreviewLoader& PreviewLoader() { return *previewLoader_; }
  // Hands the entry's file to the main window.
  void OrvexMViewImageOpen(int index);
  // The selected entries in display order (Ctrl and Shift add to the selection).
  std::vector<int> SelectedEntries() const;
  void CopyPathItemClick();
  void OpenInNewWindowItemClick();
  void OpenFolderItemClick();
  // Asks the new name of the current picture; an existing file is never replaced.
  void RenameItemClick();
  // The selected pictures to the Trash after the main window's question.
  void TrashItemClick();
  // Copy to Folder... and Move to Folder...: the chosen pictures into a folder the user picks.
  void TransferItemClick(bool move);
  // The current picture becomes the desktop's wallpaper (TPDrag.cpp).
  void WallpaperItemClick(platform::TWallpaperStyle style);
  // Files dropped on the grid: copied, or moved, into the folder shown, never replacing a file unasked.
  void DropFiles(const std::vector<std::string>& files, bool move);
  // The files a drag out of the grid carries: the selection, when the press was on a selected picture.
  std::vector<std::string> DragFiles(int pressedIndex) const;
  void DirectoryBoxChange(int index);
  // Lists the folder the tree's selection rests on (a short while after the last move).
  void DirectoryTreeBoxChange();
  bool TreeWalkPending() const { return treeTimer_.isActive(); }
  void ApplicationEventsIdle();
  void SavePosItemClick();
  void RememberLastFolderItemClick();
  void ShowInTaskBarItemClick();
  int ThumbSize() const { return thumbSize_; }
  // Cells whose pictures get `size` pixels both ways below and above their captions (clamped to the range).
  void SetThumbSize(int size);
  void CaptionsItemClick();
  TThumbSort SortBy() const;
  // Lists the folder again in the order chosen, keeping the selected picture.
  void SortItemClick();
  void ApplyOptions();
  // The folder a showing starts in while "Remember Last Folder" is off: the main window's picture's, else home.
  std::string DefaultFolder() const;
  // The places offered by the drive box: home, the mounted volumes, the root.
  static std::vector<std::string> Places();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShowFolderInTree();
  void ShowPlaceOfFolder();
  void ListFolder();
  // Cells of the size chosen, with room for the captions when they are shown; the pictures made again.
  void ApplyCellSize();
  // The folder's pictures in the chosen order.
  std::vector<TFolderFile> FolderFiles() const;
  std::string PathOf(const std::string& name) const;
  void InsertFile(int index, const std::string& name);
  void WatchFolder();
  // Top captions are the entries' numbers: again after entries went away.
  void NumberEntries();
  void ReportError(const std::string& text);
  void PreviewLoaded(ox::TThumbResult& result);
  // Selects the entry of that file and scrolls to it; false when the folder has no such entry.
  bool SelectFile(std::string path);
  // Writes the folder to `Directory` unless the settings file cannot hold its name.
  void WriteFolder();
  // A window of its own in the task bar has no transient parent.
  void ApplyTaskBar();
  QAction* AddItem(QMenu* menu, const QString& caption, const QKeySequence& key, int checked);
  // The user's answer when a copied or moved file's name is taken in the folder.
  TReplaceAnswer AskReplace(const std::string& target);
  // Drags out of the grid and drops onto it (TPDrag.cpp); true when the event was taken.
  bool DragDropEvent(QEvent* e);
  QPoint pressAt_;
  int pressIndex_ = -1;

  TThumbnailsFrmSetup setup_;
  std::unique_ptr<TIniFile> ini_;
  std::unique_ptr<ox::TOXPreviewLoader> previewLoader_;
  QFileSystemWatcher watcher_;
  QTimer refreshTimer_, treeTimer_;
  QFileSystemModel* dirModel_ = nullptr;
  std::string folder_;
  std::string transferFolder_;  // the last folder pictures were copied or moved to
  // The picture to select once its folder is listed.
  std::string wantedFile_;
  int thumbSize_ = 0;
  bool listed_ = false;
  bool shown_ = false;
};

}  // namespace app
