// TfIOPreviews: the format parameters dialog (one page per format with settings, the picture beside how it
// looks after saving, the sizes), and ShowParamsDialog, the I/O component's way to it.
#pragma once

#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

#include "imaging/io/oxio.h"
#include "imaging/io/oxparamspages.h"
#include "imaging/io/oxparamspreview.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace ox {

class TOrvexView;

struct TJpegControls {
  QLineEdit* Quality = nullptr;
  QSlider* QualityBar = nullptr;
  QComboBox* DctMethod = nullptr;
  QSpinBox* Smoothing = nullptr;
  QComboBox* Photometric = nullptr;
  QCheckBox* OptimalHuffman = nullptr;
  QCheckBox* Progressive = nullptr;
};
struct TTiffControls {
  QComboBox* Compression = nullptr;
  QSpinBox* ImageIndex = nullptr;
  QComboBox* Photometric = nullptr;
  QComboBox* Colors = nullptr;
  QLineEdit* DocumentName = nullptr;
  QLineEdit* Description = nullptr;
  QLineEdit* PageName = nullptr;
  QLineEdit* PageNumber = nullptr;
  QLineEdit* PageCount = nullptr;
  QLineEdit* XPosition = nullptr;
  QLineEdit* YPosition = nullptr;
};
struct TGifControls {
  QComboBox* Colors = nullptr;
  QSpinBox* ImageIndex = nullptr;
  QCheckBox* Transparent = nullptr;
  QLabel* TransparentColorLabel = nullptr;
  QPushButton* TransparentColor = nullptr;
  QCheckBox* Interlaced = nullptr;
  QPushButton* Background = nullptr;
  QLineEdit* Left = nullptr;
  QLineEdit* Top = nullptr;
  QLineEdit* DelayTime = nullptr;
};
struct TBmpPcxControls {
  QComboBox* Compression = nullptr;
  QComboBox* Colors = nullptr;
};
struct TPngControls {
  QComboBox* Colors = nullptr;
  QPushButton* Background = nullptr;
  QComboBox* Filter = nullptr;
  QComboBox* Compression = nullptr;
  QCheckBox* Interlaced = nullptr;
};
struct TTgaControls {
  QComboBox* Colors = nullptr;
  QPushButton* Background = nullptr;
  QCheckBox* Compression = nullptr;
  QLineEdit* Name = nullptr;
  QLineEdit* Description = nullptr;
};

struct TWebpControls {
  QCheckBox* Lossless = nullptr;
  QSpinBox* Quality = nullptr;
  QSpinBox* Method = nullptr;
};
struct TJxlControls {
  QCheckBox* Lossless = nullptr;
  QDoubleSpinBox* Distance = nullptr;
  QSpinBox* Effort = nullptr;
};

class TfIOPreviews : public QDialog {
 public:
  // `io` gives the picture, the target record (its Params), the language, font and options.
  explicit TfIOPreviews(TOrvexIO& io, QWidget* parent = nullptr);
  ~TfIOPreviews() override;

  // Shows the tabs the flags select and makes the first one active; false when none is selected.
  bool SelectPages(int flags);
  TParamsPage ActivePage() const;
  // Changes page as a click on its tab does (the page reloads its values from the target).
  void SetActivePage(TParamsPage page);
  bool PageVisible(TParamsPage page) const;

  // Encodes the picture with the active page's values and shows the decoded result and the sizes.
  void RunPreview();
  // OK and Apply: the active page's values into the target record.
  void WriteActivePage();
  bool LockPreview() const;
  void SetLockPreview(bool down);
  // Typing in a text box previews once the typing rests (kTypingRestMs) or on Enter; TypingRested is the
  // rest's end.
  static constexpr int kTypingRestMs = 300;
  const QTimer& TypingRest() const { return typingRest_; }
  void TypingRested();

  const TIOParamsVals& Working() const { return working_; }
  const TPreviewResult& LastPreview() const { return last_; }
  int PreviewCount() const { return previews_; }
  const gfx::TDib& PreviewRegionPicture() const { return region_; }
  TOrvexView* SourceView() const { return sourceView_; }
  TOrvexView* ResultView() const { return resultView_; }
  QLabel* OriginalSize(TParamsPage page) const { return originalSize_[page]; }
  QLabel* CompressedSize(TParamsPage page) const { return compressedSize_[page]; }
  QTabWidget* PageControl() const { return pages_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* PreviewButton() const { return preview_; }
  QPushButton* ApplyButton() const { return apply_; }

  TJpegControls Jpeg;
  TTiffControls Tiff;
  TGifControls Gif;
  TBmpPcxControls Bmp, Pcx;
  TPngControls Png;
  TTgaControls Tga;
  TWebpControls Webp;
  TJxlControls Jxl;

  // Picks a colour for a colour panel; by default the palette picker on the last preview's palette, or
  // the colour chooser without one (PNG and TGA). A test puts its own.
  std::function<std::optional<gfx::TRGB>(bool paletteOnly, gfx::TRGB current)> ChooseColour;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::string Word(int number) const;
  QString W(int number) const;
  QString Colon(int number) const;
  QString Group(int number) const;
  QWidget* MakeJpegPage();
  QWidget* MakeTiffPage();
  QWidget* MakeGifPage();
  QWidget* MakeBmpPcxPage(TBmpPcxControls& c, bool pcx);
  QWidget* MakePngPage();
  QWidget* MakeTgaPage();
  QWidget* MakeWebpPage();
  QWidget* MakeJxlPage();
  void AddSizes(QWidget* page, TParamsPage which);
  QComboBox* List(QWidget* parent, const QStringList& items);
  QPushButton* ColourPanel(QWidget* parent, TOXRGB TIOParamsData::*field, bool paletteOnly);
  void ShowColour(QPushButton* panel, const TOXRGB& c);
  // A control changed: its value is in the working copy already; preview when locked, enable Apply.
  void Changed();
  // A text box changed: as Changed, but a locked preview waits for the typing to rest.
  void Typed();
  void EnterPage();
  void FillControls();
  void ApplyTiffPhotometricRule();
  TColourDepth ListDepth(TParamsPage page) const;
  QComboBox* ColourList(TParamsPage page) const;
  void CoupleViews();

  TOrvexIO& io_;
  TIOParamsVals& target_;
  TIOParamsVals working_;
  TIOParamsVals private_;
  gfx::TDib region_;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  TColourDepth filledDepth_;
  bool changesEnabled_ = false;
  bool activated_ = false;
  bool lockDefault_ = false;
  TPreviewResult last_;
  int previews_ = 0;
  QTimer typingRest_;

  TOrvexView* sourceView_ = nullptr;
  TOrvexView* resultView_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTabWidget* pages_ = nullptr;
  std::array<QWidget*, kParamsPageCount> pageWidgets_{};
  std::array<QLabel*, kParamsPageCount> originalSize_{};
  std::array<QLabel*, kParamsPageCount> compressedSize_{};
  std::array<QLabel*, kParamsPageCount> sizeNote_{};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* preview_ = nullptr;
  QPushButton* apply_ = nullptr;
  QToolButton* lock_ = nullptr;
};

// The dialog for `io` with page flags `pages`: false without a picture, when no page is selected or when
// it closed otherwise than with OK.
bool ShowParamsDialog(TOrvexIO& io, int pages, QWidget* parent = nullptr);
// Makes TOrvexIO::ShowParamsDialog open this dialog; called once at start-up.
void InstallParamsDialog();

}  // namespace ox
