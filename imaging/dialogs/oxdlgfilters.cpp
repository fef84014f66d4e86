// Filters built by walking the format registry, and the extension rule of the save dialog's type step.
#include "imaging/dialogs/oxdlgfilters.h"

#include <cctype>

#include "imaging/io/oxio.h"
#include "imaging/io/oxioparams.h"
#include "imaging/io/oxregistry.h"

namespace ox {

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char matters: std::tolower on a negative char, such as a byte of 0x80 or
  // above, is undefined.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "*.tif;*.tiff;*.fax" for a record.
std::string Patterns(const TOXFileFormatInfo& f) {
  std::string patterns;
  // The first extension gets "*." and each later one ";*.", so "tif" and "TIFF" give
  // "*.tif;*.tiff". A format without extensions gives an empty string, which the filter builders
  // skip.
  for (int k = 0; k < FormatExtensionCount(f.FormatId); ++k)
    patterns += (patterns.empty() ? "*." : ";*.") + Lower(FormatExtension(f.FormatId, k));
  return patterns;
}

bool Readable(const TOXFileFormatInfo& f) {
  // GIF counts only while an LZW decoder is installed. Other formats count when their id is at or
  // below oxffPXM, or when they have a read proc or a codec.
  if (f.FormatId == oxffGIF) return bool(DefaultGifLzwDecoder);
  return f.FormatId <= oxffPXM || f.ReadProc || f.Codec;
}

bool Writable(const TOXFileFormatInfo& f) {
  if (f.FormatId == oxffGIF) return bool(DefaultGifLzwEncoder);
  const std::string first = FormatExtension(f.FormatId, 0);
  // Writable needs a first extension, and either its own write proc or a save format that
  // recognises that extension.
  return !first.empty() && (f.WriteProc || SaveFormatOfExtension("." + Lower(first)) != oxffUnknown);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty parts are kept ("a||b" gives "a", "", "b"; "" gives one empty part), so part indices
  // stay aligned with the separators.
  while (true) {
    const size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The extension with its dot of a name's last part, or npos when it has none (a leading dot names a hidden
// file, not an extension).
size_t ExtensionStart(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.find_last_of('.');
  // dot <= base rejects ".bashrc", whose dot sits at the base, and "dir.v2/name", whose only dot
  // lies in a folder.
  if (dot == std::string::npos || dot <= base) return std::string::npos;
  return dot;
}

}  // namespace

std::string OpenDialogFilter() {
  std::string all, entries;
  for (const TOXFileFormatInfo& f : FileFormatRegistry()) {
    if (!Readable(f)) continue;
    const std::string patterns = Patterns(f);
    if (patterns.empty()) continue;
    all += (all.empty() ? "" : ";") + patterns;
    entries += "|" + f.Description + " (" + f.Extensions + ")|" + patterns;
  }
  // AVI is added both to the all-graphics list and as its own entry, whatever the registry holds.
  all += ";*.avi";
  entries += "|Video for Windows (AVI)|*.avi";
  return "All graphics|" + all + entries + "|All files|*";
}

std::string SaveDialogFilter() {
  std::string filter;
  for (const TOXFileFormatInfo& f : FileFormatRegistry()) {
    if (!Writable(f)) continue;
    const std::string patterns = Patterns(f);
    if (patterns.empty()) continue;
    filter += (filter.empty() ? "" : "|") + f.Description + " (" + f.Extensions + ")|" + patterns;
  }
  return filter;
}

std::string FilterPattern(const std::string& filter, int index) {
  const std::vector<std::string> parts = Split(filter, '|');
  // Parts alternate description and patterns, so entry `index` has its patterns at 2*index+1;
  // entry 1 is part 3.
  const size_t at = size_t(index) * 2 + 1;
  return index >= 0 && at < parts.size() ? parts[at] : std::string();
}

std::string FirstExtensionOf(const std::string& pattern) {
  const std::string first = Split(pattern, ';').front();
  // "*" is too short and "*.*" has a second star, so both give empty. For "*.png;*.apng" only
  // "*.png" is checked, giving "png".
  if (first.size() < 3 || first.compare(0, 2, "*.") != 0 || first.find('*', 1) != std::string::npos) return {};
  return first.substr(2);
}

namespace {

// The name ends in one of the filter's extensions.
bool KnownExtension(const std::string& name, const std::string& filter) {
  const size_t dot = ExtensionStart(name);
  // "photo." ends in its dot, so it has no extension to match.
  if (dot == std::string::npos || dot + 1 == name.size()) return false;
  // Both sides are lowercased, so "A.JPG" becomes "*.jpg" and matches a "*.JPG" pattern.
  const std::string typed = "*" + Lower(name.substr(dot));
  const std::vector<std::string> parts = Split(filter, '|');
  // Starting at 1 and stepping 2 visits only pattern parts and skips the descriptions.
  for (size_t i = 1; i < parts.size(); i += 2)
    for (const std::string& p : Split(parts[i], ';'))
      if (Lower(p) == typed) return true;
  return false;
}

}  // namespace

std::string NameForType(const std::string& name, const std::string& filter, int index) {
  const std::string ext = FirstExtensionOf(FilterPattern(filter, index));
  if (name.empty() || ext.empty()) return name;
  std::string stem = name;
  const size_t dot = ExtensionStart(name);
  // A name ending in a dot loses the dot.
  if (dot != std::string::npos && (dot + 1 == name.size() || KnownExtension(name, filter))) stem = name.substr(0, dot);
  return stem + "." + ext;
}

std::string CompletedName(const std::string& name, const std::string& filter, int index) {
  // A known extension is kept even when it belongs to a type other than the selected one.
  return KnownExtension(name, filter) ? name : NameForType(name, filter, index);
}

}  // namespace ox
