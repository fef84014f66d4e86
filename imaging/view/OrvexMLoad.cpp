// One cell's picture: shared cache first, then the EXIF thumbnail, then a scaled decode; the shared cache is
// filled from the decode.
#include "imaging/view/OrvexMLoad.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "imaging/io/oxio.h"
#include "imaging/proc/oxcolourmanage.h"
#include "imaging/proc/oxorient.h"
#include "imaging/view/OXThumbCache.h"
#include "platform/print/PrinterQt.h"

namespace ox {

namespace {

// An EXIF thumbnail whose shape differs more than this from the picture's has bars in it.
constexpr double kExifAspectTolerance = 0.03;

gfx::TDib DibOfQImage(const QImage& image) {
  const QImage img = image.convertToFormat(QImage::Format_BGR888);
  gfx::TDib dib(img.width(), img.height(), gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < img.height(); ++y) std::memcpy(dib.ScanLine(y), img.constScanLine(y), size_t(img.width()) * 3);
  return dib;
}

// The picture fitted into the box; a copy when it already has that size.
bool Reduce(const gfx::TDib& src, int boxW, int boxH, TResampleFilter filter, gfx::TDib& out) {
  int fw = 0, fh = 0;
  if (!FitInto(src.Width(), src.Height(), boxW, boxH, fw, fh)) return false;
  if (fw == src.Width() && fh == src.Height() && src.BitsPerPixel() == 24) {
    out = src;
    return true;
  }
  return Resample(src, out, fw, fh, filter == rfNone ? rfFastLinear : filter);
}

// Covers (w, h) without being enlarged, and has the picture's shape.
bool Covers(const gfx::TDib& thumb, int w, int h, int pictureW, int pictureH) {
  if (thumb.Width() < w || thumb.Height() < h || pictureW <= 0 || pictureH <= 0) return false;
  const double a = double(thumb.Width()) / thumb.Height(), b = double(pictureW) / pictureH;
  return std::abs(a - b) <= kExifAspectTolerance * b;
}

TOrvexIO& ThreadIO() {
  thread_local std::unique_ptr<TOrvexIO> io;
  if (!io) io = std::make_unique<TOrvexIO>();
  return *io;
}

}  // namespace

bool FitInto(int w, int h, int boxW, int boxH, int& fw, int& fh) {
  if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0) return false;
  const double s = std::min(double(boxH) / h, double(boxW) / w);
  fw = std::max(1, int(std::trunc(w * s)));
  fh = std::max(1, int(std::trunc(h * s)));
  return true;
}

bool FileStamp(const std::string& fileName, int64_t& mtime, int64_t& mtimeNs, int64_t& size) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  mtime = st.st_mtim.tv_sec;
  mtimeNs = st.st_mtim.tv_nsec;
  size = st.st_size;
  return true;
}

// The reader throws for a file that cannot be opened; LoadThumbnail turns that into a failure.
static TThumbResult LoadThumbnailOrThrow(const TThumbRequest& r) {
  TThumbResult res;
  res.background = r.background;
  if (!FileStamp(r.fileName, res.mtime, res.mtimeNs, res.fileSize)) {
    res.failure = "not a readable file";
    return res;
  }
  // The header first: the caller shows the picture's size and depth whichever way the cell is filled.
  TOrvexIO& io = ThreadIO();
  io.ReadParamsFromFile(r.fileName);
  const bool unread = io.Aborted || io.Params.FileType == oxffUnknown;
  if (!unread) {
    // The size a user sees: upright, as the picture's load will turn it.
    const bool swap = io.OrientsLoads() && io.Params.FileType != oxffTIFF && OrientationSwapsSides(io.Params.ExifOrientation);
    res.pictureWidth = swap ? io.Params.Height : io.Params.Width;
    res.pictureHeight = swap ? io.Params.Width : io.Params.Height;
    res.pictureBits = io.Params.BitsPerSample * io.Params.SamplesPerPixel;
    if (r.keepParams) {
      auto params = std::make_shared<TIOParamsVals>();
      params->CopyParams(io.Params);
      res.params = std::move(params);
    }
    res.frames = FrameCountOf(io.Params);
  }
  const QString abs = QFileInfo(QString::fromStdString(r.fileName)).absoluteFilePath();
  const int longest = std::max(r.boxW, r.boxH);
  const bool cached = r.sharedCache && r.reduce && longest > 0 && longest <= kThumbCacheLargeSide;
  const TThumbCacheSize cacheSize = longest <= kThumbCacheNormalSide ? TThumbCacheSize::Normal : TThumbCacheSize::Large;
  if (cached) {
    const QImage hit = ReadThumbCache(abs, res.mtime, cacheSize);
    if (!hit.isNull() && Reduce(DibOfQImage(hit), r.boxW, r.boxH, r.filter, res.picture)) {
      res.ok = true;
      res.sourceWidth = hit.width();
      res.sourceHeight = hit.height();
      res.source = TThumbSource::SharedCache;
      return res;
    }
  }

  const int pictureW = unread ? 0 : io.Params.Width, pictureH = unread ? 0 : io.Params.Height;
  // Without enlarging, a picture smaller than the box keeps its own size.
  const int boxW = r.enlarge || unread ? r.boxW : std::min(r.boxW, pictureW);
  const int boxH = r.enlarge || unread ? r.boxH : std::min(r.boxH, pictureH);
  // What the decode must cover: the cell, and the cache's size when the cache is filled from it.
  const int needSide = cached ? ThumbCacheSide(cacheSize) : 0;
  int needW = 0, needH = 0;
  if (r.reduce && FitInto(pictureW, pictureH, std::max(r.boxW, needSide), std::max(r.boxH, needSide), needW, needH)) {
    needW = std::min(needW, pictureW);
    needH = std::min(needH, pictureH);
    const gfx::TDib& exif = io.Params.ExifThumbnail;
    if (exif.Width() > 1 && Covers(exif, needW, needH, pictureW, pictureH)) {
      gfx::TDib full = exif;
      // The thumbnail is stored as the picture is: turned the same way a load would turn the picture.
      if (io.OrientsLoads() && io.Params.FileType != oxffTIFF) OrientUpright(full, nullptr, io.Params.ExifOrientation);
      if (Reduce(full, boxW, boxH, r.filter, res.picture)) {
        ConvertFromProfile(res.picture, io.Params.IccProfile);
        res.ok = true;
        res.sourceWidth = full.Width();
        res.sourceHeight = full.Height();
        res.source = TThumbSource::ExifThumbnail;
        return res;
      }
    }
  }

  gfx::TDib full(1, 1, gfx::TPixelFormat::pf24bit);
  io.SetBackground(r.background);
  io.SetAttachedBitmap(&full);
  io.Params.JpegScaleMode = r.reduce && needW > 0 ? 0 : 1;
  io.Params.Width = needW;
  io.Params.Height = needH;
  io.LoadFromFile(r.fileName);
  io.SetAttachedBitmap(nullptr);
  io.Params.JpegScaleMode = 1;
  if ((io.Aborted && !io.Partial) || full.Empty()) {
    if (!io.Failure.Text.empty()) res.failure = io.Failure.Text;
    else if (unread) res.failure = "not a picture format this program reads";
    return res;
  }
  // Thumbnails are in sRGB, as the shared cache's must be for the other programs reading it.
  ConvertFromProfile(full, io.Params.IccProfile);
  res.background = io.Background();
  res.source = TThumbSource::Decoded;
  res.sourceWidth = full.Width();
  res.sourceHeight = full.Height();
  if (cached) {
    // A picture within the size is cached as it is, never enlarged.
    const int side = ThumbCacheSide(cacheSize);
    gfx::TDib cacheThumb;
    const bool fits = std::max(full.Width(), full.Height()) <= side;
    if (fits || Reduce(full, side, side, r.filter, cacheThumb))
      WriteThumbCache(abs, res.mtime, res.fileSize, OrientationSwapsSides(io.OrientedFrom) ? pictureH : pictureW,
                      OrientationSwapsSides(io.OrientedFrom) ? pictureW : pictureH,
                      platform::QImageOfDib(fits ? full : cacheThumb), cacheSize);
  }
  if (!r.reduce || (!r.enlarge && full.Width() <= boxW && full.Height() <= boxH)) {
    res.picture = std::move(full);
    res.ok = true;
    return res;
  }
  res.ok = Reduce(full, boxW, boxH, r.filter, res.picture);
  return res;
}

TThumbResult LoadThumbnail(const TThumbRequest& r) {
  // A file removed or made unreadable between the stamp and the read throws from the reader: on a worker that
  // would end the program, so it becomes a picture that could not be made.
  try {
    TThumbResult res = LoadThumbnailOrThrow(r);
    if (!res.ok && res.failure.empty()) res.failure = "the picture could not be read";
    return res;
  } catch (const std::exception& e) {
    TThumbResult failed;
    failed.background = r.background;
    failed.failure = e.what();
    return failed;
  }
}

}  // namespace ox
