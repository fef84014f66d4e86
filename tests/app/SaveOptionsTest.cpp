// Save As through the format's parameters: the dialog's choice reaches the file, Cancel writes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/io/oxio.h"
#include "imaging/io/oxparamspages.h"
#include "tests/app/AppTestUtil.h"

namespace {

struct TRestoreHook {
  ~TRestoreHook() { ox::ParamsDialogHook = nullptr; }
};

TEST_F(TMainFrmTest, SaveAsOffersTheFormatsParametersFirst) {
  Start({Picture("p.ppm", 64, 48, 3)});
  TRestoreHook restore;
  std::vector<int> asked;
  bool answer = true;
  ox::ParamsDialogHook = [&](ox::TOrvexIO& io, int pages) {
    asked.push_back(pages);
    io.Params.JpegQuality = 92;
    io.Params.PngInterlaced = true;
    io.Params.JxlLossless = true;
    return answer;
  };

  ui.SaveResults = {dir / "q.jpg"};
  Click("SaveAsItem");
  ASSERT_EQ(asked, std::vector<int>{ox::ppfJPEG});
  ox::TOrvexIO probe;
  probe.ReadParamsFromFile(dir / "q.jpg");
  EXPECT_EQ(probe.Params.FileType, ox::oxffJPEG);
  EXPECT_EQ(probe.Params.JpegQuality, 92);
  EXPECT_EQ(frm->CurrentFile(), dir / "q.jpg");

  // Cancel in the dialog cancels the save.
  answer = false;
  ui.SaveResults = {dir / "r.png"};
  Click("SaveAsItem");
  EXPECT_FALSE(std::filesystem::exists(dir / "r.png"));
  EXPECT_EQ(frm->CurrentFile(), dir / "q.jpg");

  // A format without parameters is written at once.
  asked.clear();
  ui.SaveResults = {dir / "s.ppm"};
  Click("SaveAsItem");
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "s.ppm"));

  // A format over an outside library has its page too where this build writes it: lossless JPEG XL here.
  if (ox::PageOfExtension(".jxl") < 0) return;
  answer = true;
  ui.SaveResults = {dir / "t.jxl"};
  Click("SaveAsItem");
  EXPECT_EQ(asked, std::vector<int>{ox::ppfJXL});
  gfx::TDib source, saved;
  for (auto [dib, name] : {std::pair{&source, "p.ppm"}, {&saved, "t.jxl"}}) {
    ox::TOrvexIO io;
    io.SetAttachedBitmap(dib);
    io.LoadFromFile(dir / name);
    ASSERT_FALSE(io.Aborted) << name;
  }
  ASSERT_EQ(saved.Width(), 64);
  for (int y = 0; y < 48; y += 7)
    for (int x = 0; x < 64; x += 5) ASSERT_EQ(saved.GetPixelColor(x, y), source.GetPixelColor(x, y)) << x << "," << y;
}

// The save dialog's preview and overwrite question follow the settings each time it is shown; the open
// dialog starts on the current file.
TEST_F(TMainFrmTest, ChoosersFollowTheOptionsAndTheCurrentFile) {
  const std::string p = Picture("p.ppm", 8, 8, 3);
  Start({p});
  for (bool preview : {false, true})
    for (bool ask : {false, true}) {
      options.PreviewButtonInSaveDialog = preview;
      options.AskToOverwriteFileForSaveDialog = ask;
      Click("SaveAsItem");  // cancelled
      EXPECT_EQ((frm->SaveOrvexDlg->ExOptions & ox::sdShowPreview) != 0, preview);
      ASSERT_FALSE(ui.Choosers.empty());
      EXPECT_TRUE(ui.Choosers.back().save);
      EXPECT_EQ(ui.Choosers.back().askOverwrite, ask);
      EXPECT_EQ(ui.Choosers.back().startPath, p);
    }
  Click("OpenItem");
  EXPECT_FALSE(ui.Choosers.back().save);
  EXPECT_EQ(ui.Choosers.back().startPath, p);
}

}  // namespace
