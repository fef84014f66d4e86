// Installs what the library leaves to the programs that use it; hands metafile input to the player's build.
#include "tools/convert/ConvertSetup.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "imaging/io/GIFLzw.h"
#include "imaging/io/TIFFLzw.h"
#include "imaging/io/oxio.h"
#include "imaging/io/oxregistry.h"

#ifdef VANTREL_CONVERT_METAFILE
#include <QGuiApplication>

#include "platform/metafile/Metafile.h"
#endif

namespace vc {

TLibrarySetup::TLibrarySetup() = default;
TLibrarySetup::~TLibrarySetup() = default;

namespace {

// As Load reads it: by extension, or by content when the extension is not one the library knows.
bool IsMetafileInput(const std::string& name) {
  const std::string ext = ox::LowerExtension(name);
  if (ext == ".wmf" || ext == ".emf") return true;
  if (ox::LoadFormatOfExtension(ext) != ox::oxffUnknown || ox::IsKnownFileExtension(name)) return false;
  const ox::TOXFileFormat f = ox::DetectFileFormat(name, false);
  return f == ox::oxffWMF || f == ox::oxffEMF;
}

#ifndef VANTREL_CONVERT_METAFILE
std::string BesideThisProgram(const std::string& name) {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
  if (n <= 0 || size_t(n) >= sizeof self) return name;
  const std::string path(self, size_t(n));
  return path.substr(0, path.find_last_of('/') + 1) + name;
}
#endif

}  // namespace

std::unique_ptr<TLibrarySetup> SetupLibrary(int& argc, char** argv, const std::string& inputFile) {
  auto setup = std::make_unique<TLibrarySetup>();
  ox::InstallTiffLzwCoders();
  ox::InstallGifLzwCoders();
#ifdef VANTREL_CONVERT_METAFILE
  platform::InstallMetafileImporter();
  if (IsMetafileInput(inputFile)) {
    // A command-line tool never needs a screen: draw offscreen unless told otherwise.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setup->app = std::make_shared<QGuiApplication>(argc, argv);
  }
#else
  // The metafile player draws through Qt, which costs every other conversion its start-up: only the
  // program beside this one, built with the player, loads it.
  if (IsMetafileInput(inputFile)) {
    const std::string player = BesideThisProgram("vantrel-convert-metafile");
    ::execv(player.c_str(), argv);
    std::cerr << "vantrel-convert: cannot start " << player << " for metafile input: " << std::strerror(errno) << "\n";
  }
  (void)argc;
#endif
  return setup;
}

}  // namespace vc
