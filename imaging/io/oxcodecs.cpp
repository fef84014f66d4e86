// Binds each built-in format to its codec functions.
#include "imaging/io/oxcodecs.h"

#include <array>
#include <string>
#include <vector>

#include "imaging/io/BMPFilt.h"
#include "imaging/io/GIFFilt.h"
#include "imaging/io/ICOFilt.h"
#include "imaging/io/JPEGFilt.h"
#include "imaging/io/PXMFilt.h"
#include "imaging/io/PCXFilt.h"
#include "imaging/io/PNGFilt.h"
#include "imaging/io/TGAFilt.h"
#include "imaging/io/TIFFFilt.h"

namespace ox {

namespace {

// Builds a 13-slot table indexed by TOXFileFormat. A slot that is never assigned keeps empty Read,
// Write and Detect functions, and BuiltInCodec reports it as null.
std::array<TBuiltInCodec, 13> MakeTable() {
  std::array<TBuiltInCodec, 13> t{};
  // JpegReadMetadata runs after the reader returns, on the same Params record the reader filled.
  t[oxffJPEG].Read = [](TReadCall& c) {
    ReadJpegStream(c.Stream, c.Bitmap, c.Params, c.ParamsOnly, c.Progress);
    JpegReadMetadata(c.Params);
  };
  // Only the PNG and GIF writers receive the alpha mask. Every other writer here drops it.
  t[oxffJPEG].Write = [](TOXStream& s, gfx::TDib& d, TIOParamsVals& p, TProgressRec& r, TOXMask*) {
    WriteJpegStream(s, d, p, r);
  };
  t[oxffJPEG].Detect = [](TOXStream& s) { return JpegFindSOI(s) >= 0; };

  t[oxffPNG].Read = [](TReadCall& c) { ReadPNGStream(c.Stream, c.Bitmap, c.Params, c.AlphaMask, c.ParamsOnly, c.Progress); };
  t[oxffPNG].Write = [](TOXStream& s, gfx::TDib& d, TIOParamsVals& p, TProgressRec& r, TOXMask* m) {
    WritePNGStream(s, d, p, m, r);
  };
  // Short streams are refused before IsPNGStream looks at them: the stream must hold more than 8
  // bytes.
  t[oxffPNG].Detect = [](TOXStream& s) { return s.Size() > 8 && IsPNGStream(s); };

  // For example, with DataLength 0, stream size 1000 and position 100, the reader gets a length of
  // 900.
  t[oxffPCX].Read = [](TReadCall& c) {
    // Without a known length the data runs to the end of the stream.
    const int64_t length = c.DataLength > 0 ? c.DataLength : c.Stream.Size() - c.Stream.Position();
    ReadPcxStream(c.Stream, c.Bitmap, c.Params, c.ParamsOnly, c.Progress, length);
  };
  t[oxffPCX].Write = [](TOXStream& s, gfx::TDib& d, TIOParamsVals& p, TProgressRec& r, TOXMask*) {
    WritePcxStream(s, d, p, r);
  };

  t[oxffPCX].Detect = [](TOXStream& s) { return IsPCXStream(s); };

  t[oxffTGA].Read = [](TReadCall& c) { ReadTgaStream(c.Stream, c.Bitmap, c.Params, c.ParamsOnly, c.Progress); };
  t[oxffTGA].Write = [](TOXStream& s, gfx::TDib& d, TIOParamsVals& p, TProgressRec& r, TOXMask*) {
    WriteTgaStream(s, d, p, r);
  };
  t[oxffTGA].Detect = [](TOXStream& s) { return TryTGA(s); };

  // TIFF's writer is set here, and its Detect and Read are set further down. All slots are filled
  // before the table is returned, so the order does not matter.
  t[oxffTIFF].Write = [](TOXStream& s, gfx::TDib& d, TIOParamsVals& p, TProgressRec& r, TOXMask*) {
    TIFFWriteStream(s, d, r, p);
  };

  // BMP gets DataLength as it stands, 0 included. There is no rest-of-stream substitute as PCX
  // has.
  t[oxffBMP].Read = [](TReadCall& c) {
    BMPReadStream(c.Stream, c.Bitmap, c.DataLength, c.ParamsOnly, c.Progress, c.Params);
  };
  t[oxffBMP].Detect = [](TOXStream& s) { return IsBMPStream(s); };
  t[oxffBMP].Write = [](TOXStream& s, gfx::TDib& d, TIOParamsVals& p, TProgressRec& r, TOXMask*) {
    BMPWriteStream(s, d, p, r);
  };
  // ICO and CUR have no writer. Calling an empty std::function throws, so callers must check Write
  // before calling RunCodecWrite.
  t[oxffICO].Read = [](TReadCall& c) {
    ICOReadStream(c.Stream, c.Bitmap, c.Params, c.AlphaMask, c.Progress, c.ParamsOnly);
  };
  t[oxffICO].Detect = [](TOXStream& s) { return IsICOStream(s); };
  t[oxffCUR].Read = [](TReadCall& c) {
    CURReadStream(c.Stream, c.Bitmap, c.Params, c.AlphaMask, c.Progress, c.ParamsOnly);
  };
  t[oxffCUR].Detect = [](TOXStream& s) { return IsCURStream(s); };
  t[oxffPXM].Read = [](TReadCall& c) { PXMReadStream(c.Stream, c.Bitmap, c.Params, c.ParamsOnly, c.Progress); };
  t[oxffPXM].Write = [](TOXStream& s, gfx::TDib& d, TIOParamsVals& p, TProgressRec& r, TOXMask*) {
    PXMWriteStream(s, d, p, r);
  };
  t[oxffPXM].Detect = [](TOXStream& s) { return IsPXMStream(s); };

  // The GIF reader writes the file's image count into Params.GifImageCount through this pointer.
  t[oxffGIF].Read = [](TReadCall& c) {
    ReadGifStream(c.Stream, c.Bitmap, &c.Params.GifImageCount, c.AlphaMask, c.ParamsOnly, c.Progress, c.Params);
  };
  t[oxffGIF].Detect = [](TOXStream& s) { return IsGIFStream(s); };
  t[oxffGIF].Write = [](TOXStream& s, gfx::TDib& d, TIOParamsVals& p, TProgressRec& r, TOXMask* m) {
    WriteGifStream(s, d, p, r, m);
  };

  t[oxffTIFF].Detect = [](TOXStream& s) { return HasTIFFByteOrderMark(s); };
  // The reader fills the page count, but it is discarded here.
  t[oxffTIFF].Read = [](TReadCall& c) {
    int pages = 0;
    TIFFReadStream(c.Bitmap, c.Stream, pages, c.RelativeOffsets, c.AlphaMask, c.ParamsOnly, c.Progress, &c.Params);
  };
  // These writers wait for rows through the progress record's row gate.
  for (TOXFileFormat f : {oxffJPEG, oxffTIFF, oxffPXM}) t[f].WriterAwaitsRows = true;
  return t;
}

// The tags are indexed by the enum's value, so their order must follow TOXFileFormat. Out-of-range
// formats yield an empty tag.
const char* FormatTag(TOXFileFormat format) {
  static const char* const tags[] = {"", "TIFF", "GIF", "JPEG", "PCX", "BMP", "ICO", "CUR", "PNG", "WMF", "EMF", "TGA", "PXM"};
  return format > oxffUnknown && format <= oxffPXM ? tags[format] : "";
}

}  // namespace

// The reader reports failure only by aborting the progress record. A reason recorded in the
// TFailureScope during the call wins. Otherwise a cut-short picture reports the row counts, for
// example "PNG: the data ends after row 40 of 100". Anything else gets the generic damaged text.
TCodecFailure RunCodecRead(const TBuiltInCodec& codec, TOXFileFormat format, TReadCall& call) {
  TFailureScope scope;
  codec.Read(call);
  // Nothing recorded in the scope is returned unless the progress was aborted.
  if (!call.Progress.IsAborted()) return {};
  if (scope.Failure()) return scope.Failure();
  const std::string tag = FormatTag(format);
  if (call.Progress.DataEnded)
    return {TFailureKind::Damaged, tag + ": the data ends after row " + std::to_string(call.Progress.RowsDelivered) +
                                       " of " + std::to_string(call.Progress.PictureRows)};
  return {TFailureKind::Damaged, tag + ": damaged, or not a " + tag + " file"};
}

// Works like RunCodecRead, except that a writer has no cut-short case.
TCodecFailure RunCodecWrite(const TBuiltInCodec& codec, TOXFileFormat format, TOXStream& stream, gfx::TDib& dib,
                            TIOParamsVals& params, TProgressRec& progress, TOXMask* mask) {
  TFailureScope scope;
  codec.Write(stream, dib, params, progress, mask);
  if (!progress.IsAborted()) return {};
  if (scope.Failure()) return scope.Failure();
  return {TFailureKind::Damaged, std::string(FormatTag(format)) + ": the picture could not be written"};
}

const std::vector<TOXFileFormat>& DetectionOrder() {
  // Magic numbers first; then the tests that look further into the data, JPEG's wandering start last.
  static const std::vector<TOXFileFormat> order = {oxffGIF, oxffBMP, oxffPCX, oxffTIFF, oxffPNG,
                                                   oxffICO, oxffCUR, oxffTGA, oxffPXM, oxffJPEG};
  return order;
}

// The table is built once, on first use, as a function-local static. Formats outside the tags'
// range, and slots with no function set, give null.
const TBuiltInCodec* BuiltInCodec(TOXFileFormat format) {
  static const std::array<TBuiltInCodec, 13> table = MakeTable();
  if (format <= oxffUnknown || format > oxffPXM) return nullptr;
  const TBuiltInCodec& c = table[size_t(format)];
  return (c.Read || c.Write || c.Detect) ? &c : nullptr;
}

}  // namespace ox
