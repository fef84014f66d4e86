// A temporary folder for one test of the command-line tool, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

struct TToolTestDir {
  std::filesystem::path path;
  TToolTestDir() {
    char tmpl[] = "/tmp/vantrel-tool-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TToolTestDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};
