// TIFF LZW: table decoder copying strings out of the output itself, hashed encoder.
#include "imaging/io/TIFFLzw.h"

#include <cstring>
#include <vector>

namespace ox {

namespace {

constexpr int kClear = 256, kEnd = 257, kFirst = 258, kMaxCodes = 4096;

struct TDecodeState {
  std::vector<uint8_t> out;
  uint32_t offset[kMaxCodes];
  uint16_t length[kMaxCodes];
};

// Strings are runs of the output already written: entry k is (offset, length) into out. The output starts
// after the 256 single-byte strings, so a literal is a string like any other and the decode loop does not
// branch on it (that branch mispredicts on nearly every code of a noisy picture).
constexpr int64_t kLiterals = 256;

template <bool LsbFirst>
void Decode(TDecodeState& s, const uint8_t* data, int64_t length, int64_t size) {
  uint8_t* out = s.out.data();
  for (int c = 0; c < 256; ++c) {
    out[c] = uint8_t(c);
    s.offset[c] = uint32_t(c);
    s.length[c] = 1;
  }
  const int64_t end = kLiterals + size;
  int64_t pos = kLiterals;
  uint64_t acc = 0;
  int accBits = 0;
  int64_t in = 0;
  int bits = 9;
  int next = kFirst;
  int prev = -1;
  int64_t prevPos = 0;
  constexpr int early = LsbFirst ? 0 : 1;
  while (pos < end) {
    if (accBits < bits && in + 4 <= length) {
      if constexpr (LsbFirst) {
        acc |= uint64_t(uint32_t(data[in]) | (uint32_t(data[in + 1]) << 8) | (uint32_t(data[in + 2]) << 16) |
                        (uint32_t(data[in + 3]) << 24))
               << accBits;
      } else {
        acc = (acc << 32) | ((uint32_t(data[in]) << 24) | (uint32_t(data[in + 1]) << 16) |
                             (uint32_t(data[in + 2]) << 8) | data[in + 3]);
      }
      accBits += 32;
      in += 4;
    }
    while (accBits < bits && in < length) {
      if constexpr (LsbFirst) acc |= uint64_t(data[in++]) << accBits;
      else acc = (acc << 8) | data[in++];
      accBits += 8;
    }
    if (accBits < bits) break;
    int code;
    if constexpr (LsbFirst) {
      code = int(acc & ((1u << bits) - 1));
      acc >>= bits;
    } else {
      code = int((acc >> (accBits - bits)) & ((1u << bits) - 1));
    }
    accBits -= bits;
    if (code == kClear || code == kEnd) [[unlikely]] {
      if (code == kEnd) break;
      bits = 9;
      next = kFirst;
      prev = -1;
      continue;
    }
    int64_t len;
    if (code < next) [[likely]] {
      len = s.length[code];
      const uint8_t* src = out + s.offset[code];
      if (len <= 16) {
        // The slack behind the output lets short strings go in two fixed-size moves.
        uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + 8, 8);
        std::memcpy(out + pos, &a, 8);
        std::memcpy(out + pos + 8, &b, 8);
      } else {
        std::memcpy(out + pos, src, size_t(len));
      }
    } else if (code == next && prev >= 0) {
      const int64_t plen = s.length[prev];
      std::memcpy(out + pos, out + prevPos, size_t(plen));
      out[pos + plen] = out[prevPos];
      len = plen + 1;
    } else {
      break;  // corrupt code
    }
    if (prev >= 0 && next < kMaxCodes) {
      s.offset[next] = uint32_t(prevPos);
      s.length[next] = uint16_t(s.length[prev] + 1);
      ++next;
    }
    prev = code;
    prevPos = pos;
    pos += len;
    if (next + early >= (1 << bits) && bits < 12) ++bits;
  }
  if (pos < end) std::memset(out + pos, 0, size_t(end - pos));
}

struct TEncodeState {
  // Open hash of (prefix << 8 | byte) -> code.
  static constexpr int kHashSize = 9001;
  int32_t keys[kHashSize];
  int16_t codes[kHashSize];
  int prefix = -1;
  int next = kFirst;
  int bits = 9;
  uint64_t acc = 0;
  int accBits = 0;
  std::vector<uint8_t> out;
  bool started = false;

  void ClearTable() {
    std::memset(keys, 0xFF, sizeof keys);
    next = kFirst;
  }
  void Put(int code) {
    acc = (acc << bits) | uint32_t(code);
    accBits += bits;
    while (accBits >= 8) {
      accBits -= 8;
      out.push_back(uint8_t(acc >> accBits));
    }
  }
};

}  // namespace

const uint8_t* TiffLzwDecode(const uint8_t* data, int64_t length, int64_t decodedSize, std::shared_ptr<void>& state) {
  if (!data) {
    state.reset();
    return nullptr;
  }
  if (decodedSize < 0 || length < 0) return nullptr;
  if (!state) state = std::make_shared<TDecodeState>();
  auto& s = *static_cast<TDecodeState*>(state.get());
  // Slack for the longest string so that a copy never needs a bound check.
  const size_t need = size_t(kLiterals + decodedSize) + kMaxCodes + 8;
  if (s.out.size() < need) s.out.resize(need);
  const bool lsbFirst = length >= 2 && data[0] == 0 && (data[1] & 1);
  if (lsbFirst) Decode<true>(s, data, length, decodedSize);
  else Decode<false>(s, data, length, decodedSize);
  return s.out.data() + kLiterals;
}

void TiffLzwEncode(const uint8_t* row, int64_t count, TOXStream& stream, std::shared_ptr<void>& state) {
  if (!state) {
    if (!row) return;
    state = std::make_shared<TEncodeState>();
  }
  auto& s = *static_cast<TEncodeState*>(state.get());
  if (!s.started) {
    s.ClearTable();
    s.Put(kClear);
    s.started = true;
  }
  if (row) {
    for (int64_t i = 0; i < count; ++i) {
      const int c = row[i];
      if (s.prefix < 0) {
        s.prefix = c;
        continue;
      }
      const int32_t key = (s.prefix << 8) | c;
      int h = int((uint32_t(key) * 2654435761u) % TEncodeState::kHashSize);
      while (s.keys[h] != -1 && s.keys[h] != key) h = h + 1 == TEncodeState::kHashSize ? 0 : h + 1;
      if (s.keys[h] == key) {
        s.prefix = s.codes[h];
        continue;
      }
      s.Put(s.prefix);
      s.keys[h] = key;
      s.codes[h] = int16_t(s.next++);
      s.prefix = c;
      if (s.next == kMaxCodes - 2) {
        s.Put(kClear);
        s.ClearTable();
        s.bits = 9;
      } else if (s.next > (1 << s.bits) - 1 && s.bits < 12) {
        ++s.bits;
      }
    }
  } else {
    if (s.prefix >= 0) {
      s.Put(s.prefix);
      // The decoder adds an entry for this code too and may widen (or clear) before reading the end code.
      const int next = s.next + 1;
      if (next == kMaxCodes - 2) {
        s.Put(kClear);
        s.bits = 9;
      } else if (next > (1 << s.bits) - 1 && s.bits < 12) {
        ++s.bits;
      }
    }
    s.Put(kEnd);
    if (s.accBits > 0) {
      s.out.push_back(uint8_t(s.acc << (8 - s.accBits)));
      s.accBits = 0;
    }
  }
  if (!s.out.empty()) {
    stream.Write(s.out.data(), int64_t(s.out.size()));
    s.out.clear();
  }
  if (!row) state.reset();
}

void InstallTiffLzwCoders() {
  DefaultTiffLzwDecoder = TiffLzwDecode;
  DefaultTiffLzwEncoder = TiffLzwEncode;
}

}  // namespace ox
