// The effects dialog offscreen: page sets, each page's OK against its operation called directly (whole
// picture and selection, one undo step), Cancel, the live preview, filter files and the texts' language.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "imaging/dialogs/oxhsvbox.h"
#include "imaging/dialogs/oxpreviews.h"
#include "imaging/dialogs/oxrulerbox.h"
#include "imaging/view/HistogramBox.h"
#include "imaging/proc/oxeffects.h"
#include "imaging/proc/oxfft.h"
#include "imaging/proc/oxgeometry.h"
#include "imaging/proc/oxproc.h"
#include "imaging/view/Orvex.h"
#include "tests/support/WideGamutProfile.h"

namespace {

using ox::TfPreviews;
using ox::TPreviewValues;

// Set as the view's background and passed to Rotate in the direct oracle, so the dialog's rotation
// must fill with the same colour.
constexpr gfx::TColor kBackground = 0x123456;

// A picture whose every pixel follows a pattern. For (2, 1), red is 2*9 + 1*3 = 21, green 200 - 7
// = 193 and blue 2*1*5 = 10; the byte casts wrap larger values.
gfx::TDib TestPicture(int w, int h) {
  gfx::TDib d(w, h, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      d.SetPixelColor(x, y, gfx::RGBColor(uint8_t(x * 9 + y * 3), uint8_t(200 - y * 7), uint8_t((x * y * 5) & 0xFF)));
  return d;
}

// Compares sizes first, then colours pixel by pixel, and returns false at the first difference.
bool SamePixels(const gfx::TDib& a, const gfx::TDib& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixelColor(x, y) != b.GetPixelColor(x, y)) return false;
  return true;
}

class PreviewsTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fresh view for each test, 200 x 150, holding a 24 x 18 picture.
    view = std::make_unique<ox::TOrvex>();
    view->resize(200, 150);
    view->Picture() = TestPicture(24, 18);
    view->SelectionBase = ox::oxsbBitmap;
    view->SetBackground(kBackground);
    // Memory undo, so tests can count steps and undo them.
    view->ProcComponent().SetUndoLocation(ox::oxblMemory);
    // English texts, which the undo caption check for "Previews" relies on.
    view->ProcComponent().MsgLanguage = ox::msEnglish;
  }
  // Runs the dialog on the view's picture with `drive` in place of the user; true when OK closed it.
  bool Run(int pages, const std::function<void(TfPreviews&)>& drive) {
    ox::TEffectsDialogOptions o;
    // Refusal messages are collected instead of shown, so a test can count them and read their
    // text.
    o.OnRefused = [this](TfPreviews&, const QString& text) { refusals.push_back(text.toStdString()); };
    // Replaces the modal run: it activates the dialog, lets drive act and hands back the dialog's
    // result as ShowEffectsDialog's answer.
    o.Run = [&](TfPreviews& d) {
      d.Activate();
      drive(d);
      return d.result();
    };
    return ox::ShowEffectsDialog(view->ProcComponent(), pages, o);
  }
  std::unique_ptr<ox::TOrvex> view;
  std::vector<std::string> refusals;
};

TEST_F(PreviewsTest, BothPreviewsShowThePictureThroughItsProfileAsTheViewDoes) {
  const std::vector<uint8_t> profile = testsupport::WideGamutProfile();
  if (profile.empty() || !platform::ColourManagementBuilt()) GTEST_SKIP() << "built without Little CMS 2";
  for (const bool tagged : {true, false}) {
    SCOPED_TRACE(tagged ? "with a profile" : "without");
    view->SetColourProfile(tagged ? profile : std::vector<uint8_t>{});
    // The profile is swapped on the same view each round. Both previews must use whatever
    // transform the view uses, and only the tagged picture is colour managed.
    Run(ox::kColourPages, [&](TfPreviews& d) {
      EXPECT_EQ(d.SourceView()->ColourTransform(), view->ColourTransform());
      EXPECT_EQ(d.ResultView()->ColourTransform(), view->ColourTransform());
      EXPECT_EQ(d.SourceView()->ColourManaged(), tagged);
    });
  }
}

TEST_F(PreviewsTest, EachPageSetShowsExactlyItsPages) {
  struct Case {
    int pages;
    std::vector<int> shown;
  };
  using namespace ox;
  // Each page set and the pages it must show, in order; the first of them is active on opening.
  // ppAll shows all twelve in tab order, which mixes colour and effect pages.
  const std::vector<Case> cases = {
      {kEffectsPages, {ppUserFilter, ppBumpMap, ppLens, ppWave, ppMorph, ppRotate}},
      {kColourPages, {ppContrast, ppHSL, ppRGB, ppHSV, ppEqualization, ppFFT}},
      {PageBit(ppAll), {ppContrast, ppHSL, ppRGB, ppUserFilter, ppHSV, ppEqualization, ppBumpMap, ppLens, ppWave,
                        ppMorph, ppRotate, ppFFT}},
      {PageBit(ppLens), {ppLens}},
  };
  for (const Case& c : cases) {
    std::vector<int> shown;
    int active = 0;
    Run(c.pages, [&](TfPreviews& d) {
      shown = d.ShownPages();
      active = d.ActivePage();
    });
    EXPECT_EQ(shown, c.shown) << c.pages;
    EXPECT_EQ(active, c.shown.front());
  }
}

struct PageCase {
  int page;
  std::function<void(TPreviewValues&)> set;
  // The same adjustment called directly on the picture (or the selection's box).
  std::function<void(gfx::TDib&)> direct;
};

std::vector<PageCase> PageCases() {
  using namespace ox;
  // Shared by both the values and the oracle, so the bump map is lit with the same colour in each.
  const gfx::TColor bumpColour = 0x00FFFF;
  return {
      {ppContrast, [](TPreviewValues& v) { v.Contrast = 40, v.Brightness = -20; },
       [](gfx::TDib& d) {
         // Contrast pivots on the picture's mean colour, and then -20 is added to all three
         // channels for the brightness.
         const gfx::TRGB m = MeanColour(d);
         Contrast(d, WholeOf(d), 40, m.r, m.g, m.b);
         AddRGB(d, WholeOf(d), -20, -20, -20);
       }},
      {ppHSL, [](TPreviewValues& v) { v.HslHue = 30, v.HslSat = -20, v.HslLum = 10; },
       [](gfx::TDib& d) { AdjustHSL(d, WholeOf(d), 30, -20, 10); }},
      {ppRGB, [](TPreviewValues& v) { v.Red = 50, v.Green = -30, v.Blue = 5; },
       [](gfx::TDib& d) { AddRGB(d, WholeOf(d), 50, -30, 5); }},
      {ppUserFilter, [](TPreviewValues& v) { v.Filter = FilterPresets()[3].Filter; },
       [](gfx::TDib& d) { ApplyFilter(d, WholeOf(d), FilterPresets()[3].Filter); }},
      {ppHSV, [](TPreviewValues& v) { v.HsvHue = 40, v.HsvSat = -10, v.HsvVal = 20; },
       [](gfx::TDib& d) { AdjustHSV(d, WholeOf(d), 40, -10, 20); }},
      {ppEqualization,
       [](TPreviewValues& v) {
         v.ThresholdLow = 0x101010, v.ThresholdHigh = 0xF0F0F0, v.LevelsLow = 0x202020, v.LevelsHigh = 0xE0E0E0;
         v.Equalize = true;
       },
       [](gfx::TDib& d) {
         // Threshold, then the levels stretch, then equalization, in that order, with 0 and
         // 0xFFFFFF as the threshold's last two arguments.
         Threshold(d, WholeOf(d), 0x101010, 0xF0F0F0, 0, 0xFFFFFF);
         StretchLevels(d, WholeOf(d), 0x202020, 0xE0E0E0);
         Equalize(d, WholeOf(d));
       }},
      {ppBumpMap,
       [=](TPreviewValues& v) {
         v.LightLeft = 5, v.LightTop = 4, v.LightWidth = 10, v.LightHeight = 8, v.LightColour = bumpColour;
         v.SourcePercent = 30;
       },
       [=](gfx::TDib& d) { BumpMap(d, 0, 0, d.Width(), d.Height(), 5, 4, 10, 8, bumpColour, 30); }},
      {ppLens, [](TPreviewValues& v) { v.LensLeft = 8, v.LensTop = 6, v.LensWidth = 10, v.LensHeight = 8; },
       [](gfx::TDib& d) { Lens(d, 8, 6, 10, 8, 1.7); }},
      {ppWave, [](TPreviewValues& v) { v.Amplitude = 3, v.WaveLength = 6, v.Phase = 45, v.Reflective = true; },
       [](gfx::TDib& d) { Wave(d, 3, 6, 45, true); }},
      {ppMorph, [](TPreviewValues& v) { v.MorphKind = 2, v.WindowSize = 3; },
       [](gfx::TDib& d) { MorphFilter(d, 3, 2, 0, 0, d.Width(), d.Height()); }},
      {ppRotate, [](TPreviewValues& v) { v.FlipH = true, v.Angle = 30; },
       [](gfx::TDib& d) {
         // The oracle pairs FlipH with Flip(d, 0), then rotates by 30 with the view's background.
         Flip(d, 0);
         Rotate(d, 30, true, kBackground);
       }},
      {ppFFT, [](TPreviewValues& v) { v.FftGray = false; },
       [](gfx::TDib& d) {
         // A colour transform and its inverse, with no spectrum edit; OK must give the same
         // pixels.
         TOXFtImage ft;
         ASSERT_TRUE(ft.BuildFT(d, TOXFtImage::ModeColour));
         ft.RenderInverse(d);
       }},
  };
}

TEST_F(PreviewsTest, OkAppliesThePageAsItsOperationWithOneUndoStep) {
  const gfx::TDib original = view->Picture();
  for (bool selection : {false, true}) {
    for (const PageCase& c : PageCases()) {
      SCOPED_TRACE(testing::Message() << "page " << c.page << (selection ? " in a selection" : ""));
      // Picture, layout, undo and selection are reset for every case, so the cases cannot affect
      // one another.
      view->Picture() = original;
      view->UpdateLayout();
      view->ProcComponent().ClearAllUndo();
      view->ClearSelection();
      gfx::TDib expected = original;
      if (selection) {
        view->SelectRect(3, 2, 16, 12, false);
        ASSERT_TRUE(view->HasSelection());
        // The selection mask limits the direct operation in the same way the dialog must limit OK.
        ox::ApplyOnSelection(expected, ox::WholeOf(expected), &view->SelectionMask(),
                             [&](gfx::TDib& d, const gfx::TRect&) { c.direct(d); });
      } else {
        c.direct(expected);
      }
      // All pages are shown and the case's page is selected, so the tab order does not matter.
      ASSERT_TRUE(Run(ox::PageBit(ox::ppAll), [&](TfPreviews& d) {
        d.SelectPage(c.page);
        ASSERT_EQ(d.ActivePage(), c.page);
        c.set(d.Values());
        d.Ok();
      }));
      EXPECT_TRUE(SamePixels(view->Picture(), expected));
      // The picture must change; otherwise the equality above would also pass for a page that did
      // nothing.
      EXPECT_FALSE(SamePixels(view->Picture(), original));
      // Exactly one undo step, captioned "Previews", and undoing it gives back the original.
      ASSERT_EQ(view->ProcComponent().UndoCount(), 1);
      EXPECT_EQ(view->ProcComponent().UndoCaption(0), "Previews");
      view->ProcComponent().Undo();
      EXPECT_TRUE(SamePixels(view->Picture(), original));
    }
  }
}

// A two-colour picture opened the dialog not at all before: it is adjusted as a colour one, undone to itself.
TEST_F(PreviewsTest, ATwoColourPictureIsAdjustedAsAColourOne) {
  gfx::TDib twoColour(16, 10, gfx::TPixelFormat::pf1bit);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) twoColour.SetPixelColor(x, y, (x + y) % 3 ? 0xFFFFFF : 0);
  ASSERT_EQ(twoColour.PixelFormat(), gfx::TPixelFormat::pf1bit);
  view->Picture() = twoColour;
  view->UpdateLayout();
  view->ProcComponent().ClearAllUndo();
  const PageCase rgb = PageCases()[2];
  ASSERT_EQ(rgb.page, ox::ppRGB);
  gfx::TDib expected = twoColour;
  // The oracle widens the picture to 24 bits first, as the dialog must do before adjusting.
  expected.SetPixelFormat(gfx::TPixelFormat::pf24bit);
  rgb.direct(expected);
  ASSERT_TRUE(Run(ox::PageBit(ox::ppRGB), [&](TfPreviews& d) {
    rgb.set(d.Values());
    d.Ok();
  }));
  EXPECT_EQ(view->Picture().PixelFormat(), gfx::TPixelFormat::pf24bit);
  EXPECT_TRUE(SamePixels(view->Picture(), expected));
  ASSERT_EQ(view->ProcComponent().UndoCount(), 1);
  view->ProcComponent().Undo();
  // Undo restores both the pixels and the one-bit format.
  EXPECT_EQ(view->Picture().PixelFormat(), gfx::TPixelFormat::pf1bit);
  EXPECT_TRUE(SamePixels(view->Picture(), twoColour));
}

// Oracles worked out from the picture alone: a lit flat picture is the light table itself, and a maximum
// of window 1 spreads the one bright pixel over its neighbours. Both sit in the last column and bottom row.
TEST_F(PreviewsTest, BumpMapAndMorphReachTheLastColumnAndRow) {
  constexpr int kW = 24, kH = 18;
  constexpr gfx::TColor kFlat = 0x404040, kBright = 0xF0E0D0;
  gfx::TDib flat(kW, kH, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) flat.SetPixelColor(x, y, kFlat);
  constexpr int kLightW = 10, kLightH = 8;
  // Light table value for a pixel's offset from the light over one extent. It is 128 at the light
  // and rises as the offset goes negative, clamped to 0..255; an offset of -5 over 10 gives 128 +
  // 64 = 192.
  auto light = [](int offset, int extent) {
    return std::clamp(128 - int(std::trunc(double(offset) / extent * 128)), 0, 255);
  };
  view->Picture() = flat;
  ASSERT_TRUE(Run(ox::PageBit(ox::ppBumpMap), [&](TfPreviews& d) {
    TPreviewValues& v = d.Values();
    // The light sits on the bottom-right pixel, so every offset is zero or negative and the table
    // is cut at the last column and row.
    v.LightLeft = kW - 1, v.LightTop = kH - 1, v.LightWidth = kLightW, v.LightHeight = kLightH;
    v.LightColour = 0xFFFFFF, v.SourcePercent = 0;
    d.Ok();
  }));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // u and w scale the table to 0..1 on each axis. On the last row (w = 0) at x = kW - 6, u =
      // 0.5 and l = trunc(0.5 x 256) = 128. At the light itself l = min(256, 255) = 255, which is
      // white.
      const double u = (light(x - (kW - 1), kLightW) - 128) / 128.0, w = (light(y - (kH - 1), kLightH) - 128) / 128.0;
      // SourcePercent 0 gives the flat colour no share, so the oracle uses the light alone.
      const int l = std::min(int(std::trunc(std::max(1 - std::sqrt(u * u + w * w), 0.0) * 256)), 255);
      ASSERT_EQ(view->Picture().GetPixelColor(x, y), gfx::RGBColor(uint8_t(l), uint8_t(l), uint8_t(l)))
          << x << "," << y;
    }
  EXPECT_EQ(view->Picture().GetPixelColor(kW - 1, kH - 1), 0xFFFFFFu);

  gfx::TDib spot = flat;
  spot.SetPixelColor(kW - 1, kH - 1, kBright);
  view->Picture() = spot;
  ASSERT_TRUE(Run(ox::PageBit(ox::ppMorph), [&](TfPreviews& d) {
    // A maximum over a window of 1 spreads the bright corner pixel to its neighbours. In the
    // corner these form the 2 x 2 block where x >= kW - 2 and y >= kH - 2.
    d.Values().MorphKind = int(ox::TMorphKind::Maximum), d.Values().WindowSize = 1;
    d.Ok();
  }));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_EQ(view->Picture().GetPixelColor(x, y), x >= kW - 2 && y >= kH - 2 ? kBright : kFlat) << x << "," << y;
}

TEST_F(PreviewsTest, CancelChangesNothing) {
  const gfx::TDib original = view->Picture();
  EXPECT_FALSE(Run(ox::kColourPages, [](TfPreviews& d) {
    // The red change and locking run a preview, yet reject must leave the picture and the undo
    // list untouched.
    d.Values().Red = 100;
    d.SetLockPreview(true);
    d.reject();
  }));
  EXPECT_TRUE(SamePixels(view->Picture(), original));
  EXPECT_EQ(view->ProcComponent().UndoCount(), 0);
  // Pictures the dialog does not take: a single pixel, and none (other formats are widened, see below).
  view->Picture() = TestPicture(1, 1);
  bool ran = false;
  EXPECT_FALSE(Run(ox::kColourPages, [&](TfPreviews&) { ran = true; }));
  view->Picture() = gfx::TDib();
  EXPECT_FALSE(Run(ox::kColourPages, [&](TfPreviews&) { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST_F(PreviewsTest, ThePreviewFollowsTheControlsOnlyWhileLocked) {
  Run(ox::kColourPages, [](TfPreviews& d) {
    ASSERT_EQ(d.ActivePage(), ox::ppContrast);
    ASSERT_FALSE(d.LockPreview());
    EXPECT_TRUE(d.PreviewButton()->isEnabled());
    const gfx::TDib before = d.ResultView()->Picture();
    ASSERT_FALSE(before.Empty());
    const int shown = d.PreviewCount();
    // Track 1 on the contrast page is brightness. Moving it while unlocked updates its text box
    // but neither previews nor changes the result.
    d.Track(ox::ppContrast, 1)->setValue(50);  // brightness
    EXPECT_EQ(d.TrackEdit(ox::ppContrast, 1)->text(), "50");
    EXPECT_EQ(d.PreviewCount(), shown);
    EXPECT_TRUE(SamePixels(d.ResultView()->Picture(), before));
    // Locking previews at once and disables the Preview button, since the controls now trigger
    // previews themselves.
    d.SetLockPreview(true);
    EXPECT_FALSE(d.PreviewButton()->isEnabled());
    EXPECT_EQ(d.PreviewCount(), shown + 1);
    EXPECT_FALSE(SamePixels(d.ResultView()->Picture(), before));
    // The preview is the visible part at the view's zoom, adjusted as the page says.
    gfx::TDib expected = before;
    // Contrast is 0 here, so the result must be the old preview with 50 added to each channel.
    ox::AddRGB(expected, ox::WholeOf(expected), 50, 50, 50);
    EXPECT_TRUE(SamePixels(d.ResultView()->Picture(), expected));
    // An edit moves its bar; text that is no number counts as 0; the same values compute nothing.
    d.TrackEdit(ox::ppContrast, 1)->setText("x");
    // setText does not emit textEdited, so the signal is emitted by hand, as typing would emit it.
    emit d.TrackEdit(ox::ppContrast, 1)->textEdited("x");
    EXPECT_EQ(d.Track(ox::ppContrast, 1)->value(), 0);
    EXPECT_TRUE(SamePixels(d.ResultView()->Picture(), before));
    const int now = d.PreviewCount();
    // Setting the bar to the 0 it already holds must not compute again.
    d.Track(ox::ppContrast, 1)->setValue(0);
    EXPECT_EQ(d.PreviewCount(), now);
  });
}

TEST_F(PreviewsTest, TheHsvColourBoxesSetTheDifferenceTheShortWayRound) {
  struct Case {
    int baseHue, newHue, hue;
  };
  // Each case gives the base hue, the new hue and the difference the HSV hue bar must show, taken
  // the short way round: 10 to 300 is -70, not +290, and 350 to 5 is +15.
  const Case cases[] = {{10, 300, -70}, {300, 10, 70}, {100, 150, 50}, {150, 100, -50}, {0, 359, -1}, {350, 5, 15}};
  Run(ox::PageBit(ox::ppHSV), [&](TfPreviews& d) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.baseHue << " to " << c.newHue);
      d.BaseColorBox()->SetHue(c.baseHue);
      d.BaseColorBox()->SetSat(20);
      d.NewColorBox()->SetHue(c.newHue);
      d.NewColorBox()->SetSat(90);
      // Calls the change handler directly, as a user edit of the box would. Saturation going from
      // 20 to 90 puts 70 on bar 1.
      d.NewColorBox()->OnChange(d.NewColorBox());
      EXPECT_EQ(d.Track(ox::ppHSV, 0)->value(), c.hue);
      EXPECT_EQ(d.Values().HsvHue, c.hue);
      EXPECT_EQ(d.Track(ox::ppHSV, 1)->value(), 70);
    }
    d.reject();
  });
}

TEST_F(PreviewsTest, PagesStartFromTheirInitialValues) {
  view->Picture() = TestPicture(30, 20);
  Run(ox::kEffectsPages, [](TfPreviews& d) {
    d.SelectPage(ox::ppLens);
    const TPreviewValues& v = d.Values();
    // For a 30 x 20 picture the lens starts centred: left 15, top 10, width 15.
    EXPECT_EQ(v.LensLeft, 15);
    EXPECT_EQ(v.LensTop, 10);
    EXPECT_EQ(v.LensWidth, 15);
    // The refraction field counts tenths above 1: 7 is 1.7, and setting 12 gives 2.2.
    EXPECT_EQ(d.Number(ox::ppLens, 4)->value(), 7);  // refraction 1.7
    d.Number(ox::ppLens, 0)->setValue(3);
    EXPECT_EQ(v.LensLeft, 3);
    EXPECT_DOUBLE_EQ(v.Refraction, 1.7);
    d.Number(ox::ppLens, 4)->setValue(12);
    EXPECT_DOUBLE_EQ(v.Refraction, 2.2);
    // "<<" applies the page to the source and starts the pages afresh: a second "<<" changes nothing.
    const gfx::TDib before = d.SourceView()->Picture();
    d.CopyToSource();
    const gfx::TDib once = d.SourceView()->Picture();
    EXPECT_FALSE(SamePixels(once, before));
    // Applying resets the page, so refraction is back to 1.7.
    EXPECT_DOUBLE_EQ(d.Values().Refraction, 1.7);
    d.SelectPage(ox::ppWave);
    // Rotate at its starting values leaves the source as it is.
    d.SelectPage(ox::ppRotate);
    d.CopyToSource();
    EXPECT_TRUE(SamePixels(d.SourceView()->Picture(), once));
    d.reject();
  });
}

TEST_F(PreviewsTest, TheFftPreviewOfAThinPicture) {
  view->Picture() = TestPicture(1, 200);
  EXPECT_TRUE(Run(ox::PageBit(ox::ppFFT), [](TfPreviews& d) {
    ASSERT_EQ(d.ActivePage(), ox::ppFFT);
    // The thumbnail is 1 x 128: its spectrum and inverse exist.
    EXPECT_FALSE(d.SpectrumView()->Picture().Empty());
    // A 1 x 200 picture previews as a 1 x 128 thumbnail.
    EXPECT_EQ(d.ResultView()->Picture().Width(), 1);
    EXPECT_EQ(d.ResultView()->Picture().Height(), 128);
    d.reject();
  }) == false);
  // A selection over the whole spectrum, scaled up for the full picture, stays inside its spectrum.
  EXPECT_TRUE(Run(ox::PageBit(ox::ppFFT), [](TfPreviews& d) {
    // Selects the thumbnail's whole 128 x 128 spectrum; OK on the full picture keeps its 1 x 200
    // size.
    d.SpectrumView()->SelectRect(0, 0, 127, 127, false);
    ASSERT_TRUE(d.SpectrumView()->HasSelection());
    d.ShowPreview();
    d.Ok();
  }));
  EXPECT_EQ(view->Picture().Width(), 1);
  EXPECT_EQ(view->Picture().Height(), 200);
}

// A side past the transform's limit: OK and "<<" say so and leave the dialog open; nothing is recorded.
TEST_F(PreviewsTest, TheFftOfAPictureTooLargeIsRefusedWithAMessage) {
  constexpr int kWide = ox::TOXFtImage::kMaxSize + 1;
  view->Picture() = TestPicture(kWide, 3);
  const gfx::TDib original = view->Picture();
  // CopyToSource and Ok each refuse with a message and the dialog stays open, so Run returns
  // false.
  EXPECT_FALSE(Run(ox::PageBit(ox::ppFFT), [](TfPreviews& d) {
    d.CopyToSource();
    d.Ok();
    EXPECT_NE(d.result(), QDialog::Accepted);
  }));
  // Two refusals, each naming "8192" and the picture's size.
  ASSERT_EQ(refusals.size(), 2u);
  for (const std::string& text : refusals) {
    EXPECT_NE(text.find("8192"), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(kWide) + " x 3"), std::string::npos) << text;
  }
  EXPECT_EQ(view->ProcComponent().UndoCount(), 0);
  EXPECT_TRUE(SamePixels(view->Picture(), original));
  // A picture inside the limit goes through.
  view->Picture() = TestPicture(200, 3);
  // At 200 wide the transform is accepted, and no refusal is added.
  EXPECT_TRUE(Run(ox::PageBit(ox::ppFFT), [](TfPreviews& d) { d.Ok(); }));
  EXPECT_EQ(refusals.size(), 2u);
}

TEST_F(PreviewsTest, UserFilterFilesRoundTrip) {
  QTemporaryDir dir;
  const QString path = dir.filePath("edges.flt");
  Run(ox::PageBit(ox::ppUserFilter), [&](TfPreviews& d) {
    // Preset 2 has -8 in field 4, the centre of the 3 x 3 weights.
    d.PresetList()->activated(2);  // "Edges"
    EXPECT_EQ(d.Number(ox::ppUserFilter, 4)->value(), -8);
    d.Number(ox::ppUserFilter, 0)->setValue(3);
    // A divisor that is no number becomes 1.
    d.DivisorEdit()->setText("oops");
    emit d.DivisorEdit()->textEdited("oops");
    EXPECT_EQ(d.Values().Filter.Divisor, 1);
    EXPECT_TRUE(d.SaveFilter(path));
    d.reject();
  });
  Run(ox::PageBit(ox::ppUserFilter), [&](TfPreviews& d) {
    // A new dialog starts from preset 0, so the loaded values cannot come from the previous run.
    EXPECT_EQ(d.Values().Filter, ox::FilterPresets()[0].Filter);
    EXPECT_TRUE(d.LoadFilter(path));
    // The file carries the preset's weights with field 0 changed to 3, and a divisor of 1.
    EXPECT_EQ(d.Values().Filter.Weights, (std::array<int32_t, 9>{3, 1, 1, 1, -8, 1, 1, 1, 1}));
    EXPECT_EQ(d.Number(ox::ppUserFilter, 0)->value(), 3);
    EXPECT_EQ(d.DivisorEdit()->text(), "1");
    // A missing file returns false.
    EXPECT_FALSE(d.LoadFilter(dir.filePath("missing.flt")));
    d.reject();
  });
}

TEST_F(PreviewsTest, TextsFollowTheLanguage) {
  for (ox::TMsgLanguage lang : {ox::msEnglish, ox::msGerman, ox::msFrench}) {
    view->ProcComponent().MsgLanguage = lang;
    Run(ox::PageBit(ox::ppAll), [&](TfPreviews& d) {
      // Button texts, the tooltip and tab titles come from the word table in the chosen language;
      // the HSL tab title is the same in all three.
      EXPECT_EQ(d.OkButton()->text().toStdString(), ox::GetWord(3, lang));
      EXPECT_EQ(d.CancelButton()->text().toStdString(), ox::GetWord(4, lang));
      EXPECT_EQ(d.LockButton()->toolTip().toStdString(), ox::GetWord(5, lang));
      EXPECT_EQ(d.Pages()->tabText(0).toStdString(), ox::GetWord(7, lang));
      EXPECT_EQ(d.Pages()->tabText(1).toStdString(), "HSL");
      EXPECT_EQ(d.Pages()->tabText(6).toStdString(), ox::GetWord(90, lang));
      d.reject();
    });
  }
  // German OK and Cancel differ, so the checks above cannot pass with one word on both buttons.
  EXPECT_NE(ox::GetWord(3, ox::msGerman), ox::GetWord(4, ox::msGerman));
}

}  // namespace

namespace {

TEST_F(PreviewsTest, EqualizationRulersKeepTheirGripsOrderedAndSetTheLevels) {
  Run(ox::PageBit(ox::ppEqualization), [](TfPreviews& d) {
    ox::TRulerBox* r = d.ThresholdRuler();
    // The ruler starts with its view at 0, the second grip drawn at pixel 289 and the first grip
    // in shape 4.
    EXPECT_EQ(r->ViewPos(), 0);
    EXPECT_EQ(r->GripPixel(1), 289);
    EXPECT_EQ(r->GripShape(0), 4);
    // 100.7 is stored as 100, which is 0x64 in every channel.
    r->SetGripPosition(0, 100.7);
    EXPECT_EQ(d.Values().ThresholdLow, 0x646464u);  // gray: every channel
    r->SetGripPosition(1, 50);                       // pushed below the other grip: drags it along
    EXPECT_EQ(r->GripPosition(0), 50);
    // Both thresholds end at 50, which is 0x32 in each channel.
    EXPECT_EQ(d.Values().ThresholdLow, 0x323232u);
    EXPECT_EQ(d.Values().ThresholdHigh, 0x323232u);
    // With only Red checked the levels ruler sets the red channel alone.
    d.ChannelList()->item(3)->setCheckState(Qt::Unchecked);
    d.ChannelList()->item(0)->setCheckState(Qt::Checked);
    d.LevelsRuler()->SetGripPosition(1, 200);
    // Only the lowest byte changes: 200 is 0xC8, and the other channels stay 0xFF.
    EXPECT_EQ(d.Values().LevelsHigh, 0xFFFFC8u);
    // The histogram switches to the red channel along with the checked list.
    EXPECT_EQ(d.Histogram()->HistogramKind(), unsigned(ox::hkRed));
    d.reject();
  });
}

}  // namespace

TEST_F(PreviewsTest, OpensWithTheFocusOnTheFirstFieldOfItsPage) {
  // Shown as the user sees it (twice: a new dialog each time), typed into at once, Enter is OK.
  for (int round = 0; round < 2; ++round) {
    QWidget* focused = nullptr;
    QLineEdit* first = nullptr;
    bool allSelected = false;
    ox::TEffectsDialogOptions o;
    o.Run = [&](TfPreviews& d) {
      // Shown for real, so focus and key handling behave as they do for a user.
      d.show();
      focused = d.focusWidget();
      // The first field is the contrast page's first text box.
      first = d.TrackEdit(ox::ppContrast, 0);
      allSelected = first->selectedText() == first->text();
      QTest::keyClicks(focused, "20");
      QTest::keyClick(focused, round == 0 ? Qt::Key_Escape : Qt::Key_Return);
      // -1 when the key left the dialog open, otherwise the dialog's result.
      const int result = d.isVisible() ? -1 : d.result();
      d.hide();
      return result;
    };
    const bool accepted = ox::ShowEffectsDialog(view->ProcComponent(), ox::kColourPages, o);
    EXPECT_EQ(focused, first) << round;
    EXPECT_TRUE(allSelected) << round;
    // Escape rejects in round 0, and Return accepts in round 1.
    EXPECT_EQ(accepted, round == 1);
  }
  // Only the accepted round adds an undo step.
  EXPECT_EQ(view->ProcComponent().UndoCount(), 1);
}
