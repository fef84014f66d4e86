// The notification area, always on top, the double-click actions and the About box of the main window.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QSpinBox>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "tests/app/AppTestUtil.h"
#include "windows/ATP.h"
#include "windows/SP.h"

using platform::TMsgAnswer;
using platform::TTrayClick;

namespace {

class TWindowInputTest : public TMainFrmTest {
 protected:
  // Double-clicks the centre of the view, so the press lands on the view and not on the window
  // around it.
  void DoubleClickView() {
    const QPoint at = frm->Orvex->rect().center();
    QTest::mouseDClick(frm->Orvex, Qt::LeftButton, Qt::NoModifier, at);
    // A second release is what a real pointer sends after the pair; one too many does nothing.
    QTest::mouseRelease(frm->Orvex, Qt::LeftButton, Qt::NoModifier, at);
  }
  // Finds the action by object name among the context menu's children; findChild gives nullptr
  // when no such child exists.
  QAction* ContextItem(const char* name) const { return frm->ContextMenu()->findChild<QAction*>(name); }
};

// Which of the three ways into the tray a TrayStates case takes.
enum class TEvent { MenuItem, Minimize, Close };

TEST_F(TWindowInputTest, TrayStates) {
  struct TCase {
    const char* what;
    bool host, minToTray, onClose;
    TEvent event;
    // The expected state after the event; minimized is checked only when the window is expected to
    // be visible.
    bool visible, minimized, inTray;
  };
  const TCase cases[] = {
      {"menu item, whatever the option", true, false, false, TEvent::MenuItem, false, false, true},
      {"menu item without a tray minimizes", false, false, false, TEvent::MenuItem, true, true, false},
      {"minimize with the option", true, true, false, TEvent::Minimize, false, false, true},
      {"minimize without the option", true, false, false, TEvent::Minimize, true, true, false},
      {"minimize with the option, no tray", false, true, false, TEvent::Minimize, true, true, false},
      {"close with the option", true, false, true, TEvent::Close, false, false, true},
      {"close with the option, no tray: closes", false, false, true, TEvent::Close, false, false, false},
      {"close without the option", true, false, false, TEvent::Close, false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh tray double for each case, so one case's icon or host state does not carry into the
    // next.
    tray = platform::TTrayDouble();
    tray.Host = c.host;
    options.MinToTray = c.minToTray;
    options.MinToTrayOnClose = c.onClose;
    Start();
    if (c.event == TEvent::MenuItem) Click("MinToTrayItem");
    if (c.event == TEvent::Minimize) frm->showMinimized();
    // The short-circuit calls close() only for Close cases; closed records whether the close was
    // accepted.
    const bool closed = c.event == TEvent::Close && frm->close();
    // Lets queued window-state changes, such as the minimize, settle before anything is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(frm->isVisible(), c.visible);
    if (c.visible) {
      EXPECT_EQ(frm->isMinimized(), c.minimized);
    }
    EXPECT_EQ(frm->HiddenInTray(), c.inTray);
    // The icon must be present exactly while the window is hidden in the tray.
    EXPECT_EQ(tray.Present(), c.inTray);
    if (c.event == TEvent::Close) {
      // A close that sends the window to the tray is refused: "close with the option" expects
      // inTray true, so close() returns false.
      EXPECT_EQ(closed, !c.inTray);
    }
    if (c.inTray) {
      EXPECT_EQ(tray.Tip, "Vantrel");
    }
  }
}

// A restore happens only when the click matches the option: onDouble needs a Double click,
// otherwise a Left click.
TEST_F(TWindowInputTest, TrayClicksRestoreAsTheOptionSays) {
  struct TCase {
    bool onDouble;
    TTrayClick click;
    bool restores;
  };
  const TCase cases[] = {{true, TTrayClick::Left, false},
                         {true, TTrayClick::Double, true},
                         {false, TTrayClick::Left, true},
                         {false, TTrayClick::Double, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.onDouble << " " << int(c.click));
    options.RestoreFromTrayOnDblClick = c.onDouble;
    Start();
    // Hides the window in the tray first, so the click has something to restore.
    Click("MinToTrayItem");
    tray.Click(c.click);
    EXPECT_EQ(frm->isVisible(), c.restores);
    EXPECT_EQ(tray.Present(), !c.restores);
  }
}

TEST_F(TWindowInputTest, TrayMenuAndAVanishingTray) {
  Start();
  ASSERT_EQ(tray.Menu.size(), 2u);
  EXPECT_EQ(tray.Menu[1].caption, "Halt");
  // Pictures as the other menus have them.
  EXPECT_FALSE(tray.Menu[0].icon.empty());
  // Turning the menu pictures off also clears the tray menu's picture.
  Click("IconsMenuItem");
  EXPECT_TRUE(tray.Menu[0].icon.empty());
  Click("MinToTrayItem");
  ASSERT_TRUE(tray.Choose("Open"));
  EXPECT_TRUE(frm->isVisible());
  EXPECT_FALSE(tray.Present());

  // The panel ends while the window is hidden in it: the window comes back.
  Click("MinToTrayItem");
  // Stands for the notification area going away while the window is hidden in it.
  tray.SetHost(false);
  EXPECT_TRUE(frm->isVisible());
  EXPECT_FALSE(frm->HiddenInTray());

  // A full-screen window comes back full screen, whatever the window manager made of its hiding.
  Click("FullScreenItem");
  Click("MinToTrayItem");
  // Stands for the window manager dropping full screen while the window is hidden; restoring must
  // set it again.
  window.FullScreen = false;
  ASSERT_TRUE(tray.Choose("Open"));
  EXPECT_TRUE(window.FullScreen);
  EXPECT_TRUE(frm->isVisible());
  // Leaves full screen so the Halt section starts from a normal window.
  Click("FullScreenItem");

  // "Halt" asks nothing, even about edits.
  tray.SetHost(true);
  Click("MinToTrayItem");
  // Unsaved edits and ConfirmExit would usually bring a question; the empty ui.Boxes shows that
  // none came.
  frm->ImageModified = true;
  options.ConfirmExit = true;
  ASSERT_TRUE(tray.Choose("Halt"));
  EXPECT_TRUE(frm->Halted());
  EXPECT_TRUE(ui.Boxes.empty());
}

TEST_F(TWindowInputTest, DoubleClickActions) {
  struct TCase {
    const char* what;
    std::function<void()> before;
    std::function<void()> check;
  };
  // The last dialog passed to RunModal, or nullptr if none was run.
  QDialog* shown = nullptr;
  std::string p, q;
  const TCase cases[] = {
      {"None", [] {}, [&] {
         EXPECT_TRUE(ui.Filters.empty());
         EXPECT_TRUE(ui.Boxes.empty());
         EXPECT_FALSE(frm->FullScreenActive());
         EXPECT_EQ(shown, nullptr);
       }},
      {"Open File Dialog", [&] { ui.OpenResults = {{q}}; }, [&] { EXPECT_EQ(frm->CurrentFile(), q); }},
      {"Save As File Dialog", [&] { ui.SaveResults = {dir / "copy.bmp"}; },
       [&] { EXPECT_TRUE(std::filesystem::exists(dir / "copy.bmp")); }},
      {"Save Image", [&] { frm->ImageModified = true; }, [&] { EXPECT_FALSE(frm->ImageModified); }},
      {"Copy to Clipboard", [] {}, [&] { EXPECT_EQ(clipboard.Files, std::vector<std::string>{p}); }},
      {"Edit in Paint Program", [&] { shell.Installed = {"kolourpaint"}; },
       [&] { EXPECT_EQ(shell.Log, std::vector<std::string>{"run /usr/bin/kolourpaint " + p}); }},
      {"Information Dialog", [] {}, [&] { EXPECT_EQ(shown, &ctx->AttrForm()); }},
      {"Full Screen", [] {}, [&] { EXPECT_TRUE(frm->FullScreenActive()); }},
      {"Open Parameters", [] {}, [&] { EXPECT_EQ(shown, &ctx->SetFrm()); }},
      {"Quick Exit", [&] { frm->ImageModified = true; }, [&] {
         EXPECT_TRUE(frm->Halted());
         EXPECT_TRUE(ui.Boxes.empty());
       }},
  };
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.what);
    p = Picture("p.ppm", 40, 30);
    q = Picture("q.ppm", 8, 8, 1);
    // Removes the previous case's copy, so the Save As check proves this double-click wrote it.
    std::filesystem::remove(dir / "copy.bmp");
    Start({p});
    frm->ImageModified = false;
    // The doubles are reset after Start, so only the double-click's effects are left to check.
    ui = platform::TUiDouble();
    shell = platform::TShellDouble();
    clipboard.Files.clear();
    shown = nullptr;
    // Records the dialog and returns Rejected at once, so no modal loop blocks the test.
    ctx->RunModal = [&](QDialog& d) { return shown = &d, int(QDialog::Rejected); };
    options.DoubleClickArea = i;
    c.before();
    DoubleClickView();
    c.check();
    EXPECT_EQ(ctx->SetFrm().DoubleClickAreaBox->itemText(i), c.what);
  }
}

TEST_F(TWindowInputTest, ADoubleClickTheViewUsedIsNotTheWindows) {
  Start();
  options.DoubleClickArea = 9;
  // With area 9 (Quick Exit in the table above), calling the view's handler with true must not
  // halt.
  frm->Orvex->OnDblClick(frm->Orvex, true);
  EXPECT_FALSE(frm->Halted());
  // The same on the window outside the view.
  options.DoubleClickArea = 7;
  // Area 7 (Full Screen) on the status bar shows that a double-click outside the view still runs
  // the chosen action.
  QTest::mouseDClick(frm->statusBar(), Qt::LeftButton);
  EXPECT_TRUE(frm->FullScreenActive());
}

TEST_F(TWindowInputTest, AlwaysOnTopAndFullScreenInSyncWithTheContextMenu) {
  Start();
  QAction* onTop = ContextItem("OnTopItemWindow");
  QAction* full = ContextItem("FullScreenItemWindow");
  ASSERT_TRUE(onTop && full && ContextItem("AboutItemWindow"));
  // The three close the menu, after "Close".
  const QList<QAction*> items = frm->ContextMenu()->actions();
  EXPECT_EQ(items.indexOf(frm->Item("ExitItem")) + 5, items.indexOf(ContextItem("AboutItemWindow")));

  // Checking either copy of the item updates the other and the window's StayOnTop request.
  Click("OnTopItem");
  EXPECT_TRUE(onTop->isChecked());
  EXPECT_TRUE(window.StayOnTop);
  onTop->trigger();
  EXPECT_FALSE(frm->Item("OnTopItem")->isChecked());
  EXPECT_FALSE(window.StayOnTop);

  full->trigger();
  EXPECT_TRUE(frm->FullScreenActive());
  EXPECT_TRUE(frm->Item("FullScreenItem")->isChecked());
  Click("FullScreenItem");
  EXPECT_FALSE(full->isChecked());

  ContextItem("AboutItemWindow")->trigger();
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_EQ(ui.Boxes[0].caption, "About Vantrel");

  // A compositor that decides the stacking itself: the item stays, and the status bar says so.
  window.Honoured = false;
  Click("OnTopItem");
  EXPECT_TRUE(window.StayOnTop);
  EXPECT_TRUE(frm->statusBar()->currentMessage().contains("did not keep Vantrel on top"));
}

TEST_F(TWindowInputTest, AboutBoxHelpMenuAndToolBar) {
  Start();
  EXPECT_EQ(frm->Item("AboutItem")->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(frm->Item("MinToTrayItem")->shortcut(), QKeySequence(Qt::Key_M));
  Click("AboutItem");
  ASSERT_EQ(ui.Boxes.size(), 1u);
  const std::string& text = ui.Boxes[0].text;
  // Each part is searched for on its own, so the message names the part that is missing.
  for (const char* part : {"Vantrel 1.0.3", "Qt 6.", "libjpeg-turbo ", "libpng 1.", "zlib 1."})
    EXPECT_NE(text.find(part), std::string::npos) << part;

  Click("ProjectPageItem");
  ASSERT_EQ(shell.Log.size(), 1u);
  EXPECT_EQ(shell.Log[0].rfind("url https://", 0), 0u);

  QMenu* help = nullptr;
  for (QAction* m : frm->menuBar()->actions())
    if (m->text() == "&Help") help = m->menu();
  ASSERT_NE(help, nullptr);
  QStringList captions;
  // Separators have no text, so they are listed as "-" to check where they sit.
  for (QAction* a : help->actions()) captions << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(captions, QStringList({"Vantrel Project Page", "Vantrel Home Page", "-", "Send Feedback...", "-",
                                   "About..."}));

  QStringList hints;
  for (QAction* a : frm->ToolBar()->actions())
    if (auto* b = qobject_cast<QToolButton*>(frm->ToolBar()->widgetForAction(a))) hints << b->toolTip();
  // Thumbnails must come directly after Save As on the tool bar.
  EXPECT_EQ(hints.indexOf("Thumbnails"), hints.indexOf("Save As") + 1);
  EXPECT_EQ(hints.last(), "About");
}

TEST_F(TWindowInputTest, SettingsWindowGreysWhatCannotWork) {
  // ch[7] to ch[9] are enabled only with a notification area, and without one their tooltips give
  // the reason.
  for (bool host : {true, false}) {
    tray = platform::TTrayDouble();
    tray.Host = host;
    Start();
    app::TSetFrm& f = ctx->SetFrm();
    for (int n : {7, 8, 9}) {
      EXPECT_EQ(f.ch[n]->isEnabled(), host) << n;
      EXPECT_EQ(f.ch[n]->toolTip().contains("no notification area"), !host) << n;
    }
  }
  // This is the settings window from the last start, the one without a tray.
  app::TSetFrm& f = ctx->SetFrm();
  f.ZoomLadderBox->setChecked(true);
  EXPECT_FALSE(f.ScaleEdit->isEnabled());
  EXPECT_TRUE(f.ScaleEdit->toolTip().contains("zoom ladder"));
  f.ZoomLadderBox->setChecked(false);
  EXPECT_TRUE(f.ScaleEdit->isEnabled());
  EXPECT_TRUE(f.DoubleClickAreaBox->toolTip().contains("without asking to save"));

  // A new degree of transparency shows at once on a transparent window.
  Click("TranparentItem");
  options.TransparentValue = 120;
  // ApplySettings must carry the new value to the window's opacity at once while transparency is
  // on.
  frm->ApplySettings();
  EXPECT_EQ(window.Opacity, 120);
}

}  // namespace
