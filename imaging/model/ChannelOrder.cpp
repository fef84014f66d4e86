// SwapRedBlue24: a shuffle of five pixels per step where the processor has one, a byte loop elsewhere.
#include "imaging/model/ChannelOrder.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTREL_SWAP_SSSE3 1
#endif

namespace ox {

namespace {

void SwapBytes(const uint8_t* src, uint8_t* dst, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, src += 3, dst += 3) {
    const uint8_t a = src[0], b = src[1], c = src[2];
    dst[0] = c;
    dst[1] = b;
    dst[2] = a;
  }
}

#ifdef VANTREL_SWAP_SSSE3
// Sixteen bytes in, sixteen out, advancing by fifteen: the sixteenth byte is the next pixel's first, copied
// unchanged and rewritten by the next step, which is what lets the same row be both source and target.
__attribute__((target("ssse3"))) void SwapSsse3(const uint8_t* src, uint8_t* dst, size_t pixels) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  size_t i = 0;
  for (; i + 6 <= pixels; i += 5) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * i), _mm_shuffle_epi8(v, order));
  }
  SwapBytes(src + 3 * i, dst + 3 * i, pixels - i);
}

bool HasSsse3() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
}
#endif

}  // namespace

void SwapRedBlue24(const uint8_t* src, uint8_t* dst, size_t pixels) {
#ifdef VANTREL_SWAP_SSSE3
  if (HasSsse3()) {
    SwapSsse3(src, dst, pixels);
    return;
  }
#endif
  SwapBytes(src, dst, pixels);
}

}  // namespace ox
