// The settings window: every option through its control to the settings file and back, and OK's effects.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include "AppTestUtil.h"
#include "app/settings/IniFile.h"
#include "imaging/view/OrvexView.h"
#include "windows/SP.h"

namespace {

// One row per check box: `number` indexes `f.ch`, `caption` is the text it must show, `section`
// and `key` locate its bool in the settings file, and `designed` is the state it shows on a start
// with no settings written.
struct TCheckKey {
  int number;
  const char* caption;
  const char* section;
  const char* key;
  bool designed;
};

const char* const kP = "Parameters";
// Thirty rows covering check box numbers 1 to 30 once each. The round-trip test walks them in this
// order, so a later row's edits run after every earlier row has been flipped and stored.
const TCheckKey kChecks[] = {
    {1, "Remember current file for next launch", kP, "Open lats file in new session", true},
    {4, "Ask to Save changes on exit if file change", kP, "Ask to Save changes on exit if file change", true},
    {14, "Enabled Full Screen Mode on opens files", kP, "On open file full screen mode", false},
    {13, "Enabled Full Screen Mode on launch", kP, "On start program full screen mode", false},
    {15, "Hide toolbar", kP, "On full screen mode hide tool bar", true},
    {16, "Hide status bar", kP, "On full screen mode hide status bar", true},
    {25, "Show File Path", kP, "On full screen mode show file path", true},
    {29, "Always on Top", kP, "Switch to \"Always on Top\" on full screen", false},
    {2, "Ask me before Deleting file", kP, "Confirm before remove file", true},
    {3, "Close Vantrel after file delete", kP, "Exit after remove file", false},
    {10, "Confirmation Exit", kP, "Confirm exit", false},
    {17, "Show Preview in Save Image Dialog", kP, "Preview button in Save Image Dialog", false},
    {19, "Auto width when opening a file", kP, "Auto width when opening a file", true},
    {18, "Save Transparent on Exit", kP, "Save transparent on exit", false},
    {12, "Screen Snap", kP, "Screen snap", false},
    {5, "Switching to full screen on pressing F11", kP, "Switching to full screen on pressing F11", true},
    {27, "Exit from full screen on Esc down", kP, "Exit from full screen on Esc down", true},
    {28, "Exit from Vantrel on Esc down", kP, "Exit from Vantrel on Esc down", true},
    {7, "Minimize to tray", kP, "Min to tray", false},
    {8, "Double Click on tray icon to Open Window", kP, "Restore from tray on dbl click", true},
    {9, "Minimize to tray on Close Window", kP, "Min to tray on close", false},
    {6, "Copy open file to the clipboard", kP, "Copy open file to Windows Clipboard", false},
    {11, "Copy dropped files to the pictures folder", kP, "Copy open file to home catalog", false},
    {30, "Ask to overwrite file for Save Dialog", kP, "Ask to overwrite file for Save Dialog", true},
    {20, "Animated", "Selection Options", "Animated", true},
    {21, "Sizeable", "Selection Options", "Sizeable", true},
    {22, "Moveable", "Selection Options", "Moveable", true},
    {23, "Filled", "Selection Options", "Filled", false},
    {24, "Cut Borders", "Selection Options", "Cut Borders", false},
    {26, "Show only file name to external editor in main menu", "Set External Editors",
     "Show only file name to external editor in main menu", false},
};

// Shows the window as the user would, runs `act` in it, and closes it the way `act` did (or not at all).
std::function<int(QDialog&)> Drive(std::function<void(app::TSetFrm&)> act) {
  // The returned function replaces the modal run. It shows the window, lets `act` work on it as a
  // user would, hides it in case `act` left it open, and reports the dialog result.
  return [act = std::move(act)](QDialog& d) {
    // -1 is neither Accepted nor Rejected, so a caller can tell that `act` closed nothing.
    d.setResult(-1);
    d.show();
    // The cast holds only while the dialog handed to `RunModal` is the settings window, which is
    // what `Open` arranges.
    act(static_cast<app::TSetFrm&>(d));
    d.hide();
    return d.result();
  };
}

}  // namespace

// Fixture for the settings window. `Frm` reaches the same window object whether or not it is
// shown, so tests can inspect its controls after it closed.
class TSetFrmTest : public TMainFrmTest {
 protected:
  app::TSetFrm& Frm() { return ctx->SetFrm(); }
  // Opens the window through Tools > "Parameters..." and runs `act` in it.
  void Open(std::function<void(app::TSetFrm&)> act) {
    // Each `Open` overwrites the previous `RunModal`, so the menu click runs exactly this `act`
    // instead of a blocking modal loop.
    ctx->RunModal = Drive(std::move(act));
    Click("OptionsItem");
  }
  // A new `TIniFile` per call, so each read sees what the last OK wrote.
  app::TIniFile File() const { return app::TIniFile(IniPath()); }
};

// Checks the state before any edit: five tabs in order, every check box's caption and designed
// state, the default radio buttons, the sample titles, and the slider, spin and colour values.
TEST_F(TSetFrmTest, PagesInOrderAndCheckBoxesWithTheirCaptionsAndDesignedStates) {
  Start();
  app::TSetFrm& f = Frm();
  EXPECT_EQ(f.windowTitle(), "Environment Options");
  const char* pages[] = {"General", "Advanced", "Caption", "Selection Options", "Other"};
  ASSERT_EQ(f.PageControl->count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.PageControl->tabText(i), pages[i]);
  for (const TCheckKey& c : kChecks) {
    ASSERT_NE(f.ch[c.number], nullptr) << c.number;
    EXPECT_EQ(f.ch[c.number]->text(), c.caption);
    EXPECT_EQ(f.ch[c.number]->isChecked(), c.designed) << c.caption;
  }
  EXPECT_TRUE(f.rb[1]->isChecked());
  EXPECT_TRUE(f.rb[5]->isChecked());
  EXPECT_EQ(f.rb[2]->text(), "Vantrel - /home/ann/Pictures/image.bmp");
  EXPECT_EQ(f.rb[5]->text(), "Pictures/image.bmp - Vantrel");
  EXPECT_EQ(f.TransparentBar->value(), 195);
  EXPECT_EQ(f.ScaleEdit->value(), 10);
  EXPECT_EQ(f.PathColor(), 65280u);
  // No selection until the window is shown; then the defaults are picked.
  EXPECT_EQ(f.StyleMenuBox->currentIndex(), -1);
  // The combo boxes are read inside the shown window because before the first show they have no
  // selection.
  Open([](app::TSetFrm& w) {
    EXPECT_EQ(w.DoubleClickAreaBox->currentText(), "None");
    EXPECT_EQ(w.MouseInteractBox->currentText(), "Select");
    EXPECT_EQ(w.StyleMenuBox->currentText(), "System");
    EXPECT_EQ(w.PageControl->currentIndex(), 0);
  });
}

// For each row, OK stores the flipped state. Then the row is set back and cancelled, and both the
// control and the file must still hold the flipped state.
TEST_F(TSetFrmTest, EveryCheckBoxRoundTripsThroughOkAndCancel) {
  Start();
  for (const TCheckKey& c : kChecks) {
    SCOPED_TRACE(c.key);
    // OK writes the flipped state.
    Open([&](app::TSetFrm& f) {
      f.ch[c.number]->setChecked(!c.designed);
      f.OKClick();
    });
    // The default passed to `ReadBool` is the designed state, so a key that was never written
    // reads back as unflipped and fails.
    EXPECT_EQ(File().ReadBool(c.section, c.key, c.designed), !c.designed);
    // An edit cancelled comes back from the file.
    Open([&](app::TSetFrm& f) {
      f.ch[c.number]->setChecked(c.designed);
      f.CancelClick();
    });
    // After Cancel the control is refilled from the stored value, not left as the user edited it.
    EXPECT_EQ(Frm().ch[c.number]->isChecked(), !c.designed);
    EXPECT_EQ(File().ReadBool(c.section, c.key, c.designed), !c.designed);
  }
}

TEST_F(TSetFrmTest, OtherControlsRoundTripAndEveryCloseDiscardsEdits) {
  Start();
  // The queued paths are taken by `BrowserClick` in order. The first fills editor slot 2 under OK,
  // and the second is taken in the first cancelled round below.
  ui.OpenResults = {{"/usr/bin/editor-two"}, {"/usr/bin/chosen-then-cancelled"}};
  // The colour chooser returns 0x0000FF, which the file must hold as 255.
  ui.ColorResults = {0x0000FF};
  Open([](app::TSetFrm& f) {
    f.TransparentBar->setValue(120);
    f.ScaleEdit->setValue(37);
    f.DoubleClickAreaBox->setCurrentIndex(8);
    f.ColorPathBoxClick();
    f.StyleMenuBox->setCurrentIndex(1);
    f.MouseInteractBox->setCurrentIndex(5);
    f.WandToleranceEdit->setValue(40);
    f.ExternalEditors[0]->setText("/opt/one");
    // `BrowserClick(1)` fills `ExternalEditors[1]`, which is stored under key "2".
    f.BrowserClick(1);
    f.ExternalEditors[2]->setText("/opt/three");
    // `rb[3]` and `rb[8]` map to "Caption File" and "Task Bar Program", as the loop below expects.
    f.rb[3]->setChecked(true);
    f.rb[8]->setChecked(true);
    f.OKClick();
  });
  {
    const app::TIniFile ini = File();
    EXPECT_EQ(ini.ReadInteger("Parameters", "Transparent value", 0), 120);
    // The scale is stored as a float, so it is read back with `ReadFloat`.
    EXPECT_EQ(ini.ReadFloat("Parameters", "Increase/Decrease scale", 0), 37.0);
    EXPECT_EQ(ini.ReadInteger("Parameters", "Double click area", -1), 8);
    EXPECT_EQ(ini.ReadInteger("Parameters", "Color label on full screen mode", 0), 255);
    EXPECT_EQ(ini.ReadInteger("Parameters", "Style Menu", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Selection Options", "Mouse Interact", -1), 5);
    EXPECT_EQ(ini.ReadInteger("Selection Options", "Magic Wand Tolerance", -1), 40);
    EXPECT_EQ(ini.ReadString("Set External Editors", "1", ""), "/opt/one");
    EXPECT_EQ(ini.ReadString("Set External Editors", "2", ""), "/usr/bin/editor-two");
    EXPECT_EQ(ini.ReadString("Set External Editors", "3", ""), "/opt/three");
    const char* captions[] = {"Caption File-Program", "Caption Program-File", "Caption File", "Caption Program"};
    const char* taskBar[] = {"Task Bar File-Program", "Task Bar Program-File", "Task Bar File", "Task Bar Program"};
    // In each group of four keys exactly one is true: index 2 for captions and index 3 for the
    // task bar.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(ini.ReadBool("Parameters", captions[i], false), i == 2) << captions[i];
      EXPECT_EQ(ini.ReadBool("Parameters", taskBar[i], false), i == 3) << taskBar[i];
    }
  }
  // OK also updates the in-memory options, not just the file.
  EXPECT_EQ(options.TransparentValue, 120);
  EXPECT_TRUE(options.CaptionFile);

  // Cancel, Esc and the close box each throw every edit away, a path chosen with "Browser" too.
  const std::function<void(app::TSetFrm&)> closes[] = {
      [](app::TSetFrm& f) { f.CancelClick(); },
      [](app::TSetFrm& f) { QTest::keyClick(f.ScaleEdit, Qt::Key_Escape); },
      [](app::TSetFrm& f) { f.close(); },
  };
  // Each of the three closes must leave every control at the value stored by the OK above.
  for (const auto& close : closes) {
    Open([&](app::TSetFrm& f) {
      f.TransparentBar->setValue(60);
      f.ScaleEdit->setValue(5);
      f.MouseInteractBox->setCurrentIndex(0);
      f.WandToleranceEdit->setValue(3);
      f.ExternalEditorsClick();
      // Only the first round still has a queued path, so only that round also tries a Browser
      // choice.
      if (!ui.OpenResults.empty()) f.BrowserClick(0);
      f.rb[1]->setChecked(true);
      close(f);
      // Cancel, Esc and the close box must each hide the window.
      EXPECT_FALSE(f.isVisible());
    });
    app::TSetFrm& f = Frm();
    EXPECT_EQ(f.TransparentBar->value(), 120);
    EXPECT_EQ(f.ScaleEdit->value(), 37);
    EXPECT_EQ(f.MouseInteractBox->currentIndex(), 5);
    EXPECT_EQ(f.WandToleranceEdit->value(), 40);
    EXPECT_EQ(f.ExternalEditors[0]->text(), "/opt/one");
    EXPECT_TRUE(f.rb[3]->isChecked());
    EXPECT_FALSE(f.rb[1]->isChecked());
    EXPECT_EQ(options.TransparentValue, 120);
  }
}

TEST_F(TSetFrmTest, TheWindowLoadsTheOptionsAtStart) {
  {
    app::TIniFile ini(IniPath());
    // The writes go through a batch that is finished before `Start` reads the file.
    app::TIniUpdate batch(ini);
    ini.WriteInteger("Parameters", "Transparent value", 99);
    ini.WriteBool("Parameters", "Confirm exit", true);
    ini.WriteInteger("Parameters", "Double click area", 42);  // outside the list: no selection
    batch.Finish();
  }
  Start();
  EXPECT_EQ(options.TransparentValue, 99);
  EXPECT_TRUE(options.ConfirmExit);
  EXPECT_EQ(Frm().TransparentBar->value(), 99);
  EXPECT_TRUE(Frm().ch[10]->isChecked());
  // The stored 42 is outside the list, so once shown the box sits on its first entry.
  Open([](app::TSetFrm& f) { EXPECT_EQ(f.DoubleClickAreaBox->currentIndex(), 0); });
}

// The same edit is applied twice. With no file open OK only stores it; with a file open OK also
// applies it to the main window.
TEST_F(TSetFrmTest, OkAppliesTheOptionsGroupAtOnceOnlyWithAFileOpen) {
  options.AskToSaveChangesOnExit = true;
  Start();
  auto edit = [](app::TSetFrm& f) {
    f.rb[2]->setChecked(true);
    f.ch[4]->setChecked(false);
    f.SetPathColor(0xFF0000);  // blue
    f.MouseInteractBox->setCurrentIndex(0);
    f.ch[23]->setChecked(true);
    f.ch[20]->setChecked(false);
    f.StyleMenuBox->setCurrentIndex(0);
    f.OKClick();
  };
  // No file: stored, nothing changes in the main window.
  Open(edit);
  // `rb[2]` maps to the program-then-file caption option.
  EXPECT_TRUE(options.CaptionProgramFile);
  EXPECT_EQ(frm->windowTitle(), "Vantrel");
  EXPECT_FALSE(frm->CheckChanged().isActive());
  EXPECT_TRUE(frm->menuBar()->styleSheet().isEmpty());

  const std::string a = Picture("a.ppm", 4, 4);
  frm->OpenFile(a, app::kOpenCommandSteps);
  // The stale title proves that the second OK rewrote the title, rather than the title already
  // matching.
  frm->setWindowTitle("stale");
  Open(edit);
  // The program-then-file format gives "Vantrel - " followed by the open path.
  EXPECT_EQ(frm->windowTitle().toStdString(), "Vantrel - " + a);
  EXPECT_TRUE(frm->CheckChanged().isActive());
  EXPECT_EQ(frm->PathLabel()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  // Index 0 of the mouse box maps to `miScroll`.
  EXPECT_EQ(frm->Orvex->MouseInteract(), ox::MouseBit(ox::miScroll));
  const ox::TOXSelectionOptions sel = frm->Orvex->SelectionOptions();
  // `ch[23]` turned Filled on and `ch[20]` turned Animated off, while Moveable keeps its designed
  // state.
  EXPECT_TRUE(sel & ox::SelectionBit(ox::oxsoFilled));
  EXPECT_FALSE(sel & ox::SelectionBit(ox::oxsoAnimated));
  EXPECT_TRUE(sel & ox::SelectionBit(ox::oxsoMoveable));
  // Style index 0 gives the menu bar a style sheet, which was empty while no file was open.
  EXPECT_FALSE(frm->menuBar()->styleSheet().isEmpty());
}

// The Recent files and Bookmarks clear buttons empty their lists at once, and the later Cancel
// does not bring the entries back.
TEST_F(TSetFrmTest, ClearButtonsActAtOnceEvenWhenCancelled) {
  Start();
  const std::string a = Picture("a.ppm", 4, 4);
  frm->OpenFile(a, app::kOpenCommandSteps);
  // Adds a bookmark so that the clear has something to remove.
  Click("AddtoBookmarksItem");
  Open([](app::TSetFrm& f) {
    f.RecentFiles->click();
    f.Bookmarks->click();
    f.CancelClick();
  });
  EXPECT_EQ(frm->RecentList[0], "");
  EXPECT_EQ(frm->BookmarkList[0], "");
  EXPECT_FALSE(frm->Item("ReOpen1Item")->isVisible());
  EXPECT_FALSE(frm->Item("Fav1Item")->isVisible());
}

// Unchecking `ch[2]` greys out `ch[3]` but keeps its mark, and OK stores both states.
TEST_F(TSetFrmTest, DeleteQuestionOffGreysCloseAfterDeleteAndKeepsItsMark) {
  Start();
  Open([](app::TSetFrm& f) {
    f.ch[3]->setChecked(true);
    f.ch[2]->setChecked(false);
    EXPECT_FALSE(f.ch[3]->isEnabled());
    EXPECT_TRUE(f.ch[3]->isChecked());
    f.OKClick();
  });
  EXPECT_FALSE(options.ConfirmBeforeRemoveFile);
  EXPECT_TRUE(options.ExitAfterRemoveFile);
  EXPECT_FALSE(Frm().ch[3]->isEnabled());
}

TEST_F(TSetFrmTest, ToolBarDoubleClickAndKeyPOpenTheFirstPage) {
  Start();
  int shown = 0;
  // Switches to tab 3 before cancelling, so the second open proves each show starts again on tab
  // 0.
  ctx->RunModal = Drive([&](app::TSetFrm& f) {
    ++shown;
    EXPECT_EQ(f.PageControl->currentIndex(), 0);
    f.PageControl->setCurrentIndex(3);
    f.CancelClick();
  });
  // The double click lands 3 pixels inside the toolbar's right end, at height 5.
  QTest::mouseDClick(frm->ToolBar(), Qt::LeftButton, {}, QPoint(frm->ToolBar()->width() - 3, 5));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(frm->Item("OptionsItem")->shortcut(), QKeySequence(Qt::Key_P));
  EXPECT_EQ(frm->Item("OptionsItem")->text(), "Parameters...");
  Click("OptionsItem");
  EXPECT_EQ(shown, 2);
}

// With snap off, an offset of 5 from the left edge stays. With snap on, 6 is pulled to the edge
// while 60 stays, so the pull reaches at least 6 and less than 60 pixels. A top offset of 40 is
// never snapped.
TEST_F(TSetFrmTest, ScreenSnapPullsAWindowNearAnEdgeOntoIt) {
  Start();
  ASSERT_NE(frm->screen(), nullptr);
  const QRect area = frm->screen()->availableGeometry();
  frm->move(area.left() + 5, area.top() + 40);
  EXPECT_EQ(frm->frameGeometry().topLeft(), QPoint(area.left() + 5, area.top() + 40));  // off: left alone
  options.ScreenSnap = true;
  frm->move(area.left() + 6, area.top() + 40);
  EXPECT_EQ(frm->frameGeometry().topLeft(), QPoint(area.left(), area.top() + 40));
  frm->move(area.left() + 60, area.top() + 60);
  EXPECT_EQ(frm->frameGeometry().topLeft(), QPoint(area.left() + 60, area.top() + 60));
}

TEST_F(TSetFrmTest, InvertWheelOnTheAdvancedPageReachesTheViewAndTheFile) {
  Start({Picture("p.ppm", 4, 4)});  // OK applies the options to the window only with a file open
  EXPECT_FALSE(frm->Orvex->WheelParams.InvertWheel);  // the default keeps the wheel as it was
  Open([](app::TSetFrm& f) {
    EXPECT_FALSE(f.InvertWheelBox->isChecked());
    EXPECT_EQ(f.PageControl->tabText(f.PageControl->indexOf(f.InvertWheelBox->parentWidget())), "Advanced");
    f.InvertWheelBox->setChecked(true);
    f.OKClick();
  });
  EXPECT_TRUE(options.InvertWheel);
  EXPECT_TRUE(frm->Orvex->WheelParams.InvertWheel);
  EXPECT_TRUE(File().ReadBool("Parameters", "Invert wheel", false));
  // The next start takes it from the file.
  options = app::ViewerOptions();
  Start();
  Open([](app::TSetFrm& f) {
    EXPECT_TRUE(f.InvertWheelBox->isChecked());
    f.CancelClick();
  });
}
