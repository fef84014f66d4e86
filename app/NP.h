// TMainFrm: the viewer's main window. It owns the view, the current file, the recent and bookmark lists,
// and keeps its own state in the settings file at every idle moment.
#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DisplayColours.h"
#include "app/ProgressShow.h"
#include "app/FolderSteps.h"
#include "app/FramePlayer.h"
#include "app/PrefetchCache.h"
#include "app/settings/IniFile.h"
#include "app/settings/ViewerOptions.h"
#include "imaging/dialogs/oxopensavedlg.h"
#include "imaging/io/JPEGLossless.h"
#include "platform/Services.h"

class QAction;
class QLabel;
class QProgressBar;
class QMenu;
class QToolBar;

namespace ox {
class TOrvex;
}

namespace app {

class TAppContext;

// False for a path the settings file cannot hold (it has a line break).
bool StorablePath(const std::string& path);

// What the program start hands to the main window.
struct TMainFrmSetup {
  platform::Services services;
  // How the main window reaches the other windows.
  TAppContext* context = nullptr;
  // Kept by the settings window; read at the moment of use.
  ViewerOptions* options = nullptr;
  std::string settingsPath;
  // The command line without the program name.
  std::vector<std::string> args;
  // Relative command-line and dropped paths are resolved against it.
  std::string startFolder;
  // The welcome page the start-up timer opens (a file: URL).
  std::string homePage;
  // The desktop's recent list the opened files are added to; none when empty.
  std::string recentlyUsedPath;
  // Ends the process's message loop at once; none in tests, which look at Halted().
  std::function<void()> halt;
};

// The steps of the open sequence; each command runs its own subset.
enum TOpenStep : unsigned {
  osLoad = 1, osCaptions = 2, osRecent = 4, osClipboard = 8, osHomeCatalog = 16, osFit = 32,
  osClearModified = 64, osFullScreen = 128,
  // The remembered file at start: a failure is ignored without a message.
  osQuiet = 256
};
constexpr unsigned kOpenCommandSteps =
    osLoad | osCaptions | osRecent | osClipboard | osFit | osClearModified | osFullScreen;
constexpr unsigned kDropSteps = kOpenCommandSteps | osHomeCatalog;
constexpr unsigned kReloadSteps = osLoad | osCaptions | osClearModified;
constexpr unsigned kDesktopImageSteps = osLoad | osCaptions | osFit | osClearModified;

class TMainFrm : public QMainWindow {
 public:
  explicit TMainFrm(TMainFrmSetup setup);
  ~TMainFrm() override;

  // --- state ---
  // Set by the open sequence and UpdateCaptions only.
  const std::string& CurrentFile() const { return currentFile_; }
  bool ImageModified = false;
  std::array<std::string, 10> RecentList;
  std::array<std::string, 30> BookmarkList;
  bool FullScreenActive() const { return fullScreenActive_; }
  const QRect& SavedBounds() const { return savedBounds_; }
  ox::TOrvex* const Orvex;
  // The picture choosers: File > "Open..." and "Open in new Window", the external programs' "Open file...",
  // and "Save As...".
  std::unique_ptr<ox::TOpenOrvexDialog> OpenOrvexDlg, OpenOrvexPaintDialog;
  std::unique_ptr<ox::TSaveOrvexDialog> SaveOrvexDlg;

  // --- operations other windows call ---
  void UpdateCaptions(const std::string& path);
  // The task-bar title: on Linux the window's icon text.
  QString ApplicationTitle() const { return windowIconText(); }
  void AddToRecent();
  void RefreshRecentMenu();
  void RefreshBookmarksMenu();

  // --- the open sequence ---
  // Makes `path` current and runs `steps`; false when the load failed (reported, CurrentFile restored).
  bool OpenFile(const std::string& path, unsigned steps);
  // Relative paths are taken against the start-up folder.
  std::string AbsolutePath(const std::string& path) const;
  void OpenDroppedFiles(const std::vector<std::string>& paths);
  // The question before a drop or a close; false when the user cancelled or the save failed.
  bool AskToSaveChanges();
  // Before a command replaces the picture: asks when there are edits to lose; false when it must not go on.
  bool ConfirmReplace();
  // The question before files go to the Trash (unless the options turned it off); false when they stay.
  bool ConfirmTrash(const std::vector<std::string>& paths);
  // The file that was read only in part and is still current, else empty.
  const std::string& PartialFile() const { return partialFile_; }
  // Pictures shown from the prefetch cache so far.
  int PrefetchHits() const { return prefetchHits_; }
  // Decoded pictures the prefetch cache holds now.
  size_t PrefetchedBytes() const { return prefetch_ ? prefetch_->Bytes() : 0; }

  // --- commands ---
  void OpenItemClick();
  void OpenInNewWindowItemClick();
  void NewWindowItemClick();
  void ReloadFileItemClick();
  void OpenFolderItemClick();
  void DragDropItemClick();
  void ReOpenItemClick(size_t i);
  void ShowDesktopImageItemClick();
  void DeleteNotExistsRecentItemClick();
  void DeleteRecentItemClick();
  void AddToBookmarksItemClick();
  void OrganizeBookmarksItemClick();
  void FavItemClick(size_t i);
  void DeleteNotExistsBookmarksItemClick();
  void DeleteAllItemClick();
  // False when nothing was written (reported); ImageModified stays set then.
  bool SaveItemClick();
  void SaveAsItemClick();
  // File > "Preview...", "Print...", "Print selection..." (NPPrint.cpp).
  void PriviewItemClick();
  void PrintItemClick();
  void PrintSelItemClick();
  void CopyFileToClipboard(const std::string& path);
  void ExitItemClick() { close(); }

  // --- file operations (NPFile.cpp); none changes CurrentFile or the picture ---
  void DeleteFileItemClick();
  void PropertiesItemClick();
  void CopyToFolderItemClick();
  void MoveToFolderItemClick();
  void CopyDesktopItemClick();
  void SetReadOnlyItemClick();
  void InfoFileItemClick();
  void OpenasAssociatedprogram1Click();
  // Editor 1, 2 or 3 of the settings window with the current file.
  void ExternalEditorItemClick(int editor);
  void ChangeExternalEditorItemClick();
  // Copies or moves the file `path` into `folder`, asking before it replaces a file there; false when
  // nothing was written (a failure is reported).
  bool CopyFileToFolder(const std::string& path, const std::string& folder, bool move = false);
  // True once "Exit after remove file" ended the program.
  bool Halted() const { return halted_; }

  // --- desktop wallpaper (NPWallpaper.cpp) ---
  void SetWallpaperItemClick(platform::TWallpaperStyle style);
  void LastWallpaperItemClick(platform::TWallpaperStyle style);
  // The desktop's wallpaper becomes the previous one, here and in the settings file.
  void RememberCurrentWallpaper();
  // `previous` becomes the previous wallpaper (with its dark style's picture), here and in the settings file.
  void RememberWallpaper(const platform::TWallpaperPair& previous);
  const std::string& PreviousWallpaper() const { return previousWallpaper_; }
  // The picture to hand to the desktop for `path`: the file itself in a format desktops read, else a PNG
  // made from it in the user's data folder; empty when it cannot be read.
  std::string WallpaperPicture(const std::string& path);
  // Makes `file` the wallpaper through the same hand-over; the replaced wallpaper is remembered once the
  // desktop took the new one. Empty when it did, else why not, in words for the user.
  std::string ApplyWallpaper(const std::string& file, platform::TWallpaperStyle style);

  // --- e-mail ---
  void SendFileItemClick();
  void SendFeedbackItemClick();
  void HomePageItemClick();
  void ToggleFullScreen();
  // +1 "Increase...", -1 "Decrease...".
  void ZoomStep(int direction);
  void SetCaptionVisible(bool visible);
  // Image > "Change Size...", "Custom/Fine Rotate...", "Histogram..."; View > "Background...".
  void ChangeSizeItemClick();
  void RotateItemClick();
  void HistogramItemClick();
  void BackgroundItemClick();
  void ThumbnailsItemClick();
  // File and Tools > "Speed Dial" (F10) and its tool button.
  void SpeedDialItemClick();
  // Tools > "Parameters...", also the tool bar's double click.
  void OptionsItemClick();
  // The action the user chose for a double click on the window or the view (`Double click area`).
  void FormDblClick();

  // --- notification area, always on top, help (NPTray.cpp, NPHelp.cpp) ---
  // Tools > "Minimize to Tray": hidden in the notification area, or minimized where there is none.
  void MinToTrayItemClick();
  // The tray menu's "Open" and "Halt".
  void RestoreItemClick();
  void QuitItemClick() { Halt(); }
  void TrayClick(platform::TTrayClick click);
  bool HiddenInTray() const { return hiddenInTray_; }
  // Whether the desktop has a notification area to hide in.
  bool TrayAvailable() const;
  // Tools > "Always on Top" and the context menu's copy of it.
  void OnTopItemClick();
  void AboutItemClick();
  // The About box's text: name, version, notice and the libraries in use.
  std::string AboutText() const;
  void AuthorPageItemClick();
  // The settings window's OK with a file open: its group of options onto this window at once.
  void ApplySettings();

  // --- viewing comfort ---
  // Opens the next, previous, first or last readable picture of the current file's folder after the save
  // question; false when none was opened.
  bool StepPicture(TFolderStep step);
  // Opens the first of `paths` that loads; the status bar names each one passed over and why.
  bool OpenFirstReadable(const std::vector<std::string>& paths);
  // No picture and no current file: what the window shows after the last picture of a folder went.
  void ShowNothing();
  void ActualSizeItemClick();
  // View > "Show Animation": four steps, each opening the next picture of the folder (wrapping) with a
  // random transition of 800 ms; a step starts when the transition before it has ended (NPAnimation.cpp).
  void ShowAnimationItemClick();
  // 1, 2, 3, 0, ... one per step.
  int AnimationCounter = 0;
  bool AnimationRunning() const { return animationStepsLeft_ > 0; }
  // --- frames of an animated picture, pages of a multi-page file (NPFrames.cpp) ---
  // View > "Animation": play or pause, and the next or previous frame (which pauses).
  void PlayPauseItemClick();
  void FrameStepItemClick(int delta);
  // The next or previous page; past the last or first one, the folder's next or previous picture.
  void PageStepItemClick(int delta);
  // The frame timer's tick: shows the frame that is due and waits for the next.
  void FrameTimerTick();
  // The animation of the current picture, none for a still one.
  TFramePlayer* Player() const { return player_.get(); }
  QTimer& FrameTimer() { return frameTimer_; }
  // The page shown and the pages of the current file (0 when it is not a multi-page file).
  int PageIndex() const { return pageIndex_; }
  int PageCount() const { return pageCount_; }
  // The players' clock in milliseconds; a test puts its own before opening.
  TFramePlayer::TClock FrameClock;
  // "Undo <operation>" and "Redo <operation>" from the processing component's stacks.
  void RefreshUndoItems();
  QLabel* ZoomPanel() const { return zoomPanel_; }

  // --- message-driven handlers ---
  void FormShow();
  // Runs a file chooser where it was left last (this run or an earlier one) and keeps its place (NPDialogPlace.cpp).
  bool ExecuteInPlace(ox::TOpenOrvexDialog& dialog, const std::string& name);
  void IdleSave();
  void CheckChangedTimer();
  void StartupTimerTick();
  bool FormCloseQuery();
  void OrvexImageChange();
  bool FirstShowDone() const { return firstShowDone_; }
  QTimer& StartupTimer() { return startupTimer_; }
  QTimer& CheckChanged() { return checkChanged_; }

  // The status-bar panels as the idle routine writes them.
  QString StatusPanel(int index) const;
  // Menu items by their item names ("OpenItem", "DragDropItem", ...).
  QAction* Item(const std::string& name) const;
  QMenu* ContextMenu() const { return contextMenu_; }
  QToolBar* ToolBar() const { return toolBar_; }
  QLabel* PathLabel() const { return pathLabel_; }
  QProgressBar* ProgressBar() const { return progressBar_; }
  // Loads, saves and picture operations show their progress through it; its clock may be replaced.
  TProgressShow& Progress() { return *progress_; }
  ViewerOptions& Options() const { return *setup_.options; }
  platform::Services& Services() { return setup_.services; }
  TIniFile& Ini() { return *ini_; }

  // Runs a load or save of the I/O component: empty when it worked, else the error's text or `failure`.
  std::string RunIO(const std::function<void()>& op, const std::string& failure);
  // Saves the view's picture to `path`; empty when it worked, else what to tell the user.
  std::string WritePicture(const std::string& path);
  bool AskSaveOptions(const std::string& path);
  // The application's default error report.
  void ReportError(const std::string& text);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // "Screen snap": a window dropped near a screen edge moves onto it.
  void moveEvent(QMoveEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  // Esc and F11 reach here from the window and the view when no shortcut took them.
  void keyPressEvent(QKeyEvent* e) override;
  // A double click on the window outside the view (the status bar, the frame's client edges).
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  // The minimize handler: with `Min to tray` a minimized window goes to the notification area.
  void changeEvent(QEvent* e) override;

 private:
  void FormCreate();
  void BuildMenus();
  void BuildEditMenu(QMenu* menu);
  void BuildPrintItems(QMenu* file);
  void BuildImageMenu(QMenu* menu);
  void BuildViewMenu(QMenu* menu);
  void BuildContextMenu();
  // "Full Screen", "Always on Top" and "About..." at the end of the context menu, checked as their items are.
  void BuildWindowItems();
  void BuildHelpMenu(QMenu* help);
  // The tray's menu and events; the icon itself comes only when the window hides.
  void BuildTray();
  // "Open" and "Halt", with their pictures when the menus show icons.
  void SetTrayMenu(bool icons);
  void HideInTray();
  // The file operations' items in the File, Edit and Image menus (NPFile.cpp).
  void BuildFileCommands(QMenu* file, QMenu* edit, QMenu* image);
  // Tools > "Set as Wallpaper" and the e-mail items (NPWallpaper.cpp).
  void BuildWallpaperItems(QMenu* tools);
  void BuildContextFileItems(QMenu* menu);
  // A program menu ("Paint program", "Photo editor"): the first installed of `programs` runs the file.
  void BuildProgramMenu(QMenu* parent, const QString& caption, const std::string& currentItem,
                        const std::string& fileItem, std::vector<std::pair<std::string, std::string>> programs);
  void FolderCommand(bool move);
  // Ends the program at once, without the close questions.
  void Halt();
  void BuildToolBar();
  void BuildStatusBar();
  void ReadState();
  void ApplyViewOptions();
  void ApplyBackground();
  void ApplyMouseOptions();
  void ApplyContextMenu();
  void ApplyStayOnTop();
  void ApplyMenuIcons();
  void SetPathLabelColour(int colour);
  // The look of every menu by `Style Menu`: custom gradient, office-like or the system's (NPMenus.cpp).
  void ApplyMenuStyle();
  // "AutoResize" fits the picture again after it turned.
  void FitAfterTurn();
  // Lossless JPEG saving (NPLossless.cpp): what a freshly opened JPEG's blocks need to show as the picture
  // does; a quarter turn or flip command, which keeps that knowledge; "Save..." over the JPEG by turning
  // its blocks (false when that cannot be done, and the picture is to be encoded anew).
  void TrackOpenedTurn();
  // Prefetching (NPPrefetch.cpp): the budget from the option, the cache made on first use, the neighbours of
  // the current picture asked for, and a picture shown from the cache (false when it holds none for `path`).
  size_t PrefetchBudget() const;
  void MakePrefetchCache();
  void PrefetchNeighbours();
  bool ShowPrefetched(const std::string& path);
  void TurnCommand(ox::TJpegTurn turn, const std::function<void()>& work);
  bool SaveLosslessly();
  bool RunFirstShowFile();
  void CopyToHomeCatalog();
  // Adds a menu item: its name, caption, shortcut and handler; check items flip before the handler runs.
  QAction* AddItem(QMenu* menu, const std::string& name, const QString& caption, const QKeySequence& key,
                   std::function<void()> handler, int checkState = -1);
  void ConnectIdle();
  // Runs a picture operation with the progress bar.
  void Busy(const std::function<void()>& work);
  // Tells the user that `path` was read only in part.
  void ReportPartial(const std::string& path);
  // Viewing comfort (NPComfort.cpp): the folder submenu, the View menu's zoom items and the zoom panel.
  void BuildFolderMenu(QMenu* file);
  void BuildComfortViewItems(QMenu* view);
  void BuildZoomPanel();
  // The comfort options and menu toggles onto the view and the processing component.
  void ApplyComfortOptions();
  void SetZoomFilterItem(int filter);
  // Page Up/Down, Home and End when the view did not scroll with them; false for other keys.
  bool StepKey(int key);
  void ShowAnimationStep();
  void BuildAnimationItems(QMenu* view);
  // After a load: the player of a GIF's frames, the page count of a TIFF.
  void OpenFrames();
  // The picture stops being an animation (an edit, another file).
  void DropFrames();
  void ShowPlayerFrame();
  uint64_t ShownStamp();
  void RefreshAnimationItems();

  TMainFrmSetup setup_;
  std::string currentFile_;
  bool fullScreenActive_ = false;
  QRect savedBounds_;
  QRect savedGeometry_;  // the client rectangle before full screen
  std::unique_ptr<TIniFile> ini_;
  std::unique_ptr<platform::TWindowControl> ownWindow_;
  std::map<std::string, QAction*> items_;
  QMenu* contextMenu_ = nullptr;
  std::vector<QAction*> recentItems_, bookmarkItems_;
  QToolBar* toolBar_ = nullptr;
  QLabel* pathLabel_ = nullptr;
  QLabel* panels_[2] = {nullptr, nullptr};
  QProgressBar* progressBar_ = nullptr;
  std::unique_ptr<TProgressShow> progress_;
  std::string partialFile_;
  // The turn from the current JPEG file's stored blocks to the picture shown, while nothing but quarter
  // turns and flips changed it since it was opened or saved; empty otherwise.
  std::optional<ox::TJpegTurn> losslessTurn_;
  std::unique_ptr<TPrefetchCache> prefetch_;
  // The way the user last stepped through the folder: its neighbour that way is decoded first.
  TFolderStep lastStep_ = TFolderStep::Next;
  int prefetchHits_ = 0;
  bool turning_ = false;
  std::string lastLoadError_;  // why the last load failed
  QTimer startupTimer_, checkChanged_;
  QMetaObject::Connection idle_;
  std::string previousWallpaper_;
  bool halted_ = false;
  bool hiddenInTray_ = false;
  bool maximizedBeforeTray_ = false;
  bool firstShowDone_ = false;
  bool inFirstShow_ = false;  // the window is not on screen yet
  bool inIdle_ = false;
  bool useContextMenu_ = true;
  bool captionVisible_ = true;
  TFolderSteps folderSteps_;
  int animationStepsLeft_ = 0;
  QLabel* zoomPanel_ = nullptr;
  std::vector<QAction*> zoomFilterItems_;
  std::unique_ptr<TFramePlayer> player_;
  // Made at the first show, so that the start does not wait on the colour manager.
  std::unique_ptr<TDisplayColours> displayColours_;
  QTimer frameTimer_;
  bool showingFrame_ = false;  // the view's change notice comes from a frame shown, not from an edit
  uint64_t shownStamp_ = 0;    // ShownStamp() of the frame last shown: a change notice without a change is no edit
  int pageIndex_ = 0, pageCount_ = 0;
  int picturesInFile_ = 0;  // frames or pages of the current file, kept through edits for the save question
};

}  // namespace app
