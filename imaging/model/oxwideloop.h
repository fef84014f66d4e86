// VANTREL_WIDE_LOOP: a pixel loop built twice, for AVX2 and for the baseline, the one to run picked at load
// time. Loops that must give the same bytes everywhere may not fuse a multiply with its add (AVX2 alone
// brings no FMA). ThreadSanitizer's runtime is not up yet when the loader picks, so its builds keep the
// baseline alone.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define VANTREL_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define VANTREL_WIDE_LOOP
#endif
