// The Information dialog's photo lines: camera, lens, exposure and date from the EXIF values, only the parts
// the file has.
#include <gtest/gtest.h>

#include "imaging/io/oxexifsummary.h"

using namespace ox;

TEST(PhotoSummary, CameraLensExposureAndDateInPhotographersWords) {
  TExifData e;
  EXPECT_TRUE(SummarizePhoto(e).Empty());
  e.ExifMake = "Canon";
  e.ExifModel = "Canon EOS R5 ";
  e.ExifLensModel = "RF24-105mm F4 L IS USM";
  e.ExifExposureTime = 0.008;
  e.ExifFNumber = 4;
  e.ExifISOSpeedRatings = {200, 0};
  e.ExifFocalLength = 47;
  e.ExifDateTimeOriginal = "2026:12:01 10:00:05";
  const TPhotoSummary s = SummarizePhoto(e);
  EXPECT_EQ(s.Camera, "Canon EOS R5");  // the model already names the maker
  EXPECT_EQ(s.Lens, "RF24-105mm F4 L IS USM");
  EXPECT_EQ(s.Exposure, "1/125 s, f/4, ISO 200, 47 mm");
  EXPECT_EQ(s.Taken, "2026-12-01 10:00:05");

  TExifData phone;
  phone.ExifMake = "Phone";
  phone.ExifModel = "P1";
  phone.ExifExposureTime = 2.5;
  phone.ExifFNumber = 1.8;
  phone.ExifDateTime = "2026:01:02 03:04:05";
  const TPhotoSummary p = SummarizePhoto(phone);
  EXPECT_EQ(p.Camera, "Phone P1");
  EXPECT_EQ(p.Exposure, "2.5 s, f/1.8");
  EXPECT_EQ(p.Taken, "2026-01-02 03:04:05");
  EXPECT_TRUE(p.Lens.empty());
}
