// A TIFF directory being built for writing: its entries, and the values too long to sit in them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/io/TIFFDir.h"
#include "imaging/model/oxstreams.h"

namespace ox {

struct TIfdWriter {
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    uint32_t value;
  };
  std::vector<Entry> entries;
  std::vector<uint8_t> extra;  // out-of-line values, placed at extraPos
  int64_t extraPos = 0;

  // Where the next placed value starts once aligned.
  int64_t NextPlace() const { return extraPos + int64_t(extra.size()) + int64_t(extra.size() & 1); }
  uint32_t Place(const std::vector<uint8_t>& bytes) {
    if (extra.size() & 1) extra.push_back(0);  // values start on word boundaries
    const uint32_t at = uint32_t(extraPos + int64_t(extra.size()));
    extra.insert(extra.end(), bytes.begin(), bytes.end());
    return at;
  }
  void Long(uint16_t tag, uint32_t v) { entries.push_back({tag, ttLong, 1, v}); }
  void Short(uint16_t tag, uint32_t v) { entries.push_back({tag, ttShort, 1, v & 0xFFFF}); }
  void Shorts(uint16_t tag, const std::vector<uint32_t>& v) {
    std::vector<uint8_t> b(v.size() * 2);
    for (size_t i = 0; i < v.size(); ++i) StoreU16LE(&b[2 * i], uint16_t(v[i]));
    Inline(tag, ttShort, uint32_t(v.size()), b);
  }
  void Rational(uint16_t tag, uint32_t num, uint32_t den) { Pair(tag, ttRational, num, den); }
  void SRational(uint16_t tag, int32_t num, int32_t den) { Pair(tag, ttSRational, uint32_t(num), uint32_t(den)); }
  void Undefined(uint16_t tag, const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) Inline(tag, ttUndefined, uint32_t(bytes.size()), bytes);
  }
  void Ascii(uint16_t tag, const std::string& text) {
    if (text.empty()) return;
    std::vector<uint8_t> b(text.begin(), text.end());
    b.push_back(0);
    Inline(tag, ttAscii, uint32_t(b.size()), b);
  }
  // Readers look tags up in ascending order, which is the order the format requires.
  void SortByTag() {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  }
  // The directory as it is stored: count, entries, and no next directory.
  std::vector<uint8_t> DirectoryBytes() const {
    std::vector<uint8_t> b(2 + entries.size() * 12 + 4, 0);
    StoreU16LE(b.data(), uint16_t(entries.size()));
    uint8_t* p = b.data() + 2;
    for (const Entry& e : entries) {
      StoreU16LE(p, e.tag);
      StoreU16LE(p + 2, e.type);
      StoreU32LE(p + 4, e.count);
      if (e.type == ttShort && e.count == 1) StoreU16LE(p + 8, uint16_t(e.value));
      else StoreU32LE(p + 8, e.value);
      p += 12;
    }
    return b;
  }

 private:
  // Values of up to four bytes sit in the entry itself.
  void Inline(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> b) {
    if (b.size() <= 4) {
      b.resize(4, 0);
      entries.push_back({tag, type, count, LoadU32LE(b.data())});
    } else {
      entries.push_back({tag, type, count, Place(b)});
    }
  }
  void Pair(uint16_t tag, uint16_t type, uint32_t num, uint32_t den) {
    std::vector<uint8_t> b(8);
    StoreU32LE(b.data(), num);
    StoreU32LE(b.data() + 4, den);
    entries.push_back({tag, type, 1, Place(b)});
  }
};

}  // namespace ox
