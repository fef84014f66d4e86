// The view shows a picture with a profile through it, converting only the picture's part of each frame and
// never the picture itself.
#include <gtest/gtest.h>

#include "imaging/proc/oxcolourmanage.h"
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

}  // namespace
