// The open dialog starts, in a later run of the program, in the folder the user chose from last.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/AppTestUtil.h"

namespace {

TEST_F(TMainFrmTest, TheOpenDialogStartsWhereTheLastRunLeftIt) {
  std::filesystem::create_directories(dir / "trip");
  const std::string photo = Picture("trip/photo.ppm", 8, 6);
  Start();
  ui.OpenResults.push_back({photo});
  Click("OpenItem");
  ASSERT_EQ(Width(), 8);

  // A new run without a picture: the dialog opens in that folder.
  options.OpenLatsFileInNewSession = false;
  Start();
  ui.Choosers.clear();
  Click("OpenItem");
  ASSERT_EQ(ui.Choosers.size(), 1u);
  EXPECT_EQ(ui.Choosers[0].startPath, dir / "trip");
}

}  // namespace
