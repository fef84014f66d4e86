// The order of the thumbnails browser's files.
#include "windows/TPOrder.h"

#include <algorithm>
#include <cctype>

#include "platform/fs/NaturalOrder.h"

namespace app {

namespace {

// The lower-case extension, empty without one; a leading dot names a hidden file, not a type.
std::string TypeOf(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

void SortFolderFiles(std::vector<TFolderFile>& files, TThumbSort by, bool descending) {
  // -1, 0, 1 by the chosen key alone.
  auto key = [by](const TFolderFile& a, const TFolderFile& b) {
    switch (by) {
      case tsDate: return a.modified < b.modified ? -1 : a.modified > b.modified ? 1 : 0;
      case tsSize: return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
      case tsType: {
        const int c = TypeOf(a.name).compare(TypeOf(b.name));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
      }
      default: return platform::NaturalCompare(a.name, b.name);
    }
  };
  std::stable_sort(files.begin(), files.end(), [&](const TFolderFile& a, const TFolderFile& b) {
    if (const int c = key(a, b); c != 0) return descending ? c > 0 : c < 0;
    if (by == tsName) return descending ? platform::NaturalLess(b.name, a.name) : platform::NaturalLess(a.name, b.name);
    return platform::NaturalLess(a.name, b.name);
  });
}

}  // namespace app
