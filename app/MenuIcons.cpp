// Icons of the main window's items: the theme's picture by name, our own, or the style's.
#include "app/MenuIcons.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <map>

namespace app {

namespace {

// A theme icon name and a style pixmap to fall back on. SP_CustomBase in the fallback means no
// style pixmap is used.
struct TIconName {
  const char* theme;
  QStyle::StandardPixmap fallback;
};

// Keyed by the item's name, so an item missing here gets a null icon. Several items share a theme
// name and so the same picture. The map is built once, on first use.
const std::map<std::string, TIconName>& IconNames() {
  static const std::map<std::string, TIconName> names = {
      {"OpenItem", {"document-open", QStyle::SP_DialogOpenButton}},
      {"OpenInNewWindowItem", {"window-new", QStyle::SP_FileDialogNewFolder}},
      {"NewWindowItem", {"window-new", QStyle::SP_TitleBarNormalButton}},
      {"ReloadFileItem", {"view-refresh", QStyle::SP_BrowserReload}},
      {"OpenFolderItem", {"folder-open", QStyle::SP_DirOpenIcon}},
      {"SaveItem", {"document-save", QStyle::SP_DialogSaveButton}},
      {"SaveAsItem", {"document-save-as", QStyle::SP_DialogSaveButton}},
      {"PrintItem", {"document-print", QStyle::SP_FileDialogContentsView}},
      {"ExitItem", {"application-exit", QStyle::SP_DialogCloseButton}},
      {"UndoItem", {"edit-undo", QStyle::SP_ArrowBack}},
      {"RedoItem", {"edit-redo", QStyle::SP_ArrowForward}},
      {"PrevPictureItem", {"go-previous", QStyle::SP_ArrowLeft}},
      {"NextPictureItem", {"go-next", QStyle::SP_ArrowRight}},
      {"FirstPictureItem", {"go-first", QStyle::SP_MediaSkipBackward}},
      {"LastPictureItem", {"go-last", QStyle::SP_MediaSkipForward}},
      {"ActualSizeItem", {"zoom-original", QStyle::SP_CustomBase}},
      {"ClearUndoItem", {"edit-clear", QStyle::SP_DialogResetButton}},
      {"CutItem", {"edit-cut", QStyle::SP_CustomBase}},
      {"CopyItem", {"edit-copy", QStyle::SP_CustomBase}},
      {"PasteItem", {"edit-paste", QStyle::SP_CustomBase}},
      {"ClearSelItem", {"edit-clear", QStyle::SP_DialogResetButton}},
      {"CropSelItem", {"image-crop", QStyle::SP_CustomBase}},
      {"RotateLeftItem", {"object-rotate-left", QStyle::SP_CustomBase}},
      {"RotateRightItem", {"object-rotate-right", QStyle::SP_CustomBase}},
      {"VerticalItem", {"object-flip-vertical", QStyle::SP_ArrowDown}},
      {"HorizomtalItem", {"object-flip-horizontal", QStyle::SP_ArrowRight}},
      {"WidthItem", {"zoom-fit-best", QStyle::SP_CustomBase}},
      {"ClearItem", {"edit-clear-all", QStyle::SP_TrashIcon}},
      {"ZoomInItem", {"zoom-in", QStyle::SP_CustomBase}},
      {"ZoomOutItem", {"zoom-out", QStyle::SP_CustomBase}},
      {"FullScreenItem", {"view-fullscreen", QStyle::SP_TitleBarMaxButton}},
      {"RefreshItem", {"view-refresh", QStyle::SP_BrowserReload}},
      {"OnTopItem", {"go-top", QStyle::SP_ArrowUp}},
      {"AddtoBookmarksItem", {"bookmark-new", QStyle::SP_CustomBase}},
      {"FavItem", {"starred", QStyle::SP_FileIcon}},
      {"DeleteAllItem", {"edit-delete", QStyle::SP_TrashIcon}},
      {"DeleteRecentItem", {"edit-delete", QStyle::SP_TrashIcon}},
      {"HomePageItem", {"go-home", QStyle::SP_DirHomeIcon}},
      {"DeleteFileItem", {"edit-delete", QStyle::SP_TrashIcon}},
      {"PropertiesItem", {"document-properties", QStyle::SP_FileDialogInfoView}},
      {"InfoFileItem", {"document-properties", QStyle::SP_FileDialogInfoView}},
      {"SendFileItem", {"mail-send", QStyle::SP_CustomBase}},
      {"PlayPauseItem", {"media-playback-start", QStyle::SP_MediaPlay}},
      {"NextFrameItem", {"media-skip-forward", QStyle::SP_MediaSkipForward}},
      {"PrevFrameItem", {"media-skip-backward", QStyle::SP_MediaSkipBackward}},
      {"ThumbnailsItem", {"view-grid", QStyle::SP_FileDialogListView}},
      {"SpeedDial1Item", {"preferences-desktop-wallpaper", QStyle::SP_DesktopIcon}},
      {"SpeedDial2Item", {"preferences-desktop-wallpaper", QStyle::SP_DesktopIcon}},
      {"AboutItem", {"help-about", QStyle::SP_MessageBoxInformation}},
  };
  return names;
}

QIcon Themed(const QString& name) {
  // The full-colour arrows and magnifiers some themes still ship (Adwaita's legacy set) are pale grey and
  // look like disabled items on a tool bar; their symbolic forms are drawn dark.
  const bool symbolicFirst = name.startsWith("go-") || name.startsWith("zoom-");
  // For go- and zoom- names, the symbolic variant wins when the theme has it, so "go-next" becomes
  // "go-next-symbolic". Other names reach the symbolic form only when the plain one is missing.
  if (symbolicFirst && QIcon::hasThemeIcon(name + "-symbolic")) return QIcon::fromTheme(name + "-symbolic");
  // Adwaita ships most of its action icons as symbolic ones only.
  QIcon icon = QIcon::fromTheme(name);
  // The plain name is tried first, so for other names a theme that has both gives the full-colour
  // icon.
  if (icon.isNull()) icon = QIcon::fromTheme(name + "-symbolic");
  return icon;
}

}  // namespace

// The order is the theme (with its symbolic variant), then a bundled SVG named after the theme
// name, then the style's standard pixmap. The first non-null result is returned, and an unknown
// item gives a null icon.
QIcon MenuIcon(const std::string& itemName) {
  auto it = IconNames().find(itemName);
  if (it == IconNames().end()) return {};
  QIcon icon = Themed(it->second.theme);
  // Our own pictures for what the themes lack.
  if (icon.isNull()) {
    // The resource is looked up by the theme name, not the item name; "image-crop" looks for
    // ":/icons/image-crop.svg".
    const QString own = QString(":/icons/%1.svg").arg(it->second.theme);
    if (QFile::exists(own)) icon = QIcon(own);
  }
  // The style needs a running QApplication. Without qApp, or for SP_CustomBase entries, an icon
  // not found so far stays null.
  if (icon.isNull() && it->second.fallback != QStyle::SP_CustomBase && qApp)
    icon = QApplication::style()->standardIcon(it->second.fallback);
  return icon;
}

}  // namespace app
