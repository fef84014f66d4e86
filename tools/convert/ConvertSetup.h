// Library start-up of the command-line tool: the coders and the metafile player a program installs.
#pragma once

#include <memory>
#include <string>

namespace vc {

// The metafile player draws text through Qt: its build makes a (display-less) GUI application for metafile
// input; the plain build hands such input to that program (vantrel-convert-metafile, beside it) instead.
struct TLibrarySetup {
  std::shared_ptr<void> app;  // the application, held without naming Qt here
  TLibrarySetup();
  ~TLibrarySetup();
};

std::unique_ptr<TLibrarySetup> SetupLibrary(int& argc, char** argv, const std::string& inputFile);

}  // namespace vc
