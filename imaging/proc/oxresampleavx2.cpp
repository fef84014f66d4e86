// AVX2 forms of the resampler's horizontal and vertical passes; the products and sums are those of the
// plain loops in the same order (no fused multiply-add), so the bytes do not depend on the processor.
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

// Four sums clamped to 0..255 and truncated, as 32-bit integers.
__attribute__((target("avx2"))) inline __m128i Clamped(__m256d v) {
  return _mm256_cvttpd_epi32(_mm256_max_pd(_mm256_min_pd(v, _mm256_set1_pd(255)), _mm256_setzero_pd()));
}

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
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(_mm_packs_epi32(Clamped(a0), Clamped(a1)),
                                                                    _mm_packs_epi32(Clamped(a2), Clamped(a3))));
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

// Four byte positions of the four rows (sixteen bytes, a position's four rows together) as doubles at o.
__attribute__((target("avx2"))) inline void PutQuads(__m128i quads, double* o) {
  const __m256i lo = _mm256_cvtepu8_epi32(quads), hi = _mm256_cvtepu8_epi32(_mm_unpackhi_epi64(quads, quads));
  _mm256_storeu_pd(o, _mm256_cvtepi32_pd(_mm256_castsi256_si128(lo)));
  _mm256_storeu_pd(o + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(lo, 1)));
  _mm256_storeu_pd(o + 8, _mm256_cvtepi32_pd(_mm256_castsi256_si128(hi)));
  _mm256_storeu_pd(o + 12, _mm256_cvtepi32_pd(_mm256_extracti128_si256(hi, 1)));
}

// Four rows' bytes into the widened layout: byte j of a row (channel j % 3 of pixel j / 3) becomes the
// four doubles at wide + 4 * j, one a row.
__attribute__((target("avx2"))) void WidenFourRows(const uint8_t* const (&in)[4], int sw, double* wide) {
  const int64_t bytes = 3 * int64_t(sw);
  int64_t j = 0;
  for (; j + 16 <= bytes; j += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[0] + j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[1] + j));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[2] + j));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[3] + j));
    const __m128i abLo = _mm_unpacklo_epi8(a, b), abHi = _mm_unpackhi_epi8(a, b);
    const __m128i cdLo = _mm_unpacklo_epi8(c, d), cdHi = _mm_unpackhi_epi8(c, d);
    PutQuads(_mm_unpacklo_epi16(abLo, cdLo), wide + 4 * j);
    PutQuads(_mm_unpackhi_epi16(abLo, cdLo), wide + 4 * j + 16);
    PutQuads(_mm_unpacklo_epi16(abHi, cdHi), wide + 4 * j + 32);
    PutQuads(_mm_unpackhi_epi16(abHi, cdHi), wide + 4 * j + 48);
  }
  for (; j < bytes; ++j)
    for (int r = 0; r < 4; ++r) wide[4 * j + r] = in[r][j];
}

// One destination pixel of the four rows: sums of red, green and blue, a row a lane.
struct TPixel4 {
  __m256d r, g, b;
};

// The pixel's three bytes into each of the four rows, as SumToByte<false> gives them.
__attribute__((target("avx2"))) inline void StorePixel4(const TPixel4& p, uint8_t* const (&out)[4], int i) {
  const __m128i b = Clamped(p.b);
  const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(Clamped(p.r), Clamped(p.g)), _mm_packs_epi32(b, b));
  // r0 r1 r2 r3 g0 g1 g2 g3 b0 b1 b2 b3 -> r0 g0 b0 r1 g1 b1 ...
  const __m128i order = _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
  alignas(16) uint8_t px[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(px), _mm_shuffle_epi8(packed, order));
  for (int r = 0; r < 4; ++r) std::memcpy(out[r] + 3 * int64_t(i), px + 3 * r, 3);
}

__attribute__((target("avx2"))) inline void Tap4(TPixel4& a, __m256d w, const double* p) {
  a.r = _mm256_add_pd(a.r, _mm256_mul_pd(w, _mm256_loadu_pd(p)));
  a.g = _mm256_add_pd(a.g, _mm256_mul_pd(w, _mm256_loadu_pd(p + 4)));
  a.b = _mm256_add_pd(a.b, _mm256_mul_pd(w, _mm256_loadu_pd(p + 8)));
}

// Taps k .. n - 1 of a pixel whose taps are consecutive, onto its sums so far.
__attribute__((target("avx2"))) inline TPixel4 TapsFrom(TPixel4 a, const double* w, const double* p, int64_t k,
                                                        int64_t n) {
  for (; k < n; ++k) Tap4(a, _mm256_broadcast_sd(w + k), p + 12 * k);
  return a;
}

__attribute__((target("avx2"))) void FilterFourRowsRGBAvx2(const uint8_t* const (&in)[4], int sw, double* wide,
                                                           uint8_t* const (&out)[4], int dw, const TTaps& t) {
  WidenFourRows(in, sw, wide);
  const __m256d zero = _mm256_setzero_pd();
  int i = 0;
  while (i < dw) {
    // Four pixels whose taps are consecutive walk the widened row with pointers; each sum adds its own
    // products in its own order.
    if (i + 4 <= dw && t.run[i] >= 0 && t.run[i + 1] >= 0 && t.run[i + 2] >= 0 && t.run[i + 3] >= 0) {
      const int64_t s0 = t.start[i], s1 = t.start[i + 1], s2 = t.start[i + 2], s3 = t.start[i + 3],
                    e = t.start[i + 4];
      const int64_t m = std::min({s1 - s0, s2 - s1, s3 - s2, e - s3});
      const double *w0 = t.weight + s0, *w1 = t.weight + s1, *w2 = t.weight + s2, *w3 = t.weight + s3;
      const double *p0 = wide + 12 * int64_t(t.run[i]), *p1 = wide + 12 * int64_t(t.run[i + 1]),
                   *p2 = wide + 12 * int64_t(t.run[i + 2]), *p3 = wide + 12 * int64_t(t.run[i + 3]);
      TPixel4 a0{zero, zero, zero}, a1 = a0, a2 = a0, a3 = a0;
      for (int64_t k = 0; k < m; ++k) {
        Tap4(a0, _mm256_broadcast_sd(w0 + k), p0 + 12 * k);
        Tap4(a1, _mm256_broadcast_sd(w1 + k), p1 + 12 * k);
        Tap4(a2, _mm256_broadcast_sd(w2 + k), p2 + 12 * k);
        Tap4(a3, _mm256_broadcast_sd(w3 + k), p3 + 12 * k);
      }
      StorePixel4(TapsFrom(a0, w0, p0, m, s1 - s0), out, i);
      StorePixel4(TapsFrom(a1, w1, p1, m, s2 - s1), out, i + 1);
      StorePixel4(TapsFrom(a2, w2, p2, m, s3 - s2), out, i + 2);
      StorePixel4(TapsFrom(a3, w3, p3, m, e - s3), out, i + 3);
      i += 4;
      continue;
    }
    TPixel4 a{zero, zero, zero};
    for (int64_t k = t.start[i], e = t.start[i + 1]; k < e; ++k)
      Tap4(a, _mm256_broadcast_sd(t.weight + k), wide + 12 * int64_t(t.index[k]));
    StorePixel4(a, out, i);
    ++i;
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

void FilterFourRowsRGB(const uint8_t* const (&in)[4], int sw, double* wide, uint8_t* const (&out)[4], int dw,
                       const TTaps& taps) {
#ifdef VANTREL_RESAMPLE_AVX2
  if (Available()) FilterFourRowsRGBAvx2(in, sw, wide, out, dw, taps);
#endif
}

void FilterColumnsTwo(const uint8_t* base, int64_t stride, const double* wa, int ta, const double* wb, int skip,
                      int tb, uint8_t* outA, uint8_t* outB, int64_t n, bool round) {
#ifdef VANTREL_RESAMPLE_AVX2
  if (Available()) FilterColumnsTwoAvx2(base, stride, wa, ta, wb, skip, tb, outA, outB, n, round);
#endif
}

}  // namespace ox::resample_avx2
