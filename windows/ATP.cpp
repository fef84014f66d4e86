// TAttrForm: borderless read-only fields and the four attribute boxes, filled from the file's facts.
#include "windows/ATP.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace app {

// Builds the "Current File" fields, the photo group and the attributes group, then hands the base
// layout to ShowPhoto. The photo group and the attributes group start at the same top (178 +
// kRow). ShowPhoto alone decides which one is seen and where the attributes and buttons sit.
TAttrForm::TAttrForm(const TAttrFormSetup& setup)
    : TSmallDialog(setup.owner, "Information", kWidth, kHeight), fs_(setup.services.fs) {
  auto* fr1 = new QGroupBox("Current File", this);
  fr1->setGeometry(8, 8, 314, 163 + kRow);
  // Each row is a label 80 pixels wide at x = 12 and an edit 206 pixels wide at x = 96, inside the
  // 314-pixel group. The edit has no frame and a transparent background, so the text reads like a
  // label but can still be selected.
  auto field = [fr1](const char* label, int y) {
    auto* l = new QLabel(label, fr1);
    l->setGeometry(12, y, 80, 22);
    auto* e = new QLineEdit("Untitled", fr1);
    e->setGeometry(96, y, 206, 22);
    e->setReadOnly(true);
    e->setFrame(false);
    e->setStyleSheet("QLineEdit { background: transparent; }");
    return e;
  };
  // Rows are kRow = 27 pixels apart: 24, 51, 78, 105, 132, then 159 for the picture row.
  PathEd = field("File Name:", 24);
  DirParh = field("Folder:", 51);
  PathNameEd = field("Full Path:", 78);
  SizeEd = field("Size:", 105);
  ChangeFileEd = field("Changed:", 132);
  PictureEd = field("Picture:", 132 + kRow);
  // The helper fills every edit with "Untitled". The picture row is cleared because it stays empty
  // until ShowFile gets a positive width and height.
  PictureEd->clear();

  // How a photo was taken, shown only for files that say it.
  fr3_ = new QGroupBox("Photo", this);
  // kPhotoGroupHeight is 14 + 4 × 27 + 20 = 142. The group is 7 pixels shorter than that, which
  // leaves a gap above the attributes group once it is pushed down by 142.
  fr3_->setGeometry(8, 178 + kRow, 314, kPhotoGroupHeight - 7);
  auto photoField = [this](const char* label, int y) {
    auto* l = new QLabel(label, fr3_);
    l->setGeometry(12, y, 80, 22);
    auto* e = new QLineEdit(fr3_);
    e->setGeometry(96, y, 206, 22);
    e->setReadOnly(true);
    e->setFrame(false);
    e->setStyleSheet("QLineEdit { background: transparent; }");
    return e;
  };
  CameraEd = photoField("Camera:", 24);
  LensEd = photoField("Lens:", 24 + kRow);
  ExposureEd = photoField("Exposure:", 24 + 2 * kRow);
  TakenEd = photoField("Taken:", 24 + 3 * kRow);

  auto* fr2 = new QGroupBox("Attributes", this);
  fr2_ = fr2;
  fr2->setGeometry(8, 178 + kRow, 314, 69);
  ChReadOnly = new QCheckBox("Read Only", fr2);
  ChReadOnly->setGeometry(12, 18, 140, 22);
  ChArchive = new QCheckBox("Archive", fr2);
  ChArchive->setGeometry(160, 18, 140, 22);
  ChSystem = new QCheckBox("System", fr2);
  ChSystem->setGeometry(12, 42, 140, 22);
  ChHidden = new QCheckBox("Hidden", fr2);
  ChHidden->setGeometry(160, 42, 140, 22);
  // Only Read Only stays enabled; ShowFile sets the other three, which are only displayed.
  ChArchive->setEnabled(false);
  ChSystem->setEnabled(false);
  ChHidden->setEnabled(false);

  // ShowPhoto moves OK and Cancel, so it may only run after this call.
  AddOkCancel(150, kButtonsTop, OK, Cancel);
  // An empty summary hides the photo group and sets the base positions and size.
  ShowPhoto({});
}

// All four texts are set even when they are empty, so an earlier photo's values never remain under
// a hidden group.
void TAttrForm::ShowPhoto(const ox::TPhotoSummary& photo) {
  CameraEd->setText(QString::fromStdString(photo.Camera));
  LensEd->setText(QString::fromStdString(photo.Lens));
  ExposureEd->setText(QString::fromStdString(photo.Exposure));
  TakenEd->setText(QString::fromStdString(photo.Taken));
  // The attributes and the buttons move down below the photo's group when it is shown.
  const int extra = photo.Empty() ? 0 : kPhotoGroupHeight;
  fr3_->setVisible(!photo.Empty());
  // Positions come from the constants, not the current ones, so repeated calls do not add up. For
  // a photo: attributes at 205 + 142 = 347, buttons at 284 + 142 = 426, window height 349 + 142 =
  // 491.
  fr2_->move(fr2_->x(), kAttributesTop + extra);
  OK->move(OK->x(), kButtonsTop + extra);
  Cancel->move(Cancel->x(), kButtonsTop + extra);
  setFixedSize(kWidth, kHeight + extra);
}

void TAttrForm::ShowFile(const std::string& path, int pictureWidth, int pictureHeight) {
  // Both sizes must be positive; for example, 640 and 480 give "640 × 480 pixels", and the default
  // 0, 0 leaves the row empty.
  PictureEd->setText(pictureWidth > 0 && pictureHeight > 0
                         ? QString("%1 × %2 pixels").arg(pictureWidth).arg(pictureHeight)
                         : QString());
  // "/pics/a.jpg" gives the name "a.jpg" and the folder "/pics/", which keeps its slash. A path
  // with no slash is all name with an empty folder, and a path ending in '/' has an empty name.
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  PathEd->setText(QString::fromStdString(name));
  DirParh->setText(QString::fromStdString(folder));
  PathNameEd->setText(QString::fromStdString(path));
  // Without a file-system service, the default facts are used instead of a Stat call.
  const platform::TFileFacts facts = fs_ ? fs_->Stat(path) : platform::TFileFacts{};
  // The size appears twice: the locale's rounded size with a unit, then the exact byte count with
  // the locale's grouping.
  SizeEd->setText(facts.Exists ? QLocale().formattedDataSize(facts.Size) + " (" + QLocale().toString(qint64(facts.Size)) +
                                     " bytes)"
                               : QString());
  // Modified is read as seconds since the epoch and shown in the locale's short date and time
  // format.
  ChangeFileEd->setText(facts.Exists ? QLocale().toString(QDateTime::fromSecsSinceEpoch(facts.Modified),
                                                          QLocale::ShortFormat)
                                     : QString());
  ChReadOnly->setChecked(facts.Exists && facts.ReadOnly);
  // An empty name, from a path ending in '/', is never marked Hidden.
  ChHidden->setChecked(!name.empty() && name.front() == '.');
  ChArchive->setChecked(false);
  ChSystem->setChecked(false);
}

}  // namespace app
