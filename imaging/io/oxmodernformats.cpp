// Registry entries of the formats over outside libraries: each codec file gives its codec, empty when the
// library was not there at build time.
#include "imaging/io/oxmodernformats.h"

#include "imaging/io/AVIFFilt.h"
#include "imaging/io/HEIFFilt.h"
#include "imaging/io/JXLFilt.h"
#include "imaging/io/RAWFilt.h"
#include "imaging/io/VideoFrames.h"
#include "imaging/io/WebPFilt.h"

namespace ox {

namespace {

// The procedures run the codec without the holder's alpha plane, for callers that use the registry alone.
TOXFileFormatInfo Entry(TOXFileFormat id, const char* description, const char* extensions, TBuiltInCodec codec) {
  TOXFileFormatInfo info;
  info.FormatId = id;
  info.Description = description;
  info.Extensions = extensions;
  auto shared = std::make_shared<const TBuiltInCodec>(std::move(codec));
  info.Codec = shared;
  info.ReadProc = [shared](TOXStream& s, gfx::TDib* dib, TIOParamsVals& p, bool paramsOnly, TProgressRec& progress) {
    TReadCall call{s, dib, p, progress};
    call.ParamsOnly = paramsOnly || !dib;
    shared->Read(call);
  };
  if (shared->Write)
    info.WriteProc = [shared](TOXStream& s, gfx::TDib& dib, TIOParamsVals& p, TProgressRec& progress) {
      shared->Write(s, dib, p, progress, nullptr);
    };
  info.DetectProc = shared->Detect;
  return info;
}

}  // namespace

std::vector<TOXFileFormatInfo> ModernFormats() {
  std::vector<TOXFileFormatInfo> list;
  auto add = [&](TOXFileFormat id, const char* description, const char* extensions, TBuiltInCodec codec) {
    if (codec.Read) list.push_back(Entry(id, description, extensions, std::move(codec)));
  };
  add(oxffWebP, "WebP Image", "WEBP", WebPCodec());
  add(oxffHEIF, "HEIF Image", "HEIC;HEIF;HIF", HeifCodec(false));
  // libavif reads AVIF a third faster than libheif, which stands in when it is missing.
  TBuiltInCodec avif = AvifCodec();
  add(oxffAVIF, "AV1 Image File", "AVIF", avif.Read ? std::move(avif) : HeifCodec(true));
  add(oxffJXL, "JPEG XL Image", "JXL", JxlCodec());
  add(oxffRAW, "Camera RAW", "DNG;CR2;CR3;NEF;NRW;ARW;SR2;ORF;RAF;RW2;PEF;SRW;ERF;KDC;3FR;MRW", RawCodec());
  add(oxffVideo, "Video", "AVI;MP4;M4V;MOV;MKV;WEBM;3GP", VideoCodec());
  return list;
}

}  // namespace ox
