// The main window asks the desktop for its screen's colour profile after the first show and shows the
// picture through it once the answer comes.
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

#include "imaging/io/oxio.h"
#include "platform/colour/ColourTransform.h"
#include "tests/app/AppTestUtil.h"
#include "tests/support/WideGamutProfile.h"

namespace {

TEST_F(TMainFrmTest, TheScreensProfileFromTheDesktopReachesTheView) {
  const std::vector<uint8_t> profile = testsupport::WideGamutProfile();
  if (profile.empty() || !platform::ColourManagementBuilt()) GTEST_SKIP() << "built without Little CMS 2";
  // A picture with a profile of its own, written as a PNG.
  const std::string png = dir / "tagged.png";
  {
    gfx::TDib dib;
    ox::TOrvexIO io;
    io.SetAttachedBitmap(&dib);
    io.LoadFromFile(Picture("p.ppm", 16, 8));
    io.Params.IccProfile = profile;
    io.SaveToFile(png);
    ASSERT_FALSE(io.Aborted);
  }
  desktop.DisplayProfile = platform::MakeRgbProfile({0.3127, 0.3290}, {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, 1.8);
  ASSERT_FALSE(desktop.DisplayProfile.empty());
  const unsigned before = platform::DisplayProfileGeneration();
  Start({png});
  QTRY_VERIFY_WITH_TIMEOUT(platform::DisplayProfileGeneration() != before, 5000);
  ASSERT_NE(frm->screen(), nullptr);
  EXPECT_EQ(desktop.ProfileOutputs(), std::vector<std::string>{frm->screen()->name().toStdString()});
  EXPECT_EQ(frm->Orvex->ColourTransform(), platform::TransformToDisplay(profile));
  EXPECT_NE(platform::TransformToDisplay(profile), platform::TransformToSrgb(profile));

  // The display's profile is the process's: put sRGB back for the other tests.
  ASSERT_TRUE(platform::SetDisplayProfile({}));
}

}  // namespace
