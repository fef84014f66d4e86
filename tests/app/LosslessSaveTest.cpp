// "Save..." over a phone photo after quarter turns and flips: its blocks turned, not encoded anew; any other
// edit, or edges a turn would cut, encode it anew and say so.
#include <gtest/gtest.h>

#include <QStatusBar>
#include <cstdlib>

#include "imaging/io/JPEGLossless.h"
#include "tests/app/AppTestUtil.h"
#include "tests/io/CodecTestUtil.h"

namespace {

class LosslessSave : public TMainFrmTest {
 protected:
  void SetUp() override {
    if (!ox::LosslessJpegTurnsBuilt()) GTEST_SKIP() << "built without TurboJPEG";
    for (const char* tool : {"cjpeg", "djpeg", "jpegtran", "exiftool"})
      if (!codectest::HaveTool(tool)) GTEST_SKIP() << tool << " missing (scripts/install-deps installs it)";
  }
  // A JPEG stored on its side (orientation 6), w x h stored.
  std::string SidePhoto(const std::string& name, int w, int h) {
    Picture("src.ppm", w, h, 5);
    const std::string f = dir / name;
    EXPECT_EQ(std::system(("cjpeg -quality 85 -outfile '" + f + "' '" + (dir / "src.ppm") + "' && exiftool -q -n "
                           "-overwrite_original -Orientation=6 -Make=Phone '" + f + "'").c_str()), 0);
    return f;
  }
  std::vector<uint8_t> Decoded(const std::string& f) { return codectest::Shell("djpeg -pnm '" + f + "'"); }
  std::string Status() const { return frm->statusBar()->currentMessage().toStdString(); }
};

TEST_F(LosslessSave, TurnsAndFlipsAreSavedByTurningTheBlocks) {
  const std::string f = SidePhoto("side.jpg", 64, 48);
  ASSERT_EQ(std::system(("jpegtran -perfect -flip vertical -outfile '" + (dir / "ref.jpg") + "' '" + f + "'").c_str()), 0);
  Start({f});
  ASSERT_EQ(Width(), 48);  // shown upright
  Click("RotateRightItem");
  Click("HorizomtalItem");
  ASSERT_TRUE(frm->ImageModified);
  ASSERT_TRUE(frm->SaveItemClick());
  EXPECT_FALSE(frm->ImageModified);
  EXPECT_NE(Status().find("without encoding"), std::string::npos) << Status();
  // Upright (90 clockwise from storage), another clockwise quarter, a mirror: the stored blocks upside down.
  EXPECT_EQ(Decoded(f), Decoded(dir / "ref.jpg"));
  EXPECT_EQ(codectest::Shell("exiftool -s3 -n -Orientation -Make '" + f + "'"), codectest::Shell("printf '1\\nPhone\\n'"));
  // What was saved is what is shown, and a second load shows it the same way.
  const auto shown = frm->Orvex->Picture();
  Start({f});
  EXPECT_EQ(Width(), shown.Width());
  EXPECT_EQ(Height(), shown.Height());
}

TEST_F(LosslessSave, AnyOtherEditOrCutEdgesEncodeAnew) {
  const std::string f = SidePhoto("gray.jpg", 64, 48);
  Start({f});
  Click("RotateLeftItem");
  Click("GrayItem");
  ASSERT_TRUE(frm->SaveItemClick());
  EXPECT_EQ(Status().find("without encoding"), std::string::npos) << Status();
  EXPECT_EQ(codectest::Shell("exiftool -s3 -n -Orientation '" + f + "'"), codectest::Shell("printf '1\\n'"));

  // 45 x 29 stored: a quarter turn would have to cut the partial blocks at the edges.
  const std::string odd = SidePhoto("odd.jpg", 45, 29);
  Start({odd});
  Click("RotateRightItem");
  ASSERT_TRUE(frm->SaveItemClick());
  EXPECT_NE(Status().find("anew"), std::string::npos) << Status();
  Start({odd});
  EXPECT_EQ(Width(), 45);  // upright turned once more by the rotation: the stored way round
  EXPECT_EQ(Height(), 29);
}

}  // namespace
