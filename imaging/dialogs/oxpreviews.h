// TfPreviews: the effects dialog (a source view, a live preview of its visible part and the twelve pages of
// adjustments), and ShowEffectsDialog, the processing component's entry to it.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/io/oxwords.h"
#include "platform/colour/ColourTransform.h"
#include "imaging/proc/oxcolourops.h"
#include "imaging/proc/oxprocregion.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace ox {

class TOrvex;
class TOrvexProc;
class TOXFtImage;
class THSVBox;
class TRulerBox;
class THistogramBox;
class TfPreviews;

// The pages by their bit in a page set (bit 0: all pages); the tabs show them in the order Contrast, HSL,
// RGB, User filter, HSV, Equalization, Bump map, Lens, Wave, Morph filters, Rotate, FFT.
enum TPreviewPage {
  ppAll = 0, ppContrast = 1, ppHSV = 2, ppHSL = 3, ppRGB = 4, ppUserFilter = 5, ppEqualization = 6,
  ppBumpMap = 7, ppLens = 8, ppWave = 9, ppMorph = 10, ppRotate = 11, ppFFT = 12
};
constexpr int PageBit(TPreviewPage p) { return 1 << p; }
// The main window's two sets.
constexpr int kEffectsPages = 4000;
constexpr int kColourPages = 4190;
constexpr int kPageCount = 12;

// The parameters of every page, with their initial values.
struct TPreviewValues {
  // 1: contrast and brightness, over the source's mean colour.
  int Contrast = 0, Brightness = 0;
  gfx::TRGB Mean{128, 128, 128};
  int HslHue = 0, HslSat = 0, HslLum = 0;  // 2
  int Red = 0, Green = 0, Blue = 0;        // 3
  TUserFilter Filter{{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0};  // 4
  int HsvHue = 0, HsvSat = 0, HsvVal = 0;  // 5
  // 6: per-channel colours 0x00BBGGRR; channels: bits 0 red, 1 green, 2 blue, 3 gray.
  gfx::TColor ThresholdLow = 0, ThresholdHigh = 0xFFFFFF, LevelsLow = 0, LevelsHigh = 0xFFFFFF;
  bool Equalize = false;
  int Channels = 8;
  // 7: the light, in source-picture pixels.
  int LightLeft = 0, LightTop = 0, LightWidth = 0, LightHeight = 0;
  gfx::TColor LightColour = 0xFFFFFF;
  int SourcePercent = 0;
  int LensLeft = 0, LensTop = 0, LensWidth = 0, LensHeight = 0;  // 8
  double Refraction = 1.7;
  int Amplitude = 10, WaveLength = 10, Phase = 0;  // 9
  bool Reflective = false;
  int MorphKind = 0, WindowSize = 1;  // 10
  double Angle = 0;                   // 11
  bool FlipH = false, FlipV = false;
  bool FftGray = true;  // 12

  bool operator==(const TPreviewValues&) const = default;
};

// A user filter preset of the list on the "User filter" page.
struct TFilterPreset {
  const char* Name;
  TUserFilter Filter;
};
const std::array<TFilterPreset, 9>& FilterPresets();

struct TEffectsDialogOptions {
  // ShowEffectsDialog takes the language and the background from the processing component.
  TMsgLanguage Language = msSystem;
  // The window's title, named after the command that opens it; word 0 ("Preview") when empty.
  std::string Caption;
  bool DefaultLockPreview = false;
  // Where OK's work reports its progress (the component's handler); may be empty.
  TProcProgress Progress;
  gfx::TColor Background = 0;
  // The attached view's colour transform: both previews show the picture through it, as the view does.
  std::shared_ptr<const platform::TColourTransform> Colour;
  // Fired with the dialog just before it shows (the component's OnPreview).
  std::function<void(TfPreviews& dialog)> OnPreview;
  // Tells why OK cannot apply the page (the dialog stays open); by default a warning box.
  std::function<void(TfPreviews& dialog, const QString& text)> OnRefused;
  // Runs the dialog; by default exec(). Tests drive the dialog from here and return the result.
  std::function<int(TfPreviews& dialog)> Run;
};

class TfPreviews : public QDialog {
 public:
  TfPreviews(const gfx::TDib& source, int pages, const TEffectsDialogOptions& options, QWidget* parent = nullptr);
  ~TfPreviews() override;

  // Shows the pages of the set, initialises the first and shows its preview (the dialog's activation).
  void Activate();

  TOrvex* SourceView() const { return source_; }
  TOrvex* ResultView() const { return result_; }
  TOrvex* SpectrumView() const { return spectrum_; }
  QTabWidget* Pages() const { return tabs_; }
  // The tags of the pages shown, in order.
  std::vector<int> ShownPages() const;
  // Tag of the active page (0 before activation).
  int ActivePage() const;
  void SelectPage(int tag);
  TPreviewValues& Values() { return values_; }
  bool LockPreview() const;
  void SetLockPreview(bool down);
  // Re-reads the active page's controls, as a change of any of them does.
  void ControlsChanged();
  // Writes the values into the active page's controls (without change events).
  void FillPage();

  // The dialog's commands.
  void ShowPreview();
  void RefreshPreview();
  void CopyToSource();  // "<<"
  void Ok();
  // The active page's adjustment on the view's picture (geometric values mapped for the result view).
  // False when the page could not be applied (the FFT of a picture too large), the picture unchanged.
  bool ApplyPage(TOrvex& view);
  bool LoadFilter(const QString& path);
  bool SaveFilter(const QString& path) const;
  // How many previews were computed; a test watches it follow the changes.
  int PreviewCount() const { return previews_; }

  // Controls, for the tests and the page hooks.
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* PreviewButton() const { return preview_; }
  QToolButton* LockButton() const { return lock_; }
  QPushButton* CopyButton() const { return copy_; }
  QSlider* Track(int page, int i) const;
  QLineEdit* TrackEdit(int page, int i) const;
  QSpinBox* Number(int page, int i) const;
  QLineEdit* DivisorEdit() const { return divisor_; }
  QComboBox* PresetList() const { return presets_; }
  QComboBox* MorphList() const { return morphList_; }
  QCheckBox* ReflectiveBox() const { return reflective_; }
  QCheckBox* GrayScaleBox() const { return fftGray_; }
  QPushButton* FlipButton(int i) const { return flips_[size_t(i)]; }
  QLineEdit* AngleEdit() const { return angleEdit_; }
  THSVBox* BaseColorBox() const { return baseBox_; }
  THSVBox* NewColorBox() const { return newBox_; }
  THSVBox* LightColorBox() const { return lightBox_; }
  TRulerBox* LevelsRuler() const { return levelsRuler_; }
  TRulerBox* ThresholdRuler() const { return thresholdRuler_; }
  THistogramBox* Histogram() const { return histogram_; }
  QListWidget* ChannelList() const { return channels_; }
  QPushButton* EqualizeButton() const { return equalize_; }
  QProgressBar* FftProgress() const { return fftProgress_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  struct TTrackRow {
    QLabel* Label = nullptr;
    QLineEdit* Edit = nullptr;
    QSlider* Bar = nullptr;
  };
  QString Word(int n) const;
  QString Group(int n) const;
  void MakeWindow();
  QWidget* MakeTrackPage(int tag, const std::vector<std::pair<QString, std::pair<int, int>>>& rows);
  QWidget* MakeFilterPage();
  QWidget* MakeHsvPage();
  QWidget* MakeEqualizationPage();
  QWidget* MakeLightPage(int tag);
  QWidget* MakeWavePage();
  QWidget* MakeMorphPage();
  QWidget* MakeRotatePage();
  QWidget* MakeFftPage();
  QSpinBox* MakeNumber(QWidget* parent, int tag, int x, int y, int min, int max, int step);
  void PageChanged();
  void ResetPages();
  void InitPage(int tag);
  void SetSourceInteraction();
  // A track bar moved: store the page's values, show them in its edits and refresh when locked.
  void TrackChanged(int tag);
  void TrackEditChanged(int tag, int i);
  // Refreshes the preview when locked and the values differ from those last shown.
  void ValuesChanged();
  void RulerMoved(TRulerBox* ruler, int grip);
  void ChannelsChanged();
  void ResultClicked(int x, int y, Qt::MouseButton button);
  void AngleEdited();
  bool ApplyFft(TOrvex& view, bool result);
  // The message of a page OK or "<<" could not apply.
  void TellRefused();
  TProcProgress OpProgress() const;
  void BuildThumbnailFT();

  TEffectsDialogOptions options_;
  int pageSet_ = 0;
  bool ready_ = false;
  bool lockInitially_ = false;
  bool useCallerProgress_ = false;
  std::array<bool, kPageCount + 1> initialised_{};
  TPreviewValues values_;
  // What the preview shows now (page and values); a change to the same values computes nothing.
  int shownPage_ = -1;
  TPreviewValues shown_;
  bool shownValid_ = false;
  int previews_ = 0;
  gfx::TDib previewBase_;  // the unprocessed visible part of the source
  // The histogram box of the "Equalization" page counts the unprocessed visible part.
  std::unique_ptr<TOrvexProc> histogramProc_;
  std::unique_ptr<TOXFtImage> ft_;
  bool activated_ = false;

  TOrvex* source_ = nullptr;
  TOrvex* result_ = nullptr;
  TOrvex* spectrum_ = nullptr;
  QLabel* sourceLabel_ = nullptr;
  QLabel* resultLabel_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* preview_ = nullptr;
  QToolButton* lock_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  std::array<QWidget*, kPageCount + 1> pages_{};
  std::array<std::vector<TTrackRow>, kPageCount + 1> tracks_{};
  std::array<std::vector<QSpinBox*>, kPageCount + 1> numbers_{};
  QLineEdit* divisor_ = nullptr;
  QComboBox* presets_ = nullptr;
  QComboBox* morphList_ = nullptr;
  QCheckBox* reflective_ = nullptr;
  QCheckBox* fftGray_ = nullptr;
  std::array<QPushButton*, 2> flips_{};
  QLineEdit* angleEdit_ = nullptr;
  THSVBox* baseBox_ = nullptr;
  THSVBox* newBox_ = nullptr;
  THSVBox* lightBox_ = nullptr;
  TRulerBox* levelsRuler_ = nullptr;
  TRulerBox* thresholdRuler_ = nullptr;
  std::array<QLabel*, 4> rulerEnds_{};  // levels low, high, threshold low, high
  THistogramBox* histogram_ = nullptr;
  QListWidget* channels_ = nullptr;
  QPushButton* equalize_ = nullptr;
  QProgressBar* fftProgress_ = nullptr;
};

// Opens the dialog on the component's Target (the region of the selection, or the whole picture) with the
// pages of `pages`; on OK the result goes back into the Target (through the selection) as one undo step
// "Previews". Only for a 24-bit Target at least 2 pixels wide or high; false otherwise and on Cancel.
bool ShowEffectsDialog(TOrvexProc& proc, int pages, const TEffectsDialogOptions& options = {},
                       QWidget* parent = nullptr);

}  // namespace ox
