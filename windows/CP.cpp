// TBackgroundFrm: the style list or the colour chooser, stored by OK and applied to the main view at once.
#include "windows/CP.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <random>

#include "imaging/view/OrvexView.h"
#include "platform/ui/QtColor.h"

namespace app {

// The sixteen custom colours offered by the colour chooser in ChooseColorClick.
const std::array<uint32_t, 16> TBackgroundFrm::kCustomColors = {
    0xB2B2B2, 0xE8BFF9, 0xC1E9B6, 0xCEBFAE, 0x955826, 0xE2E4E7, 0x32C80D, 0xE3C499,
    0xEDEDFA, 0x769276, 0xC5CEE2, 0xB9C6C1, 0x8DEFBE, 0xCED8B8, 0xF5DE81, 0x98CBB4};

namespace {

// The sample's text colour after a choice: a pseudo-random colour value below this bound.
constexpr uint32_t kTextColorBound = 1234567;

}  // namespace

// Builds the controls and wires them, creates the settings file only when a path is given, and
// lastly fills the controls through ReadKeys.
TBackgroundFrm::TBackgroundFrm(const TBackgroundFrmSetup& setup)
    : TSmallDialog(setup.owner, "Background", 305, 238), setup_(setup) {
  auto* fr1 = new QGroupBox("Background Style", this);
  fr1->setGeometry(8, 6, 289, 184);
  QFont bold = font();
  bold.setBold(true);
  tx1 = new QLabel("Unique Color", fr1);
  tx1->setFont(bold);
  tx1->setGeometry(12, 24, 200, 20);
  UniqueColorBox = new QComboBox(fr1);
  UniqueColorBox->setGeometry(12, 46, 265, 27);
  // The styles in the list's index order (ox::BackgroundStyleOfListIndex), in words a user reads.
  UniqueColorBox->addItems({"Backward Diagonal Lines", "Chessboard", "Sunken Frame", "Drop Shadow", "Grid",
                            "Diagonal Grid", "Crossed Diagonals", "Forward Diagonal Lines", "Horizontal Lines",
                            "Solid", "Vertical Lines"});
  // The list starts with no selection; showEvent picks Solid if nothing valid has been selected by
  // then.
  UniqueColorBox->setCurrentIndex(-1);
  ch1 = new QCheckBox("Switching between background style", fr1);
  ch1->setGeometry(12, 80, 265, 22);
  ch1->setChecked(true);
  tx2 = new QLabel("Standard Colors", fr1);
  tx2->setFont(bold);
  tx2->setGeometry(12, 110, 265, 20);
  PreViewColor = new QLineEdit("Color", fr1);
  PreViewColor->setReadOnly(true);
  PreViewColor->setAlignment(Qt::AlignCenter);
  PreViewColor->setFocusPolicy(Qt::NoFocus);
  PreViewColor->setGeometry(12, 134, 170, 30);
  ChooseColor = new QPushButton("Choose", fr1);
  ChooseColor->setGeometry(192, 134, 85, 30);

  AddOkCancel(124, 200, OK, Cancel, false);
  connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(); });
  connect(ChooseColor, &QPushButton::clicked, this, [this] { ChooseColorClick(); });
  connect(ch1, &QCheckBox::toggled, this, [this] { ch1Click(); });

  // FormCreate: the window keeps its settings object until the program ends.
  if (!setup_.settingsPath.empty()) ini_ = std::make_unique<TIniFile>(setup_.settingsPath);
  // ReadKeys must run after all controls and ini_ exist, because it loads from ini_ and writes
  // into every control.
  ReadKeys();
}

// Loads the background options from the settings file when there is one, then mirrors the options
// object into the controls.
void TBackgroundFrm::ReadKeys() {
  ViewerOptions& o = *setup_.options;
  if (ini_) o.LoadBackground(*ini_);
  ch1->setChecked(o.SwitchingOfBackgroundStyle);
  // A stored index outside 0 .. kBackgroundStyleCount − 1 (for example −1) leaves the list with no
  // selection instead of an invalid one.
  UniqueColorBox->setCurrentIndex(o.UniqueColor >= 0 && o.UniqueColor < ox::kBackgroundStyleCount ? o.UniqueColor
                                                                                                   : -1);
  // Only the low 24 bits are kept; for example, a stored 0x01FF0000 becomes 0xFF0000.
  dialogColor_ = uint32_t(o.BackgroundColor) & 0xFFFFFF;
  SetSample(dialogColor_, uint32_t(o.TextColor) & 0xFFFFFF);
  ch1Click();
}

// The text colour is remembered here because OKClick stores textColor_, while the background lives
// in dialogColor_.
void TBackgroundFrm::SetSample(uint32_t background, uint32_t text) {
  textColor_ = text;
  QPalette p = PreViewColor->palette();
  p.setColor(QPalette::Base, platform::ToQColor(background));
  p.setColor(QPalette::Text, platform::ToQColor(text));
  PreViewColor->setPalette(p);
}

// Each showing re-applies the sample and the enabled states, so a reopened dialog matches the
// stored choice.
void TBackgroundFrm::showEvent(QShowEvent* e) {
  if (UniqueColorBox->currentIndex() < 0) UniqueColorBox->setCurrentIndex(ox::kSolidListIndex);
  SetSample(dialogColor_, textColor_);
  ch1Click();
  TSmallDialog::showEvent(e);
}

// When checked, the style list is active and the colour controls are greyed. When unchecked, it is
// the reverse, matching OKClick, which then applies a solid colour.
void TBackgroundFrm::ch1Click() {
  const bool styles = ch1->isChecked();
  UniqueColorBox->setEnabled(styles);
  tx1->setEnabled(styles);
  PreViewColor->setEnabled(!styles);
  ChooseColor->setEnabled(!styles);
  tx2->setEnabled(!styles);
}

// Nothing changes without a UI service or when the chooser is cancelled.
void TBackgroundFrm::ChooseColorClick() {
  if (!setup_.services.ui) return;
  const std::optional<uint32_t> chosen = setup_.services.ui->ChooseColor(dialogColor_, kCustomColors);
  if (!chosen) return;
  dialogColor_ = *chosen & 0xFFFFFF;
  // One generator is seeded once and shared by every call. The new text colour is drawn from 0 ..
  // kTextColorBound − 1.
  static std::mt19937 random{std::random_device{}()};
  SetSample(dialogColor_, std::uniform_int_distribution<uint32_t>(0, kTextColorBound - 1)(random));
}

// Stores the controls into the options, applies them to the main view, then saves them. A failed
// save is reported, but the dialog is still accepted.
void TBackgroundFrm::OKClick() {
  ViewerOptions& o = *setup_.options;
  o.SwitchingOfBackgroundStyle = ch1->isChecked();
  o.UniqueColor = UniqueColorBox->currentIndex();
  o.BackgroundColor = int(dialogColor_);
  o.TextColor = int(textColor_);
  if (ox::TOrvexView* view = setup_.mainView) {
    // With switching off, the view gets the solid style and the chosen colour. With switching on,
    // it gets the listed style. With switching on and no selection, the view is left unchanged.
    if (!o.SwitchingOfBackgroundStyle) {
      view->SetBackgroundStyle(ox::oxbsSolid);
      view->SetBackground(gfx::TColor(dialogColor_));
    } else if (o.UniqueColor >= 0) {
      view->SetBackgroundStyle(ox::BackgroundStyleOfListIndex(o.UniqueColor));
    }
  }
  try {
    if (ini_) o.SaveBackground(*ini_);
  } catch (const std::exception& e) {
    // The choice is applied; tell the user it will not come back at the next start.
    if (setup_.services.ui)
      setup_.services.ui->MessageBox("Vantrel", e.what(), platform::TMsgButtons::Ok, platform::TMsgKind::Error);
  }
  accept();
}

// Reloads the stored options into the controls so the next showing does not keep the cancelled
// edits.
void TBackgroundFrm::CancelClick() {
  ReadKeys();
  reject();
}

}  // namespace app
