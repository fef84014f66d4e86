// TOrvexMIO: reads every frame of an animated GIF, PNG, WebP or JPEG XL (composed as shown), every page of a
// TIFF and every frame of a film into consecutive entries of a thumbnail grid, keeping each entry's own
// parameter record in step with the grid.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/oxio.h"
#include "imaging/io/oxioparams.h"

namespace ox {

class TOrvexMView;
class TFrameSequence;
class TFrameSource;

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

  // By the lower-cased extension: ".gif", ".png", ".webp" and ".jxl" frames, ".tif"/".tiff" pages, the
  // frames of ".avi" and the other films; anything else does nothing.
  void LoadFramesFromFile(const std::string& fileName);
  void LoadFromFile(const std::string& fileName) { LoadFramesFromFile(fileName); }
  // The frames are inserted before the grid's current entry (or at 0), in file order.
  void LoadGifFrames(const std::string& fileName);
  void LoadGifFrames(std::unique_ptr<TOXStream> stream);
  void LoadApngFrames(const std::string& fileName);
  void LoadWebPFrames(const std::string& fileName);
  void LoadJxlFrames(const std::string& fileName);
  // Every frame of a video (AVI, or any film the platform's decoder opens) as a 24-bit picture, each shown for
  // the stream's frame time; at most VideoBudgetBytes of pictures and kMaxVideoFrames frames are read,
  // whatever count the file states.
  void LoadAviFrames(const std::string& fileName);
  // The same from a source already open, `fileName` going into the records.
  void LoadVideoFrames(std::unique_ptr<TFrameSource> source, const std::string& fileName);
  static constexpr int64_t kDefaultVideoBudgetBytes = int64_t(1) << 30;
  static constexpr int kMaxVideoFrames = 100000;
  int64_t VideoBudgetBytes = kDefaultVideoBudgetBytes;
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
  // The first `limit` frames of the sequence (all when negative) into consecutive entries from the selected
  // one; each entry's record names `fileName` (none when empty). The store is reserved for them at the first.
  void LoadComposedFrames(TFrameSequence& frames, const TFrameRecord& record, int limit = -1,
                          const std::string& fileName = {});
  // Every frame of a file whose frames carry no record of their own (PNG, WebP, JPEG XL).
  void LoadPlainFrames(std::unique_ptr<TFrameSource> source, TOXFileFormat fileType);
  void Progress(int done, int count);
  void Finish();

  TOrvexMView* grid_ = nullptr;
  std::vector<std::unique_ptr<TIOParamsVals>> params_;
};

}  // namespace ox
