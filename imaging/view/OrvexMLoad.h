// Making one cell's picture from a file, on any thread: the shared thumbnail cache, the EXIF thumbnail, or a
// decode at the JPEG scale that just covers the cell, reduced to the cell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/io/oxioparams.h"
#include "imaging/proc/oxresample.h"
#include "platform/gfx/Dib.h"

namespace ox {

// Fits (w, h) into (boxW, boxH) keeping the shape, enlarging small pictures; sides of 0 become 1. False (fw,
// fh untouched) for an empty picture or box.
bool FitInto(int w, int h, int boxW, int boxH, int& fw, int& fh);

struct TThumbRequest {
  std::string fileName;
  // With reduce: the picture is fitted into boxW x boxH; otherwise it is kept at full size.
  bool reduce = true;
  int boxW = 100, boxH = 100;
  // Pictures smaller than the box are enlarged to it (cells); off, they keep their size (a preview).
  bool enlarge = true;
  TResampleFilter filter = rfFastLinear;
  gfx::TColor background = 0;
  // Read and fill the desktop's shared thumbnail cache.
  bool sharedCache = false;
  // Hand back the parameters the header read gave (a file's facts beside its picture).
  bool keepParams = false;
};

enum class TThumbSource { None, SharedCache, ExifThumbnail, Decoded };

struct TThumbResult {
  bool ok = false;
  gfx::TDib picture;
  gfx::TColor background = 0;
  // The file as it was loaded, to see later changes; 0 when it could not be read.
  int64_t mtime = 0, mtimeNs = 0, fileSize = 0;
  TThumbSource source = TThumbSource::None;
  // Size of what was decoded or read before the reduction to the cell.
  int sourceWidth = 0, sourceHeight = 0;
  // The file's own picture as its header tells it; bits 0 when the header could not be read.
  int pictureWidth = 0, pictureHeight = 0, pictureBits = 0;
  // Frames of an animation or a film, pages of a TIFF; 1 for a still picture.
  int frames = 1;
  // With keepParams: what the header read gave, null when it could not be read.
  std::shared_ptr<const TIOParamsVals> params;
  // Why no picture could be made, for the user; empty when one was.
  std::string failure;
};

// The file's time and size; false when it is no regular file.
bool FileStamp(const std::string& fileName, int64_t& mtime, int64_t& mtimeNs, int64_t& size);

// Any thread; each thread decodes with an I/O component of its own.
TThumbResult LoadThumbnail(const TThumbRequest& request);

}  // namespace ox
