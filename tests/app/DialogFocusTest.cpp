// Every dialog of the main window opens, each time, with the focus where the user types; Enter accepts, Esc cancels.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

#include "AppTestUtil.h"
#include "windows/ATP.h"
#include "windows/CP.h"
#include "windows/Histogram.h"
#include "windows/RF.h"
#include "windows/Rotate.h"
#include "windows/SP.h"
#include "windows/Send.h"
#include "windows/resres.h"

namespace {

struct TOpening {
  QWidget* focused = nullptr;
  bool allSelected = false;  // a line edit's text is selected whole, so typing replaces it
  bool closed = false;       // the key closed the dialog
  int result = -1;
};

}  // namespace

TEST_F(TMainFrmTest, DialogsOpenWithTheFocusInTheirFirstField) {
  options.AutoWidthWhenOpeningFile = false;
  Start({Picture("p.ppm", 64, 48)});
  struct TCase {
    const char* item;
    QKeySequence keys;
    QWidget* first;
    bool enterIsHarmless;  // Enter's action stays inside the test (Send would start the mail client)
  };
  const TCase cases[] = {
      {"ChangeSizeItem", Qt::CTRL | Qt::Key_R, ctx->ResizeFrm().WidthEdit, true},
      {"RotateItem", Qt::CTRL | Qt::Key_U, ctx->RotateFrm().CornerEdit, true},
      {"HistogramItem", Qt::SHIFT | Qt::Key_H, ctx->HistogramFrm().CannalBox, true},
      {"InfoFileItem", Qt::Key_I, ctx->AttrForm().ChReadOnly, true},
      {"BackgroundItem", Qt::Key_C, ctx->BackgroundFrm().UniqueColorBox, true},
      {"OptionsItem", Qt::Key_P, ctx->SetFrm().ch[1], true},
      {"OrganizeBookmarksItem", Qt::CTRL | Qt::SHIFT | Qt::Key_B, ctx->FavouritesFrm().FavouritesList, true},
      {"SendFileItem", Qt::SHIFT | Qt::Key_M, ctx->SendFrm().SendToEdit, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(frm->Item(c.item)->shortcut(), c.keys) << c.item;
    // Opened, left with Esc, opened again and left with Enter: the second opening is the one that failed.
    std::vector<TOpening> openings;
    for (Qt::Key key : {Qt::Key_Escape, c.enterIsHarmless ? Qt::Key_Return : Qt::Key_Escape}) {
      ctx->RunModal = [&](QDialog& d) {
        d.setResult(-1);
        d.show();
        TOpening o;
        o.focused = d.focusWidget();
        if (auto* edit = qobject_cast<QLineEdit*>(o.focused)) o.allSelected = edit->selectedText() == edit->text();
        QTest::keyClick(o.focused ? o.focused : &d, key);
        o.closed = !d.isVisible();
        o.result = d.result();
        d.hide();
        openings.push_back(o);
        return o.result;
      };
      Click(c.item);
    }
    ASSERT_EQ(openings.size(), 2u) << c.item;
    for (size_t i = 0; i < openings.size(); ++i) {
      const TOpening& o = openings[i];
      EXPECT_EQ(o.focused, c.first) << c.item << " opening " << i + 1;
      if (qobject_cast<QLineEdit*>(c.first)) {
        EXPECT_TRUE(o.allSelected) << c.item << " opening " << i + 1;
      }
      EXPECT_TRUE(o.closed) << c.item << " opening " << i + 1;
    }
    EXPECT_EQ(openings[0].result, QDialog::Rejected) << c.item;
    EXPECT_EQ(openings[1].result, c.enterIsHarmless ? QDialog::Accepted : QDialog::Rejected) << c.item;
  }
  // Enter in Change Size took the size shown: nothing changed, the picture keeps its size.
  EXPECT_EQ(Width(), 64);
}

TEST_F(TMainFrmTest, ChangeSizeTakesATypedWidthAtOnce) {
  options.AutoWidthWhenOpeningFile = false;
  Start({Picture("p.ppm", 64, 48)});
  for (int round = 0; round < 2; ++round) {
    ctx->RunModal = [&](QDialog& d) {
      d.show();
      QTest::keyClicks(d.focusWidget(), "32");
      QTest::keyClick(d.focusWidget(), Qt::Key_Return);
      d.hide();
      return d.result();
    };
    Click("ChangeSizeItem");
    EXPECT_EQ(Width(), 32) << round;
    EXPECT_EQ(Height(), 24) << round;
    Click("UndoItem");
  }
}
