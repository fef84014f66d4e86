// TAttrForm ("Information"): the current file's names, size and date, and its attributes.
#pragma once

#include <string>

#include "imaging/io/oxexifsummary.h"
#include "windows/SmallDialog.h"
#include "windows/WindowSetup.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace app {

struct TAttrFormSetup : TWindowSetup {};

class TAttrForm : public TSmallDialog {
 public:
  explicit TAttrForm(const TAttrFormSetup& setup);

  QLineEdit* PathEd;
  QLineEdit* DirParh;
  QLineEdit* PathNameEd;
  QLineEdit* SizeEd;
  QLineEdit* ChangeFileEd;
  QLineEdit* PictureEd;  // the picture's width and height in pixels
  // A photo's camera, lens, exposure and date (ShowPhoto), in a group shown only when the file has any.
  QLineEdit* CameraEd;
  QLineEdit* LensEd;
  QLineEdit* ExposureEd;
  QLineEdit* TakenEd;
  // Read Only is the file's lack of write permission; Hidden shows a name starting with a dot (shown, not
  // changed: changing it would rename the file); Linux file systems have no Archive or System attribute.
  QCheckBox* ChReadOnly;
  QCheckBox* ChArchive;
  QCheckBox* ChSystem;
  QCheckBox* ChHidden;
  QPushButton* OK;
  QPushButton* Cancel;

  // Fills the fields and the attributes from the file at `path`, and the size of the picture shown from it
  // (left empty when there is none).
  void ShowFile(const std::string& path, int pictureWidth = 0, int pictureHeight = 0);
  // Fills the photo's group and shows it, or hides it for a file without those facts.
  void ShowPhoto(const ox::TPhotoSummary& photo);

 private:
  static constexpr int kRow = 27, kWidth = 330, kHeight = 322 + kRow;
  static constexpr int kAttributesTop = 178 + kRow, kButtonsTop = 257 + kRow, kPhotoGroupHeight = 14 + 4 * kRow + 20;
  platform::TFs* fs_;
  QGroupBox* fr2_ = nullptr;
  QGroupBox* fr3_ = nullptr;
};

}  // namespace app
