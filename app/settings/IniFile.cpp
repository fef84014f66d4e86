// The INI file: parsing, case-insensitive look-ups, locked atomic rewrites.
#include "app/settings/IniFile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/settings/FileLock.h"
#include "imaging/model/OrvexError.h"
#include "platform/gfx/AtomicFile.h"

namespace app {

namespace {

bool SameName(const std::string& a, const std::string& b) {
  // Lengths are compared first, so "ab" never matches "abc". Letters are then compared without
  // case, byte by byte.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Trim(const std::string& s) {
  // Only spaces, tabs and CR are trimmed. An all-blank string gives an empty one.
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string ReadWhole(const std::string& path) {
  // A missing or unreadable file reads as empty text, so a new settings file starts with no lines.
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

[[noreturn]] void WriteFailed(const std::string& path) { throw ox::EOrvexError("Unable to write to " + path); }

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) { Reload(); }

void TIniFile::Reload() { lines_ = Parse(ReadWhole(path_)); }

std::vector<TIniFile::TLine> TIniFile::Parse(const std::string& text) {
  std::vector<TLine> lines;
  std::string section;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    // The CR is stripped, so CRLF files parse like LF ones.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    TLine line;
    line.raw = raw;
    std::string t = Trim(raw);
    // A header must start with '[' and end with ']' after trimming. "[Parameters] ; x" is
    // therefore not a header, and with no '=' it stays a plain line.
    if (!t.empty() && t.front() == '[' && t.back() == ']') {
      section = Trim(t.substr(1, t.size() - 2));
      line.section = section;
    } else if (!t.empty() && t[0] != ';' && t[0] != '#' && t.find('=') != std::string::npos) {
      size_t eq = t.find('=');
      line.section = section;
      line.key = Trim(t.substr(0, eq));
      // The value is not trimmed. "a = b" gives key "a" and value " b"; ReadString returns the
      // space, while ReadInteger and ReadFloat trim it away.
      line.value = t.substr(eq + 1);
      // A line such as "=x" has no key and is kept as a plain line outside any section.
      if (line.key.empty()) line.section.clear();
    } else {
      line.section = section;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string TIniFile::Render(const std::vector<TLine>& lines) {
  std::string out;
  for (const auto& l : lines) {
    // Key lines are rebuilt from key and value, so "a = 1" is written back as "a= 1". Other lines
    // are kept as read.
    out += l.key.empty() ? l.raw : l.key + "=" + l.value;
    // Every line ends with "\n": CRLF becomes LF, and a missing final newline is added.
    out += "\n";
  }
  return out;
}

const TIniFile::TLine* TIniFile::Find(const std::string& section, const std::string& key) const {
  // With duplicate keys the first one wins.
  for (const auto& l : lines_)
    if (!l.key.empty() && SameName(l.section, section) && SameName(l.key, key)) return &l;
  return nullptr;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return Find(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  for (const auto& l : lines_)
    if (!l.key.empty() && SameName(l.section, section)) keys.push_back(l.key);
  return keys;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  const TLine* l = Find(section, key);
  return l ? l->value : def;
}

long long TIniFile::ReadInteger(const std::string& section, const std::string& key, long long def) const {
  const TLine* l = Find(section, key);
  if (!l) return def;
  std::string t = Trim(l->value);
  long long v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Trailing text ("12abc"), empty text, a leading '+' or a number outside long long all give the
  // default.
  return (ec == std::errc() && end == t.data() + t.size() && !t.empty()) ? v : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // "2" reads as true. "yes" is not an integer, so it reads as the default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
  const TLine* l = Find(section, key);
  if (!l) return def;
  std::string t = Trim(l->value);
  // "1,5" becomes "1.5" before parsing.
  for (auto& c : t)
    if (c == ',') c = '.';
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return (ec == std::errc() && end == t.data() + t.size() && !t.empty()) ? v : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // Keys holding '=' and section names holding ']' are refused as well, since Parse would split
  // them differently on the next read.
  if (!CanHold(value) || key.find_first_of("\r\n=") != std::string::npos ||
      section.find_first_of("\r\n]") != std::string::npos)
    throw ox::EOrvexError("Unable to write to " + path_ + ": the value of " + key + " holds a line break");
  // The change is queued and committed at once unless a batch is open.
  pending_.push_back({{section, key}, value});
  if (updating_ == 0) Commit();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  char buf[64];
  // Should the locale write a ',' as the decimal point, ReadFloat still reads it back.
  std::snprintf(buf, sizeof buf, "%.15g", value);
  WriteString(section, key, buf);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  pending_.push_back({{section, key}, std::nullopt});
  if (updating_ == 0) Commit();
}

void TIniFile::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate does nothing.
  if (updating_ > 0 && --updating_ == 0) Commit();
}

void TIniFile::Apply(std::vector<TLine>& lines, const std::string& section, const std::string& key,
                     const std::optional<std::string>& value) {
  for (size_t i = 0; i < lines.size(); ++i) {
    TLine& l = lines[i];
    // Only the first matching key line is changed or erased.
    if (l.key.empty() || !SameName(l.section, section) || !SameName(l.key, key)) continue;
    if (value)
      l.value = *value;
    else
      lines.erase(lines.begin() + ptrdiff_t(i));
    return;
  }
  // Deleting a key that is not there leaves the lines untouched.
  if (!value) return;
  // A new key goes after the last key line of its section, or into a new section at the end.
  auto isHeader = [](const TLine& l) {
    std::string t = Trim(l.raw);
    return l.key.empty() && !t.empty() && t[0] == '[';
  };
  ptrdiff_t insertAt = -1;
  for (size_t i = 0; i < lines.size(); ++i)
    if (SameName(lines[i].section, section) && (isHeader(lines[i]) || !lines[i].key.empty()))
      insertAt = ptrdiff_t(i) + 1;
  TLine line{section, key, *value, {}};
  if (insertAt >= 0) {
    lines.insert(lines.begin() + insertAt, line);
    return;
  }
  // A blank line separates the new section from the text before it, unless the file already ends
  // with one.
  if (!lines.empty() && !(lines.back().key.empty() && Trim(lines.back().raw).empty()))
    lines.push_back(TLine{lines.back().section, {}, {}, ""});
  lines.push_back(TLine{section, {}, {}, "[" + section + "]"});
  lines.push_back(line);
}

void TIniFile::Commit() {
  if (pending_.empty()) return;
  // The idle pass rewrites every key many times a second: values that match what we hold cost no lock.
  bool changes = false;
  for (const auto& [name, value] : pending_) {
    const TLine* l = Find(name.first, name.second);
    // A deletion counts as a change only when the key is present.
    if (value ? (!l || l->value != *value) : l != nullptr) {
      changes = true;
      break;
    }
  }
  if (!changes) {
    pending_.clear();
    return;
  }
  // pending_ is emptied before anything can throw, so a failed write does not carry its changes
  // into the next commit.
  auto pending = std::move(pending_);
  pending_.clear();
  TFileLock lock(path_);
  if (!lock.Held()) WriteFailed(path_);
  // The file is re-read under the lock, so keys other instances wrote since our load survive.
  const std::string before = ReadWhole(path_);
  std::vector<TLine> lines = Parse(before);
  for (const auto& [name, value] : pending) Apply(lines, name.first, name.second, value);
  const std::string after = Render(lines);
  // lines_ is refreshed even when the file turns out unchanged, which picks up other instances'
  // values.
  lines_ = std::move(lines);
  if (after == before) return;

  gfx::TAtomicFile file(path_);
  // Both a failed write and a failed commit raise EOrvexError.
  if (!file.Write(after.data(), after.size()) || !file.Commit()) WriteFailed(path_);
}

}  // namespace app
