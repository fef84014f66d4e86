// TExpressFrm ("Speed Dial"): nine slots of favourite pictures, each made the desktop wallpaper with one
// click; kept in section [Express Panel].
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/settings/IniFile.h"
#include "platform/desktop/Desktop.h"
#include "windows/EPSlot.h"
#include "windows/WindowSetup.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace ox {
class TOpenOrvexDialog;
class TOXPreviewLoader;
class TOXThreadPool;
struct TThumbRequest;
struct TThumbResult;
}  // namespace ox

namespace app {

struct TExpressFrmSetup : TWindowSetup {
  // Makes the file the desktop wallpaper (the main window's hand-over, remembering the replaced one); empty
  // when the desktop took it, else why not, in words for the user.
  std::function<std::string(const std::string& file, platform::TWallpaperStyle style)> setWallpaper;
  // Where the slots' pictures are decoded; the program's pool when null.
  ox::TOXThreadPool* pool = nullptr;
  // Read and fill the desktop's shared thumbnail cache.
  bool sharedCache = true;
};

class TExpressFrm : public QDialog {
 public:
  static constexpr int kSlots = 9, kSlotsPerTab = 3;
  static constexpr const char* kSection = "Express Panel";
  static constexpr const char* kOnTopKey = "Always on top";
  static constexpr const char* kLeftKey = "Left edge";
  static constexpr const char* kTopKey = "Top edge";
  static constexpr int kDefaultLeft = 100, kDefaultTop = 100;
  static constexpr int kWidth = 893, kHeight = 382;
  static constexpr int kOpacity = 240;

  explicit TExpressFrm(const TExpressFrmSetup& setup);
  ~TExpressFrm() override;

  // The key of slot `slot` (0 .. 8): "Ex1" .. "Ex9".
  static std::string SlotKey(int slot);

  QTabWidget* PageControl;
  // Slot by slot, from 0: the group box, the picture, its open button and the placements ("Fill" only where
  // the desktop has a zoomed placement).
  std::array<QGroupBox*, kSlots> fr{};
  std::array<TSlotPicture*, kSlots> DesktopWallPaper{};
  std::array<QToolButton*, kSlots> open{};
  std::array<QRadioButton*, kSlots> center{}, stretch{}, Tiled{}, Zoom{};
  // Each slot's assignment is its dialog's file name (empty: unassigned).
  std::array<std::unique_ptr<ox::TOpenOrvexDialog>, kSlots> LoadWallpaperDlg;
  QCheckBox* ch1;
  QPushButton* Button1;
  QPushButton* OK;

  const std::string& Assignment(int slot) const;
  platform::TWallpaperStyle Placement(int slot) const;

  // A click on the picture: an assigned slot sets its file as the wallpaper, an empty one opens its dialog.
  void DesktopWallPaperClick(int slot);
  // The slot's dialog; a confirmed choice becomes the assignment.
  void openClick(int slot);
  // `path` becomes the slot's assignment, on disk at once; false when the settings file cannot hold it.
  bool AssignSlot(int slot, const std::string& path);
  void ch1Click();
  // "Reset": every slot empty, on disk and on screen.
  void Button1Click();
  void OKClick();
  // Waits for the slots' decodes and shows them (for callers that must see the pictures now).
  void FinishLoading();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QWidget* BuildSlot(int slot, QWidget* page);
  // The slot's caption and picture from its assignment; the decode goes to the pool unless the file is
  // the one shown already.
  void RefreshSlot(int slot);
  void SlotLoaded(int slot, const ox::TThumbRequest& request, ox::TThumbResult& result);
  void ApplyOnTop();
  void WritePosition();
  void Report(const std::string& text);

  TExpressFrmSetup setup_;
  std::unique_ptr<TIniFile> ini_;
  std::array<std::unique_ptr<ox::TOXPreviewLoader>, kSlots> loaders_;
  // What each picture control shows: the file and its time when it was decoded.
  struct TShown {
    std::string file;
    int64_t mtime = 0, mtimeNs = 0, size = 0;
  };
  std::array<TShown, kSlots> shown_;
};

}  // namespace app
