// The public conformance images the codec tests read, and the skip of a test that needs them when a clone
// has none.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// VANTREL_CORPUS_DIR when the test runs with it set, else the folder the build found.
inline std::string CorpusDir() {
  const char* dir = std::getenv("VANTREL_CORPUS_DIR");
  return dir && *dir ? std::string(dir) : std::string(VANTREL_CORPUS);
}

// A corpus is there when its MANIFEST.md is.
inline bool HaveCorpus() { return std::filesystem::exists(std::filesystem::path(CorpusDir()) / "MANIFEST.md"); }

}  // namespace testsupport

// First in a test that reads the conformance images: without them the test is skipped, saying why.
#define VANTREL_NEED_CORPUS()                                                                            \
  if (!testsupport::HaveCorpus())                                                                        \
  GTEST_SKIP() << "no conformance images: set VANTREL_CORPUS_DIR to the corpus folder (see the README)"
