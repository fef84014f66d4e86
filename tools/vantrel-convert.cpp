// vantrel-convert: reads a picture through the imaging library, applies processing steps, writes it out.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "imaging/io/oxiccprofile.h"
#include "imaging/io/oxio.h"
#include "imaging/io/oxmodernformats.h"
#include "imaging/model/oxplainholder.h"
#include "imaging/proc/oxcolourmanage.h"
#include "imaging/proc/oxgeometry.h"
#include "imaging/proc/oxproc.h"
#include "tools/convert/ConvertFrames.h"
#include "tools/convert/ConvertInfo.h"
#include "tools/convert/ConvertLossless.h"
#include "tools/convert/ConvertOptions.h"
#include "tools/convert/ConvertSetup.h"
#include "tools/convert/ConvertStream.h"

namespace {

constexpr int kExitRead = 1, kExitUsage = 2, kExitWrite = 3;

int Fail(int code, const std::string& message) {
  std::cerr << "vantrel-convert: " << message << "\n";
  return code;
}

// The reason a file cannot be opened for reading, or empty when it can.
std::string OpenProblem(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (::access(name.c_str(), R_OK) != 0) return std::strerror(errno);
  return {};
}

// By extension first; a name whose extension the library does not know is read by its content.
void Load(ox::TOrvexIO& io, const std::string& name) {
  if (ox::LoadFormatOfExtension(ox::LowerExtension(name)) != ox::oxffUnknown || ox::IsKnownFileExtension(name))
    io.LoadFromFile(name);
  else
    io.LoadFromFileFormat(name, ox::DetectFileFormat(name, false));
}

// The EXIF orientation the loads of a JPEG turn it from (1 when none, or when the header is unreadable).
int JpegOrientation(const std::string& name, bool autoOrient) {
  ox::TOrvexIO probe;
  probe.AutoOrient = autoOrient;
  try {
    probe.ReadParamsFromFile(name);
  } catch (const std::exception&) {
    return 1;
  }
  return probe.Aborted || !probe.OrientsLoads() ? 1 : probe.Params.ExifOrientation;
}

bool CanWrite(const std::string& ext) {
  if (ox::TOXFileFormat f = ox::SaveFormatOfExtension(ext); f != ox::oxffUnknown) {
    const ox::TBuiltInCodec* codec = ox::BuiltInCodec(f);
    return codec && codec->Write;
  }
  const ox::TOXFileFormatInfo* rec = ext.size() > 1 ? ox::FindFormatByExtension(ext.substr(1)) : nullptr;
  return rec && rec->WriteProc;
}

// Writers that keep an alpha plane whole.
bool KeepsAlpha(const std::string& outExt) { return outExt == ".png" || outExt == ".webp"; }

// Whether the file's format can hold transparency (by its header; a file that cannot be read: no).
bool MayHaveAlpha(const std::string& name) {
  ox::TOrvexIO probe;
  try {
    probe.ReadParamsFromFile(name);
  } catch (const std::exception&) {
    return false;
  }
  if (probe.Aborted) return false;
  switch (probe.Params.FileType) {
    case ox::oxffJPEG:
    case ox::oxffPXM:
    case ox::oxffPCX:
    case ox::oxffRAW:
    case ox::oxffVideo: return false;
    default: return true;
  }
}

// With alpha, the geometric steps carry the picture's transparency along.
bool RunStep(const vc::TStep& step, gfx::TDib& dib, ox::TOXMask* alpha) {
  const int w = dib.Width(), h = dib.Height();
  ox::TOrvexProc proc;
  proc.AutoUndo = false;
  proc.SetTarget(&dib, alpha);
  dib.Modified = false;
  switch (step.kind) {
    case vc::TStep::Resize: proc.Resample(step.width, step.height, step.filter); break;
    case vc::TStep::Rotate: proc.Rotate(step.angle, true); break;
    case vc::TStep::Flip: proc.Flip(step.horizontal ? 0 : 1); break;
    case vc::TStep::Gray: proc.ConvertToGray(); break;
    case vc::TStep::Negative: proc.Negative(); break;
  }
  return !dib.Empty() && (step.kind != vc::TStep::Resize || (dib.Width() == step.width && dib.Height() == step.height)) &&
         (w > 0 && h > 0);
}

}  // namespace

int main(int argc, char** argv) {
  vc::TOptions options;
  try {
    options = vc::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "vantrel-convert: " << e.what() << "\nTry 'vantrel-convert --help'.\n";
    return kExitUsage;
  }
  if (options.help) {
    std::cout << vc::UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << "vantrel-convert " << VANTREL_VERSION << "\n";
    return 0;
  }
  auto setup = vc::SetupLibrary(argc, argv, options.input);

  const std::string& in = options.input;
  if (std::string problem = OpenProblem(in); !problem.empty())
    return Fail(kExitRead, "cannot read '" + in + "': " + problem);

  // Transparency is read and kept when the output can hold it; otherwise the picture is read composed over
  // its background, as it shows.
  const std::string outExt = ox::LowerExtension(options.output);
  const bool keepAlpha = !options.info && KeepsAlpha(outExt) && MayHaveAlpha(options.input);
  ox::TOXPlainHolder holder;
  gfx::TDib& dib = holder.Picture;
  ox::TOrvexIO io;
  if (keepAlpha)
    io.SetAttachedOrvex(&holder);
  else
    io.SetAttachedBitmap(&dib);
  io.AutoAdjustDPI = options.squarePixels;
  io.AutoOrient = !options.keepOrientation;
  try {
    vc::ApplyParams(options, io.Params, outExt);
  } catch (const std::invalid_argument& e) {
    return Fail(kExitUsage, e.what());
  }

  if (options.info) {
    try {
      if (!vc::PrintInfo(io, in, std::cout)) {
        std::string why = "cannot read '" + in + "': not a picture this program can read";
        if (io.Failure) why += " (" + io.Failure.Text + ")";
        return Fail(kExitRead, why);
      }
    } catch (const std::exception& e) {
      return Fail(kExitRead, "cannot read '" + in + "': " + e.what());
    }
    return 0;
  }

  if (!CanWrite(outExt))
    return Fail(kExitUsage, "cannot write '" + options.output + "': no writer for the extension '" + outExt + "'");

  const std::string inExt = ox::LowerExtension(in);
  if (vc::LosslessTurn(options, inExt, outExt, 1)) {
    const ox::TJpegTurn turn = *vc::LosslessTurn(options, inExt, outExt, JpegOrientation(in, io.AutoOrient));
    std::string why;
    if (ox::TurnJpegLosslessly(in, options.output, turn, why)) return 0;
    // Blocks at the edges that a turn cannot move whole: the picture is decoded and encoded instead.
    std::cerr << "vantrel-convert: '" << in << "' re-encoded, as it cannot be turned losslessly: " << why << "\n";
  }

  std::optional<vc::TStreamedSave> streamed;
  // Rows written as they are read carry no alpha plane.
  if (!keepAlpha && vc::CanStreamSave(options, outExt)) streamed.emplace(io, dib, options, outExt);
  gfx::TDib resized;
  bool resizedWhileLoading = false;
  try {
    if (!keepAlpha && vc::CanStreamResize(options))
      resizedWhileLoading = vc::LoadAndResize(io, dib, options.steps.front(), [&] { Load(io, in); }, resized);
    else
      Load(io, in);
  } catch (const std::exception& e) {
    return Fail(kExitRead, "cannot read '" + in + "': " + e.what());
  }
  const bool written = streamed && streamed->Finish(!io.Partial && !io.Aborted && !dib.Empty());
  // A cut file is not converted: the output would pass for the whole picture.
  if (io.Partial)
    return Fail(kExitRead, "cannot read '" + in + "': the data ends after row " + std::to_string(io.RowsRead) +
                               " of " + std::to_string(io.RowsExpected));
  if (io.Aborted || dib.Empty()) {
    // What the codec said: an unsupported feature is not damage, so it is not called that.
    if (io.Failure.Kind == ox::TFailureKind::Unsupported) return Fail(kExitRead, "cannot read '" + in + "': " + io.Failure.Text);
    std::string why = "cannot read '" + in + "': damaged, or not a picture this program can read";
    if (io.Failure) why += " (" + io.Failure.Text + ")";
    return Fail(kExitRead, why);
  }

  if (written) return 0;
  if (options.frame) {
    // An animation's frame as it is shown, on the whole canvas; a still GIF keeps the frame as read.
    gfx::TDib composed;
    ox::TOXMask alpha;
    std::string reason;
    bool animated = false;
    if (vc::LoadComposedFrame(in, *options.frame, composed, alpha, reason, animated)) {
      dib = std::move(composed);
      holder.Alpha = std::move(alpha);
      // A composed frame holds any colours its frames had.
      io.Params.GifLeft = io.Params.GifTop = 0;
      io.Params.BitsPerSample = 8;
      io.Params.SamplesPerPixel = 3;
    } else if (animated) {
      // Readers that give only the first frame would otherwise have it written for any frame asked for.
      return Fail(kExitRead, "cannot read frame " + std::to_string(*options.frame) + " of '" + in + "': " + reason);
    }
  }
  if (options.toSrgb && ox::ConvertFromProfile(dib, io.Params.IccProfile)) {
    ox::RemoveJpegIccProfile(io.Params.JpegMarkers);
    io.Params.IccProfile.clear();
  }
  size_t firstStep = 0;
  if (resizedWhileLoading) {
    dib = std::move(resized);
    firstStep = 1;
  } else if (!keepAlpha && vc::CanStreamRotation(options, outExt)) {
    // A quarter turn is written out as its rows come, on a worker; any other angle goes the ordinary way.
    gfx::TDib turned;
    vc::TStreamedSave save(io, turned, options, outExt, false);
    const bool turnedOk = ox::RotateQuarterInto(dib, options.steps.front().angle, turned,
                                                [&](int rows) { save.Gate().Publish(rows, turned.Height()); });
    if (save.Finish(turnedOk)) return 0;
    if (turnedOk) {
      dib = std::move(turned);
      firstStep = 1;
    }
  }
  for (size_t i = firstStep; i < options.steps.size(); ++i)
    if (!RunStep(options.steps[i], dib, keepAlpha ? &holder.Alpha : nullptr))
      return Fail(kExitUsage, "a processing step could not be applied to '" + in + "'");
  io.Params.Width = dib.Width();
  io.Params.Height = dib.Height();
  // The options were applied before reading; the reader replaced some of them with what the file said.
  vc::ApplyParams(options, io.Params, outExt);

  try {
    io.SaveToFile(options.output);
  } catch (const std::exception& e) {
    return Fail(kExitWrite, "cannot write '" + options.output + "': " + e.what());
  }
  if (io.Aborted) {
    std::string why = "cannot write '" + options.output + "': the picture could not be encoded in this format";
    if (io.Failure) why += " (" + io.Failure.Text + ")";
    return Fail(kExitWrite, why);
  }
  return 0;
}
