// The picture choosers: filters from the registry, the type step's renaming, the facts text, the preview pane
// off the user-interface thread, and the save dialog driven for real (overwrite question, Advanced, Cancel).
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "imaging/dialogs/oxchooserplaces.h"
#include "imaging/dialogs/oxdlgfilters.h"
#include "imaging/dialogs/oxopensavedlg.h"
#include "imaging/dialogs/oxpreviewinfo.h"
#include "imaging/io/GIFLzw.h"
#include "imaging/io/oxio.h"
#include "imaging/io/oxparamspages.h"
#include "imaging/io/oxregistry.h"
#include "imaging/view/OXThumbCache.h"
#include "imaging/view/OrvexView.h"
#include "platform/ui/UiQt.h"
#include "tests/support/TempDir.h"

namespace {

// A w x h picture with a gradient, saved by the I/O component under `path` (the format by its extension).
void WritePicture(const std::string& path, int w, int h) {
  // Builds a 24-bit picture and fills it pixel by pixel. The ASSERT at the end is fatal only to
  // this helper: it records the failure and returns from it, so the calling test goes on with
  // whatever file was or was not written.
  gfx::TDib dib(w, h, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each pixel takes three bytes, so pixel x starts at byte x * 3 of its scan line.
      uint8_t* p = dib.ScanLine(y) + x * 3;
      // The casts to uint8_t wrap rather than overflow. For x = 40, x * 7 is 280, which stores as
      // 24, so wide pictures repeat the gradient.
      p[0] = uint8_t(x * 7), p[1] = uint8_t(y * 5), p[2] = uint8_t(x + y);
    }
  ox::TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.SaveToFile(path);
  ASSERT_FALSE(io.Aborted) << path;
}

// Runs `script` once the chooser's event loop runs.
void WhenShown(ox::TOXCommonDialog& dlg, std::function<void(QFileDialog&)> script) {
  // The handler does not run the script itself. It posts the script with a zero timer, so the
  // script runs only once the chooser's own event loop turns. Using d as the timer's context drops
  // the call if the dialog is gone first. The script is captured by value because the parameter
  // dies when WhenShown returns. Each call assigns OnShow again and replaces any earlier script.
  dlg.OnShow = [script](ox::TOXCommonDialog* sender) {
    QFileDialog* d = sender->Dialog();
    QTimer::singleShot(0, d, [d, script] { script(*d); });
  };
}

// Chooses entry `index` of the type list as a user does, through the keyboard.
void ChooseType(QFileDialog& d, int index) {
  // The type list is found by the object name Qt gives it in its widget-based file dialog. If it
  // is missing, the ASSERT returns from this helper only.
  auto* types = d.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  // The combo needs the focus so that the key clicks reach it. Each arrow key moves one entry, so
  // every type between the current one and the target is passed through in turn.
  types->setFocus();
  while (types->currentIndex() < index) QTest::keyClick(types, Qt::Key_Down);
  while (types->currentIndex() > index) QTest::keyClick(types, Qt::Key_Up);
}

// Walks the filter's patterns until FilterPattern returns an empty string and compares whole
// patterns. "*.jpg" therefore does not find the entry "*.jpg;*.jpeg;*.jpe", and an unknown pattern
// gives -1.
int TypeOf(const std::string& filter, const std::string& pattern) {
  for (int i = 0; !ox::FilterPattern(filter, i).empty(); ++i)
    if (ox::FilterPattern(filter, i) == pattern) return i;
  return -1;
}

// The open filter must begin with the "All graphics" entry and end with "All files". Pattern 0,
// the combined one, must contain the first extension of every registered format. Each format must
// also have its own entry, its description followed by " (".
TEST(ChooserFilters, OpenListsEveryReadableFormatBetweenAllGraphicsAndAllFiles) {
  const std::string open = ox::OpenDialogFilter();
  EXPECT_EQ(open.substr(0, 13), "All graphics|");
  EXPECT_EQ(open.substr(open.size() - 12), "|All files|*");
  const std::string all = ox::FilterPattern(open, 0);
  for (const ox::TOXFileFormatInfo& f : ox::FileFormatRegistry()) {
    // The dot is added only to form LowerExtension's input, and substr(1) drops it again before
    // "*." is put in front.
    const std::string first = "*." + ox::LowerExtension("." + ox::FormatExtension(f.FormatId, 0)).substr(1);
    EXPECT_NE(all.find(first), std::string::npos) << f.Description;
    EXPECT_NE(open.find("|" + f.Description + " ("), std::string::npos) << f.Description;
  }
  EXPECT_NE(open.find("|CompuServe Bitmap (GIF)|*.gif|"), std::string::npos);

  // Without a GIF decoder there is no GIF entry to open.
  ox::DefaultGifLzwDecoder = nullptr;
  const std::string noGif = ox::OpenDialogFilter();
  ox::InstallGifLzwCoders();
  EXPECT_EQ(noGif.find("*.gif"), std::string::npos);
}

// The save filter has no combined entry and no "All files" entry, and it leaves out formats that
// cannot be written. Every entry's first extension must map to a known save format or to a
// registered format that has a write procedure.
TEST(ChooserFilters, SaveListsOnlyWhatCanBeWritten) {
  const std::string save = ox::SaveDialogFilter();
  EXPECT_NE(save.find("Windows Bitmap (BMP;DIB;RLE)|*.bmp;*.dib;*.rle"), std::string::npos);
  EXPECT_EQ(save.find("Windows Icon"), std::string::npos);
  EXPECT_EQ(save.find("All"), std::string::npos);
  for (int i = 0; !ox::FilterPattern(save, i).empty(); ++i) {
    const std::string ext = ox::FirstExtensionOf(ox::FilterPattern(save, i));
    const ox::TOXFileFormatInfo* f = ox::FindFormatByExtension(ext);
    EXPECT_TRUE(ox::SaveFormatOfExtension("." + ext) != ox::oxffUnknown || (f && f->WriteProc)) << ext;
  }
}

// Only an extension that some entry of the filter lists counts as an extension. The match ignores
// case, so "PHOTO.JPEG" becomes "PHOTO.png", while "holiday.2009" keeps its "2009" and gains
// ".png". An empty name stays empty.
TEST(ChooserFilters, TypeStepReplacesOnlyTheLastKnownExtension) {
  const std::string filter = "JPEG Bitmap (JPG)|*.jpg;*.jpeg|Portable Network Graphics (PNG)|*.png|All files|*";
  struct Case {
    const char* name;
    int type;
    const char* expected;
  } cases[] = {
      {"holiday.2009.jpg", 1, "holiday.2009.png"},
      {"holiday.2009", 1, "holiday.2009.png"},  // "2009" is no extension
      {"photo", 1, "photo.png"},
      {"PHOTO.JPEG", 1, "PHOTO.png"},
      {"photo.", 0, "photo.jpg"},
      {"photo.png", 0, "photo.jpg"},
      {"photo.jpg", 1, "photo.png"},
      {".hidden", 1, ".hidden.png"},
      {"", 1, ""},
      {"photo.png", 2, "photo.png"},  // "All files" has no extension to give
  };
  for (const Case& c : cases) EXPECT_EQ(ox::NameForType(c.name, filter, c.type), c.expected) << c.name;
  // Confirming keeps a known extension and completes any other name.
  EXPECT_EQ(ox::CompletedName("a.png", filter, 0), "a.png");
  // When confirming, a name whose ending is no listed extension gets the type's first extension:
  // "holiday.2009" with type 0 becomes "holiday.2009.jpg".
  EXPECT_EQ(ox::CompletedName("holiday.2009", filter, 0), "holiday.2009.jpg");
  EXPECT_EQ(ox::CompletedName("photo", filter, 1), "photo.png");
  // A change and back gives the name it started with.
  EXPECT_EQ(ox::NameForType(ox::NameForType("a.b.jpg", filter, 1), filter, 0), "a.b.jpg");
}

// The byte counts are shown in units of 1024. The file's 51200 bytes give 50 Kb. The memory is 640
// * 480 * 3 = 921600 bytes, or 900 Kb. Twenty-four bits give 2^24 = 16777216 colours.
TEST(PreviewFacts, TextsAndSizesIn64Bits) {
  ox::TIOParamsVals p;
  p.Width = 640, p.Height = 480, p.DpiX = 72, p.DpiY = 72, p.SamplesPerPixel = 3, p.BitsPerSample = 8;
  p.FileType = ox::oxffJPEG;
  ox::TPreviewTexts t = ox::PreviewTexts(p, 1, 51200, ox::msEnglish);
  EXPECT_EQ(t.size, "640 x 480 pixel");
  EXPECT_EQ(t.resolution, "72 x 72 dpi");
  EXPECT_EQ(t.colors, "16777216 Colors (24 bit)");
  EXPECT_EQ(t.sizes, "File: 50 Kb   Mem: 900 Kb");
  EXPECT_EQ(t.format, ox::DescribeParams(p));
  EXPECT_EQ(ox::PreviewTexts(p, 3, 0, ox::msEnglish).size, "640 x 480 pixel , 3 frames");

  // 160 matches 10 rows of 100 one-bit pixels, each row padded from 13 bytes to 16.
  EXPECT_EQ(ox::PreviewMemorySize(100, 10, 1, 1, 1), 160);
  EXPECT_EQ(ox::SizeText(1000), "1000 bytes");
  // 30000 x 30000 x 3 frames of 24 bits passes 2^32 bytes.
  EXPECT_EQ(ox::PreviewMemorySize(30000, 30000, 3, 8, 3), int64_t(90000) * 30000 * 3);
  p.SamplesPerPixel = 3, p.BitsPerSample = 16;
  // At 48 bits the count is written as a power of two rather than in full.
  EXPECT_EQ(ox::PreviewTexts(p, 1, 0, ox::msEnglish).colors, "2^48 Colors (48 bit)");
}

// Each line holds a URL, and an optional name may follow after a space. Only file URLs of folders
// that exist survive. The sftp line and the missing folder are dropped, and the name "Holidays" is
// not part of the result.
TEST(ChooserPlaces, BookmarksKeepExistingLocalFolders) {
  testsupport::TTempDir dir;
  const QString text = "file://" + QString::fromStdString(dir.path.string()) + " Holidays\nsftp://host/x\nfile:///no/such/folder\n";
  const QList<QUrl> folders = ox::BookmarkedFolders(text);
  ASSERT_EQ(folders.size(), 1);
  EXPECT_EQ(folders[0].toLocalFile().toStdString(), dir.path.string());
}

// gtest builds a new fixture for each test, so every test gets an empty temporary folder and a
// fresh 240 x 320 pane.
class PreviewPaneTest : public ::testing::Test {
 protected:
  testsupport::TTempDir dir;
  ox::TOXPreviewPane pane{ox::msEnglish};
  void SetUp() override { pane.resize(240, 320); }
};

// Writes one 40 x 20 picture for each entry of the save filter and shows it. FinishLoading is
// called before any label is read because ShowFile alone does not complete the load.
TEST_F(PreviewPaneTest, FactsOfOneFileOfEachWritableFormat) {
  const std::string save = ox::SaveDialogFilter();
  for (int i = 0; !ox::FilterPattern(save, i).empty(); ++i) {
    const std::string ext = ox::FirstExtensionOf(ox::FilterPattern(save, i));
    const std::string file = dir / ("p." + ext);
    WritePicture(file, 40, 20);
    pane.ShowFile(file);
    pane.FinishLoading();
    // A separate reader takes only the file's parameters, as the reference for the pane's format
    // line.
    ox::TOrvexIO probe;
    probe.ReadParamsFromFile(file);
    EXPECT_EQ(pane.PicLabel1->text().toStdString(), "40 x 20 pixel") << ext;
    EXPECT_EQ(pane.InfoLabel1->text().toStdString(), ox::DescribeParams(probe.Params)) << ext;
    EXPECT_EQ(pane.InfoLabel2->text().toStdString().substr(0, 6), "File: ") << ext;
    EXPECT_EQ(pane.View->Picture().Width(), 40) << ext;  // smaller than the view: never enlarged
    EXPECT_TRUE(pane.PreviewButton->isEnabled()) << ext;
  }
}

TEST_F(PreviewPaneTest, LargePictureIsReducedToTheView) {
  const std::string file = dir / "big.jpg";
  WritePicture(file, 1600, 1200);
  pane.ShowFile(file);
  pane.FinishLoading();
  // The reduced picture is compared with the view's size in device pixels, so the check also holds
  // on scaled screens.
  EXPECT_LE(pane.View->Picture().Width(), pane.View->width() * pane.View->devicePixelRatioF());
  EXPECT_GT(pane.View->Picture().Width(), 0);
  EXPECT_EQ(pane.PicLabel1->text().toStdString(), "1600 x 1200 pixel");
  // A chosen zoom shows the picture's own pixels.
  pane.ZoomCombo->setCurrentIndex(pane.ZoomCombo->findText("100%"));
  // After the zoom entry is changed, ApplyZoom is called and the load is awaited again before the
  // picture's width is read.
  pane.ApplyZoom();
  pane.FinishLoading();
  EXPECT_EQ(pane.View->Picture().Width(), 1600);
  EXPECT_EQ(pane.View->ZoomPercent(), 100);
  // A folder keeps the picture's labels but drops the file's facts and the picture.
  pane.ShowFile(dir.path.string());
  EXPECT_TRUE(pane.InfoLabel1->text().isEmpty());
  EXPECT_EQ(pane.PicLabel1->text().toStdString(), "1600 x 1200 pixel");
  EXPECT_FALSE(pane.PreviewButton->isEnabled());
}

TEST_F(PreviewPaneTest, DamagedFilesShowTheirReasonAndTheNextFileStillShows) {
  WritePicture(dir / "good.png", 30, 30);
  // The bytes of a valid PNG provide the first case: its first 60 bytes only.
  const std::string png = testsupport::ReadFile(dir / "good.png");
  const std::pair<const char*, std::string> damaged[] = {
      {"cut.png", png.substr(0, 60)},
      {"empty.jpg", ""},
      {"noise.bmp", "BM" + std::string(40, '\xff')},
      {"text.gif", "GIF89a but nothing else"},
      {"plain.txt", "hello"},
  };
  // Each damaged or foreign file must leave a reason in the first info label and a disabled
  // preview button. The good file shown afterwards proves that a failed load does not block the
  // next one.
  for (const auto& [name, bytes] : damaged) {
    testsupport::WriteFile(dir / name, bytes);
    pane.ShowFile(dir / name);
    pane.FinishLoading();
    EXPECT_FALSE(pane.InfoLabel1->text().isEmpty()) << name;
    EXPECT_FALSE(pane.PreviewButton->isEnabled()) << name;
  }
  pane.ShowFile(dir / "good.png");
  pane.FinishLoading();
  EXPECT_EQ(pane.View->Picture().Width(), 30);
}

TEST_F(PreviewPaneTest, SteppingThroughTwentyFilesShowsOnlyTheLast) {
  // Widths 900 to 919 differ per file, so the label's "919" shows that the last file is the one
  // displayed.
  for (int i = 0; i < 20; ++i) WritePicture(dir / ("f" + std::to_string(i) + ".jpg"), 900 + i, 700);
  for (int i = 0; i < 20; ++i) pane.ShowFile(dir / ("f" + std::to_string(i) + ".jpg"));
  pane.FinishLoading();
  // The wait lets any load of a skipped file finish. Such a load must not count as shown or
  // replace the label.
  QTest::qWait(50);  // a passed-over preview arriving late would show now
  EXPECT_EQ(pane.PreviewsShown(), 1);
  EXPECT_EQ(pane.PicLabel1->text().toStdString(), "919 x 700 pixel");
}

TEST_F(PreviewPaneTest, ClearWhileLoadingDropsThePreview) {
  WritePicture(dir / "a.jpg", 1200, 900);
  pane.ShowFile(dir / "a.jpg");
  // Clear comes right after ShowFile, while the load may still run. No preview may appear later,
  // and the pane stops loading.
  pane.Clear();
  QTest::qWait(50);
  EXPECT_FALSE(pane.Loading());
  EXPECT_EQ(pane.PreviewsShown(), 0);
  EXPECT_TRUE(pane.PicLabel1->text().isEmpty());
}

TEST_F(PreviewPaneTest, AnimatedGifShowsItsFirstFrameAndPlays) {
  // The animated GIF is made with an outside tool, and the test is skipped where the tool is
  // absent.
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string gif = dir / "anim.gif";
  ASSERT_EQ(std::system(("convert -delay 20 -size 6x4 xc:red xc:blue xc:lime -loop 0 '" + gif + "'").c_str()), 0);
  pane.ShowFile(gif);
  pane.FinishLoading();
  EXPECT_EQ(pane.PicLabel1->text().toStdString(), "6 x 4 pixel , 3 frames");
  EXPECT_FALSE(pane.PlayButton->isHidden());
  EXPECT_EQ(pane.View->Picture().Width(), 6);
  pane.PlayButton->click();
  ASSERT_TRUE(pane.Playing());
  EXPECT_EQ(pane.ShownFrame(), 0);
  pane.NextFrame();
  pane.NextFrame();
  EXPECT_EQ(pane.ShownFrame(), 2);
  // Playback wraps: after the third frame, index 2, the next one is frame 0 again.
  pane.NextFrame();
  EXPECT_EQ(pane.ShownFrame(), 0);
  // Another file stops the film.
  WritePicture(dir / "still.png", 5, 5);
  pane.ShowFile(dir / "still.png");
  // Showing another file stops the film at once, before its load finishes. The play button hides
  // only after the still picture has loaded.
  EXPECT_FALSE(pane.Playing());
  EXPECT_FALSE(pane.PlayButton->isChecked());
  pane.FinishLoading();
  EXPECT_TRUE(pane.PlayButton->isHidden());
}

TEST_F(PreviewPaneTest, AlwaysAnimatePlaysAtOnceWithoutTheButton) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
  // With AlwaysAnimate set, the animated GIF and the animated PNG play as soon as they load. The
  // two-page TIFF does not play. The play button stays hidden in all three cases.
  pane.AlwaysAnimate = true;
  const std::string gif = dir / "anim.gif", png = dir / "anim.png", tif = dir / "pages.tif";
  ASSERT_EQ(std::system(("convert -delay 20 -size 6x4 xc:red xc:blue -loop 0 '" + gif + "'").c_str()), 0);
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  // ImageMagick 6 writes no animated PNG; ffmpeg does.
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=s=16x12:r=5:d=0.6 -f apng -plays 0 '" + png + "'").c_str()), 0);
  ASSERT_EQ(std::system(("convert -size 6x4 xc:red xc:blue '" + tif + "'").c_str()), 0);
  const struct {
    std::string file;
    bool plays;
  } cases[] = {{gif, true}, {png, true}, {tif, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    pane.ShowFile(c.file);
    pane.FinishLoading();
    EXPECT_EQ(pane.Playing(), c.plays);
    EXPECT_TRUE(pane.PlayButton->isHidden());
  }
}

struct TRestoreHook {
  // The destructor clears the global hook even when an ASSERT leaves the test early. Later tests
  // thus never call a lambda that refers to this test's dead locals.
  ~TRestoreHook() { ox::ParamsDialogHook = nullptr; }
};

class SaveDialogTest : public ::testing::Test {
 protected:
  testsupport::TTempDir dir;
  platform::TUiQt ui;
  ox::TSaveOrvexDialog dlg{ui};
};

// The question comes before the file is replaced, and names the file with the type's suffix.
TEST_F(SaveDialogTest, OverwriteQuestionNamesTheFileThatWillBeReplaced) {
  // An existing photo.pcx, holding "old", is what makes the save dialog ask before replacing.
  testsupport::WriteFile(dir / "photo.pcx", "old");
  dlg.FileName = dir / "start.jpg";
  std::string question;
  WhenShown(dlg, [&](QFileDialog& d) {
    // Only the bare "photo" is typed after the PCX type is chosen, so the dialog itself must add
    // ".pcx" before asking.
    ChooseType(d, TypeOf(dlg.Filter, "*.pcx"));
    d.findChild<QLineEdit*>("fileNameEdit")->setText("photo");
    // This timer is posted before accept is called. Accepting opens the question box and blocks in
    // its event loop, and the posted timer runs inside that loop. It finds the visible box there,
    // keeps its text and answers Yes.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          question = box->text().toStdString();
          box->button(QMessageBox::Yes)->click();
        }
    });
    static_cast<QDialog&>(d).accept();
  });
  ASSERT_TRUE(dlg.Execute());
  EXPECT_NE(question.find("photo.pcx"), std::string::npos) << question;
  EXPECT_EQ(dlg.FileName, dir / "photo.pcx");

  // A name with a dot of its own, where Qt would add nothing.
  testsupport::WriteFile(dir / "holiday.2009.pcx", "old");
  question.clear();
  dlg.FileName = dir / "start.pcx";
  WhenShown(dlg, [&](QFileDialog& d) {
    d.findChild<QLineEdit*>("fileNameEdit")->setText("holiday.2009");
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          question = box->text().toStdString();
          // Answering No leaves the chooser open. The reject that follows ends it, so Execute
          // returns false.
          box->button(QMessageBox::No)->click();
        }
    });
    static_cast<QDialog&>(d).accept();
    static_cast<QDialog&>(d).reject();
  });
  EXPECT_FALSE(dlg.Execute());
  EXPECT_NE(question.find("holiday.2009.pcx"), std::string::npos) << question;
}

TEST_F(SaveDialogTest, ChoosingATypeRenamesTheTypedNameAndBack) {
  dlg.FileName = dir / "holiday.2009.jpg";
  std::vector<std::string> names;
  WhenShown(dlg, [&](QFileDialog& d) {
    auto* box = d.findChild<QLineEdit*>("fileNameEdit");
    ChooseType(d, TypeOf(dlg.Filter, "*.png"));
    names.push_back(box->text().toStdString());
    box->setText("holiday.2009");
    // The typed "holiday.2009" has no listed extension, so choosing BMP appends one. Choosing JPEG
    // afterwards then replaces ".bmp", and the default suffix follows the chosen type.
    ChooseType(d, TypeOf(dlg.Filter, "*.bmp;*.dib;*.rle"));
    names.push_back(box->text().toStdString());
    // TypeOf needs the entry's full pattern, all three extensions included.
    ChooseType(d, TypeOf(dlg.Filter, "*.jpg;*.jpeg;*.jpe"));
    names.push_back(box->text().toStdString());
    names.push_back(d.defaultSuffix().toStdString());
    d.reject();
  });
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(names, (std::vector<std::string>{"holiday.2009.png", "holiday.2009.bmp", "holiday.2009.jpg", "jpg"}));
}

TEST_F(SaveDialogTest, AdvancedWritesTheParametersAndCancelRestoresThem) {
  TRestoreHook restore;
  std::vector<int> pages;
  // The hook stands in for the parameters dialog. It records the page it was asked to open and
  // changes the JPEG quality to 33.
  ox::ParamsDialogHook = [&](ox::TOrvexIO& io, int page) {
    pages.push_back(page);
    io.Params.JpegQuality = 33;
    return true;
  };
  gfx::TDib picture(8, 8, gfx::TPixelFormat::pf24bit);
  ox::TOrvexIO io;
  io.SetAttachedBitmap(&picture);
  io.Params.JpegQuality = 80;
  dlg.AttachedOrvexIO = &io;
  dlg.FileName = dir / "out.jpg";

  bool confirm = false;
  WhenShown(dlg, [&](QFileDialog& d) {
    ASSERT_NE(dlg.AdvancedButton(), nullptr);
    dlg.AdvancedButton()->click();
    // One script serves both runs, because OnShow stays set across Execute calls. The flag decides
    // whether the chooser is confirmed or cancelled.
    if (confirm) static_cast<QDialog&>(d).accept();
    else d.reject();
  });
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(pages, std::vector<int>{ox::ppfJPEG});
  // The first run was cancelled, so the quality that the hook set to 33 is back at 80.
  EXPECT_EQ(io.Params.JpegQuality, 80);

  confirm = true;
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(io.Params.JpegQuality, 33);
  EXPECT_TRUE(dlg.AdvancedConfirmed());
  // The confirmed quality must reach the file: it is saved and read back with a new reader.
  io.SaveToFile(dlg.FileName);
  ox::TOrvexIO probe;
  probe.ReadParamsFromFile(dlg.FileName);
  EXPECT_EQ(probe.Params.JpegQuality, 33);
}

TEST_F(SaveDialogTest, WithoutPreviewThereIsNoPane) {
  // The options are set to sdShowAdvanced alone, so the chooser is built without a preview pane.
  dlg.ExOptions = ox::sdShowAdvanced;
  bool hadPane = true;
  WhenShown(dlg, [&](QFileDialog& d) {
    hadPane = dlg.Pane() != nullptr;
    d.reject();
  });
  dlg.Execute();
  EXPECT_FALSE(hadPane);
}

// Pictures show in the list as their thumbnails, made off the user-interface thread for what the list
// painted only, and left in the desktop's cache for the next time and for other programs.
TEST(OpenDialog, TheListShowsThePicturesAsThumbnails) {
  testsupport::TTempDir dir;
  const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
  // The thumbnail cache is redirected into the temporary folder, and the old value is put back
  // after Execute.
  qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(dir / "cache"));
  std::filesystem::create_directories(dir / "pics");
  // Flat colours, so that the icon's middle pixel is the picture's colour whatever the scaling.
  const std::vector<std::pair<const char*, QColor>> pictures = {
      {"red.png", QColor(220, 30, 40)}, {"green.bmp", QColor(30, 200, 60)}, {"blue.jpg", QColor(20, 40, 210)}};
  for (const auto& [name, colour] : pictures) {
    // Every picture is one flat colour, and JPEG is saved at quality 100, so a tolerance of 6 per
    // channel covers compression.
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(dir / (std::string("pics/") + name)), nullptr, 100));
  }
  std::ofstream(dir / "pics/notes.txt") << "not a picture";
  platform::TUiQt ui;
  ox::TOpenOrvexDialog dlg(ui);
  dlg.InitialDir = dir / "pics";
  WhenShown(dlg, [&](QFileDialog& d) {
    auto* model = d.findChild<QFileSystemModel*>();
    auto* list = d.findChild<QListView*>("listView");
    ASSERT_TRUE(model && list);
    EXPECT_EQ(list->viewMode(), QListView::IconMode);
    EXPECT_GE(list->iconSize().width(), 64);
    const QModelIndex folder = model->index(QString::fromStdString(dir / "pics"));
    // The text file is not listed under "All graphics".
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folder) == 3; }, 5000));
    // grab paints the list, and the paint asks for the icons it shows.
    list->grab();  // a paint asks for the icons it shows
    ox::TOXThumbStore* store = dlg.Thumbnails();
    ASSERT_NE(store, nullptr);
    // The store must first be asked for all three pictures. WaitIdle then waits for the work to
    // finish, and processEvents delivers the results on the user-interface thread before the icons
    // are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->Asked() == 3; }, 5000));
    store->WaitIdle();
    EXPECT_EQ(store->Made(), 3);
    QCoreApplication::processEvents();
    for (const auto& [name, colour] : pictures) {
      SCOPED_TRACE(name);
      const QString path = QString::fromStdString(dir / (std::string("pics/") + name));
      const QImage icon = model->fileIcon(model->index(path)).pixmap(64, 64).toImage();
      ASSERT_FALSE(icon.isNull());
      const QColor middle = icon.pixelColor(icon.width() / 2, icon.height() / 2);
      EXPECT_NEAR(middle.red(), colour.red(), 6);
      EXPECT_NEAR(middle.green(), colour.green(), 6);
      EXPECT_NEAR(middle.blue(), colour.blue(), 6);
      EXPECT_TRUE(QFileInfo::exists(ox::ThumbCachePath(path, ox::TThumbCacheSize::Normal)));
    }
    static_cast<QDialog&>(d).reject();
  });
  EXPECT_FALSE(dlg.Execute());
  if (cacheBefore.isNull()) qunsetenv("XDG_CACHE_HOME");
  else qputenv("XDG_CACHE_HOME", cacheBefore);
}

TEST(OpenDialog, HelpOpensTheTopicItIsGiven) {
  platform::TUiQt ui;
  ox::TOpenOrvexDialog dlg(ui);
  std::vector<int> topics;
  dlg.OnHelp = [&](int topic) { topics.push_back(topic); };
  for (const int context : {0, 42}) {
    dlg.HelpContext = context;
    WhenShown(dlg, [&](QFileDialog& d) {
      d.activateWindow();
      // The key press is sent only after the dialog is the active window, so F1 reaches it.
      ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
      QTest::keyClick(&d, Qt::Key_F1);
      static_cast<QDialog&>(d).reject();
    });
    dlg.Execute();
  }
  EXPECT_EQ(topics, std::vector<int>{42});  // none while the topic is 0
}

TEST(OpenDialog, SelectingAFileInTheListFillsThePreview) {
  testsupport::TTempDir dir;
  WritePicture(dir / "a.png", 50, 40);
  platform::TUiQt ui;
  ox::TOpenOrvexDialog dlg(ui);
  dlg.FileName = dir / "a.png";
  std::string size;
  WhenShown(dlg, [&](QFileDialog& d) {
    // The list is read in the background: the file is clicked once it is listed.
    auto* model = d.findChild<QFileSystemModel*>();
    auto* list = d.findChild<QListView*>("listView");
    ASSERT_TRUE(model && list);
    const QString path = QString::fromStdString(dir / "a.png");
    // The file system model is filled in the background. The wait ends once the file is indexed
    // and its folder has rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->index(path).isValid() && model->rowCount(model->index(path).parent()) > 0; }, 5000));
    list->selectionModel()->setCurrentIndex(model->index(path), QItemSelectionModel::ClearAndSelect);
    // Selecting the file gives the pane its file name right away. The picture size label is read
    // only after FinishLoading.
    EXPECT_EQ(dlg.Pane()->FileName(), dir / "a.png");
    dlg.Pane()->FinishLoading();
    size = dlg.Pane()->PicLabel1->text().toStdString();
    static_cast<QDialog&>(d).accept();
  });
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(size, "50 x 40 pixel");
  EXPECT_EQ(dlg.FileName, dir / "a.png");
  // A single selection leaves exactly one entry in Files.
  EXPECT_EQ(dlg.Files, std::vector<std::string>{dir / "a.png"});

  // A file URI pasted into the name box opens that file.
  WritePicture(dir / "b c.png", 5, 5);
  dlg.FileName = dir / "a.png";
  WhenShown(dlg, [&](QFileDialog& d) {
    // A file: URI, not a plain path, is typed for a name with a space. Accepting must turn it back
    // into the local path.
    d.findChild<QLineEdit*>("fileNameEdit")->setText(QUrl::fromLocalFile(QString::fromStdString(dir / "b c.png")).toString());
    static_cast<QDialog&>(d).accept();
  });
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName, dir / "b c.png");
}

// Without a file to start on, the dialog opens where it was left, at the size it was left.
TEST(OpenDialog, RemembersItsFolderAndSize) {
  testsupport::TTempDir dir;
  WritePicture(dir / "a.png", 4, 4);
  platform::TUiQt ui;
  ox::TOpenOrvexDialog dlg(ui);
  dlg.FileName = dir / "a.png";
  WhenShown(dlg, [&](QFileDialog& d) {
    // The first run ends with an accepted file at a size of 710 x 520. The second run, with no
    // file name, must open on that folder at that size.
    d.resize(710, 520);
    static_cast<QDialog&>(d).accept();
  });
  ASSERT_TRUE(dlg.Execute());
  dlg.FileName.clear();
  std::string folder;
  QSize size;
  WhenShown(dlg, [&](QFileDialog& d) {
    folder = d.directory().absolutePath().toStdString();
    size = d.size();
    d.reject();
  });
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(folder, dir.path.string());
  EXPECT_EQ(size, QSize(710, 520));
  EXPECT_EQ(dlg.FileName, "");  // a cancelled dialog changes nothing
}

}  // namespace
