// TOrvexIO: dispatch of loads and saves to the codecs, the standard steps around them, attachment.
#include "imaging/io/oxio.h"

#include <algorithm>
#include <cstring>

#include "imaging/io/oxexif.h"
#include "imaging/io/oxmodernformats.h"
#include "imaging/io/oxsafesave.h"
#include "imaging/model/OrvexError.h"
#include "imaging/proc/oxorient.h"
#include "imaging/proc/oxresample.h"
#include "platform/gfx/SizeGuard.h"

namespace ox {

// Shared by every instance; atomic so any thread can read or change it.
std::atomic<bool> ExifAutoOrient{true};

// Hooks set by the application. While unset, ImportMetafile aborts and ShowParamsDialog returns
// false.
TMetafileImporter MetafileImporter;
TParamsDialogHook ParamsDialogHook;

namespace {

gfx::TColor ColorOf(const TOXRGB& c) { return gfx::RGBColor(c.r, c.g, c.b); }
TOXRGB RGBOf(gfx::TColor c) { return TOXRGB{gfx::RedOf(c), gfx::GreenOf(c), gfx::BlueOf(c)}; }

// Formats whose codecs produce no transparency: the alpha plane becomes opaque after their loads.
bool OpaqueFormat(TOXFileFormat f) {
  // After loading one of these formats, the alpha mask is reset to fully opaque.
  return f == oxffPCX || f == oxffJPEG || f == oxffTGA || f == oxffBMP || f == oxffPXM || f == oxffWMF ||
         f == oxffEMF;
}

// The most one side may be stretched to make pixels square; see AdjustDpi.
constexpr int kMaxDpiStretch = 16;

// PCX resolution fields hold the screen or the picture size in practice (old paint programs store
// 640 x 480, netpbm the picture's own size), never the shape of a pixel.
bool ResolutionGivesPixelShape(TOXFileFormat f) { return f != oxffPCX; }

// The codec of a registered format of this library, null for one registered by procedures alone.
const TBuiltInCodec* RegisteredCodec(TOXFileFormat f) {
  // A format found in the registry without a codec yields null, and its procedures are used
  // instead.
  const TOXFileFormatInfo* rec = FindFormatById(f);
  return rec ? rec->Codec.get() : nullptr;
}

// Formats that get a 12-byte header block before their data when StreamHeaders is set.
bool HasHeaderBlock(TOXFileFormat f) { return f == oxffTIFF || f == oxffPCX || f == oxffJPEG; }

// Only called for formats that pass HasHeaderBlock, so JPEG is the remaining case.
const char* HeaderTag(TOXFileFormat f) { return f == oxffTIFF ? "TIFF" : f == oxffPCX ? "PCX2" : "JFIF"; }

// The block layout is 4 tag bytes, 4 zero bytes, then the length as 4 little-endian bytes. A
// length of 0x1234 is stored as 34 12 00 00.
void WriteHeaderBlock(TOXStream& s, const char* tag, uint32_t length) {
  uint8_t block[12] = {};
  std::memcpy(block, tag, 4);
  for (int i = 0; i < 4; ++i) block[8 + i] = uint8_t(length >> (8 * i));
  s.Write(block, 12);
}

struct THeaderBlock {
  char tag[5] = {};
  uint32_t length = 0;
  bool ok = false;
};

// ok stays false on a short read, and the stream has then moved by however much was read.
THeaderBlock ReadHeaderBlock(TOXStream& s) {
  THeaderBlock h;
  uint8_t block[12];
  if (s.Read(block, 12) != 12) return h;
  std::memcpy(h.tag, block, 4);  // a zero-terminated string of at most 4 characters + the terminator
  // Little-endian, matching WriteHeaderBlock.
  h.length = uint32_t(block[8]) | uint32_t(block[9]) << 8 | uint32_t(block[10]) << 16 | uint32_t(block[11]) << 24;
  h.ok = true;
  return h;
}

// Encodes user-changed IPTC records into the first APP13 marker (or a new one) before a JPEG save.
void StoreIptcMarker(TIOParamsVals& p) {
  // Records the user has not changed stay in the markers exactly as loaded.
  if (!p.IptcRecords.UserChanged) return;
  std::vector<uint8_t> block = p.IptcRecords.SaveToBuffer();
  // APP13 has marker type 0xED. Only its first occurrence is replaced; if there is none, one is
  // appended.
  int index = p.JpegMarkers.IndexOfType(0xED);
  if (index >= 0)
    p.JpegMarkers.Replace(index, 0xED, block.data(), block.size());
  else
    p.JpegMarkers.Add(0xED, block.data(), block.size());
}

// Run before every load so that metadata from the previous file does not survive into the new one.
void ClearExifAndMarkers(TIOParamsVals& p) {
  p.IptcRecords.Clear();
  p.JpegMarkers.Clear();
  p.ClearMetadata();
}

}  // namespace

// Exact match, so the extension must already be lowercase and include its dot; anything else gives
// oxffUnknown.
TOXFileFormat LoadFormatOfExtension(const std::string& ext) {
  static const struct { const char* ext; TOXFileFormat f; } table[] = {
      {".jpg", oxffJPEG}, {".jpeg", oxffJPEG}, {".jpe", oxffJPEG}, {".png", oxffPNG},   {".tif", oxffTIFF},
      {".tiff", oxffTIFF}, {".fax", oxffTIFF}, {".pcx", oxffPCX},  {".gif", oxffGIF},   {".wmf", oxffWMF},
      {".emf", oxffEMF},  {".bmp", oxffBMP},  {".dib", oxffBMP},  {".rle", oxffBMP},   {".cur", oxffCUR},
      {".ico", oxffICO},  {".tga", oxffTGA},  {".targa", oxffTGA}, {".vda", oxffTGA},  {".icb", oxffTGA},
      {".vst", oxffTGA},  {".win", oxffTGA},  {".pxm", oxffPXM},  {".ppm", oxffPXM},   {".pgm", oxffPXM},
      {".pbm", oxffPXM},
  };
  for (const auto& row : table)
    if (ext == row.ext) return row.f;
  return oxffUnknown;
}

TOXFileFormat SaveFormatOfExtension(const std::string& ext) {
  TOXFileFormat f = LoadFormatOfExtension(ext);
  // Icons, cursors and metafiles have no writer.
  return (f == oxffICO || f == oxffCUR || f == oxffWMF || f == oxffEMF) ? oxffUnknown : f;
}

TOrvexIO::TOrvexIO() : Params(this) {
  // Installed before ResetParams, so the reset already takes size and resolution from the attached
  // picture.
  Params.OwnerDefaults = [this](TIOParamsVals& p) { ResetOwnerDefaults(p); };
  Params.ResetParams();
}

// Leaves the holder's listener list, so the holder never notifies a destroyed object.
TOrvexIO::~TOrvexIO() { LeaveHolder(); }

// Size and resolution are overwritten only when a bitmap or holder supplies them; screen
// resolution is always refreshed.
void TOrvexIO::ResetOwnerDefaults(TIOParamsVals& p) {
  if (bitmap_) {
    p.Width = bitmap_->Width();
    p.Height = bitmap_->Height();
  }
  if (holder_) {
    p.DpiX = holder_->HolderDpiX();
    p.DpiY = holder_->HolderDpiY();
  }
  TakeScreenDpi(p);
}

void TOrvexIO::TakeScreenDpi(TIOParamsVals& p) const {
  // Without a holder, kDefaultScreenDpi is used for both axes.
  p.ScreenDpiX = holder_ ? holder_->HolderScreenDpiX() : kDefaultScreenDpi;
  p.ScreenDpiY = holder_ ? holder_->HolderScreenDpiY() : kDefaultScreenDpi;
}

void TOrvexIO::LeaveHolder() {
  if (holder_) holder_->RemoveHolderListener(this);
}

void TOrvexIO::SetAttachedOrvex(TOXImageHolder* holder) {
  // Leaves the old holder first so it stops notifying. The bitmap and mask then come from the new
  // holder.
  LeaveHolder();
  holder_ = holder;
  if (holder_) {
    bitmap_ = holder_->HolderBitmap();
    mask_ = holder_->HolderAlphaMask();
    holder_->AddHolderListener(this);
  } else {
    bitmap_ = nullptr;
    mask_ = nullptr;
  }
}

void TOrvexIO::SetAttachedBitmap(gfx::TDib* dib) {
  // An empty value while a holder is attached changes nothing (and keeps its notifications).
  if (!dib && holder_) return;
  // A new bitmap detaches any holder and drops the mask, so later loads write no alpha.
  LeaveHolder();
  holder_ = nullptr;
  mask_ = nullptr;
  bitmap_ = dib;
}

void TOrvexIO::HolderBitmapReplaced(TOXImageHolder& holder) {
  // The holder's notification keeps the cached pointers on its current bitmap and mask.
  bitmap_ = holder.HolderBitmap();
  mask_ = holder.HolderAlphaMask();
}

void TOrvexIO::HolderDestroyed(TOXImageHolder& holder) {
  // A notification from a holder other than the attached one is ignored.
  if (&holder != holder_) return;
  holder_ = nullptr;
  bitmap_ = nullptr;
  mask_ = nullptr;
}

// With a holder attached, its background is the only one used.
gfx::TColor TOrvexIO::Background() const { return holder_ ? holder_->HolderBackground() : background_; }

void TOrvexIO::SetBackground(gfx::TColor c) {
  // A holder that keeps its own background ignores this; without a holder, the value is kept
  // locally.
  if (!holder_)
    background_ = c;
  else if (!holder_->KeepsOwnBackground())
    holder_->SetHolderBackground(c);
}

void TOrvexIO::BeginOperation() {
  // Clears the per-operation results, so each load or save reports only its own outcome.
  Aborted = false;
  Partial = false;
  OrientedFrom = kOrientationUpright;
  RowsRead = RowsExpected = 0;
  // The view may have moved to another screen since the last operation.
  TakeScreenDpi(Params);
  Failure = {};
}

void TOrvexIO::PrepareProgress(TProgressRec& rec) {
  // Wires the reader's progress to this object. Through Aborted a reader can end the operation,
  // and the caller can see that it ended.
  rec.OnProgress = OnProgress;
  rec.Sender = this;
  rec.Aborted = &Aborted;
  rec.FillColor = Background();
  rec.Gate = RowGate;
}

void TOrvexIO::ImageChanged() {
  // Marks a loose bitmap as modified when no holder is attached to be told.
  if (holder_)
    holder_->HolderImageChanged();
  else if (bitmap_)
    bitmap_->Modified = true;
}

// ---------------------------------------------------------------------------------------------- loading

void TOrvexIO::RunLoad(TOXFileFormat format, TOXStream& stream, const std::string& file, const TBuiltInCodec* codec,
                       const TOXRegReadProc* regProc) {
  // An empty file name marks a stream load; file loads measure data to the end of the stream.
  const bool fileLoad = !file.empty();
  // PNG file loads start from the current background, which the file may then replace.
  if (format == oxffPNG && fileLoad) Params.PngBackground = RGBOf(Background());
  TProgressRec progress;
  PrepareProgress(progress);
  int64_t restoreTo = -1;
  // A registered procedure whose format also has a codec is read through the codec.
  if (regProc && !codec) codec = RegisteredCodec(format);
  if (regProc && !codec) {
    (*regProc)(stream, bitmap_, Params, false, progress);
  } else {
    TReadCall call{stream, bitmap_, Params, progress};
    call.AlphaMask = mask_;
    const int64_t start = stream.Position();
    // Stream loads start with unknown data length, except where a header block or the PCX reader
    // sets one below.
    call.DataLength = fileLoad ? stream.Size() - start : 0;
    bool ready = true;
    if (!fileLoad && format == oxffTIFF && StreamHeaders) {
      THeaderBlock h = ReadHeaderBlock(stream);
      // A 5-byte compare includes the terminator, so the tag must be exactly TIFF. Otherwise the
      // load is aborted without reading.
      if (!h.ok || std::strncmp(h.tag, "TIFF", 5) != 0) ready = false;
      else restoreTo = start + 12 + int64_t(h.length);
    } else if (!fileLoad && format == oxffPCX) {
      const int64_t rest = stream.Size() - start;
      call.DataLength = rest;
      if (StreamHeaders) {
        THeaderBlock h = ReadHeaderBlock(stream);
        // Any tag beginning with PCX is accepted; the full 12-byte block is read only for PCX2.
        if (!h.ok || std::strncmp(h.tag, "PCX", 3) != 0) {
          ready = false;
        } else if (std::strncmp(h.tag, "PCX2", 5) == 0) {
          // The block's length is untrusted: never more than the stream holds.
          call.DataLength = std::min<int64_t>(h.length, std::max<int64_t>(0, rest - 12));
          restoreTo = start + 12 + call.DataLength;
        } else {
          // The shorter PCX header is 4 bytes, so the position is moved back to just after it,
          // since 12 bytes were consumed.
          stream.SetPosition(start + 4);
          call.DataLength = std::max<int64_t>(0, rest - 4);
        }
      }
    } else if (!fileLoad && format == oxffJPEG) {
      // The JPEG block is optional. Without it the stream is rewound and the data length stays 0.
      THeaderBlock h = ReadHeaderBlock(stream);
      if (h.ok && std::strncmp(h.tag, "JFIF", 5) == 0) {
        call.DataLength = std::min<int64_t>(h.length, std::max<int64_t>(0, stream.Size() - start - 12));
        restoreTo = start + 12 + call.DataLength;
      } else {
        stream.SetPosition(start);
      }
    }
    // Files and plain streams count TIFF offsets from the data's start; with header blocks they count
    // from the stream's start, as the writer puts them.
    call.RelativeOffsets = fileLoad || !StreamHeaders;
    // The codec never runs on a stream whose header block is wrong; Aborted reports the failure.
    if (!ready) {
      Aborted = true;
      return;
    }
    Failure = RunCodecRead(*codec, format, call);
    // Reading resumes after the block however much the codec consumed, so several pictures can
    // follow one another in a stream.
    if (restoreTo >= 0) stream.SetPosition(restoreTo);
  }
  // What changes the picture after the reader must first stop a save that writes while this reads.
  const bool adjustDpi = AutoAdjustDPI && ResolutionGivesPixelShape(format);
  const bool orient = format != oxffTIFF && OrientsLoads() && OrientationTurns(Params.ExifOrientation);
  if (Aborted || adjustDpi || orient) progress.SpoilRows();
  // A picture cut short keeps its rows: the missing ones are filled, and how many arrived is
  // recorded.
  if (Aborted && progress.PartialPicture() && bitmap_) {
    progress.FillMissingRows(*bitmap_);
    Partial = true;
    RowsRead = progress.RowsDelivered;
    RowsExpected = progress.PictureRows;
  }
  // Square pixels come before orientation; AdjustDpi recognises TIFF pages already turned by their
  // reader.
  if (adjustDpi) AdjustDpi();
  if (orient) OrientLoaded();
  // Formats without transparency get a fully opaque mask, replacing whatever the mask held before.
  if (OpaqueFormat(format) && mask_ && bitmap_ && !bitmap_->Empty()) mask_->AllocateFull(bitmap_->Width(), bitmap_->Height());
  Params.FileName = file;
  Params.FileType = format;
  if (holder_) {
    holder_->SetHolderResolution(Params.DpiX, Params.DpiY);
    holder_->SetHolderColourProfile(Params.IccProfile);
  }
  ImageChanged();
  // The GIF's transparent colour, when it has one, otherwise its background colour, becomes the
  // view's background.
  if (format == oxffGIF) SetBackground(ColorOf(Params.GifTransparent ? Params.GifTransparentColor : Params.GifBackgroundColor));
  if (format == oxffPNG) SetBackground(ColorOf(Params.PngBackground));
}

void TOrvexIO::OrientLoaded() {
  const int o = Params.ExifOrientation;
  // When nothing is turned, OrientedFrom stays upright and the parameters are left alone.
  if (!bitmap_ || bitmap_->Empty() || !OrientUpright(*bitmap_, mask_, o)) return;
  OrientedFrom = o;
  // Orientations that turn a quarter swap the recorded size and resolutions to match the turned
  // pixels.
  if (OrientationSwapsSides(o)) {
    std::swap(Params.Width, Params.Height);
    std::swap(Params.DpiX, Params.DpiY);
  }
  // A thumbnail of width 0 or 1 is left unturned.
  if (Params.ExifThumbnail.Width() > 1) OrientUpright(Params.ExifThumbnail, nullptr, o);
  // The block a save writes back describes the turned pixels, so that no reader turns them twice.
  for (int i = 0; i < Params.JpegMarkers.Count(); ++i) {
    const auto data = Params.JpegMarkers.MarkerData(i);
    if (Params.JpegMarkers.MarkerType(i) != kExifMarker || !IsExifBlock(data.data(), data.size())) continue;
    std::vector<uint8_t> block(data.begin(), data.end());
    if (SetExifValues(block, {{kExifTagOrientation, kOrientationUpright}}))
      Params.JpegMarkers.Replace(i, kExifMarker, block.data(), block.size());
    break;
  }
}

void TOrvexIO::LoadFileAs(const std::string& fileName, TOXFileFormat format) {
  BeginOperation();
  if (!bitmap_) return;
  // Metafiles go to the importer; -1 for both sides asks for their natural size.
  if (format == oxffWMF || format == oxffEMF) {
    ImportMetafile(fileName, -1, -1);
    return;
  }
  const TBuiltInCodec* codec = BuiltInCodec(format);
  if (!codec || !codec->Read) {
    // A codec not built into this library fails like an unknown format.
    Aborted = true;
    return;
  }
  // Cleared only once a codec is known, so a refused format leaves the previous metadata.
  ClearExifAndMarkers(Params);
  TOXFileStream stream(fileName, fmOpenRead);
  RunLoad(format, stream, fileName, codec, nullptr);
}

void TOrvexIO::LoadStreamAs(TOXStream& stream, TOXFileFormat format) {
  BeginOperation();
  // Stream loads cannot import metafiles, since the importer takes a file name.
  if (!bitmap_) return;
  const TBuiltInCodec* codec = BuiltInCodec(format);
  if (!codec || !codec->Read || format == oxffWMF || format == oxffEMF) {
    Aborted = true;
    return;
  }
  ClearExifAndMarkers(Params);
  RunLoad(format, stream, std::string(), codec, nullptr);
}

void TOrvexIO::LoadFromFile(const std::string& fileName) {
  if (!bitmap_ || fileName.empty()) return;
  // A known extension uses the built-in codec. Any other extension is looked up in the registry
  // without its dot.
  TOXFileFormat f = LoadFormatOfExtension(LowerExtension(fileName));
  if (f != oxffUnknown) {
    LoadFileAs(fileName, f);
    return;
  }
  BeginOperation();
  std::string ext = LowerExtension(fileName);
  // An extension of just a dot is not looked up.
  const TOXFileFormatInfo* rec = ext.size() > 1 ? FindFormatByExtension(ext.substr(1)) : nullptr;
  if (!rec || !rec->ReadProc) {
    Aborted = true;
    return;
  }
  ClearExifAndMarkers(Params);
  TOXRegReadProc proc = rec->ReadProc;
  TOXFileStream stream(fileName, fmOpenRead);
  RunLoad(rec->FormatId, stream, fileName, nullptr, &proc);
}

const TOXFileFormatInfo* TOrvexIO::RegisteredReader(TOXFileFormat format) {
  // Resets the operation and the parameters before the format is checked, so a refused format
  // leaves no trace of the last file.
  BeginOperation();
  ClearExifAndMarkers(Params);
  Params.FileName.clear();
  Params.FileType = oxffUnknown;
  const TOXFileFormatInfo* rec = FindFormatById(format);
  if (!rec || !rec->ReadProc || !bitmap_) {
    Aborted = true;
    return nullptr;
  }
  Params.FileType = rec->FormatId;
  return rec;
}

void TOrvexIO::LoadFromFileFormat(const std::string& fileName, TOXFileFormat format) {
  // Every format value from oxffTIFF to oxffPXM is taken as built in; the check depends on the
  // order of the enumeration.
  if (format >= oxffTIFF && format <= oxffPXM) {
    LoadFileAs(fileName, format);
    return;
  }
  const TOXFileFormatInfo* rec = RegisteredReader(format);
  if (!rec) return;
  TOXRegReadProc proc = rec->ReadProc;
  TOXFileStream stream(fileName, fmOpenRead);
  RunLoad(rec->FormatId, stream, fileName, nullptr, &proc);
}

void TOrvexIO::LoadFromStreamFormat(TOXStream& stream, TOXFileFormat format) {
  // Metafiles are kept off the built-in stream path and go to the registry instead.
  if (format >= oxffTIFF && format <= oxffPXM && format != oxffWMF && format != oxffEMF) {
    LoadStreamAs(stream, format);
    return;
  }
  const TOXFileFormatInfo* rec = RegisteredReader(format);
  if (!rec) return;
  TOXRegReadProc proc = rec->ReadProc;
  RunLoad(rec->FormatId, stream, std::string(), nullptr, &proc);
}

void TOrvexIO::LoadFromStream(TOXStream& stream) {
  LoadFromStreamFormat(stream, DetectStreamFormat(stream));
}

// ---------------------------------------------------------------------------------------------- saving

void TOrvexIO::WriteStream(TOXStream& stream, TOXFileFormat format, const TOXRegWriteProc* regProc) {
  // The caller's DIB is reduced to the two depths every writer takes.
  if (bitmap_->PixelFormat() != gfx::TPixelFormat::pf24bit && bitmap_->PixelFormat() != gfx::TPixelFormat::pf1bit)
    bitmap_->SetPixelFormat(gfx::TPixelFormat::pf24bit);
  TProgressRec progress;
  PrepareProgress(progress);
  // With a registered procedure, the registry's codec is preferred when the format has one.
  const TBuiltInCodec* codec = regProc ? RegisteredCodec(format) : BuiltInCodec(format);
  if (regProc && !codec) {
    (*regProc)(stream, *bitmap_, Params, progress);
    return;
  }
  if (!codec || !codec->Write) {
    Aborted = true;
    return;
  }
  // IPTC changes must be in the markers before the JPEG writer reads them.
  if (format == oxffJPEG) StoreIptcMarker(Params);
  const bool block = StreamHeaders && HasHeaderBlock(format);
  const int64_t start = stream.Position();
  // A placeholder block with a zero tag and length reserves the 12 bytes. It is rewritten once the
  // data's size is known.
  if (block) WriteHeaderBlock(stream, "\0\0\0\0", 0);
  Failure = RunCodecWrite(*codec, format, stream, *bitmap_, Params, progress, mask_);
  // For a PCX save that aborted, the placeholder is left as written.
  if (block && !(format == oxffPCX && Aborted)) {
    const int64_t end = stream.Position();
    stream.SetPosition(start);
    // The length excludes the block itself. With start = 0 and end = 5012 it is 5000.
    WriteHeaderBlock(stream, HeaderTag(format), uint32_t(end - start - 12));
    stream.SetPosition(end);
  }
}

bool TOrvexIO::ShowParamsDialog(int pages) {
  if (!bitmap_ || bitmap_->Empty() || !ParamsDialogHook) return false;
  // The dialog shows the two depths every writer takes; only that conversion changes the holder's picture.
  const bool convert =
      bitmap_->PixelFormat() != gfx::TPixelFormat::pf24bit && bitmap_->PixelFormat() != gfx::TPixelFormat::pf1bit;
  // Only this conversion changes the picture, so ImageChanged is raised only when it happened.
  if (convert) bitmap_->SetPixelFormat(gfx::TPixelFormat::pf24bit);
  const bool ok = ParamsDialogHook(*this, pages);
  if (convert) ImageChanged();
  return ok;
}

void TOrvexIO::SaveToStreamFormat(TOXStream& stream, TOXFileFormat format) {
  BeginOperation();
  if (!bitmap_) return;
  // Built-in formats skip the registry; any other format needs a registered writer, or the save
  // aborts.
  if (format >= oxffTIFF && format <= oxffPXM) {
    WriteStream(stream, format, nullptr);
    return;
  }
  const TOXFileFormatInfo* rec = FindFormatById(format);
  if (!rec || !rec->WriteProc) {
    Aborted = true;
    return;
  }
  TOXRegWriteProc proc = rec->WriteProc;
  WriteStream(stream, format, &proc);
}

void TOrvexIO::SaveToFile(const std::string& fileName) {
  if (!bitmap_ || fileName.empty()) return;
  BeginOperation();
  std::string ext = LowerExtension(fileName);
  TOXFileFormat f = SaveFormatOfExtension(ext);
  TOXRegWriteProc proc;
  // An extension the library does not know is looked up in the registry, and the parameters take
  // that format and file name.
  if (f == oxffUnknown) {
    const TOXFileFormatInfo* rec = ext.size() > 1 ? FindFormatByExtension(ext.substr(1)) : nullptr;
    if (!rec || !rec->WriteProc) {
      Aborted = true;
      return;
    }
    f = rec->FormatId;
    proc = rec->WriteProc;
    Params.FileType = rec->FormatId;
    Params.FileName = fileName;
  } else {
    // Checked before the writer is created.
    const TBuiltInCodec* codec = BuiltInCodec(f);
    if (!codec || !codec->Write) {
      Aborted = true;  // no file is created for a format this library cannot write
      return;
    }
  }
  // The target is replaced only by a complete file: a failed save leaves it as it was.
  TSafeFileWriter writer(fileName);
  WriteStream(writer.Stream(), f, proc ? &proc : nullptr);
  // Only a save that did not abort replaces the file.
  if (Aborted)
    writer.Discard();
  else
    writer.Commit();
}

// ---------------------------------------------------------------------------------------------- params only

void TOrvexIO::ReadParamsOnly(TOXStream& stream, TOXFileFormat format, int64_t dataLength) {
  // There is no progress callback here, only the abort flag, so a reader can still stop early.
  TProgressRec progress;
  progress.Aborted = &Aborted;
  if (format >= oxffTIFF && format <= oxffPXM) {
    const TBuiltInCodec* codec = BuiltInCodec(format);
    if (!codec || !codec->Read || format == oxffWMF || format == oxffEMF) {
      Aborted = true;
      return;
    }
    // A null bitmap together with ParamsOnly asks the codec for the parameters alone.
    TReadCall call{stream, nullptr, Params, progress};
    call.ParamsOnly = true;
    call.DataLength = dataLength;
    Failure = RunCodecRead(*codec, format, call);
    return;
  }
  const TOXFileFormatInfo* rec = FindFormatById(format);
  // A registry codec is preferred. Otherwise the procedure is called with the flag that RunLoad
  // passes as false.
  if (rec && rec->Codec) {
    TReadCall call{stream, nullptr, Params, progress};
    call.ParamsOnly = true;
    call.DataLength = dataLength;
    Failure = RunCodecRead(*rec->Codec, format, call);
  } else if (rec && rec->ReadProc) {
    rec->ReadProc(stream, nullptr, Params, true, progress);
  }
}

void TOrvexIO::ReadParamsFromFileFormat(const std::string& fileName, TOXFileFormat format) {
  // The format is set first and reset to unknown on abort or exception; the file name is recorded
  // either way.
  Params.FileType = format;
  ClearExifAndMarkers(Params);
  BeginOperation();
  try {
    TOXFileStream stream(fileName, fmOpenRead);
    // File reads pass the whole file size as the data length; stream reads pass 0.
    ReadParamsOnly(stream, format, stream.Size());
    if (Aborted) Params.FileType = oxffUnknown;
  } catch (...) {
    Params.FileType = oxffUnknown;
  }
  Params.FileName = fileName;
}

void TOrvexIO::ReadParamsFromStreamFormat(TOXStream& stream, TOXFileFormat format) {
  Params.FileType = format;
  ClearExifAndMarkers(Params);
  BeginOperation();
  try {
    ReadParamsOnly(stream, format, 0);
    if (Aborted) Params.FileType = oxffUnknown;
  } catch (...) {
    Params.FileType = oxffUnknown;
  }
}

void TOrvexIO::ReadParamsFromFile(const std::string& fileName) {
  // Detection here also checks the extension, so content that disagrees with the file's name reads
  // as unknown.
  ReadParamsFromFileFormat(fileName, DetectFileFormat(fileName, true));
}

void TOrvexIO::ReadParamsFromStream(TOXStream& stream) {
  TOXFileFormat f = DetectStreamFormat(stream);
  ReadParamsFromStreamFormat(stream, f);
}

// ---------------------------------------------------------------------------------------------- square pixels

void TOrvexIO::AdjustDpi() {
  TIOParamsVals& p = Params;
  // Square, missing or negative resolutions leave the picture as it is.
  if (!bitmap_ || bitmap_->Empty() || p.DpiX == p.DpiY || p.DpiX <= 0 || p.DpiY <= 0) return;
  // A TIFF page turned by its orientation holds the stored axes swapped; the resolutions belong to those.
  const int w = bitmap_->Width(), h = bitmap_->Height();
  // The bitmap counts as turned when its sides equal the recorded size swapped. A square picture
  // never counts, because then the swap shows nothing.
  const bool turned = w != h && w == p.Height && h == p.Width;
  const int dpiX = turned ? p.DpiY : p.DpiX, dpiY = turned ? p.DpiX : p.DpiY;
  // Real non-square pixels differ by a small factor (fax: about 2); a side stretched more than 16 times comes
  // from a damaged resolution field and would only blow a small file up into a huge picture. Skipped too when
  // the square-pixel size would be empty or too large to hold.
  const bool tall = !(h < w);
  // Only one side is stretched. For a fax page of 1728 x 1100 at 204 x 98 dpi, the height becomes
  // 1100 / 98 * 204 = 2289, and both resolutions become 204.
  const double side = tall ? double(w) / dpiX * dpiY : double(h) / dpiY * dpiX;
  // Written as !(side >= 1) so a NaN side is refused as well.
  if (!(side >= 1) || side > double(kMaxDpiStretch) * (tall ? w : h)) return;
  const int newW = tall ? int(side) : w, newH = tall ? h : int(side);
  if (newW < 1 || newH < 1 || !gfx::ImageSizeAllowed(newW, newH, 24)) return;
  gfx::TDib resized;
  if (!Resample(*bitmap_, resized, newW, newH, rfFastLinear)) return;
  // Only an 8-bit mask is scaled with the picture. Materialize first fills its data so it can be
  // read directly.
  if (mask_ && mask_->BitsPerPixel == 8 && mask_->Width > 0 && mask_->Height > 0) {
    TOXMask scaled;
    scaled.Allocate(newW, newH, 8);
    mask_->Materialize();
    FastLinearAlpha(mask_->Data.data(), mask_->Width, mask_->Height, mask_->RowLength, scaled.Data.data(), newW, newH,
                    scaled.RowLength);
    scaled.X1 = 0, scaled.Y1 = 0, scaled.X2 = newW - 1, scaled.Y2 = newH - 1;
    mask_->Assign(&scaled);
  }
  bitmap_->Assign(resized);
  // The resolution of the side that was not stretched becomes the resolution of both.
  p.DpiX = p.DpiY = tall ? dpiY : dpiX;
  // The parameters keep the stored axes.
  if (tall != turned) p.Width = tall ? newW : newH;
  else p.Height = tall ? newW : newH;
}

// ---------------------------------------------------------------------------------------------- metafiles

void TOrvexIO::ImportMetafile(const std::string& fileName, int width, int height) {
  BeginOperation();
  // A zero side imports nothing and does not set Aborted.
  if (width == 0 || height == 0 || !bitmap_) return;
  ClearExifAndMarkers(Params);
  int natW = 0, natH = 0;
  bool enhanced = false;
  std::function<void(gfx::TDib&)> draw;
  if (!MetafileImporter.Load || !MetafileImporter.Load(fileName, Params.ScreenDpiX, Params.ScreenDpiY, natW, natH, enhanced, draw)) {
    Aborted = true;
    return;
  }
  int64_t w = width, h = height;
  if (width < 0 || height < 0) {
    // Proportional sizes divide by the natural size: refuse a metafile without one.
    if (natW <= 0 || natH <= 0) {
      Aborted = true;
      return;
    }
    if (width < 0 && height < 0) {
      w = natW;
      h = natH;
    } else if (width < 0) {
      // One side given, the other follows the natural ratio. A height of 300 for a 400 x 200
      // metafile gives a width of 600.
      w = int64_t(height) * natW / natH;
    } else {
      h = int64_t(width) * natH / natW;
    }
  }
  if (w <= 0 || h <= 0) {
    Aborted = true;
    return;
  }
  // The longer side is capped at 2800, keeping the ratio. 5600 x 1400 becomes 2800 x 700.
  if (w > 2800 || h > 2800) {
    if (w >= h) {
      h = h * 2800 / w;
      w = 2800;
    } else {
      w = w * 2800 / h;
      h = 2800;
    }
  }
  // The bitmap is made one pixel smaller on each side, so both sides must be at least 2.
  if (w - 1 < 1 || h - 1 < 1) {
    Aborted = true;
    return;
  }
  bitmap_->SetPixelFormat(gfx::TPixelFormat::pf24bit);
  bitmap_->SetSize(int(w - 1), int(h - 1));
  Params.FileName = fileName;
  Params.FileType = enhanced ? oxffEMF : oxffWMF;
  Params.BitsPerSample = 8;
  Params.SamplesPerPixel = 3;
  Params.Width = bitmap_->Width();
  Params.Height = bitmap_->Height();
  Params.DpiX = Params.ScreenDpiX;
  Params.DpiY = Params.ScreenDpiY;
  Params.FreeColorMap();
  if (holder_) holder_->SetHolderResolution(Params.DpiX, Params.DpiY);
  const gfx::TColor bg = Background();
  // The background is painted first, so parts the metafile leaves undrawn show it.
  for (int y = 0; y < bitmap_->Height(); ++y) {
    uint8_t* row = bitmap_->ScanLine(y);
    for (int x = 0; x < bitmap_->Width(); ++x) {
      row[3 * x] = gfx::BlueOf(bg);
      row[3 * x + 1] = gfx::GreenOf(bg);
      row[3 * x + 2] = gfx::RedOf(bg);
    }
  }
  draw(*bitmap_);
  // Metafiles carry no alpha, so the mask becomes fully opaque.
  if (mask_) mask_->AllocateFull(bitmap_->Width(), bitmap_->Height());
  ImageChanged();
}

// ---------------------------------------------------------------------------------------------- detection

TOXFileFormat DetectStreamFormat(TOXStream& stream) {
  int64_t pos = 0;
  try {
    pos = stream.Position();
    const int64_t size = stream.Size();
    auto restore = [&] { stream.SetPosition(pos); };
    // Registered detectors run before the built-in tests, and the position is restored after each
    // one, so every test starts from the same place.
    for (const auto& rec : FileFormatRegistry()) {
      if (!rec.DetectProc) continue;
      bool hit = rec.DetectProc(stream);
      restore();
      if (hit) return rec.FormatId;
    }
    // Zeroed so that a stream shorter than 16 bytes compares against zeros.
    uint8_t b[16] = {};
    stream.Read(b, sizeof b);
    restore();
    auto starts = [&](const char* s, size_t n) { return std::memcmp(b, s, n) == 0; };
    // The header blocks this component puts before a picture in a stream.
    if (size > 12 && starts("JFIF\0", 5)) return oxffJPEG;
    if (size > 12 && starts("PCX2\0", 5)) return oxffPCX;
    // This is the 4-byte form that RunLoad skips for a tag other than PCX2.
    if (size > 4 && starts("PCX\0", 4)) return oxffPCX;
    if (size > 12 && starts("TIFF\0", 5)) return oxffTIFF;
    // Built-in codecs are tried in DetectionOrder, and the first hit wins.
    for (TOXFileFormat f : DetectionOrder()) {
      const TBuiltInCodec* c = BuiltInCodec(f);
      if (!c || !c->Detect) continue;
      const bool hit = c->Detect(stream);
      restore();
      if (hit) return f;
    }
  } catch (...) {
    // After an exception the position is restored as far as possible, and the format reads as
    // unknown.
    try {
      stream.SetPosition(pos);
    } catch (...) {
    }
  }
  return oxffUnknown;
}

TOXFileFormat DetectFileFormat(const std::string& fileName, bool useExtension) {
  TOXFileFormat f = oxffUnknown;
  try {
    TOXFileStream stream(fileName, fmOpenRead);
    f = DetectStreamFormat(stream);
  } catch (...) {
    return oxffUnknown;
  }
  // Without the extension check, the content alone decides.
  if (!useExtension) return f;
  std::string ext = LowerExtension(fileName);
  const TOXFileFormatInfo* rec = ext.size() > 1 ? FindFormatByExtension(ext.substr(1)) : nullptr;
  // An extension the registry does not know gives unknown, even when the content was recognised.
  if (!rec) return oxffUnknown;
  // The icon and cursor tests cannot tell the two apart: the extension decides.
  if (f == oxffICO || f == oxffCUR) return rec->FormatId;
  return f == rec->FormatId ? f : oxffUnknown;
}

int FrameCountOf(const TIOParamsVals& p) {
  // All animated formats keep their frame count in GifImageCount. A count of 0 still reports one
  // frame.
  if (p.FileType == oxffGIF || p.FileType == oxffVideo || p.FileType == oxffPNG || p.FileType == oxffWebP ||
      p.FileType == oxffJXL)
    return std::max(p.GifImageCount, 1);
  if (p.FileType == oxffTIFF) return std::max(p.TiffImageCount, 1);
  return 1;
}

std::string DescribeParams(const TIOParamsVals& p) {
  const TOXFileFormatInfo* rec = FindFormatById(p.FileType);
  if (!rec) return {};
  std::string s = rec->Description + " (" + FormatExtension(p.FileType, 0) + ")";
  switch (p.FileType) {
    case oxffTIFF: {
      static const char* names[] = {" Uncompressed", " Huffman", " Group 3 Fax", " Group 3 Fax 2D", " Group 4 Fax",
                                    " LZW", " Jpeg v.5", " Jpeg", " PackBits RLE"};
      // Values past the end of a name table add nothing to the description.
      if (p.TiffCompression <= 8) s += names[p.TiffCompression];
      break;
    }
    case oxffGIF:
      if (p.GifInterlaced) s += " Interlaced";
      break;
    case oxffJPEG: {
      static const char* names[] = {"", " Gray level", " YCbCr", " CMYK", " YCbCrK"};
      if (p.JpegColorSpace <= 4) s += names[p.JpegColorSpace];
      break;
    }
    case oxffPCX:
      if (!p.PcxCompressed) s += " Uncompressed";
      break;
    case oxffBMP: {
      static const char* names[] = {" ver.1", " ver.3", " OS/2 v.1", " OS/2 v.2"};
      if (p.BmpVersion <= 3) s += names[p.BmpVersion];
      break;
    }
    case oxffPNG:
      if (p.PngInterlaced) s += " Interlaced";
      break;
    case oxffTGA:
      s += p.TgaCompressed ? " Compressed" : " Uncompressed";
      break;
    default:
      break;
  }
  return s;
}

}  // namespace ox
