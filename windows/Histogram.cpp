// THistogramFrm: the box, the channel and style lists, and the processing component attached by the caller.
#include "windows/Histogram.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "imaging/proc/oxproc.h"
#include "imaging/view/HistogramBox.h"

namespace app {

namespace {

// Background colour for the histogram box, given as 0xRRGGBB.
constexpr gfx::TColor kSilver = 0xC0C0C0;

}  // namespace

// The box in the frame is tied to the processing component this window owns. The caller later
// points that component at a view through Attach.
THistogramFrm::THistogramFrm(const THistogramFrmSetup& setup)
    : TSmallDialog(setup.owner, "Histogram", 345, 245), proc_(std::make_unique<ox::TOrvexProc>()) {
  auto* fr1 = new QFrame(this);
  fr1->setFrameShape(QFrame::StyledPanel);
  fr1->setGeometry(16, 12, 313, 129);
  auto* layout = new QVBoxLayout(fr1);
  layout->setContentsMargins(1, 1, 1, 1);
  HistogramBox = new ox::THistogramBox(fr1);
  HistogramBox->SetBackground(kSilver);
  layout->addWidget(HistogramBox);
  HistogramBox->SetAttachedOrvexProc(proc_.get());

  auto* canalLabel = new QLabel("Channel:", this);
  canalLabel->setGeometry(16, 152, 60, 25);
  CannalBox = new QComboBox(this);
  CannalBox->setGeometry(80, 150, 130, 27);
  CannalBox->addItems({"RGB (Gray)", "Red", "Green", "Blue"});
  auto* styleLabel = new QLabel("Style:", this);
  styleLabel->setGeometry(16, 188, 60, 25);
  StyleBox = new QComboBox(this);
  StyleBox->setGeometry(80, 186, 130, 27);
  StyleBox->addItems({"Bars", "Lines"});
  // Both lists start at their first entries, which are the first items of kKinds and the bars
  // style. The change handlers are connected only afterwards, so building the window sends nothing
  // to the box.
  CannalBox->setCurrentIndex(0);
  StyleBox->setCurrentIndex(0);

  Cancel = new QPushButton("Close", this);
  Cancel->setGeometry(248, 203, 81, 30);
  Cancel->setDefault(true);
  SetCancelButton(Cancel);
  // Close ends the dialog through accept, and it is also the default and cancel button.
  connect(Cancel, &QPushButton::clicked, this, &QDialog::accept);
  connect(CannalBox, &QComboBox::currentIndexChanged, this, [this] { CannalBoxChange(); });
  connect(StyleBox, &QComboBox::currentIndexChanged, this, [this] { StyleBoxChange(); });
}

// proc_ is destroyed after this body runs, but before the base class deletes the child box.
// Detaching first means the box never holds the freed component.
THistogramFrm::~THistogramFrm() { HistogramBox->SetAttachedOrvexProc(nullptr); }

void THistogramFrm::Attach(ox::TOXImageHolder* view) {
  proc_->SetAttachedOrvex(view);
  // The box is refreshed so that it shows the histogram of the newly attached view at once.
  HistogramBox->Update();
}

void THistogramFrm::CannalBoxChange() {
  // The table follows the order of the channel list's items. An index of -1, as after the list is
  // cleared, or any other index outside the table leaves the kind unchanged.
  static const ox::THistogramKind kKinds[] = {ox::hkGray, ox::hkRed, ox::hkGreen, ox::hkBlue};
  const int i = CannalBox->currentIndex();
  if (i >= 0 && i < int(std::size(kKinds))) HistogramBox->SetHistogramKind(kKinds[i]);
}

void THistogramFrm::StyleBoxChange() {
  // Only index 0 means bars; every other index, -1 included, selects lines.
  HistogramBox->SetHistogramStyle(StyleBox->currentIndex() == 0 ? ox::hsBars : ox::hsLines);
}

}  // namespace app
