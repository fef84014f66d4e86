// Box walk of a HEIF file down to its item properties, and the picture size of an HEVC sequence header.
#include "imaging/io/HEIFCoded.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/model/oxstreams.h"

namespace ox {

namespace {

constexpr uint32_t Tag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
         uint8_t(t[3]);
}
constexpr uint32_t kMeta = Tag("meta"), kIprp = Tag("iprp"), kIpco = Tag("ipco"), kIspe = Tag("ispe"),
                   kHvcC = Tag("hvcC"), kIinf = Tag("iinf"), kInfe = Tag("infe"), kIloc = Tag("iloc"),
                   kIdat = Tag("idat"), kGrid = Tag("grid"), kIovl = Tag("iovl");
// Derived images' records: a flag for 32-bit sizes; an overlay's four 16-bit fill values before them.
constexpr int kDerivedHeaderBytes = 2, kOverlayFillBytes = 8, kFlagWideFields = 1;
constexpr int kConstructionFile = 0, kConstructionIdat = 1;
constexpr int kBoxHeader = 8, kLargeSizeBytes = 8, kFullBoxBytes = 4;
// hvcC: the fixed record before its arrays of parameter-set units.
constexpr int kHvcCFixedBytes = 22;
constexpr int kNalTypeSps = 33, kNalHeaderBytes = 2;
// Coded pictures are whole coding blocks (at most 64 samples a side) around the image they carry.
constexpr int64_t kBlockPadding = 64;

// Calls visit(type, body) for each box in r; stops at the first damaged box header.
template <class Visit>
void WalkBoxes(TOXReader& r, Visit&& visit) {
  while (r.Remaining() >= kBoxHeader) {
    uint64_t size = r.ReadU32BE();
    const uint32_t type = r.ReadU32BE();
    int64_t header = kBoxHeader;
    if (size == 1) {
      size = uint64_t(r.ReadU32BE()) << 32;
      size |= r.ReadU32BE();
      header += kLargeSizeBytes;
    } else if (size == 0) {
      size = uint64_t(r.Remaining() + header);
    }
    if (r.Failed() || size < uint64_t(header) || size - uint64_t(header) > uint64_t(r.Remaining())) return;
    const int64_t bodySize = int64_t(size) - header;
    if (type == kMeta || type == kIprp || type == kIpco || type == kIspe || type == kHvcC || type == kIinf ||
        type == kInfe || type == kIloc || type == kIdat) {
      TOXReader body = r.Sub(bodySize);
      visit(type, body);
    } else if (!r.Skip(bodySize)) {
      return;
    }
  }
}

// Reads the bits of a unit's payload, with the start-code emulation bytes taken out.
class TBits {
 public:
  explicit TBits(const std::vector<uint8_t>& unit) {
    int zeros = 0;
    for (size_t i = kNalHeaderBytes; i < unit.size(); ++i) {
      if (zeros >= 2 && unit[i] == 3) {
        zeros = 0;
        continue;
      }
      zeros = unit[i] == 0 ? zeros + 1 : 0;
      bytes_.push_back(unit[i]);
    }
  }
  uint32_t Read(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (pos_ >= bytes_.size() * 8) {
        failed_ = true;
        return 0;
      }
      v = v << 1 | ((bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
      ++pos_;
    }
    return v;
  }
  void Skip(int n) {
    for (; n > 0; n -= 16) Read(std::min(n, 16));
  }
  // Exp-Golomb code; more than 31 leading zeros is no value a header holds.
  uint32_t ReadUe() {
    int zeros = 0;
    while (!failed_ && Read(1) == 0)
      if (++zeros > 31) failed_ = true;
    if (failed_) return 0;
    return uint32_t((uint64_t(1) << zeros) - 1 + Read(zeros));
  }
  bool Failed() const { return failed_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// Profile, tier and level of the sequence header: only their length matters here.
void SkipProfileTierLevel(TBits& b, int maxSubLayersMinus1) {
  constexpr int kGeneralBits = 88, kLevelBits = 8;
  b.Skip(kGeneralBits + kLevelBits);
  // Three bits hold the count: at most 7 sub-layers.
  bool profile[8] = {}, level[8] = {};
  for (int i = 0; i < maxSubLayersMinus1; ++i) {
    profile[i] = b.Read(1) != 0;
    level[i] = b.Read(1) != 0;
  }
  if (maxSubLayersMinus1 > 0)
    for (int i = maxSubLayersMinus1; i < 8; ++i) b.Skip(2);
  for (int i = 0; i < maxSubLayersMinus1; ++i) {
    if (profile[i]) b.Skip(kGeneralBits);
    if (level[i]) b.Skip(kLevelBits);
  }
}

void ReadSps(const std::vector<uint8_t>& unit, THeifDeclaredSizes& s) {
  TBits b(unit);
  b.Skip(4);  // video parameter set id
  const int maxSubLayersMinus1 = int(b.Read(3));
  b.Skip(1);
  SkipProfileTierLevel(b, maxSubLayersMinus1);
  b.ReadUe();  // its id
  constexpr uint32_t kChroma444 = 3;
  if (b.ReadUe() == kChroma444) b.Skip(1);
  const int64_t w = b.ReadUe(), h = b.ReadUe();
  if (b.Failed()) {
    s.Unreadable = true;
    return;
  }
  s.CodedWidth = std::max(s.CodedWidth, w);
  s.CodedHeight = std::max(s.CodedHeight, h);
}

void ReadHvcC(TOXReader& r, THeifDeclaredSizes& s) {
  if (!r.Skip(kHvcCFixedBytes)) {
    s.Unreadable = true;
    return;
  }
  const int arrays = r.ReadU8();
  for (int a = 0; a < arrays && !r.Failed(); ++a) {
    const int nalType = r.ReadU8() & 0x3F;
    const int units = r.ReadU16BE();
    for (int u = 0; u < units && !r.Failed(); ++u) {
      const std::vector<uint8_t> unit = r.ReadBytes(r.ReadU16BE());
      if (nalType == kNalTypeSps && !r.Failed()) ReadSps(unit, s);
    }
  }
  if (r.Failed()) s.Unreadable = true;
}

// Item ids of grids and overlays, from the item information box.
struct TDerivedItem {
  uint32_t id = 0, type = 0;
};
void ReadItemInfos(TOXReader& iinf, std::vector<TDerivedItem>& derived) {
  const int version = iinf.ReadU8();
  iinf.Skip(3);
  iinf.Skip(version == 0 ? 2 : 4);
  WalkBoxes(iinf, [&](uint32_t type, TOXReader& infe) {
    if (type != kInfe) return;
    const int v = infe.ReadU8();
    infe.Skip(3);
    if (v < 2) return;  // the early versions name no item type
    const uint32_t id = v == 2 ? infe.ReadU16BE() : infe.ReadU32BE();
    infe.Skip(2);
    const uint32_t itemType = infe.ReadU32BE();
    if (!infe.Failed() && (itemType == kGrid || itemType == kIovl)) derived.push_back({id, itemType});
  });
}

// Where an item's data starts: in the file or in the item data box.
struct TItemPlace {
  uint32_t id = 0;
  int construction = kConstructionFile;
  uint64_t offset = 0;
};
uint64_t ReadSized(TOXReader& r, int bytes) {
  if (bytes == 4) return r.ReadU32BE();
  if (bytes == 8) return uint64_t(r.ReadU32BE()) << 32 | r.ReadU32BE();
  return 0;
}
void ReadItemLocations(TOXReader& iloc, std::vector<TItemPlace>& places) {
  const int version = iloc.ReadU8();
  iloc.Skip(3);
  const int sizes = iloc.ReadU8(), more = iloc.ReadU8();
  const int offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
  const bool indexed = version == 1 || version == 2;
  const int indexSize = indexed ? more & 15 : 0;
  const uint32_t count = version < 2 ? iloc.ReadU16BE() : iloc.ReadU32BE();
  for (uint32_t i = 0; i < count && !iloc.Failed(); ++i) {
    TItemPlace place;
    place.id = version < 2 ? iloc.ReadU16BE() : iloc.ReadU32BE();
    if (indexed) place.construction = iloc.ReadU16BE() & 15;
    iloc.Skip(2);  // data reference
    const uint64_t base = ReadSized(iloc, baseSize);
    const int extents = iloc.ReadU16BE();
    for (int e = 0; e < extents && !iloc.Failed(); ++e) {
      ReadSized(iloc, indexSize);
      const uint64_t offset = ReadSized(iloc, offsetSize);
      ReadSized(iloc, lengthSize);
      if (e == 0) place.offset = base + offset;
    }
    if (!iloc.Failed()) places.push_back(place);
  }
}

// The output size a grid or overlay record gives, at `at` in `bytes`. A record that runs past its data is
// unreadable: a decoder may take its size from the bytes beyond.
void ReadDerivedSize(const uint8_t* bytes, size_t size, uint64_t at, uint32_t type, THeifDeclaredSizes& s) {
  if (at >= size) {
    s.Unreadable = true;
    return;
  }
  TOXReader r(bytes + at, size - size_t(at));
  r.Skip(1);
  const bool wide = (r.ReadU8() & kFlagWideFields) != 0;
  if (type == kGrid)
    r.Skip(kDerivedHeaderBytes);  // rows and columns
  else
    r.Skip(kOverlayFillBytes);
  const int64_t w = wide ? r.ReadU32BE() : r.ReadU16BE(), h = wide ? r.ReadU32BE() : r.ReadU16BE();
  if (r.Failed()) {
    s.Unreadable = true;
    return;
  }
  s.CodedWidth = std::max(s.CodedWidth, w);
  s.CodedHeight = std::max(s.CodedHeight, h);
}

}  // namespace

THeifDeclaredSizes ReadHeifDeclaredSizes(const uint8_t* data, size_t size) {
  THeifDeclaredSizes s;
  TOXReader file(data, size);
  auto properties = [&](uint32_t type, TOXReader& box) {
    if (type == kIspe) {
      box.Skip(kFullBoxBytes);
      const int64_t w = box.ReadU32BE(), h = box.ReadU32BE();
      if (box.Failed()) return;
      s.ImageWidth = std::max(s.ImageWidth, w);
      s.ImageHeight = std::max(s.ImageHeight, h);
    } else if (type == kHvcC) {
      ReadHvcC(box, s);
    }
  };
  std::vector<TDerivedItem> derived;
  std::vector<TItemPlace> places;
  std::vector<uint8_t> idat;
  WalkBoxes(file, [&](uint32_t type, TOXReader& meta) {
    if (type != kMeta || !meta.Skip(kFullBoxBytes)) return;
    WalkBoxes(meta, [&](uint32_t t, TOXReader& box) {
      if (t == kIinf) ReadItemInfos(box, derived);
      if (t == kIloc) ReadItemLocations(box, places);
      if (t == kIdat) idat = box.ReadBytes(box.Remaining());
      if (t != kIprp) return;
      WalkBoxes(box, [&](uint32_t t2, TOXReader& ipco) {
        if (t2 == kIpco) WalkBoxes(ipco, properties);
      });
    });
  });
  // A grid or an overlay is built at the size its record gives, whatever its image box says.
  for (const TDerivedItem& item : derived)
    for (const TItemPlace& place : places) {
      if (place.id != item.id) continue;
      if (place.construction == kConstructionIdat) ReadDerivedSize(idat.data(), idat.size(), place.offset, item.type, s);
      if (place.construction == kConstructionFile) ReadDerivedSize(data, size, place.offset, item.type, s);
    }
  return s;
}

bool HeifCodedSizesPlausible(const THeifDeclaredSizes& s) {
  if (s.Unreadable) return false;
  return s.CodedWidth <= s.ImageWidth + kBlockPadding && s.CodedHeight <= s.ImageHeight + kBlockPadding;
}

bool HasHeifBrand(TOXStream& stream, bool avif) {
  uint8_t b[64] = {};
  const int64_t n = stream.Read(b, sizeof b);
  if (n < 16 || std::memcmp(b + 4, "ftyp", 4) != 0) return false;
  const uint32_t boxSize = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  const int64_t end = std::min<int64_t>(n, boxSize);
  static const char* const kAvif[] = {"avif", "avis"};
  static const char* const kHeif[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
  bool isAvif = false, isHeif = false;
  // The major brand, the minor version, then the compatible brands.
  for (int64_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
    for (const char* brand : kAvif) isAvif = isAvif || std::memcmp(b + at, brand, 4) == 0;
    for (const char* brand : kHeif) isHeif = isHeif || std::memcmp(b + at, brand, 4) == 0;
  }
  return avif ? isAvif : isHeif && !isAvif;
}

}  // namespace ox
