// The words the windows show a user: no internal names, no mistranslations, no typos once mended.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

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

// Every text a window shows: its title, labels, buttons, group and tab captions, list entries and menus.
QStringList ShownTexts(QWidget& w) {
  QStringList texts{w.windowTitle()};
  for (auto* l : w.findChildren<QLabel*>()) texts << l->text();
  for (auto* b : w.findChildren<QAbstractButton*>()) texts << b->text();
  for (auto* g : w.findChildren<QGroupBox*>()) texts << g->title();
  for (auto* t : w.findChildren<QTabWidget*>())
    for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
  for (auto* c : w.findChildren<QComboBox*>())
    for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
  for (auto* m : w.findChildren<QMenu*>()) {
    texts << m->title();
    for (QAction* a : m->actions()) texts << a->text();
  }
  return texts;
}

}  // namespace

TEST_F(TMainFrmTest, NoInternalNameOrMistranslationIsShown) {
  Start({Picture("p.ppm", 8, 6)});
  QWidget* windows[] = {frm,
                        &ctx->ResizeFrm(),
                        &ctx->RotateFrm(),
                        &ctx->HistogramFrm(),
                        &ctx->AttrForm(),
                        &ctx->BackgroundFrm(),
                        &ctx->SetFrm(),
                        &ctx->FavouritesFrm(),
                        &ctx->SendFrm()};
  const char* wrong[] = {"oxbs", "Canal", "Corner:", "catalog", "bites"};
  for (QWidget* w : windows)
    for (const QString& text : ShownTexts(*w))
      for (const char* bad : wrong) EXPECT_FALSE(text.contains(bad)) << w->windowTitle().toStdString() << ": " << text.toStdString();
  // The background styles in the list's order, which is the order of the style numbers in the settings file.
  QStringList styles;
  for (int i = 0; i < ctx->BackgroundFrm().UniqueColorBox->count(); ++i)
    styles << ctx->BackgroundFrm().UniqueColorBox->itemText(i);
  EXPECT_EQ(styles, (QStringList{"Backward Diagonal Lines", "Chessboard", "Sunken Frame", "Drop Shadow", "Grid",
                                 "Diagonal Grid", "Crossed Diagonals", "Forward Diagonal Lines", "Horizontal Lines",
                                 "Solid", "Vertical Lines"}));
}
