// The order of the thumbnails browser's files: natural name order by default, or by modification date, size
// or type, ascending or descending.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// Stored as its number in the settings file.
enum TThumbSort { tsName, tsDate, tsSize, tsType, tsCount };

struct TFolderFile {
  std::string name;
  int64_t modified = 0;  // milliseconds since the epoch
  int64_t size = 0;
};

// Sorts in place; equal keys fall back to the natural name order (ascending also when descending).
void SortFolderFiles(std::vector<TFolderFile>& files, TThumbSort by, bool descending);

}  // namespace app
