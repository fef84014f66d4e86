// The format parameters dialog offscreen: which pages open, what OK and Cancel write, the preview and sizes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>
#include <sstream>

#include "imaging/dialogs/iopreviews.h"
#include "imaging/dialogs/oxpalettedlg.h"
#include "imaging/view/OrvexView.h"
#include "tests/support/WideGamutProfile.h"

using namespace ox;

namespace {

// Fills every pixel with a colour that changes with x and y, so the encoders have detail to work
// on. For example, (3, 2) is RGB(21, 22, 1). The byte casts wrap, so x = 40 gives a red of 24.
gfx::TDib Picture(int w, int h) {
  gfx::TDib dib(w, h, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dib.SetPixelColor(x, y, gfx::RGBColor(uint8_t(x * 7), uint8_t(y * 11), uint8_t(x ^ y)));
  return dib;
}

// Every field a page edits, as text, so that a change anywhere shows.
std::string Fields(const TIOParamsData& p) {
  // One string holds every page's fields, grouped by format between bars, so a single EXPECT_EQ
  // compares the whole record and a failure prints both versions side by side.
  std::ostringstream s;
  // Colour components go through int() so they print as numbers rather than as characters; the
  // enum fields below are cast the same way.
  auto rgb = [&](const TOXRGB& c) { s << int(c.r) << '.' << int(c.g) << '.' << int(c.b) << ' '; };
  s << p.JpegQuality << ' ' << int(p.JpegColorSpace) << ' ' << int(p.JpegDctMethod) << ' ' << p.JpegOptimizeCoding
    << ' ' << p.JpegSmoothing << ' ' << p.JpegProgressive << " | " << int(p.TiffCompression) << ' '
    << p.TiffImageIndex << ' ' << int(p.TiffPhotometric) << ' ' << p.TiffXPosition << ' ' << p.TiffYPosition << ' '
    << p.TiffDocumentName << '/' << p.TiffImageDescription << '/' << p.TiffPageName << ' ' << p.TiffPageNumber << ' '
    << p.TiffPageCount << " | " << p.GifImageIndex << ' ' << p.GifLeft << ' ' << p.GifTop << ' ' << p.GifDelayTime
    << ' ' << p.GifTransparent << ' ' << p.GifInterlaced << ' ';
  rgb(p.GifTransparentColor);
  rgb(p.GifBackgroundColor);
  s << "| " << p.BmpCompressed << ' ' << p.PcxCompressed << " | ";
  rgb(p.PngBackground);
  s << p.PngInterlaced << ' ' << int(p.PngFilter) << ' ' << p.PngCompressionLevel << " | ";
  rgb(p.TgaKeyColor);
  s << p.TgaCompressed << ' ' << p.TgaJobName << '/' << p.TgaImageId << " | " << p.WebpLossless << ' '
    << p.WebpQuality << ' ' << p.WebpMethod << " | " << p.JxlLossless << ' ' << p.JxlDistance << ' ' << p.JxlEffort
    << " | " << p.SamplesPerPixel << 'x' << p.BitsPerSample;
  return s.str();
}

// Sets the index in code, with no clicks, so the dialog learns of it only through the combo box's
// index-change signals.
void Pick(QComboBox* c, int i) { c->setCurrentIndex(i); }
// setText replaces the whole text at once and, unlike typing, does not emit textEdited; the
// key-by-key path is exercised in TypingPreviewsWhenItRests.
void Type(QLineEdit* e, const char* text) { e->setText(text); }

// dib is declared before io, so it is built first and destroyed last, and io never points at a
// picture already gone. Copying a fixture would leave the copy's io attached to the original's
// dib.
struct TFixture {
  gfx::TDib dib;
  TOrvexIO io;
  explicit TFixture(int w = 24, int h = 16) : dib(Picture(w, h)) { io.SetAttachedBitmap(&dib); }
};

// Opens the dialog through the component, lets `drive` work on it while it is shown, and returns the
// component's answer.
bool Drive(TOrvexIO& io, int pages, std::function<void(TfIOPreviews&)> drive) {
  // The dialog passes itself as the untyped pointer. The handler is stored in io and outlives this
  // call, so drive is captured by value.
  io.OnIOPreview = [drive](TOrvexIO*, void* dialog) {
    auto* form = static_cast<TfIOPreviews*>(dialog);
    // A zero-delay timer runs drive from the event loop once the dialog is waiting, not inside the
    // hook itself. With form as the context object, Qt drops the call if the form is destroyed
    // first.
    QTimer::singleShot(0, form, [form, drive] { drive(*form); });
  };
  // The answer is ShowParamsDialog's result, which the tests compare with the button they clicked.
  return ShowParamsDialog(io, pages);
}

}  // namespace

TEST(ParamsDialog, PagesTheFlagsSelect) {
  TFixture f;
  int shown = 0;
  // Counts how often the preview hook fires, that is how often a dialog actually opened.
  f.io.OnIOPreview = [&](TOrvexIO*, void*) { ++shown; };
  f.io.Params.FileType = oxffUnknown;
  // An unknown file type, and ICO, with only the file-type page select nothing to show. The call
  // returns false and the hook count stays 0.
  EXPECT_FALSE(ShowParamsDialog(f.io, ppfFileTypePage));
  f.io.Params.FileType = oxffICO;
  EXPECT_FALSE(ShowParamsDialog(f.io, ppfFileTypePage));
  EXPECT_EQ(shown, 0);

  // Built directly, not through ShowParamsDialog, so the hook plays no part and the page set can
  // be inspected without showing anything.
  TfIOPreviews all(f.io);
  ASSERT_TRUE(all.SelectPages(ppfAllPages));
  EXPECT_EQ(all.ActivePage(), ppgJPEG);
  for (int i = 0; i < kParamsPageCount; ++i) EXPECT_TRUE(all.PageVisible(TParamsPage(i)));

  // The file-type page flag adds the page of Params.FileType to the explicit ones: PNG plus JPEG
  // here. The JPEG page is still the active one.
  f.io.Params.FileType = oxffPNG;
  TfIOPreviews two(f.io);
  ASSERT_TRUE(two.SelectPages(ppfFileTypePage + ppfJPEG));
  EXPECT_EQ(two.ActivePage(), ppgJPEG);
  for (int i = 0; i < kParamsPageCount; ++i)
    EXPECT_EQ(two.PageVisible(TParamsPage(i)), i == ppgJPEG || i == ppgPNG) << i;
  // isVisibleTo judges visibility relative to the dialog, so it works even though the dialog is
  // never shown.
  EXPECT_FALSE(two.ApplyButton()->isVisibleTo(&two));
}

// Each page opens with the record's values; OK writes exactly what was edited (brought into the writers'
// ranges), Cancel nothing.
TEST(ParamsDialog, OkWritesTheEditedFieldsCancelNone) {
  // One row of the table. before prepares the record, and check runs on the opened page before any
  // edit. edit plays the user, and expected applies to a copy of the record the changes OK must
  // make.
  struct TCase {
    const char* name;
    int pages;
    std::function<void(TIOParamsVals&)> before;     // the record as the caller has it
    std::function<void(TfIOPreviews&)> check;       // what the page shows of it
    std::function<void(TfIOPreviews&)> edit;
    std::function<void(TIOParamsData&)> expected;   // the fields OK changes
  };
  auto none = [](TIOParamsVals&) {};
  auto nothing = [](TfIOPreviews&) {};
  // Several rows test range limits. Typed 0 becomes 1 and 101 becomes 100. Text that is no number
  // gives 50, even when the record held 90. A GIF delay of 70000 becomes 65535. A PNG level of 12
  // becomes 9, and a JPEG XL distance of 40 becomes kJxlDistanceMax; these last two have no edit
  // at all, so OK also brings untouched fields into range.
  const TCase cases[] = {
      {"jpeg quality", ppfJPEG, [](TIOParamsVals& p) { p.JpegQuality = 77; },
       [](TfIOPreviews& d) {
         // The text box and the slider must show the same quality.
         EXPECT_EQ(d.Jpeg.Quality->text(), "77");
         EXPECT_EQ(d.Jpeg.QualityBar->value(), 77);
       },
       [](TfIOPreviews& d) { Type(d.Jpeg.Quality, "85"); }, [](TIOParamsData& p) { p.JpegQuality = 85; }},
      {"jpeg bar", ppfJPEG, none, nothing, [](TfIOPreviews& d) { d.Jpeg.QualityBar->setValue(30); },
       [](TIOParamsData& p) { p.JpegQuality = 30; }},
      {"jpeg quality 0", ppfJPEG, none, nothing, [](TfIOPreviews& d) { Type(d.Jpeg.Quality, "0"); },
       [](TIOParamsData& p) { p.JpegQuality = 1; }},
      {"jpeg quality 101", ppfJPEG, none, nothing, [](TfIOPreviews& d) { Type(d.Jpeg.Quality, "101"); },
       [](TIOParamsData& p) { p.JpegQuality = 100; }},
      {"jpeg quality text", ppfJPEG, [](TIOParamsVals& p) { p.JpegQuality = 90; }, nothing,
       [](TfIOPreviews& d) { Type(d.Jpeg.Quality, "high"); }, [](TIOParamsData& p) { p.JpegQuality = 50; }},
      {"jpeg advanced", ppfJPEG, none, nothing,
       [](TfIOPreviews& d) {
         // The expectation sets both flags true after one click each, so with the default record
         // both start unchecked.
         Pick(d.Jpeg.DctMethod, 2);
         d.Jpeg.Smoothing->setValue(12);
         Pick(d.Jpeg.Photometric, 1);
         d.Jpeg.OptimalHuffman->click();
         d.Jpeg.Progressive->click();
       },
       [](TIOParamsData& p) {
         p.JpegDctMethod = 2;
         p.JpegSmoothing = 12;
         p.JpegColorSpace = 1;
         p.JpegOptimizeCoding = p.JpegProgressive = true;
       }},
      {"tiff lzw", ppfTIFF, [](TIOParamsVals& p) { p.TiffPageName = "scan"; },
       [](TfIOPreviews& d) { EXPECT_EQ(d.Tiff.PageName->text(), "scan"); },
       [](TfIOPreviews& d) {
         // Compression item 5 is written as TiffCompression 5. A page count of "x" is no number,
         // and TiffPageCount stays as it was.
         Pick(d.Tiff.Compression, 5);
         Type(d.Tiff.DocumentName, "letter");
         Type(d.Tiff.PageNumber, "2");
         Type(d.Tiff.PageCount, "x");
       },
       [](TIOParamsData& p) {
         p.TiffCompression = 5;
         p.TiffDocumentName = "letter";
         p.TiffPageNumber = 2;
       }},
      {"tiff cmyk", ppfTIFF, none, nothing,
       [](TfIOPreviews& d) {
         // Photometric item 5 fixes the colour list at 16M and disables it. OK then writes 4
         // samples of 8 bits.
         Pick(d.Tiff.Photometric, 5);
         EXPECT_FALSE(d.Tiff.Colors->isEnabled());
         EXPECT_EQ(d.Tiff.Colors->currentText(), "16M");
       },
       [](TIOParamsData& p) {
         p.TiffPhotometric = 5;
         p.SamplesPerPixel = 4;
         p.BitsPerSample = 8;
       }},
      {"tiff 4-bit gray kept", ppfTIFF,
       [](TIOParamsVals& p) {
         // OK must keep this depth: only the X position edit reaches the record.
         p.SamplesPerPixel = 4;  // a depth the list cannot show
         p.BitsPerSample = 8;
       },
       nothing, [](TfIOPreviews& d) { Type(d.Tiff.XPosition, "3"); }, [](TIOParamsData& p) { p.TiffXPosition = 3; }},
      {"gif", ppfGIF, [](TIOParamsVals& p) { p.BitsPerSample = 4; },
       [](TfIOPreviews& d) {
         // 4 bits a sample shows as 16 colours (2^4). The transparent-colour button stays disabled
         // until Transparent is checked.
         EXPECT_EQ(d.Gif.Colors->currentText(), "16");
         EXPECT_FALSE(d.Gif.TransparentColor->isEnabled());
       },
       [](TfIOPreviews& d) {
         d.Gif.Interlaced->click();
         d.Gif.Transparent->click();
         EXPECT_TRUE(d.Gif.TransparentColor->isEnabled());
         // Colour item i means i + 1 bits a sample, so item 6 writes BitsPerSample 7. direct() in
         // PreviewAndSizes uses the same rule.
         Pick(d.Gif.Colors, 6);
         Type(d.Gif.DelayTime, "70000");
       },
       [](TIOParamsData& p) {
         p.GifInterlaced = p.GifTransparent = true;
         p.BitsPerSample = 7;
         p.GifDelayTime = 65535;
       }},
      {"gif colours", ppfGIF, none, nothing,
       [](TfIOPreviews& d) {
         // ChooseColour stands in for the colour picker. The GIF background asks for palette
         // entries only, and the colour returned is what OK writes.
         d.ChooseColour = [](bool paletteOnly, TOXRGB) {
           EXPECT_TRUE(paletteOnly);
           return std::optional<TOXRGB>(TOXRGB{1, 2, 3});
         };
         d.Gif.Background->click();
       },
       [](TIOParamsData& p) { p.GifBackgroundColor = TOXRGB{1, 2, 3}; }},
      {"bmp 32bit", ppfBMP, [](TIOParamsVals& p) { p.SamplesPerPixel = 1; },
       [](TfIOPreviews& d) { EXPECT_EQ(d.Bmp.Colors->currentIndex(), 2); },
       [](TfIOPreviews& d) {
         // Item 5 writes three samples a pixel, and compression item 1 turns BmpCompressed on.
         Pick(d.Bmp.Colors, 5);
         Pick(d.Bmp.Compression, 1);
       },
       [](TIOParamsData& p) {
         p.SamplesPerPixel = 3;
         p.BmpCompressed = true;
       }},
      {"pcx", ppfPCX, none, nothing, [](TfIOPreviews& d) { Pick(d.Pcx.Compression, 0); },
       [](TIOParamsData& p) { p.PcxCompressed = false; }},
      {"png max", ppfPNG, none, nothing,
       [](TfIOPreviews& d) {
         // Compression and filter items map to the same numbers. Colour item 0 writes one sample
         // of one bit.
         Pick(d.Png.Compression, 9);
         Pick(d.Png.Filter, 2);
         d.Png.Interlaced->click();
         Pick(d.Png.Colors, 0);
       },
       [](TIOParamsData& p) {
         p.PngCompressionLevel = 9;
         p.PngFilter = 2;
         p.PngInterlaced = true;
         p.SamplesPerPixel = p.BitsPerSample = 1;
       }},
      {"png none", ppfPNG, none, nothing, [](TfIOPreviews& d) { Pick(d.Png.Compression, 0); },
       [](TIOParamsData& p) { p.PngCompressionLevel = 0; }},
      {"png level 12", ppfPNG, [](TIOParamsVals& p) { p.PngCompressionLevel = 12; }, nothing, nothing,
       [](TIOParamsData& p) { p.PngCompressionLevel = 9; }},
      {"tga", ppfTGA, none, nothing,
       [](TfIOPreviews& d) {
         // One click turns TgaCompressed off, so with the default record the page opens with
         // compression on.
         d.Tga.Compression->click();
         Type(d.Tga.Name, "job");
         Type(d.Tga.Description, "id");
       },
       [](TIOParamsData& p) {
         p.TgaCompressed = false;
         p.TgaJobName = "job";
         p.TgaImageId = "id";
       }},
      {"webp", ppfWebP, [](TIOParamsVals& p) { p.WebpQuality = 60; },
       [](TfIOPreviews& d) {
         EXPECT_EQ(d.Webp.Quality->value(), 60);
         EXPECT_TRUE(d.Webp.Quality->isEnabled());
       },
       [](TfIOPreviews& d) {
         d.Webp.Quality->setValue(35);
         d.Webp.Method->setValue(6);
         // Lossless is clicked after the quality edit, and that edit is still written; only the
         // control is disabled.
         d.Webp.Lossless->click();
         // Quality means nothing to a lossless file.
         EXPECT_FALSE(d.Webp.Quality->isEnabled());
       },
       [](TIOParamsData& p) {
         p.WebpQuality = 35;
         p.WebpMethod = 6;
         p.WebpLossless = true;
       }},
      {"jpeg xl", ppfJXL, [](TIOParamsVals& p) { p.JxlLossless = true; },
       [](TfIOPreviews& d) {
         EXPECT_TRUE(d.Jxl.Lossless->isChecked());
         // With lossless checked, the distance control is disabled and effort shows
         // kJxlEffortDefault.
         EXPECT_FALSE(d.Jxl.Distance->isEnabled());
         EXPECT_EQ(d.Jxl.Effort->value(), kJxlEffortDefault);
         // The page's preview ran the writer.
         EXPECT_FALSE(d.LastPreview().Aborted);
         // Opening the page already encoded a preview, and it produced bytes.
         EXPECT_GT(d.LastPreview().EncodedBytes, 0);
       },
       [](TfIOPreviews& d) {
         d.Jxl.Lossless->click();
         d.Jxl.Distance->setValue(2.5);
         d.Jxl.Effort->setValue(3);
       },
       [](TIOParamsData& p) {
         p.JxlLossless = false;
         p.JxlDistance = 2.5;
         p.JxlEffort = 3;
       }},
      {"jpeg xl distance 40", ppfJXL, [](TIOParamsVals& p) { p.JxlDistance = 40; }, nothing, nothing,
       [](TIOParamsData& p) { p.JxlDistance = kJxlDistanceMax; }},
      {"edits of a page left", ppfJPEG | ppfTIFF, none, nothing,
       [](TfIOPreviews& d) {
         // OK is expected to write nothing here, although the JPEG quality was typed before the
         // TIFF page was made active.
         Type(d.Jpeg.Quality, "90");
         d.SetActivePage(ppgTIFF);
       },
       [](TIOParamsData&) {}},
  };
  for (const TCase& c : cases) {
    // A build without a format's library has no page for it.
    const auto shown = SelectedPages(c.pages, oxffUnknown);
    if (std::find(shown.begin(), shown.end(), true) == shown.end()) continue;
    // Every row runs twice, each time with a fresh fixture, so OK's writes in the first run cannot
    // leak into the Cancel run.
    for (bool ok : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ok ? " OK" : " Cancel"));
      TFixture f;
      c.before(f.io.Params);
      // The expectation starts as a copy of the record before the dialog opens. Only OK applies
      // the row's changes, so Cancel must leave every field as it was.
      TIOParamsData expected = f.io.Params;
      if (ok) c.expected(expected);
      // check, edit and the button click all run inside the open dialog. The click closes it, and
      // ShowParamsDialog returns.
      const bool answer = Drive(f.io, c.pages, [&](TfIOPreviews& d) {
        c.check(d);
        c.edit(d);
        (ok ? d.OkButton() : d.CancelButton())->click();
      });
      EXPECT_EQ(answer, ok);
      // Comparing the text forms catches any field that changed, not only those the row names.
      EXPECT_EQ(Fields(f.io.Params), Fields(expected));
    }
  }
}

// The result view shows what the writer makes of the picture, and the sizes are the picture's and the
// stream's.
TEST(ParamsDialog, BothViewsShowThePictureThroughItsProfile) {
  const std::vector<uint8_t> profile = testsupport::WideGamutProfile();
  // Skips when no profile can be made or colour management is not compiled in.
  if (profile.empty() || !platform::ColourManagementBuilt()) GTEST_SKIP() << "built without Little CMS 2";
  TFixture f;
  f.io.Params.IccProfile = profile;
  TfIOPreviews d(f.io);
  // The source and result views both use the transform from the picture's profile to the display.
  EXPECT_EQ(d.SourceView()->ColourTransform(), platform::TransformToDisplay(profile));
  EXPECT_EQ(d.ResultView()->ColourTransform(), platform::TransformToDisplay(profile));
  TFixture plain;
  TfIOPreviews untagged(plain.io);
  // A picture with no profile gets no colour management.
  EXPECT_FALSE(untagged.SourceView()->ColourManaged());
}

TEST(ParamsDialog, PreviewAndSizes) {
  TFixture f(30, 20);
  f.io.Params.JpegQuality = 15;
  TfIOPreviews d(f.io);
  ASSERT_TRUE(d.SelectPages(ppfJPEG | ppfGIF));
  // Preview count after opening; later steps are counted against it.
  const int before = d.PreviewCount();

  // Encodes the picture with the dialog's working values through separate components, decodes it
  // into decoded and returns the stream size. This gives an oracle that does not use the dialog's
  // preview code.
  auto direct = [&](TOXFileFormat format, gfx::TDib& decoded) {
    gfx::TDib source = f.dib;
    TOrvexIO writer, reader;
    writer.AssignParams(d.Working());
    // The GIF colour list is applied as one sample of index + 1 bits, so item 2 later means 3
    // bits, or 8 colours.
    if (format == oxffGIF) {
      writer.Params.SamplesPerPixel = 1;
      writer.Params.BitsPerSample = d.Gif.Colors->currentIndex() + 1;
    }
    writer.SetAttachedBitmap(&source);
    TOXMemoryStream stream;
    writer.SaveToStreamFormat(stream, format);
    // The stream is rewound so that the reader starts at the first byte written.
    stream.SetPosition(0);
    reader.SetAttachedBitmap(&decoded);
    reader.LoadFromStreamFormat(stream, format);
    return stream.Size();
  };
  auto same = [](const gfx::TDib& a, const gfx::TDib& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (a.GetPixelColor(x, y) != b.GetPixelColor(x, y)) return false;
    return true;
  };

  gfx::TDib decoded;
  int64_t bytes = direct(oxffJPEG, decoded);
  EXPECT_TRUE(same(d.ResultView()->Picture(), decoded));
  EXPECT_EQ(d.CompressedSize(ppgJPEG)->text().toStdString(), std::to_string(bytes) + " bytes");
  // A 24-bit row of 30 pixels is 90 bytes, padded to 92: (720 + 31) div 32 = 23 words of 4 bytes.
  // 20 rows give 1840.
  EXPECT_EQ(d.OriginalSize(ppgJPEG)->text(), "1840 bytes");  // (24 x 30 + 31) div 32 x 4 x 20

  // Unlocked, a change waits for Preview; locked, it previews at once.
  Type(d.Jpeg.Quality, "80");
  // With the preview unlocked, a quality edit waits for the Preview button.
  EXPECT_EQ(d.PreviewCount(), before);
  d.PreviewButton()->click();
  EXPECT_EQ(d.PreviewCount(), before + 1);
  d.SetLockPreview(true);
  d.Jpeg.QualityBar->setValue(60);
  // Locking and moving the slider add at least two previews after the click's one; GE leaves room
  // for more.
  EXPECT_GE(d.PreviewCount(), before + 3);
  bytes = direct(oxffJPEG, decoded);
  EXPECT_TRUE(same(d.ResultView()->Picture(), decoded));
  EXPECT_EQ(d.CompressedSize(ppgJPEG)->text().toStdString(), std::to_string(bytes) + " bytes");

  // The GIF page's preview and size must follow its own colour list too.
  d.SetActivePage(ppgGIF);
  Pick(d.Gif.Colors, 2);
  bytes = direct(oxffGIF, decoded);
  EXPECT_TRUE(same(d.ResultView()->Picture(), decoded));
  EXPECT_EQ(d.CompressedSize(ppgGIF)->text().toStdString(), std::to_string(bytes) + " bytes");
}

// Locked, typing re-encodes once the typing rests or on Enter, not on every keystroke; a list still at once.
TEST(ParamsDialog, TypingPreviewsWhenItRests) {
  TFixture f(30, 20);
  TfIOPreviews d(f.io);
  ASSERT_TRUE(d.SelectPages(ppfJPEG | ppfTIFF));
  d.SetLockPreview(true);
  // The typing rest timer waits 300 ms.
  EXPECT_EQ(d.TypingRest().interval(), 300);
  int count = d.PreviewCount();
  // All text is selected, so the two keys replace the old value with 65.
  d.Jpeg.Quality->selectAll();
  // Each keystroke updates the working value at once but only restarts the timer; no preview runs.
  for (char key : {'6', '5'}) {
    QTest::keyClick(d.Jpeg.Quality, key);
    EXPECT_EQ(d.PreviewCount(), count) << key;
    EXPECT_TRUE(d.TypingRest().isActive());
  }
  EXPECT_EQ(d.Working().JpegQuality, 65);
  // Calls the timer's slot directly instead of waiting 300 ms. It gives one preview and stops the
  // timer.
  d.TypingRested();
  EXPECT_EQ(d.PreviewCount(), ++count);
  EXPECT_FALSE(d.TypingRest().isActive());
  // Enter ends the wait at once.
  d.Jpeg.Quality->selectAll();
  QTest::keyClicks(d.Jpeg.Quality, "40");
  EXPECT_EQ(d.PreviewCount(), count);
  // Return previews at once, without waiting.
  QTest::keyClick(d.Jpeg.Quality, Qt::Key_Return);
  EXPECT_EQ(d.PreviewCount(), ++count);
  EXPECT_EQ(d.Working().JpegQuality, 40);
  // The same for the TIFF page's text boxes; its lists preview at once.
  d.SetActivePage(ppgTIFF);
  count = d.PreviewCount();
  QTest::keyClicks(d.Tiff.DocumentName, "scan");
  EXPECT_EQ(d.PreviewCount(), count);
  // A list change previews at once and leaves no typing wait pending.
  Pick(d.Tiff.Compression, 5);
  EXPECT_EQ(d.PreviewCount(), count + 1);
  EXPECT_FALSE(d.TypingRest().isActive());
}

TEST(ParamsDialog, OneBitPictureAndLargePicture) {
  gfx::TDib bilevel(100, 10, gfx::TPixelFormat::pf1bit);
  TOrvexIO io;
  io.SetAttachedBitmap(&bilevel);
  TfIOPreviews d(io);
  ASSERT_TRUE(d.SelectPages(ppfPNG));
  // 100 one-bit pixels take 13 bytes a row, padded to 16, and 10 rows make 160.
  EXPECT_EQ(d.OriginalSize(ppgPNG)->text(), "160 bytes");

  TFixture large(1600, 1200);
  TfIOPreviews big(large.io);
  ASSERT_TRUE(big.SelectPages(ppfJPEG));
  // A large picture previews only a crop kPreviewCropWidth wide. The compressed size is then an
  // estimate, marked with a leading "~".
  EXPECT_EQ(big.PreviewRegionPicture().Width(), kPreviewCropWidth);
  EXPECT_TRUE(big.LastPreview().Estimated);
  EXPECT_TRUE(big.CompressedSize(ppgJPEG)->text().startsWith("~"));
  // The original size is still the whole picture's: rows of 4800 bytes, already a multiple of 4,
  // times 1200.
  EXPECT_EQ(big.OriginalSize(ppgJPEG)->text(), QString::number(int64_t(1600) * 3 * 1200) + " bytes");
}

// A picture read with 16 bits a sample has a depth no colour list holds: the lists show the richest
// colours their format keeps, the preview is in colour, and OK leaves the record's depth to the writer.
TEST(ParamsDialog, DepthWithoutAnItemShowsTrueColour) {
  // Each row pairs a page with the text its colour list must show for a 16-bit RGB picture.
  const struct { int pages; const char* shown; } cases[] = {
      {ppfTIFF, "16M"}, {ppfGIF, "256"}, {ppfBMP, "16M"}, {ppfPCX, "16M"}, {ppfPNG, "16M"}, {ppfTGA, "16M"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown + std::string(" on pages ") + std::to_string(c.pages));
    TFixture f;
    f.io.Params.SamplesPerPixel = 3;
    f.io.Params.BitsPerSample = 16;
    const bool answer = Drive(f.io, c.pages, [&](TfIOPreviews& d) {
      QComboBox* list = nullptr;
      // The visible list belongs to the page the row opened.
      for (QComboBox* l : {d.Tiff.Colors, d.Gif.Colors, d.Bmp.Colors, d.Pcx.Colors, d.Png.Colors, d.Tga.Colors})
        if (l && l->isVisibleTo(&d)) list = l;
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->currentText().toStdString(), c.shown);
      // Runs the writer on the preview now, so the checks below see the result for this depth.
      d.RunPreview();
      EXPECT_FALSE(d.LastPreview().Aborted);
      const gfx::TDib& shown = d.ResultView()->Picture();
      std::set<uint32_t> colours;
      for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x) colours.insert(shown.GetPixelColor(x, y));
      // More than two distinct colours show that the preview was not reduced to two colours.
      EXPECT_GT(colours.size(), 2u);
      d.OkButton()->click();
    });
    EXPECT_TRUE(answer);
    // OK leaves the picture's 3 x 16 depth as it was read.
    EXPECT_EQ(f.io.Params.SamplesPerPixel, 3);
    EXPECT_EQ(f.io.Params.BitsPerSample, 16);
  }
}

TEST(ParamsDialog, PalettePickerEntries) {
  // Forty entries, all default except entry 33.
  std::vector<gfx::TRGB> palette(40);
  palette[33] = gfx::TRGB{5, 6, 7};
  TOrvexPaletteDialog picker(palette, "&Cancel");
  // The points map 32 entries to a row. (17, 1) is entry 1, and (17, 17), one row lower, is 33.
  EXPECT_EQ(picker.EntryAt(0, 0), 0);
  EXPECT_EQ(picker.EntryAt(16, 16), 0);
  EXPECT_EQ(picker.EntryAt(17, 1), 1);
  EXPECT_EQ(picker.EntryAt(17, 17), 33);
  EXPECT_EQ(picker.EntryAt(1, 33), -1);  // entry 64 of 40
  picker.Click();                         // nothing highlighted: nothing happens
  EXPECT_EQ(picker.result(), QDialog::Rejected);
  EXPECT_EQ(picker.Highlighted(), -1);
  // Hovering at (20, 20) highlights entry 33, and the click then accepts it.
  picker.MouseAt(20, 20);
  picker.Click();
  EXPECT_EQ(picker.result(), QDialog::Accepted);
  EXPECT_EQ(picker.Chosen(), (gfx::TRGB{5, 6, 7}));
}

TEST(ParamsDialog, OpensWithTheFocusOnTheFirstFieldEachTime) {
  TFixture f;
  f.io.Params.JpegQuality = 90;
  // Typed at once and taken by Enter; the second opening ends with Esc and writes nothing.
  struct TCase {
    const char* typed;
    Qt::Key key;
    bool accepted;
    int quality;
  };
  // Both rounds share one fixture, so the Escape round's expected 55 is what the Return round
  // wrote.
  for (const TCase& c : {TCase{"55", Qt::Key_Return, true, 55}, TCase{"20", Qt::Key_Escape, false, 55}}) {
    QWidget* focused = nullptr;
    QWidget* quality = nullptr;
    bool allSelected = false;
    const bool accepted = Drive(f.io, ppfJPEG | ppfPNG, [&](TfIOPreviews& d) {
      focused = d.focusWidget();
      quality = d.Jpeg.Quality;
      // The quality text is wholly selected on opening, so typed digits replace it.
      allSelected = d.Jpeg.Quality->selectedText() == d.Jpeg.Quality->text();
      QTest::keyClicks(focused, c.typed);
      QTest::keyClick(focused, c.key);
      // Closes the dialog if the key did not, so that Drive always returns.
      if (d.isVisible()) d.reject();
    });
    EXPECT_EQ(focused, quality) << c.typed;
    EXPECT_TRUE(allSelected) << c.typed;
    EXPECT_EQ(accepted, c.accepted) << c.typed;
    EXPECT_EQ(f.io.Params.JpegQuality, c.quality) << c.typed;
  }
  // A dialog opening on the PNG page starts in its first list.
  QWidget* focused = nullptr;
  QComboBox* colours = nullptr;
  Drive(f.io, ppfPNG, [&](TfIOPreviews& d) {
    focused = d.focusWidget();
    colours = d.Png.Colors;
    d.reject();
  });
  // On the PNG page alone, focus goes to its colour list.
  EXPECT_EQ(focused, colours);
}
