// A small DNG made from nothing: an RGGB Bayer mosaic, optionally behind a JPEG preview as cameras write
// them. The RAW reader's tests read it and the fuzz seeds start from it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace dngsample {

constexpr int kW = 64, kH = 48;

// A little-endian TIFF directory builder: entries sorted by tag, values past the directory.
struct TIfd {
  struct Entry { uint16_t tag, type; uint32_t count; std::vector<uint8_t> data; };
  std::vector<Entry> entries;
  void Add(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> data) {
    entries.push_back({tag, type, count, std::move(data)});
  }
  static std::vector<uint8_t> U16(std::initializer_list<uint16_t> v) {
    std::vector<uint8_t> o;
    for (auto x : v) o.insert(o.end(), {uint8_t(x), uint8_t(x >> 8)});
    return o;
  }
  static std::vector<uint8_t> U32(std::initializer_list<uint32_t> v) {
    std::vector<uint8_t> o;
    for (auto x : v) o.insert(o.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)});
    return o;
  }
  void Short(uint16_t tag, std::initializer_list<uint16_t> v) { Add(tag, 3, uint32_t(v.size()), U16(v)); }
  void Long(uint16_t tag, std::initializer_list<uint32_t> v) { Add(tag, 4, uint32_t(v.size()), U32(v)); }
  void Ascii(uint16_t tag, const std::string& s) {
    std::vector<uint8_t> d(s.begin(), s.end());
    d.push_back(0);
    Add(tag, 2, uint32_t(d.size()), d);
  }
  void SRational(uint16_t tag, std::initializer_list<int> nums, int den) {
    std::vector<uint8_t> d;
    for (int n : nums) {
      auto p = U32({uint32_t(n), uint32_t(den)});
      d.insert(d.end(), p.begin(), p.end());
    }
    Add(tag, 10, uint32_t(nums.size()), d);
  }
  // Appends the directory at the end of `file` (word aligned); returns its offset. Values of four bytes or
  // fewer sit in the entry.
  uint32_t Write(std::vector<uint8_t>& file) {
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
    if (file.size() % 2) file.push_back(0);
    const uint32_t at = uint32_t(file.size());
    uint32_t extra = at + 2 + uint32_t(entries.size()) * 12 + 4;
    std::vector<uint8_t> values;
    auto put = [&](std::vector<uint8_t> b) { file.insert(file.end(), b.begin(), b.end()); };
    put(U16({uint16_t(entries.size())}));
    for (auto& e : entries) {
      put(U16({e.tag, e.type}));
      put(U32({e.count}));
      if (e.data.size() <= 4) {
        auto d = e.data;
        d.resize(4, 0);
        put(d);
      } else {
        put(U32({extra + uint32_t(values.size())}));
        values.insert(values.end(), e.data.begin(), e.data.end());
        if (values.size() % 2) values.push_back(0);
      }
    }
    put(U32({0}));
    put(values);
    return at;
  }
};

// An RGGB mosaic of w x h (even sides) of a left-to-right red ramp over a top-to-bottom blue ramp, with the
// orientation tag given. With a preview (a baseline JPEG of previewW x previewH): IFD 0 is the preview, the
// mosaic a sub-directory.
inline std::vector<uint8_t> MakeDng(const std::vector<uint8_t>& jpeg, int previewW, int previewH, int orientation,
                                    int w = kW, int h = kH) {
  std::vector<uint8_t> file = {'I', 'I', 42, 0, 0, 0, 0, 0};
  const bool preview = !jpeg.empty();
  const uint32_t mosaicAt = uint32_t(file.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool red = y % 2 == 0 && x % 2 == 0, blue = y % 2 == 1 && x % 2 == 1;
      const uint16_t v = uint16_t(red ? 200 + x * 50 * kW / w : blue ? 200 + y * 60 * kH / h : 1500);
      file.insert(file.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
  const uint32_t jpegAt = uint32_t(file.size());
  file.insert(file.end(), jpeg.begin(), jpeg.end());
  TIfd raw;
  raw.Long(254, {0});
  raw.Long(256, {uint32_t(w)});
  raw.Long(257, {uint32_t(h)});
  raw.Short(258, {16});
  raw.Short(259, {1});
  raw.Short(262, {32803});
  raw.Long(273, {mosaicAt});
  raw.Short(277, {1});
  raw.Long(278, {uint32_t(h)});
  raw.Long(279, {uint32_t(w) * uint32_t(h) * 2});
  raw.Short(33421, {2, 2});
  raw.Add(33422, 1, 4, {0, 1, 1, 2});
  raw.Long(50717, {4095});
  TIfd first;
  auto common = [&](TIfd& d) {
    d.Ascii(271, "Vantrel");
    d.Ascii(272, "Test Camera");
    d.Short(274, {uint16_t(orientation)});
    d.Add(50706, 1, 4, {1, 4, 0, 0});
    d.Ascii(50708, "Vantrel Test Camera");
    d.SRational(50721, {10000, 0, 0, 0, 10000, 0, 0, 0, 10000}, 10000);
    d.Short(50778, {21});
    d.Add(50728, 5, 3, TIfd::U32({1, 2, 1, 1, 1, 2}));
  };
  if (!preview) {
    common(raw);
    const uint32_t at = raw.Write(file);
    std::memcpy(file.data() + 4, &at, 4);
    return file;
  }
  const uint32_t rawAt = raw.Write(file);
  common(first);
  first.Long(254, {1});
  first.Long(256, {uint32_t(previewW)});
  first.Long(257, {uint32_t(previewH)});
  first.Short(258, {8, 8, 8});
  first.Short(259, {7});
  first.Short(262, {6});
  first.Long(273, {jpegAt});
  first.Short(277, {3});
  first.Long(278, {uint32_t(previewH)});
  first.Long(279, {uint32_t(jpeg.size())});
  first.Long(330, {rawAt});
  const uint32_t at = first.Write(file);
  std::memcpy(file.data() + 4, &at, 4);
  return file;
}

}  // namespace dngsample
