// TOXPreviewPane: the open and save dialogs' picture pane: a small view filled off the user-interface thread,
// the zoom, the full-size window and the file's facts.
#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "imaging/io/oxframes.h"
#include "imaging/io/oxwords.h"
#include "imaging/view/OXPreviewLoader.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

namespace ox {

class TOrvexView;

// Look of the preview view.
enum TOXDBorderStyle { oxpsDefault, oxpsCropped, oxpsCropShadow };

class TOXPreviewPane : public QWidget {
 public:
  explicit TOXPreviewPane(TMsgLanguage language, QWidget* parent = nullptr);
  ~TOXPreviewPane() override;

  // Starts the preview of `path` in place of any still loading; a folder or a missing file empties the
  // file's facts and blanks the view (the picture's labels keep the last file's).
  void ShowFile(const std::string& path);
  // Drops a load in hand and empties everything.
  void Clear();
  void SetBorderStyle(TOXDBorderStyle style);
  // The file last given to ShowFile.
  const std::string& FileName() const { return file_; }

  // A preview still loads.
  bool Loading() const { return loader_.Busy(); }
  // Waits for the preview in hand and shows it (for callers that need it now).
  void FinishLoading() { loader_.Finish(); }
  // Previews shown since the pane was made (each ShowFile that was not passed over before it arrived).
  int PreviewsShown() const { return shown_; }

  // Opens the full-size window on the previewed file.
  void ShowPreviewWindow();
  // Applies the zoom combo's item.
  void ApplyZoom();
  // An animated file starts playing as soon as its preview shows, and the play button stays hidden.
  bool AlwaysAnimate = false;
  // Plays an animated file's frames in the view, one frame composed at a time, or stops.
  void SetPlaying(bool on);
  bool Playing() const { return frames_ != nullptr; }
  // The frame the view shows while playing.
  int ShownFrame() const { return frame_; }
  // Shows the next frame at once (the timer's step).
  void NextFrame();

  QLabel* PicLabel1 = nullptr;  // size and frames
  QLabel* PicLabel2 = nullptr;  // colours
  QLabel* PicLabel3 = nullptr;  // resolution
  QLabel* InfoLabel1 = nullptr;  // format, or why the file could not be shown
  QLabel* InfoLabel2 = nullptr;  // file and memory size
  QComboBox* ZoomCombo = nullptr;
  QToolButton* PreviewButton = nullptr;
  QToolButton* PlayButton = nullptr;  // shown for an animated file
  QCheckBox* PreviewCheck = nullptr;
  TOrvexView* View = nullptr;

 protected:
  // A double click on the view opens the full-size window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Request();
  void Loaded(const TThumbRequest& request, TThumbResult& result);
  void EmptyFacts(bool pictureToo);
  void ReadFactsOnly();
  bool ShowFrame(int index);

  TMsgLanguage language_;
  TOXPreviewLoader loader_;
  std::string file_;
  int64_t fileSize_ = 0;
  int shown_ = 0;
  std::unique_ptr<TFrameSequence> frames_;
  int frame_ = 0;
  QTimer playTimer_;
};

}  // namespace ox
