// TSetFrm: five pages of options bound to the option record; OK stores and applies, every close re-reads.
#include "windows/SP.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "platform/ui/QtColor.h"
#include "windows/CP.h"

namespace app {

namespace {

// Size of the window; the tab control and the OK and Cancel row are placed from it.
constexpr int kWidth = 540, kHeight = 640;

// One check box. number is its index in ch and its object name chN; field is the option member it
// shows and sets.
struct TCheck {
  int number;
  const char* caption;
  bool ViewerOptions::*field;
};

// The check boxes of each page in their order on the page.
const TCheck kGeneralTop[] = {
    {1, "Remember current file for next launch", &ViewerOptions::OpenLatsFileInNewSession},
    {4, "Ask to Save changes on exit if file change", &ViewerOptions::AskToSaveChangesOnExit},
};
// Numbers follow the option record, not the order on the page: 14 is shown above 13.
const TCheck kGeneralFullScreen[] = {
    {14, "Enabled Full Screen Mode on opens files", &ViewerOptions::OnOpenFileFullScreen},
    {13, "Enabled Full Screen Mode on launch", &ViewerOptions::OnStartProgramFullScreen},
    {15, "Hide toolbar", &ViewerOptions::OnFullScreenHideToolBar},
    {16, "Hide status bar", &ViewerOptions::OnFullScreenHideStatusBar},
    {25, "Show File Path", &ViewerOptions::OnFullScreenShowFilePath},
    {29, "Always on Top", &ViewerOptions::SwitchToAlwaysOnTopOnFullScreen},
};
const TCheck kGeneralDelete[] = {
    {2, "Ask me before Deleting file", &ViewerOptions::ConfirmBeforeRemoveFile},
    {3, "Close Vantrel after file delete", &ViewerOptions::ExitAfterRemoveFile},
};
// Boxes 7, 8 and 9 in this table are the ones EnableDependents disables when there is no
// notification area.
const TCheck kAdvanced[] = {
    {10, "Confirmation Exit", &ViewerOptions::ConfirmExit},
    {17, "Show Preview in Save Image Dialog", &ViewerOptions::PreviewButtonInSaveDialog},
    {19, "Auto width when opening a file", &ViewerOptions::AutoWidthWhenOpeningFile},
    {18, "Save Transparent on Exit", &ViewerOptions::SaveTransparentOnExit},
    {12, "Screen Snap", &ViewerOptions::ScreenSnap},
    {5, "Switching to full screen on pressing F11", &ViewerOptions::SwitchingToFullScreenOnF11},
    {27, "Exit from full screen on Esc down", &ViewerOptions::ExitFromFullScreenOnEsc},
    {28, "Exit from Vantrel on Esc down", &ViewerOptions::ExitOnEsc},
    {7, "Minimize to tray", &ViewerOptions::MinToTray},
    {8, "Double Click on tray icon to Open Window", &ViewerOptions::RestoreFromTrayOnDblClick},
    {9, "Minimize to tray on Close Window", &ViewerOptions::MinToTrayOnClose},
    {6, "Copy open file to the clipboard", &ViewerOptions::CopyOpenFileToClipboard},
    {11, "Copy dropped files to the pictures folder", &ViewerOptions::CopyOpenFileToHomeCatalog},
    {30, "Ask to overwrite file for Save Dialog", &ViewerOptions::AskToOverwriteFileForSaveDialog},
};
const TCheck kSelection[] = {
    {20, "Animated", &ViewerOptions::SelAnimated},       {21, "Sizeable", &ViewerOptions::SelSizeable},
    {22, "Moveable", &ViewerOptions::SelMoveable},       {23, "Filled", &ViewerOptions::SelFilled},
    {24, "Cut Borders", &ViewerOptions::SelCutBorders},
};
const TCheck kOther[] = {
    {26, "Show only file name to external editor in main menu", &ViewerOptions::ShowOnlyFileNameToExternalEditor},
};

// Like TCheck, but number indexes rb and each field is one choice of a bar's exclusive set.
struct TRadio {
  int number;
  const char* caption;
  bool ViewerOptions::*field;
};
// Each caption shows an example of its title form. Each group becomes its own box, so one choice
// is made per bar.
const TRadio kCaptionBar[] = {
    {1, "/home/ann/Pictures/image.bmp - Vantrel", &ViewerOptions::CaptionFileProgram},
    {2, "Vantrel - /home/ann/Pictures/image.bmp", &ViewerOptions::CaptionProgramFile},
    {3, "/home/ann/Pictures/image.bmp", &ViewerOptions::CaptionFile},
    {4, "Vantrel", &ViewerOptions::CaptionProgram},
};
const TRadio kTaskBar[] = {
    {5, "Pictures/image.bmp - Vantrel", &ViewerOptions::TaskBarFileProgram},
    {6, "Vantrel - Pictures/image.bmp", &ViewerOptions::TaskBarProgramFile},
    {7, "/home/ann/Pictures/image.bmp", &ViewerOptions::TaskBarFile},
    {8, "Vantrel", &ViewerOptions::TaskBarProgram},
};

// A table paired with its length, so pages of different sizes can be walked in one loop.
struct TCheckPage {
  const TCheck* table;
  size_t count;
};
// Every check table is listed once. Reading and storing options through ForEachCheck cover exactly
// these boxes.
const TCheckPage kCheckPages[] = {
    {kGeneralTop, std::size(kGeneralTop)}, {kGeneralFullScreen, std::size(kGeneralFullScreen)},
    {kGeneralDelete, std::size(kGeneralDelete)}, {kAdvanced, std::size(kAdvanced)},
    {kSelection, std::size(kSelection)}, {kOther, std::size(kOther)},
};

// Each check box of the record, wherever it sits.
template <typename F>
void ForEachCheck(F f) {
  // Visits every TCheck of every page, so ControlsFromOptions and OptionsFromControls stay in step
  // with the tables.
  for (const TCheckPage& p : kCheckPages)
    for (size_t i = 0; i < p.count; ++i) f(p.table[i]);
}

template <typename F>
void ForEachRadio(F f) {
  // Caption bar buttons 1 to 4, then task bar buttons 5 to 8.
  for (const TRadio& r : kCaptionBar) f(r);
  for (const TRadio& r : kTaskBar) f(r);
}

// The list's index, or no selection for one outside it.
void SelectIndex(QComboBox* box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); }

}  // namespace

// Builds all five pages, then reads the options once. Check boxes and radio buttons come from the
// tables above, so ch and rb are filled only at the numbers those tables name.
TSetFrm::TSetFrm(const TSetFrmSetup& setup)
    : TSmallDialog(setup.owner, "Environment Options", kWidth, kHeight), setup_(setup) {
  PageControl = new QTabWidget(this);
  PageControl->setGeometry(8, 8, kWidth - 16, kHeight - 60);
  // Places one table's check boxes in a layout and registers each at its number in ch.
  auto checks = [this](QWidget* parent, QBoxLayout* layout, const auto& table) {
    for (const TCheck& c : table) {
      ch[c.number] = new QCheckBox(c.caption, parent);
      ch[c.number]->setObjectName(QString("ch%1").arg(c.number));
      layout->addWidget(ch[c.number]);
    }
  };

  // --- General ---
  auto* general = new QWidget;
  auto* g = new QVBoxLayout(general);
  checks(general, g, kGeneralTop);
  auto* full = new QGroupBox("Full Screen Mode", general);
  auto* fl = new QVBoxLayout(full);
  checks(full, fl, kGeneralFullScreen);
  auto* colourRow = new QHBoxLayout;
  colourRow->addWidget(new QLabel("Color:", full));
  ColorPathBox = new QPushButton(full);
  ColorPathBox->setFixedSize(90, 22);
  colourRow->addWidget(ColorPathBox);
  colourRow->addStretch(1);
  fl->addLayout(colourRow);
  g->addWidget(full);
  checks(general, g, kGeneralDelete);
  auto* form = new QFormLayout;
  ScaleEdit = new QSpinBox(general);
  // Step from 1 to 100. EnableDependents disables it while the zoom ladder is chosen.
  ScaleEdit->setRange(1, 100);
  ScaleEdit->setSingleStep(1);
  ScaleEdit->setValue(10);
  form->addRow("Increase/Decrease on", ScaleEdit);
  TransparentBar = new QSlider(Qt::Horizontal, general);
  // Transparency from 50 to 255, stored as given in TransparentValue.
  TransparentBar->setRange(50, 255);
  TransparentBar->setValue(195);
  TransparentBar->setToolTip("Transparent");
  form->addRow("", TransparentBar);
  DoubleClickAreaBox = new QComboBox(general);
  // An item's index is the value stored in DoubleClickArea, so the order of these items is the
  // meaning of the stored numbers.
  DoubleClickAreaBox->addItems({"None", "Open File Dialog", "Save As File Dialog", "Save Image", "Copy to Clipboard",
                                "Edit in Paint Program", "Information Dialog", "Full Screen", "Open Parameters",
                                "Quick Exit"});
  DoubleClickAreaBox->setToolTip("\"Quick Exit\" ends Vantrel at once, without asking to save changes.");
  form->addRow("Double click area:", DoubleClickAreaBox);
  g->addLayout(form);
  auto* shortcut = new QGroupBox("Shortcut", general);
  auto* sl = new QHBoxLayout(shortcut);
  // Each button passes its place to ShortcutClick. MenuPrograms and StartMenu both write the same
  // menu file.
  auto launcher = [this, shortcut, sl](const char* name, const char* caption, TLauncherPlace place) {
    auto* b = new QPushButton(caption, shortcut);
    b->setObjectName(name);
    sl->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, place] { ShortcutClick(place); });
    return b;
  };
  Desktop = launcher("Desktop", "Desktop", TLauncherPlace::Desktop);
  MenuPrograms = launcher("MenuPrograms", "Start Menu", TLauncherPlace::MenuPrograms);
  StartMenu = launcher("StartMenu", "Menu Programs", TLauncherPlace::StartMenu);
  Startup = launcher("Startup", "Startup", TLauncherPlace::Startup);
  SendTo = launcher("SendTo", "Send To", TLauncherPlace::SendTo);
  g->addWidget(shortcut);
  g->addStretch(1);
  PageControl->addTab(general, "General");

  // --- Advanced ---
  auto* advanced = new QWidget;
  auto* a = new QVBoxLayout(advanced);
  checks(advanced, a, kAdvanced);
  WheelZoomAtCursorBox = new QCheckBox("Zoom with the wheel about the mouse pointer", advanced);
  ZoomLadderBox = new QCheckBox("Increase/Decrease in the steps of the zoom ladder", advanced);
  a->addWidget(WheelZoomAtCursorBox);
  a->addWidget(ZoomLadderBox);
  AutoOrientBox = new QCheckBox("Show photos upright by their EXIF orientation", advanced);
  ColourManagementBox = new QCheckBox("Show colours through the picture's embedded colour profile", advanced);
  a->addWidget(AutoOrientBox);
  a->addWidget(ColourManagementBox);
  InvertWheelBox = new QCheckBox("Zoom in with the wheel turned away from you", advanced);
  a->addWidget(InvertWheelBox);
  auto* undoRow = new QFormLayout;
  UndoLevelsEdit = new QSpinBox(advanced);
  UndoLevelsEdit->setRange(1, 100);
  undoRow->addRow("Undo levels:", UndoLevelsEdit);
  PrefetchEdit = new QSpinBox(advanced);
  // From 0 to 16384 MB; the minimum of 0 is shown as Off.
  PrefetchEdit->setRange(0, 16384);
  PrefetchEdit->setSuffix(" MB");
  PrefetchEdit->setSpecialValueText("Off");
  PrefetchEdit->setToolTip("Memory for the folder's next and previous pictures, read ahead so that stepping to them is instant");
  undoRow->addRow("Read ahead:", PrefetchEdit);
  a->addLayout(undoRow);
  a->addStretch(1);
  PageControl->addTab(advanced, "Advanced");

  // --- Caption ---
  auto* caption = new QWidget;
  auto* c = new QVBoxLayout(caption);
  // Each group box is a separate parent, so auto-exclusive buttons exclude only the others of
  // their own bar.
  auto radios = [this, c, caption](const char* title, const auto& table) {
    auto* box = new QGroupBox(title, caption);
    auto* l = new QVBoxLayout(box);
    for (const TRadio& r : table) {
      rb[r.number] = new QRadioButton(r.caption, box);
      rb[r.number]->setObjectName(QString("rb%1").arg(r.number));
      l->addWidget(rb[r.number]);
    }
    c->addWidget(box);
  };
  radios("Caption bar", kCaptionBar);
  radios("Task bar", kTaskBar);
  c->addStretch(1);
  PageControl->addTab(caption, "Caption");

  // --- Selection Options ---
  auto* selection = new QWidget;
  auto* s = new QVBoxLayout(selection);
  auto* mouse = new QFormLayout;
  MouseInteractBox = new QComboBox(selection);
  // The index is stored in SelMouseInteract. showEvent falls back to 1, Select, when none is
  // chosen.
  MouseInteractBox->addItems({"Scroll", "Select", "Select Polygon", "Select Circle", "Select Zoom",
                              "Select Magic Wand", "Select Lasso"});
  mouse->addRow("Mouse Interact:", MouseInteractBox);
  WandToleranceEdit = new QSpinBox(selection);
  // Tolerance from 0 to 255, the range of one colour channel.
  WandToleranceEdit->setRange(0, 255);
  WandToleranceEdit->setToolTip("How far a colour may differ, in each of red, green and blue, and still be selected");
  mouse->addRow("Magic wand tolerance:", WandToleranceEdit);
  s->addLayout(mouse);
  checks(selection, s, kSelection);
  s->addStretch(1);
  PageControl->addTab(selection, "Selection Options");

  // --- Other ---
  auto* other = new QWidget;
  auto* o = new QVBoxLayout(other);
  auto* editors = new QGroupBox("Set External Editors", other);
  auto* el = new QGridLayout(editors);
  // Three editor rows. Each Browser button captures its row i, so BrowserClick fills the matching
  // edit.
  for (int i = 0; i < 3; ++i) {
    el->addWidget(new QLabel(QString("%1:").arg(i + 1), editors), i, 0);
    ExternalEditors[i] = new QLineEdit(editors);
    ExternalEditors[i]->setToolTip("A program, or a command line such as \"flatpak run org.gimp.GIMP\"; "
                                   "%f stands for the picture, which otherwise comes last.");
    el->addWidget(ExternalEditors[i], i, 1);
    Browser[i] = new QPushButton("Browser", editors);
    el->addWidget(Browser[i], i, 2);
    connect(Browser[i], &QPushButton::clicked, this, [this, i] { BrowserClick(i); });
  }
  o->addWidget(editors);
  checks(other, o, kOther);
  auto* style = new QFormLayout;
  StyleMenuBox = new QComboBox(other);
  StyleMenuBox->addItems({"Custom", "MSOffice", "System"});
  style->addRow("Menu Style", StyleMenuBox);
  o->addLayout(style);
  auto* clear = new QGridLayout;
  // Each Clear button sits under its label in the same column of a two-row grid.
  auto clearButton = [&](const char* label, int column) {
    clear->addWidget(new QLabel(label, other), 0, column);
    auto* b = new QPushButton("Clear", other);
    clear->addWidget(b, 1, column);
    return b;
  };
  RecentFiles = clearButton("Recent Files:", 0);
  Bookmarks = clearButton("Bookmarks:", 1);
  ExternalEditorsClear = clearButton("External Editors:", 2);
  o->addLayout(clear);
  o->addStretch(1);
  PageControl->addTab(other, "Other");

  AddOkCancel(kWidth - 8 - 171, kHeight - 42, OK, Cancel, false);
  connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(); });
  // Toggling box 2 enables or disables box 3 at once, before the window is closed.
  connect(ch[2], &QCheckBox::toggled, this, [this] { ch2Click(); });
  // Toggling the ladder box at once enables or disables the step edit and changes its tooltip.
  connect(ZoomLadderBox, &QCheckBox::toggled, this, [this] { EnableDependents(); });
  connect(ColorPathBox, &QPushButton::clicked, this, [this] { ColorPathBoxClick(); });
  // Clears only the three edits; the stored editors change only if OK is pressed.
  connect(ExternalEditorsClear, &QPushButton::clicked, this, [this] { ExternalEditorsClick(); });
  // The two lists change at once, whatever closes the window.
  connect(RecentFiles, &QPushButton::clicked, this, [this] {
    if (setup_.clearRecent) setup_.clearRecent();
  });
  connect(Bookmarks, &QPushButton::clicked, this, [this] {
    if (setup_.clearBookmarks) setup_.clearBookmarks();
  });

  // FormCreate: the window keeps its settings object until the program ends.
  if (!setup_.settingsPath.empty()) ini_ = std::make_unique<TIniFile>(setup_.settingsPath);
  // Runs after every control exists, since ControlsFromOptions touches each of them.
  ReadKeys();
}

void TSetFrm::ReadKeys() {
  ViewerOptions& o = *setup_.options;
  // Without a settings file, the record is shown as it stands and nothing is read.
  if (ini_) {
    try {
      ini_->Reload();
    } catch (...) {
      // An unreadable file leaves the last confirmed options.
    }
    // ReadOptions runs even when Reload threw.
    o.ReadOptions(*ini_);
  }
  ControlsFromOptions();
}

void TSetFrm::ControlsFromOptions() {
  const ViewerOptions& o = *setup_.options;
  // Each table entry copies its field into the box numbered by it.
  ForEachCheck([&](const TCheck& c) { ch[c.number]->setChecked(o.*c.field); });
  // A radio button is switched off only by checking another of its group.
  ForEachRadio([&](const TRadio& r) {
    rb[r.number]->setAutoExclusive(false);
    // With exclusivity off, false can uncheck a button. If every field of a bar is false, the bar
    // shows no choice instead of keeping the one last checked.
    rb[r.number]->setChecked(o.*r.field);
    rb[r.number]->setAutoExclusive(true);
  });
  TransparentBar->setValue(o.TransparentValue);
  // Rounded to the nearest whole number, so 12.5 becomes 13. The spin box then clamps the value to
  // 1 to 100.
  ScaleEdit->setValue(int(std::lround(o.IncreaseDecreaseScale)));
  // An index outside the list gives no selection; showEvent supplies the default.
  SelectIndex(DoubleClickAreaBox, o.DoubleClickArea);
  SetPathColor(uint32_t(o.ColorLabelOnFullScreen));
  SelectIndex(StyleMenuBox, o.StyleMenu);
  SelectIndex(MouseInteractBox, o.SelMouseInteract);
  WandToleranceEdit->setValue(o.SelWandTolerance);
  ExternalEditors[0]->setText(QString::fromStdString(o.ExternalEditor1));
  ExternalEditors[1]->setText(QString::fromStdString(o.ExternalEditor2));
  ExternalEditors[2]->setText(QString::fromStdString(o.ExternalEditor3));
  UndoLevelsEdit->setValue(o.UndoLevels);
  PrefetchEdit->setValue(o.PrefetchMegabytes);
  WheelZoomAtCursorBox->setChecked(o.WheelZoomAtCursor);
  ZoomLadderBox->setChecked(o.ZoomLadder);
  AutoOrientBox->setChecked(o.AutoOrient);
  ColourManagementBox->setChecked(o.ColourManagement);
  InvertWheelBox->setChecked(o.InvertWheel);
  // Called directly because setChecked emits no toggled when the state is unchanged, so the
  // enabled states would otherwise stay stale.
  ch2Click();
  EnableDependents();
}

void TSetFrm::OptionsFromControls() {
  ViewerOptions& o = *setup_.options;
  // The reverse of ControlsFromOptions, through the same tables.
  ForEachCheck([&](const TCheck& c) { o.*c.field = ch[c.number]->isChecked(); });
  ForEachRadio([&](const TRadio& r) { o.*r.field = rb[r.number]->isChecked(); });
  o.TransparentValue = TransparentBar->value();
  o.IncreaseDecreaseScale = ScaleEdit->value();
  // currentIndex is -1 when nothing is selected. showEvent sets a default at each showing, before
  // OK can be pressed.
  o.DoubleClickArea = DoubleClickAreaBox->currentIndex();
  o.ColorLabelOnFullScreen = int(pathColor_);
  o.StyleMenu = StyleMenuBox->currentIndex();
  o.SelMouseInteract = MouseInteractBox->currentIndex();
  o.SelWandTolerance = WandToleranceEdit->value();
  o.ExternalEditor1 = ExternalEditors[0]->text().toStdString();
  o.ExternalEditor2 = ExternalEditors[1]->text().toStdString();
  o.ExternalEditor3 = ExternalEditors[2]->text().toStdString();
  o.UndoLevels = UndoLevelsEdit->value();
  o.PrefetchMegabytes = PrefetchEdit->value();
  o.WheelZoomAtCursor = WheelZoomAtCursorBox->isChecked();
  o.ZoomLadder = ZoomLadderBox->isChecked();
  o.AutoOrient = AutoOrientBox->isChecked();
  o.ColourManagement = ColourManagementBox->isChecked();
  o.InvertWheel = InvertWheelBox->isChecked();
}

void TSetFrm::SetPathColor(uint32_t colour) {
  // Only the low 24 bits are kept: 0x12345678 becomes 0x345678.
  pathColor_ = colour & 0xFFFFFF;
  // The button shows the colour as its background, named by QColor in #rrggbb form.
  ColorPathBox->setStyleSheet(QString("background-color: %1;").arg(platform::ToQColor(gfx::TColor(pathColor_)).name()));
}

void TSetFrm::showEvent(QShowEvent* e) {
  // Defaults for lists left without a selection: None, Select and System.
  if (DoubleClickAreaBox->currentIndex() < 0) DoubleClickAreaBox->setCurrentIndex(0);
  if (MouseInteractBox->currentIndex() < 0) MouseInteractBox->setCurrentIndex(1);
  if (StyleMenuBox->currentIndex() < 0) StyleMenuBox->setCurrentIndex(2);
  // Re-run at each showing, so the tray check and the enabled states reflect this showing.
  ch2Click();
  EnableDependents();
  TSmallDialog::showEvent(e);
}

// "Close after delete" means nothing without the question before it; its mark is kept.
void TSetFrm::ch2Click() { ch[3]->setEnabled(ch[2]->isChecked()); }

void TSetFrm::EnableDependents() {
  const bool ladder = ZoomLadderBox->isChecked();
  // The step edit is only disabled, not cleared, so its value comes back once the ladder is turned
  // off.
  ScaleEdit->setEnabled(!ladder);
  ScaleEdit->setToolTip(ladder ? "Increase and Decrease follow the zoom ladder; clear \"Increase/Decrease in the "
                                 "steps of the zoom ladder\" on the Advanced page to step by this value."
                               : "The percentage Increase and Decrease add to or take from the zoom.");
  // The marks are kept: they apply again on a desktop that has a notification area.
  const bool tray = setup_.services.tray && setup_.services.tray->Available();
  // Boxes 7, 8 and 9 are Minimize to tray, Double Click on tray icon, and Minimize to tray on
  // Close Window in the Advanced table.
  for (int n : {7, 8, 9}) {
    ch[n]->setEnabled(tray);
    ch[n]->setToolTip(tray ? QString()
                           : "This desktop has no notification area (system tray): Vantrel minimizes to the task "
                             "bar instead, and closing the window closes it.");
  }
}

void TSetFrm::ColorPathBoxClick() {
  if (!setup_.services.ui) return;
  // No value comes back when the choice is cancelled, which leaves the colour as it was. The
  // custom colours passed are TBackgroundFrm's.
  if (std::optional<uint32_t> chosen = setup_.services.ui->ChooseColor(pathColor_, TBackgroundFrm::kCustomColors))
    SetPathColor(*chosen);
}

void TSetFrm::BrowserClick(int i) {
  // Indexes outside 0 to 2 would run past ExternalEditors, so they are refused.
  if (!setup_.services.ui || i < 0 || i > 2) return;
  const std::vector<std::string> chosen =
      setup_.services.ui->ChooseFilesToOpen("Open", "Programs|*", "", false);
  // Only the first chosen file is used; a cancelled dialog leaves the edit as it was.
  if (!chosen.empty()) ExternalEditors[i]->setText(QString::fromStdString(chosen.front()));
}

void TSetFrm::ExternalEditorsClick() {
  for (QLineEdit* e : ExternalEditors) e->clear();
}

void TSetFrm::ShortcutClick(TLauncherPlace place) {
  // An empty programPath falls back to the running executable's path.
  const std::string program = setup_.programPath.empty()
                                  ? QCoreApplication::applicationFilePath().toStdString()
                                  : setup_.programPath;
  // Folders given in the setup take precedence over those read from the session's environment.
  const TLauncherFolders folders = setup_.launcherFolders ? *setup_.launcherFolders : TLauncherFolders::FromEnvironment();
  platform::TUi* ui = setup_.services.ui;
  if (place == TLauncherPlace::MenuPrograms || place == TLauncherPlace::StartMenu) {
    // Both menu buttons stop when an installed entry exists, since a second entry would list the
    // program twice.
    if (const std::string installed = InstalledMenuEntry(folders); !installed.empty()) {
      if (ui)
        ui->MessageBox("Vantrel",
                       "Vantrel is already in the applications menu (" + installed + "); nothing was added.",
                       platform::TMsgButtons::Ok, platform::TMsgKind::Information);
      return;
    }
  }
  if (!CreateLauncher(place, program, folders) && ui) {
    std::string where;
    // Lists every file of the place, comma-separated, including any that were written.
    for (const std::string& f : LauncherFiles(place, folders)) where += (where.empty() ? "" : ", ") + f;
    ui->MessageBox("Vantrel", "The launcher could not be written (" + where + ").", platform::TMsgButtons::Ok,
                   platform::TMsgKind::Error);
  }
}

void TSetFrm::OKClick() {
  // The record is updated before saving, so the options apply for this run even when saving fails.
  OptionsFromControls();
  try {
    if (ini_) setup_.options->SaveOptions(*ini_);
  } catch (const std::exception& e) {
    // The options hold for this run; the user learns they will not come back.
    keepConfirmed_ = true;
    if (setup_.services.ui)
      setup_.services.ui->MessageBox("Vantrel", e.what(), platform::TMsgButtons::Ok, platform::TMsgKind::Error);
  }
  // Applied only when currentFile is set and returns a non-empty path.
  if (setup_.currentFile && !setup_.currentFile().empty() && setup_.applyOptions) setup_.applyOptions();
  accept();
}

void TSetFrm::CancelClick() { reject(); }

// Every way of closing re-reads the file: after OK it holds what was just written, else the edits go.
void TSetFrm::done(int result) {
  if (!keepConfirmed_) ReadKeys();
  // Cleared so that the next close re-reads the file again.
  keepConfirmed_ = false;
  TSmallDialog::done(result);
}

}  // namespace app
