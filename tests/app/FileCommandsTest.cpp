// The file operations, wallpaper and e-mail commands of the main window, run through their menu items.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <sys/stat.h>

#include "AppTestUtil.h"
#include "app/settings/IniFile.h"
#include "imaging/io/oxio.h"
#include "tests/support/Env.h"
#include "windows/ATP.h"
#include "windows/Send.h"

using platform::TMsgAnswer;
using platform::TWallpaperStyle;
using testsupport::ReadFile;
using testsupport::TEnv;
using testsupport::WriteFile;

namespace {

// A picture file written by the library in the format of its extension; pixel (x, y) is (x*40, y*40, 90).
void WritePicture(const std::string& path, int w = 4, int h = 3) {
  gfx::TDib dib(w, h, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dib.SetPixelColor(x, y, gfx::RGBColor(uint8_t(x * 40), uint8_t(y * 40), 90));
  ox::TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.SaveToFile(path);
}

gfx::TColor FilePixel(const std::string& path, int x, int y) {
  gfx::TDib dib;
  ox::TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.LoadFromFile(path);
  return io.Aborted || dib.Empty() ? 0xFFFFFFFFu : dib.GetPixelColor(x, y);
}


// Opens the menu holding `item` as the user does, so that it refreshes its items.
void Open(QAction* item) {
  for (QObject* o : item->associatedObjects())
    if (auto* m = qobject_cast<QMenu*>(o)) emit m->aboutToShow();
}

// Shows the dialog as exec() does (its result cleared first) and runs `act` on it.
std::function<int(QDialog&)> Drive(std::function<int(QDialog&)> act) {
  return [act = std::move(act)](QDialog& d) {
    d.setResult(0);
    d.show();
    const int result = act(d);
    d.hide();
    return result;
  };
}

}  // namespace

// "Exit after remove file" ends the program only after the file went to the Trash.
TEST_F(TMainFrmTest, DeleteToTheTrashAndTheExitRule) {
  struct TCase {
    bool confirm;
    TMsgAnswer answer;
    bool trashWorks;
    bool trashed, halted;
  };
  const TCase cases[] = {
      {true, TMsgAnswer::No, true, false, false},   {true, TMsgAnswer::Yes, true, true, true},
      {true, TMsgAnswer::Yes, false, true, false},  {false, TMsgAnswer::Yes, true, true, true},
      {false, TMsgAnswer::Yes, false, true, false},
  };
  options.ExitAfterRemoveFile = true;
  const std::string file = Picture("p.ppm", 4, 2);
  for (const TCase& c : cases) {
    const std::string what = std::string(c.confirm ? "confirm " : "") + (c.answer == TMsgAnswer::Yes ? "yes" : "no") +
                             (c.trashWorks ? " trashed" : " failed");
    options.ConfirmBeforeRemoveFile = c.confirm;
    Start({file});
    shell.Log.clear();
    ui.Boxes.clear();
    ui.Answers = {c.answer};
    shell.Result = c.trashWorks;
    Click("DeleteFileItem");
    EXPECT_EQ(shell.Log, c.trashed ? std::vector<std::string>{"trash " + file} : std::vector<std::string>{}) << what;
    EXPECT_EQ(frm->Halted(), c.halted) << what;
    if (c.confirm) {
      ASSERT_FALSE(ui.Boxes.empty()) << what;
      EXPECT_EQ(ui.Boxes[0].caption, "Delete file");
      EXPECT_EQ(ui.Boxes[0].text, "Delete file \n\n\"" + file + "\"\n\nto Trash?");
    }
    // A failed delete says so; the picture and its name stay.
    EXPECT_EQ(ui.Boxes.size(), size_t(c.confirm) + size_t(c.trashed && !c.trashWorks)) << what;
    EXPECT_EQ(frm->CurrentFile(), file);
    EXPECT_EQ(Width(), 4);
    shell.Result = true;
  }
  // Without the option, a completed delete keeps the program running.
  options.ExitAfterRemoveFile = false;
  Start({file});
  Click("DeleteFileItem");
  EXPECT_FALSE(frm->Halted());
  // A name that no longer names a file: nothing asked, nothing sent.
  std::filesystem::remove(file);
  shell.Log.clear();
  ui.Boxes.clear();
  Click("DeleteFileItem");
  Click("CopyToFolderItem");
  EXPECT_TRUE(shell.Log.empty());
  EXPECT_TRUE(ui.Boxes.empty());
  EXPECT_EQ(frm->Item("DeleteFileItem")->shortcut(), QKeySequence(Qt::Key_Delete));
}

TEST_F(TMainFrmTest, DeleteShowsTheNextPictureOfTheFolder) {
  options.ConfirmBeforeRemoveFile = false;
  options.ExitAfterRemoveFile = false;
  std::filesystem::create_directory(dir / "pics");
  // Told apart by their widths.
  const std::string a = Picture("pics/a.ppm", 3, 2), b = Picture("pics/b.ppm", 4, 2), c = Picture("pics/c.ppm", 5, 2);
  Start({b});
  struct TStep {
    std::string shown;  // the picture after the delete; empty for none
    int width;
  };
  // b goes: c, the next, is shown; c goes: a, the one before, as c was the last; a goes: nothing is left.
  for (const TStep& step : {TStep{c, 5}, TStep{a, 3}, TStep{"", 0}}) {
    const std::string deleted = frm->CurrentFile();
    shell.Log.clear();
    Click("DeleteFileItem");
    std::filesystem::remove(deleted);  // what the Trash did
    EXPECT_EQ(shell.Log, std::vector<std::string>{"trash " + deleted});
    EXPECT_EQ(frm->CurrentFile(), step.shown) << deleted;
    EXPECT_EQ(Width(), step.width) << deleted;
  }
  frm->IdleSave();
  EXPECT_EQ(frm->StatusPanel(1).toStdString(), " / -1 bytes");
  EXPECT_FALSE(frm->Item("UndoItem")->isEnabled());
}

TEST_F(TMainFrmTest, AFolderStepSaysWhichFileItSkippedAndWhy) {
  std::filesystem::create_directory(dir / "pics");
  const std::string first = Picture("pics/a1.ppm", 3, 2), last = Picture("pics/a3.ppm", 5, 2);
  WriteFile(dir / "pics/a2.pcx", "not a picture");
  Start({first});
  Click("NextPictureItem");
  EXPECT_EQ(frm->CurrentFile(), last);
  const QString notice = frm->statusBar()->currentMessage();
  EXPECT_TRUE(notice.contains("a2.pcx")) << notice.toStdString();
  EXPECT_TRUE(notice.startsWith("Skipped")) << notice.toStdString();
  EXPECT_TRUE(ui.Boxes.empty());
}

TEST_F(TMainFrmTest, CopyAndMoveToAFolder) {
  struct TCase {
    bool move, targetThere;
    TMsgAnswer answer;
    bool sourceAfter;
    const char* targetAfter;  // "new", "old" or "none"
  };
  const TCase cases[] = {
      {false, false, TMsgAnswer::Yes, true, "new"}, {false, true, TMsgAnswer::No, true, "old"},
      {false, true, TMsgAnswer::Yes, true, "new"},  {true, false, TMsgAnswer::Yes, false, "new"},
      {true, true, TMsgAnswer::No, true, "old"},    {true, true, TMsgAnswer::Yes, false, "new"},
  };
  std::filesystem::create_directories(dir.path / "to");
  const std::string target = dir / "to/p.ppm";
  for (const TCase& c : cases) {
    const std::string what = std::string(c.move ? "move" : "copy") + (c.targetThere ? " over a file" : "");
    const std::string file = Picture("p.ppm", 4, 2, 7);
    const std::string bytes = ReadFile(file);
    std::filesystem::remove(target);
    if (c.targetThere) WriteFile(target, "old");
    Start({file});
    ui.FolderResults = {dir / "to"};
    ui.Answers = {c.answer};
    ui.Boxes.clear();
    Click(c.move ? "MoveToFolderItem" : "CopyToFolderItem");
    EXPECT_EQ(ui.Boxes.size(), size_t(c.targetThere)) << what;
    EXPECT_EQ(std::filesystem::exists(file), c.sourceAfter) << what;
    const std::string expected = std::string(c.targetAfter) == "new" ? bytes : "old";
    EXPECT_EQ(ReadFile(target), expected) << what;
    // The commands act on the file, never on the window's idea of it.
    EXPECT_EQ(frm->CurrentFile(), file) << what;
  }
  // Cancelled: nothing happens.
  Start({Picture("p.ppm", 4, 2)});
  std::filesystem::remove(target);
  Click("CopyToFolderItem");
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(TMainFrmTest, ReadOnlyToggleAndInformation) {
  const std::string file = Picture("p.ppm", 4, 2);
  chmod(file.c_str(), 0644);
  Start({file});
  QAction* item = frm->Item("SetReadOnlyItem");
  Open(item);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_FALSE(item->isChecked());
  Click("SetReadOnlyItem");
  EXPECT_TRUE(fs.Stat(file).ReadOnly);
  Click("SetReadOnlyItem");
  EXPECT_FALSE(fs.Stat(file).ReadOnly);

  // The information dialog writes the read-only box back after OK only.
  for (int result : {QDialog::Rejected, QDialog::Accepted}) {
    ctx->RunModal = Drive([&](QDialog&) {
      EXPECT_EQ(ctx->AttrForm().PathNameEd->text().toStdString(), file);
      ctx->AttrForm().ChReadOnly->setChecked(true);
      return result;
    });
    Click("InfoFileItem");
    EXPECT_EQ(fs.Stat(file).ReadOnly, result == QDialog::Accepted);
  }
  // "Properties..." goes to the file manager, and to the information dialog where there is none.
  int shown = 0;
  ctx->RunModal = [&](QDialog&) { return ++shown, QDialog::Rejected; };
  shell.Log.clear();
  Click("PropertiesItem");
  EXPECT_EQ(shell.Log, std::vector<std::string>{"properties " + file});
  EXPECT_EQ(shown, 0);
  shell.Result = false;
  Click("PropertiesItem");
  EXPECT_EQ(shown, 1);
  shell.Result = true;

  // A file gone since: shown checked (it cannot be written), and a click changes nothing.
  std::filesystem::remove(file);
  Open(item);
  EXPECT_TRUE(item->isChecked());
  ui.Boxes.clear();
  Click("SetReadOnlyItem");
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(ui.Boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(file));
  shown = 0;
  Click("InfoFileItem");
  EXPECT_EQ(shown, 0);
  ASSERT_EQ(ui.Boxes.size(), 1u);
}

TEST_F(TMainFrmTest, PathsToTheClipboard) {
  const std::string file = Picture("p.ppm", 4, 2);
  Start({file});
  const std::pair<const char*, std::string> cases[] = {
      {"CurrentfullfilepathToClipboardItem", file},
      {"CurrentfilenameToClipboardItem", "p.ppm"},
      {"CurrentdirpathToClipboardItem", dir.path.string()},
  };
  for (const auto& [item, text] : cases) {
    Click(item);
    EXPECT_EQ(clipboard.Text, text) << item;
  }
  Click("CopyFileItem");
  EXPECT_EQ(clipboard.Files, std::vector<std::string>{file});
  EXPECT_FALSE(clipboard.Cut);
  Click("ClearBufferItem");
  EXPECT_TRUE(clipboard.Files.empty());
  // No file: the clipboard still gets a list, an empty one.
  frm = nullptr;
  ctx.reset();
  std::filesystem::remove(IniPath());
  Start();
  ASSERT_EQ(frm->CurrentFile(), "");
  clipboard.Log.clear();
  Click("CopyFileItem");
  EXPECT_EQ(clipboard.Log, std::vector<std::string>{"files 0 copy"});
}

TEST_F(TMainFrmTest, OtherPrograms) {
  const std::string file = Picture("p.ppm", 4, 2);
  // A program whose path holds spaces and an ampersand: a path, not a command line, since the file is there.
  std::filesystem::create_directories(dir / "tools");
  testsupport::WriteFile(dir / "tools/ed & co", "#!/bin/sh\n");
  const std::string editor = dir / "tools/ed & co";
  options.ExternalEditor1 = editor;
  options.ExternalEditor3 = "flatpak run org.gimp.GIMP --new-instance";
  Start({file});
  QAction* first = frm->Item("ExternalEditor1Item");
  for (bool nameOnly : {false, true}) {
    options.ShowOnlyFileNameToExternalEditor = nameOnly;
    Open(first);
    EXPECT_EQ(first->text().toStdString(), nameOnly ? "(1) ed && co" : "(1) " + dir.path.string() + "/tools/ed && co");
    EXPECT_EQ(frm->Item("ExternalEditor2Item")->text(), "2");
  }
  shell.Log.clear();
  Click("ExternalEditor1Item");
  Click("ExternalEditor2Item");  // no editor: nothing
  Click("ExternalEditor3Item");  // a command line: its words, then the picture
  Click("OpenasAssociatedprogram1");
  EXPECT_EQ(shell.Log, (std::vector<std::string>{"run " + editor + " " + file,
                                                 "run flatpak run org.gimp.GIMP --new-instance " + file, "open " + file}));
  EXPECT_EQ(first->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_E));

  // No paint program installed: the items say what to install and do nothing.
  QAction* paint = frm->Item("OpenCurrentFileInPainItem");
  Open(paint);
  EXPECT_FALSE(paint->isEnabled());
  EXPECT_EQ(paint->toolTip(), "Install KolourPaint, Pinta, mtPaint or Drawing to use this menu.");
  shell.Installed = {"drawing", "pinta", "krita"};
  Open(paint);
  EXPECT_TRUE(paint->isEnabled());
  shell.Log.clear();
  Click("OpenCurrentFileInPainItem");
  ui.OpenResults = {{dir / "other.png"}};
  Click("Openfile1");
  EXPECT_EQ(shell.Log, (std::vector<std::string>{"run /usr/bin/pinta " + file, "run /usr/bin/krita " + dir / "other.png"}));
  EXPECT_EQ(frm->CurrentFile(), file);
}

TEST_F(TMainFrmTest, WallpaperPlacementsAndThePreviousOne) {
  const std::string png = dir / "wall.png";
  WritePicture(png);
  desktop.Wallpaper = "/usr/share/backgrounds/old.jpg";
  Start({png});
  app::TIniFile ini(IniPath());
  const struct {
    const char* item;
    TWallpaperStyle style;
  } placements[] = {{"OnStretchItem", TWallpaperStyle::Stretched},
                    {"OnTiledItem", TWallpaperStyle::Tiled},
                    {"OnCenterItem", TWallpaperStyle::Centered}};
  for (const auto& p : placements) {
    Click(p.item);
    EXPECT_EQ(desktop.Sets.back(), png) << p.item;  // a format the desktop reads goes as it is
    EXPECT_EQ(desktop.Style, p.style) << p.item;
  }
  // Set three times: the remembered one is the picture the last command replaced.
  ini.Reload();
  EXPECT_EQ(ini.ReadString("Parameters", "Path to last WallPaper", ""), png);
  const std::string older = dir / "older.png";
  WritePicture(older);
  ini.WriteString("Parameters", "Path to last WallPaper", older);
  for (const auto& item : {"LastWallpaperStretchItem", "LastWallpaperTiledItem"}) {
    Click(item);
    EXPECT_EQ(desktop.Sets.back(), older);
  }
  EXPECT_EQ(desktop.Style, TWallpaperStyle::Tiled);
  // Putting the previous one back does not forget it.
  ini.Reload();
  EXPECT_EQ(ini.ReadString("Parameters", "Path to last WallPaper", ""), older);
  // The desktop's own wallpaper goes back as it is: a WebP (GNOME's default), or a format we don't read.
  for (const char* name : {"adwaita-l.webp", "drawing.svg", "slides.xml"}) {
    const std::string own = dir / name;
    WriteFile(own, "not ours to read");
    ini.WriteString("Parameters", "Path to last WallPaper", own);
    Click("LastWallpaperCenterItem");
    EXPECT_EQ(desktop.Sets.back(), own) << name;
  }

  // A desktop that refuses the picture is named with what it needs, and the previous one stays remembered.
  desktop.SetResult = false;
  ini.WriteString("Parameters", "Path to last WallPaper", older);
  const size_t boxes = ui.Boxes.size();
  Click("OnCenterItem");
  ASSERT_EQ(ui.Boxes.size(), boxes + 1);
  EXPECT_NE(ui.Boxes.back().text.find(desktop.Needs), std::string::npos) << ui.Boxes.back().text;
  ini.Reload();
  EXPECT_EQ(ini.ReadString("Parameters", "Path to last WallPaper", ""), older);
  desktop.SetResult = true;

  // Nothing remembered: the desktop keeps its wallpaper.
  std::filesystem::remove(IniPath());
  desktop.Sets.clear();
  Start({png});
  Click("LastWallpaperCenterItem");
  EXPECT_TRUE(desktop.Sets.empty());
}

// A format desktops cannot read goes to them as a PNG made from the file, not from the edited picture.
TEST_F(TMainFrmTest, WallpaperHandOverAsPng) {
  TEnv data("XDG_DATA_HOME", dir / "data");
  const std::string pcx = dir / "wall.pcx";
  WritePicture(pcx);
  Start({pcx});
  Click("NegativeItem");
  Click("OnCenterItem");
  ASSERT_EQ(desktop.Sets.size(), 1u);
  const std::string handed = desktop.Sets[0];
  EXPECT_EQ(handed.rfind(dir / "data/vantrel/wallpapers/wall-", 0), 0u) << handed;
  EXPECT_EQ(handed.substr(handed.size() - 4), ".png");
  EXPECT_EQ(ReadFile(handed).substr(1, 3), "PNG");
  for (auto [x, y] : {std::pair{0, 0}, {3, 2}}) EXPECT_EQ(FilePixel(handed, x, y), FilePixel(pcx, x, y));
  EXPECT_TRUE(frm->ImageModified);
}

TEST_F(TMainFrmTest, SendTheFileByEMail) {
  const std::string log = dir / "args";
  WriteFile(dir / "xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\nexit $FAIL\n");
  chmod((dir / "xdg-email").c_str(), 0755);
  TEnv path("PATH", dir.path.string() + ":/usr/bin:/bin");
  TEnv fail("FAIL", "0");
  const std::string file = Picture("p.ppm", 4, 2);
  Start({file});
  app::TSendFrm& f = ctx->SendFrm();
  bool open = false;
  ctx->RunModal = Drive([&](QDialog& d) {
    EXPECT_EQ(f.AttachmentEdit->text().toStdString(), frm->CurrentFile());
    f.SendToEdit->setText("ann@example.org");
    f.MessageMemo->setPlainText("one\ntwo\nthree");
    f.SendClick();
    open = d.isVisible();
    return d.result();
  });
  Click("SendFileItem");
  EXPECT_EQ(ReadFile(log), "--utf8\n--subject\n<no subject>\n--body\none\ntwo\nthree\n--attach\n" + file +
                               "\nann@example.org\n");
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_FALSE(open);
  EXPECT_TRUE(ui.Boxes.empty());

  // The mail client fails: the "Error" box, and the window stays with the message.
  TEnv failing("FAIL", "1");
  const std::string second = Picture("q.ppm", 4, 2);
  frm->OpenFile(second, app::kOpenCommandSteps);
  Click("SendFileItem");
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_EQ(ui.Boxes[0].caption, "Error");
  EXPECT_EQ(ui.Boxes[0].text, "Error while trying to send email");
  EXPECT_EQ(ui.Boxes[0].kind, platform::TMsgKind::Error);
  EXPECT_NE(f.result(), QDialog::Accepted);
  EXPECT_TRUE(open);
  EXPECT_NE(ReadFile(log).find("--attach\n" + second + "\n"), std::string::npos);

  shell.Log.clear();
  Click("SendFeedbackItem");
  ASSERT_EQ(shell.Log.size(), 1u);
  EXPECT_EQ(shell.Log[0].rfind("url mailto:", 0), 0u);
  EXPECT_NE(shell.Log[0].find("?Subject=Vantrel%20Project"), std::string::npos);
  EXPECT_EQ(frm->Item("SendFeedbackItem")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
}
