// AVX2 forms of the resampler's widening and vertical pass; the products and sums are those of the plain
// loops in the same order (no fused multiply-add), so the bytes do not depend on the processor.
#include "imaging/proc/oxresampleavx2.h"

#include <algorithm>
#include <cstring>

#include "imaging/proc/oxresamplebyte.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VANTREL_RESAMPLE_AVX2 1
#endif

namespace ox::resample_avx2 {

namespace {

// One destination column of the vertical pass, for the columns the vector loop leaves.
template <bool Round>
uint8_t Column(const uint8_t* col, int64_t stride, const double* w, int taps) {
  double acc = 0;
  for (int k = 0; k < taps; ++k) acc += w[k] * col[stride * k];
  return SumToByte<Round>(acc);
}

#ifdef VANTREL_RESAMPLE_AVX2

// Sixteen sums to bytes as SumToByte does: rounded to the nearest (under the current mode, as nearbyint) when
// asked, clamped to 0..255, truncated.
__attribute__((target("avx2"))) inline void Store16(__m256d a0, __m256d a1, __m256d a2, __m256d a3, bool round,
                                                    uint8_t* out) {
  if (round) {
    a0 = _mm256_round_pd(a0, _MM_FROUND_CUR_DIRECTION);
    a1 = _mm256_round_pd(a1, _MM_FROUND_CUR_DIRECTION);
    a2 = _mm256_round_pd(a2, _MM_FROUND_CUR_DIRECTION);
    a3 = _mm256_round_pd(a3, _MM_FROUND_CUR_DIRECTION);
  }
  const __m256d hi = _mm256_set1_pd(255), lo = _mm256_setzero_pd();
  const __m128i i0 = _mm256_cvttpd_epi32(_mm256_max_pd(_mm256_min_pd(a0, hi), lo));
  const __m128i i1 = _mm256_cvttpd_epi32(_mm256_max_pd(_mm256_min_pd(a1, hi), lo));
  const __m128i i2 = _mm256_cvttpd_epi32(_mm256_max_pd(_mm256_min_pd(a2, hi), lo));
  const __m128i i3 = _mm256_cvttpd_epi32(_mm256_max_pd(_mm256_min_pd(a3, hi), lo));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_packus_epi16(_mm_packs_epi32(i0, i1), _mm_packs_epi32(i2, i3)));
}

__attribute__((target("avx2"))) inline __m256d Bytes4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(v)));
}

__attribute__((target("avx2"))) inline __m256d Tap(__m256d acc, __m256d w, __m256d v) {
  return _mm256_add_pd(acc, _mm256_mul_pd(w, v));
}

__attribute__((target("avx2"))) void WidenRGBAvx2(const uint8_t* in, int sw, double* wide) {
  // Each shuffle spreads one pixel's three bytes over three 32-bit lanes and zeroes the fourth.
  const __m128i pick0 = _mm_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1);
  const __m128i pick1 = _mm_setr_epi8(3, -1, -1, -1, 4, -1, -1, -1, 5, -1, -1, -1, -1, -1, -1, -1);
  const __m128i pick2 = _mm_setr_epi8(6, -1, -1, -1, 7, -1, -1, -1, 8, -1, -1, -1, -1, -1, -1, -1);
  const __m128i pick3 = _mm_setr_epi8(9, -1, -1, -1, 10, -1, -1, -1, 11, -1, -1, -1, -1, -1, -1, -1);
  int x = 0;
  // Sixteen bytes read for four pixels' twelve: the last four pixels' bytes are the end of the row.
  for (; x + 6 <= sw; x += 4) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * int64_t(x)));
    double* o = wide + 4 * int64_t(x);
    _mm256_storeu_pd(o, _mm256_cvtepi32_pd(_mm_shuffle_epi8(b, pick0)));
    _mm256_storeu_pd(o + 4, _mm256_cvtepi32_pd(_mm_shuffle_epi8(b, pick1)));
    _mm256_storeu_pd(o + 8, _mm256_cvtepi32_pd(_mm_shuffle_epi8(b, pick2)));
    _mm256_storeu_pd(o + 12, _mm256_cvtepi32_pd(_mm_shuffle_epi8(b, pick3)));
  }
  for (; x < sw; ++x) {
    for (int c = 0; c < 3; ++c) wide[4 * int64_t(x) + c] = in[3 * int64_t(x) + c];
    wide[4 * int64_t(x) + 3] = 0;
  }
}

__attribute__((target("avx2"))) void FilterColumnsTwoAvx2(const uint8_t* base, int64_t stride, const double* wa,
                                                          int ta, const double* wb, int skip, int tb,
                                                          uint8_t* outA, uint8_t* outB, int64_t n, bool round) {
  const int rows = std::max(ta, skip + tb);
  int64_t x = 0;
  for (; x + 16 <= n; x += 16) {
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    const uint8_t* r = base + x;
    for (int k = 0; k < rows; ++k, r += stride) {
      const __m256d v0 = Bytes4(r), v1 = Bytes4(r + 4), v2 = Bytes4(r + 8), v3 = Bytes4(r + 12);
      if (k < ta) {
        const __m256d w = _mm256_broadcast_sd(wa + k);
        a0 = Tap(a0, w, v0), a1 = Tap(a1, w, v1), a2 = Tap(a2, w, v2), a3 = Tap(a3, w, v3);
      }
      if (k >= skip && k < skip + tb) {
        const __m256d w = _mm256_broadcast_sd(wb + (k - skip));
        b0 = Tap(b0, w, v0), b1 = Tap(b1, w, v1), b2 = Tap(b2, w, v2), b3 = Tap(b3, w, v3);
      }
    }
    Store16(a0, a1, a2, a3, round, outA + x);
    Store16(b0, b1, b2, b3, round, outB + x);
  }
  for (; x < n; ++x) {
    outA[x] = round ? Column<true>(base + x, stride, wa, ta) : Column<false>(base + x, stride, wa, ta);
    const uint8_t* colB = base + stride * skip + x;
    outB[x] = round ? Column<true>(colB, stride, wb, tb) : Column<false>(colB, stride, wb, tb);
  }
}

#endif

}  // namespace

bool Available() {
#ifdef VANTREL_RESAMPLE_AVX2
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

void WidenRGB(const uint8_t* in, int sw, double* wide) {
#ifdef VANTREL_RESAMPLE_AVX2
  if (Available()) return WidenRGBAvx2(in, sw, wide);
#endif
  for (int64_t x = 0; x < sw; ++x) {
    for (int c = 0; c < 3; ++c) wide[4 * x + c] = in[3 * x + c];
    wide[4 * x + 3] = 0;
  }
}

void FilterColumnsTwo(const uint8_t* base, int64_t stride, const double* wa, int ta, const double* wb, int skip,
                      int tb, uint8_t* outA, uint8_t* outB, int64_t n, bool round) {
#ifdef VANTREL_RESAMPLE_AVX2
  if (Available()) return FilterColumnsTwoAvx2(base, stride, wa, ta, wb, skip, tb, outA, outB, n, round);
#endif
  for (int64_t x = 0; x < n; ++x) {
    outA[x] = round ? Column<true>(base + x, stride, wa, ta) : Column<false>(base + x, stride, wa, ta);
    const uint8_t* colB = base + stride * skip + x;
    outB[x] = round ? Column<true>(colB, stride, wb, tb) : Column<false>(colB, stride, wb, tb);
  }
}

}  // namespace ox::resample_avx2
