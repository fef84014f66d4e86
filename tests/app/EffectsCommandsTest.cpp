// Image > "Color Adjust..." and "Effects...": the dialog opens with its page set and its OK is one undo step.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "AppTestUtil.h"
#include "imaging/dialogs/oxpreviews.h"
#include "imaging/view/Orvex.h"

namespace {

// Once the dialog is up: note its pages, then brighten the picture on the RGB page (when shown) and press OK.
void RunWhenShown(std::vector<int>& pages, QString* title = nullptr) {
  QTimer::singleShot(0, [&pages, title] {
    auto* f = dynamic_cast<ox::TfPreviews*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    pages = f->ShownPages();
    if (title) *title = f->windowTitle();
    f->SelectPage(ox::ppRGB);
    f->Values().Red = 40;
    f->OkButton()->click();
  });
}

}  // namespace

TEST_F(TMainFrmTest, EffectsCommandsOpenTheDialogWithTheirPages) {
  Start({Picture("p.ppm", 20, 10)});
  const gfx::TColor before = frm->Orvex->Picture().GetPixelColor(3, 3);
  std::vector<int> pages;
  QString title;
  RunWhenShown(pages, &title);
  Click("ColorCorItem");
  EXPECT_EQ(title, "Color Adjust");
  EXPECT_EQ(pages, (std::vector<int>{ox::ppContrast, ox::ppHSL, ox::ppRGB, ox::ppHSV, ox::ppEqualization, ox::ppFFT}));
  EXPECT_EQ(int(gfx::RedOf(frm->Orvex->Picture().GetPixelColor(3, 3))), std::min(255, gfx::RedOf(before) + 40));
  EXPECT_EQ(frm->Orvex->ProcComponent().UndoCaption(0), "Previews");
  EXPECT_EQ(frm->Item("UndoItem")->text(), "Undo Effects");
  Click("UndoItem");
  EXPECT_EQ(frm->Orvex->Picture().GetPixelColor(3, 3), before);

  RunWhenShown(pages, &title);
  Click("EffectsItem");
  EXPECT_EQ(title, "Effects");
  EXPECT_EQ(pages, (std::vector<int>{ox::ppUserFilter, ox::ppBumpMap, ox::ppLens, ox::ppWave, ox::ppMorph,
                                     ox::ppRotate}));
  // No RGB page here: OK applies the first page with its initial values, which changes nothing.
  EXPECT_EQ(frm->Orvex->Picture().GetPixelColor(3, 3), before);
  EXPECT_EQ(frm->Item("ColorCorItem")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_G));
  EXPECT_EQ(frm->Item("EffectsItem")->shortcut(), QKeySequence(Qt::Key_E));
}
