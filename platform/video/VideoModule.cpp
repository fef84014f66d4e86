// The video reader's module, loaded on first use: FFmpeg and the hundred libraries under it would cost every
// program start about a tenth of a second, which a viewer that opens no film should not pay.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "platform/video/VideoReader.h"

namespace platform {

namespace {

constexpr const char* kModuleName = "vantrel-video.so";

using TOpenFn = TVideoReader* (*)(TVideoBytes*, std::string*);
using TVersionsFn = void (*)(unsigned*, unsigned*);

// Beside the program (a build folder, or a test program one level below it), or where it is installed.
std::string ModulePath() {
  namespace fs = std::filesystem;
  static const std::string path = [] {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::string();
    const fs::path dir = exe.parent_path();
    for (const fs::path& candidate : {dir / kModuleName, dir.parent_path() / kModuleName,
                                      dir.parent_path() / "lib" / "vantrel" / kModuleName})
      if (fs::is_regular_file(candidate, ec)) return candidate.string();
    return std::string();
  }();
  return path;
}

struct TModule {
  TOpenFn open = nullptr;
  TVersionsFn versions = nullptr;
  std::string error;
};

// Loaded once and kept: readers it made live on in the program.
const TModule& Module() {
  static const TModule module = [] {
    TModule m;
    const std::string path = ModulePath();
    if (path.empty()) {
      m.error = std::string("its video module ") + kModuleName + " is missing";
      return m;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      m.error = "its video module " + path + " cannot be loaded (" + (why ? why : "unknown error") + ")";
      return m;
    }
    m.open = reinterpret_cast<TOpenFn>(dlsym(handle, "VantrelOpenVideo"));
    m.versions = reinterpret_cast<TVersionsFn>(dlsym(handle, "VantrelVideoVersions"));
    if (!m.open || !m.versions) m.error = "its video module " + path + " is not this program's";
    return m;
  }();
  return module;
}

}  // namespace

bool VideoBuilt() {
#ifdef VANTREL_HAVE_FFMPEG
  return !ModulePath().empty();
#else
  return false;
#endif
}

std::unique_ptr<TVideoReader> OpenVideo(TVideoBytes bytes, std::string& reason) {
#ifdef VANTREL_HAVE_FFMPEG
  const TModule& m = Module();
  if (!m.open) {
    reason = "this installation of Vantrel reads no video: " + m.error;
    return nullptr;
  }
  return std::unique_ptr<TVideoReader>(m.open(&bytes, &reason));
#else
  (void)bytes;
  reason = "this build of Vantrel reads no video (it was built without FFmpeg)";
  return nullptr;
#endif
}

bool VideoLibraryVersions(unsigned& format, unsigned& codec) {
#ifdef VANTREL_HAVE_FFMPEG
  const TModule& m = Module();
  if (!m.versions) return false;
  m.versions(&format, &codec);
  return true;
#else
  (void)format, (void)codec;
  return false;
#endif
}

}  // namespace platform
