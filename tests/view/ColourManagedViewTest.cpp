// The view shows a picture with a profile through it, converting only the picture's part of each frame and
// never the picture itself.
#include <gtest/gtest.h>

#include "imaging/proc/oxcolourmanage.h"
#include "tests/support/CmykProfile.h"
#include "tests/support/WideGamutProfile.h"
#include "tests/view/ViewTestUtil.h"

namespace {

using vt::Px;
using ViewFixture = vt::ViewFixture;

TEST_F(ViewFixture, RendersThroughTheProfileAndKeepsThePicture) {
  const std::vector<uint8_t> profile = testsupport::WideGamutProfile();
  if (profile.empty() || !platform::ColourManagementBuilt()) GTEST_SKIP() << "built without Little CMS 2";
  const gfx::TDib pic = vt::Numbered(20, 10);
  Make(40, 10, pic);  // the picture at the left, background at the right
  const gfx::TColor plain = Px(Render(), 3, 4);
  view->SetColourProfile(profile);
  EXPECT_TRUE(view->ColourManaged());
  gfx::TDib expected = pic;
  ASSERT_TRUE(ox::ConvertFromProfile(expected, profile));
  const gfx::TDib& shown = Render();
  EXPECT_EQ(Px(shown, 3, 4), Px(expected, 3, 4));
  EXPECT_NE(Px(shown, 3, 4), plain);
  EXPECT_EQ(Px(shown, 35, 4), vt::kBack);  // the background is already in the display's colours
  EXPECT_EQ(Px(view->Picture(), 3, 4), plain);

  view->SetColourProfile({});
  EXPECT_FALSE(view->ColourManaged());
  EXPECT_EQ(Px(Render(), 3, 4), plain);
}

#if __has_include(<lcms2.h>)
// The display's own profile: a picture with a profile is shown through both, one without stays as it is.
TEST_F(ViewFixture, ShowsThroughTheDisplaysProfileOnceOneIsKnown) {
  const std::vector<uint8_t> profile = testsupport::WideGamutProfile();
  if (profile.empty() || !platform::ColourManagementBuilt()) GTEST_SKIP() << "built without Little CMS 2";
  // A display with sRGB's primaries but a gamma of 1.8: every mid-tone moves.
  const std::vector<uint8_t> display =
      platform::MakeRgbProfile({0.3127, 0.3290}, {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, 1.8);
  ASSERT_FALSE(display.empty());
  const std::vector<uint8_t> garbage(300, 0x5A);
  EXPECT_FALSE(platform::SetDisplayProfile(garbage));
  EXPECT_FALSE(platform::SetDisplayProfile(testsupport::CmykProfile()));

  const gfx::TDib pic = vt::Numbered(20, 10);
  Make(40, 10, pic);
  view->SetColourProfile(profile);
  const gfx::TColor srgbShown = Px(Render(), 3, 4);
  const unsigned generation = platform::DisplayProfileGeneration();
  ASSERT_TRUE(platform::SetDisplayProfile(display));
  EXPECT_NE(platform::DisplayProfileGeneration(), generation);
  view->SetColourProfile(profile);  // what the main window does when the display's profile changes

  // Little CMS directly: the picture's profile to the display's, as the view must have done.
  cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
  cmsHPROFILE out = cmsOpenProfileFromMem(display.data(), cmsUInt32Number(display.size()));
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
  uint8_t px[3] = {pic.ScanLine(4)[9], pic.ScanLine(4)[10], pic.ScanLine(4)[11]};
  cmsDoTransform(t, px, px, 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  const gfx::TColor shown = Px(Render(), 3, 4);
  EXPECT_NEAR(int(shown >> 16 & 0xFF), px[0], 1);  // TColor holds red in its low byte
  EXPECT_NEAR(int(shown >> 8 & 0xFF), px[1], 1);
  EXPECT_NEAR(int(shown & 0xFF), px[2], 1);
  EXPECT_NE(shown, srgbShown);

  view->SetColourProfile({});
  EXPECT_EQ(Px(Render(), 3, 4), Px(pic, 3, 4));  // nothing to say what its numbers mean: shown as they are

  ASSERT_TRUE(platform::SetDisplayProfile({}));
  view->SetColourProfile(profile);
  EXPECT_EQ(Px(Render(), 3, 4), srgbShown);
}
#endif

}  // namespace
