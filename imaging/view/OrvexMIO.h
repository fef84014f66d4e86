// TOrvexMIO: reads every frame of an animated GIF or PNG (composed as shown) and every page of a TIFF into
// consecutive entries of a thumbnail grid, keeping each entry's own parameter record in step with the grid.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/oxio.h"
#include "imaging/io/oxioparams.h"

namespace ox {

class TOrvexMView;
class TFrameSequence;

class TOrvexMIO {
 public:
  TOrvexMIO() = default;
  ~TOrvexMIO();
  TOrvexMIO(const TOrvexMIO&) = delete;
  TOrvexMIO& operator=(const TOrvexMIO&) = delete;

  TOrvexMView* AttachedMView() const { return grid_; }
  void SetAttachedMView(TOrvexMView* grid);

  // After each frame, with the per cent done; setting Aborted in it stops the load.
  std::function<void(TOrvexMIO* sender, int percent)> OnProgress;
  TMsgLanguage MsgLanguage = msSystem;
  TIOPreviewsParams PreviewsParams = 0;
  TOXFontSpec PreviewFont;
  // Cleared at the start of every load; set when a frame cannot be read or the progress handler stops it.
  bool Aborted = false;

  // The record of grid entry `index`; null at or beyond the end.
  TIOParamsVals* FrameParams(int index);
  int FrameParamsCount() const { return int(params_.size()); }
  TIOParamsVals* Params(int index) { return FrameParams(index); }

  // By the lower-cased extension: ".gif" and ".png" frames, ".tif"/".tiff" pages; anything else does nothing.
  void LoadFramesFromFile(const std::string& fileName);
  void LoadFromFile(const std::string& fileName) { LoadFramesFromFile(fileName); }
  // The frames are inserted before the grid's current entry (or at 0), in file order.
  void LoadGifFrames(const std::string& fileName);
  void LoadGifFrames(std::unique_ptr<TOXStream> stream);
  void LoadApngFrames(const std::string& fileName);
  void LoadTiffPages(const std::string& fileName);
  void LoadTiffPages(TOXStream& stream);
  // The parameters dialog for entry `index` with the page flags `pages`; true when closed with OK.
  bool ShowParamsDialog(int index, int pages);

 private:
  static void GridChanged(void* self, int code);
  void Follow(int code);
  void Renumber();
  // Inserts the entry for one frame; false when the grid refused the picture (the entry is taken out again).
  bool InsertFrame(int index, const gfx::TDib& picture, int delayMs, gfx::TColor back);
  // How a composed frame is shown in the grid; the record fills the entry's parameters.
  struct TFrameLook {
    int delayMs;
    gfx::TColor back;
  };
  using TFrameRecord = std::function<TFrameLook(int frame, const gfx::TDib& picture, TIOParamsVals& params)>;
  // Every frame of the sequence into consecutive entries from the selected one.
  void LoadComposedFrames(TFrameSequence& frames, const TFrameRecord& record);
  void Progress(int done, int count);
  void Finish();

  TOrvexMView* grid_ = nullptr;
  std::vector<std::unique_ptr<TIOParamsVals>> params_;
};

}  // namespace ox
