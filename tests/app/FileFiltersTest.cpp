// The choosers' filters: the formats registered beyond the built-in ones join the open list, writable ones the
// save list.
#include <gtest/gtest.h>

#include "app/FileFilters.h"
#include "imaging/io/oxmodernformats.h"

namespace {

TEST(FileFilters, RegisteredFormatsJoinTheOpenAndSaveLists) {
  if (!ox::FindFormatById(ox::oxffWebP) || !ox::FindFormatById(ox::oxffHEIF)) GTEST_SKIP() << "built without libwebp or libheif";
  const std::string& open = app::OpenFilter();
  const std::string all = open.substr(0, open.find('|', open.find('|') + 1));
  for (const char* ext : {"*.gif", "*.webp", "*.heic;*.heif;*.hif"}) EXPECT_NE(all.find(ext), std::string::npos) << ext;
  EXPECT_NE(open.find("|WebP Image (WEBP)|*.webp|"), std::string::npos);
  EXPECT_NE(open.find("|HEIF Image (HEIC;HEIF;HIF)|*.heic;*.heif;*.hif|"), std::string::npos);
  EXPECT_EQ(open.substr(open.size() - 12), "|All files|*");
  const std::string save = app::SaveFilter();
  EXPECT_NE(save.find("WebP Image (WEBP)|*.webp"), std::string::npos);
  EXPECT_EQ(save.find("HEIF"), std::string::npos);  // read only
}

}  // namespace
