// TransformToDisplay on Little CMS 2 (or, without it, no transform at all), with a small per-profile cache.
#include "platform/colour/ColourTransform.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

#ifdef VANTREL_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace platform {

namespace {
// Starts on; SetColourManagement switches it at any time from any thread, and TransformToDisplay
// reads it on each call.
std::atomic<bool> managementOn{true};
// Raised once for each SetDisplayProfile call that changes the stored profile, so a view can tell
// that its transform is out of date.
std::atomic<unsigned> displayGeneration{0};
}  // namespace

unsigned DisplayProfileGeneration() { return displayGeneration; }

void SetColourManagement(bool on) { managementOn = on; }
bool ColourManagementOn() { return managementOn; }

#ifdef VANTREL_HAVE_LCMS2

namespace {

// Gray pixels of a 24-bit picture are converted a run at a time through this much scratch.
constexpr size_t kGrayRun = 4096;
// Distinct profiles kept: a folder's photos share a handful.
constexpr size_t kCachedProfiles = 8;

// Lets unique_ptr close a Little CMS profile handle when the last use of it ends, including on
// early returns.
struct TProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using TProfile = std::unique_ptr<void, TProfileCloser>;

class TLcmsTransform : public TColourTransform {
 public:
  // Takes ownership of `t`; the destructor deletes it. `gray` marks a transform that reads one
  // gray byte per pixel.
  TLcmsTransform(cmsHTRANSFORM t, bool gray) : transform_(t), gray_(gray) {}
  ~TLcmsTransform() override { cmsDeleteTransform(transform_); }
  void ApplyBGR(uint8_t* bgr, size_t pixels) const override {
    if (!gray_) {
      cmsDoTransform(transform_, bgr, bgr, cmsUInt32Number(pixels));
      return;
    }
    // A gray picture lives in 24-bit pixels with equal channels: its green is the gray level.
    uint8_t level[kGrayRun];
    // Works in runs of kGrayRun pixels. For example, 10000 pixels go as 4096, 4096 and 1808.
    for (size_t done = 0; done < pixels; done += kGrayRun) {
      const size_t n = std::min(kGrayRun, pixels - done);
      uint8_t* p = bgr + done * 3;
      for (size_t i = 0; i < n; ++i) level[i] = p[i * 3 + 1];
      // Each pixel's level has been copied out before the transform writes three bytes over the
      // same pixels, so the in-place write reads nothing it has already overwritten.
      cmsDoTransform(transform_, level, p, cmsUInt32Number(n));
    }
  }

 private:
  cmsHTRANSFORM transform_;
  bool gray_;
};

// The display's profile and the transforms made for it, under one lock.
struct TDisplayState {
  std::mutex lock;
  std::vector<uint8_t> profile;  // empty: sRGB
  // Pairs of source profile bytes and their transform, most recently used first; a null transform
  // is kept as well, so a profile that failed is not rebuilt on every call.
  std::list<std::pair<std::vector<uint8_t>, std::shared_ptr<const TColourTransform>>> cache;
};

// Built on first use. Every display transform and the display profile go through this one
// instance.
TDisplayState& Display() {
  static TDisplayState state;
  return state;
}

TProfile OpenDisplayProfile(const std::vector<uint8_t>& bytes) {
  // An empty profile stands for sRGB, the target used until a display profile is set.
  if (bytes.empty()) return TProfile(cmsCreate_sRGBProfile());
  return TProfile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
}

// Builds a perceptual transform into `display` for an RGB or gray source profile. Other colour
// spaces, unreadable bytes or a failed build give null.
std::shared_ptr<const TColourTransform> MakeTransform(std::span<const uint8_t> bytes, const std::vector<uint8_t>& display) {
  TProfile source(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  if (!source) return nullptr;
  const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
  if (space != cmsSigRgbData && space != cmsSigGrayData) return nullptr;
  const bool gray = space == cmsSigGrayData;
  TProfile target = OpenDisplayProfile(display);
  if (!target) return nullptr;
  // No per-transform cache: the pool's bands call the one transform at once.
  cmsHTRANSFORM t = cmsCreateTransform(source.get(), gray ? TYPE_GRAY_8 : TYPE_BGR_8, target.get(), TYPE_BGR_8,
                                       INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
  if (!t) return nullptr;
  return std::make_shared<TLcmsTransform>(t, gray);
}

class TLcmsCmyk : public TCmykTransform {
 public:
  TLcmsCmyk(cmsHTRANSFORM to, cmsHTRANSFORM from) : to_(to), from_(from) {}
  ~TLcmsCmyk() override {
    cmsDeleteTransform(to_);
    cmsDeleteTransform(from_);
  }
  void ToBGR(const uint8_t* cmyk, uint8_t* bgr, size_t pixels) const override {
    cmsDoTransform(to_, cmyk, bgr, cmsUInt32Number(pixels));
  }
  void FromBGR(const uint8_t* bgr, uint8_t* cmyk, size_t pixels) const override {
    cmsDoTransform(from_, bgr, cmyk, cmsUInt32Number(pixels));
  }

 private:
  cmsHTRANSFORM to_, from_;
};

// Builds both directions between the profile's ink and sRGB, or null when the profile is not CMYK
// or either build fails.
std::shared_ptr<const TCmykTransform> MakeCmyk(std::span<const uint8_t> bytes, bool inverted) {
  TProfile source(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  if (!source || cmsGetColorSpace(source.get()) != cmsSigCmykData) return nullptr;
  TProfile srgb(cmsCreate_sRGBProfile());
  if (!srgb) return nullptr;
  // The _REV ink format reads and writes each ink byte as 255 minus its amount.
  const cmsUInt32Number ink = inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8;
  cmsHTRANSFORM to = cmsCreateTransform(source.get(), ink, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
  if (!to) return nullptr;
  cmsHTRANSFORM from = cmsCreateTransform(srgb.get(), TYPE_BGR_8, source.get(), ink, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
  // The first transform is freed here because no object owns it yet.
  if (!from) {
    cmsDeleteTransform(to);
    return nullptr;
  }
  return std::make_shared<TLcmsCmyk>(to, from);
}

}  // namespace

bool ColourManagementBuilt() { return true; }

// Keeps a single entry, the last profile and inversion asked for; any different request replaces
// it. A null result is also stored, and is rebuilt on the next call.
std::shared_ptr<const TCmykTransform> CmykTransform(std::span<const uint8_t> profile, bool inverted) {
  if (profile.empty()) return nullptr;
  // CMYK files come one at a time; the last profile is kept for the next page or save of the same file.
  static std::mutex lock;
  static std::vector<uint8_t> lastProfile;
  static bool lastInverted = false;
  static std::shared_ptr<const TCmykTransform> last;
  std::lock_guard<std::mutex> hold(lock);
  if (!last || lastInverted != inverted || !std::ranges::equal(lastProfile, profile)) {
    last = MakeCmyk(profile, inverted);
    lastProfile.assign(profile.begin(), profile.end());
    lastInverted = inverted;
  }
  return last;
}

std::vector<uint8_t> MakeRgbProfile(TChromaticity white, TChromaticity red, TChromaticity green, TChromaticity blue,
                                    double gamma) {
  // Rejects coordinates outside the open range 0 to 1. The negated form also rejects NaN, which
  // fails every comparison.
  for (const TChromaticity& c : {white, red, green, blue})
    if (!(c.x > 0 && c.x < 1 && c.y > 0 && c.y < 1)) return {};
  if (!(gamma > 0.1 && gamma < 10)) return {};
  const cmsCIExyY w{white.x, white.y, 1};
  const cmsCIExyYTRIPLE primaries{{red.x, red.y, 1}, {green.x, green.y, 1}, {blue.x, blue.y, 1}};
  // One gamma curve is shared by all three channels; the profile takes its own copy, and the curve
  // is freed on return.
  std::unique_ptr<cmsToneCurve, void (*)(cmsToneCurve*)> curve(cmsBuildGamma(nullptr, gamma), cmsFreeToneCurve);
  if (!curve) return {};
  cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
  TProfile p(cmsCreateRGBProfile(&w, &primaries, curves));
  cmsUInt32Number n = 0;
  // Called first with no buffer to learn the size `n`, then again to fill a buffer of that size.
  if (!p || !cmsSaveProfileToMem(p.get(), nullptr, &n) || n == 0) return {};
  std::vector<uint8_t> bytes(n);
  if (!cmsSaveProfileToMem(p.get(), bytes.data(), &n)) return {};
  return bytes;
}

bool SetDisplayProfile(std::span<const uint8_t> profile) {
  if (!profile.empty()) {
    TProfile p(cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size())));
    // Only RGB profiles that can serve as a perceptual output are accepted; a refused profile
    // leaves the current one and its transforms untouched.
    if (!p || cmsGetColorSpace(p.get()) != cmsSigRgbData) return false;
    // A display profile must be usable as a transform's output.
    if (!cmsIsIntentSupported(p.get(), INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT)) return false;
  }
  TDisplayState& d = Display();
  {
    std::lock_guard<std::mutex> hold(d.lock);
    // Setting the same profile again keeps the cache and does not raise the generation. For
    // example, an empty profile while sRGB is in use returns true at once.
    if (std::ranges::equal(d.profile, profile)) return true;
    d.profile.assign(profile.begin(), profile.end());
    d.cache.clear();
  }
  // Raised after the lock is released, once the new profile and the emptied cache are in place.
  ++displayGeneration;
  return true;
}

namespace {

// The transform into d's profile, made once per source profile.
std::shared_ptr<const TColourTransform> Cached(TDisplayState& d, std::span<const uint8_t> profile) {
  std::lock_guard<std::mutex> hold(d.lock);
  auto& cache = d.cache;
  for (auto it = cache.begin(); it != cache.end(); ++it)
    if (std::ranges::equal(it->first, profile)) {
      // Moves the hit to the front, so the eviction below drops the least recently used profile.
      cache.splice(cache.begin(), cache, it);
      return it->second;
    }
  // Built while the lock is held, so other callers wait rather than build the same transform
  // twice.
  auto made = MakeTransform(profile, d.profile);
  cache.emplace_front(std::vector<uint8_t>(profile.begin(), profile.end()), made);
  // At most kCachedProfiles entries are kept: a ninth distinct profile drops the one used longest
  // ago.
  if (cache.size() > kCachedProfiles) cache.pop_back();
  return made;
}

}  // namespace

// Returns null when colour management is switched off, so pictures show their numbers as sRGB.
std::shared_ptr<const TColourTransform> TransformToDisplay(std::span<const uint8_t> profile) {
  if (profile.empty() || !ColourManagementOn()) return nullptr;
  return Cached(Display(), profile);
}

std::shared_ptr<const TColourTransform> TransformToSrgb(std::span<const uint8_t> profile) {
  if (profile.empty()) return nullptr;
  // A separate state whose profile is never set, so its transforms always target sRGB. Neither
  // SetDisplayProfile nor the viewer's option affects it.
  static TDisplayState srgb;  // its profile stays empty
  return Cached(srgb, profile);
}

#else

bool ColourManagementBuilt() { return false; }

std::shared_ptr<const TCmykTransform> CmykTransform(std::span<const uint8_t>, bool) { return nullptr; }

std::vector<uint8_t> MakeRgbProfile(TChromaticity, TChromaticity, TChromaticity, TChromaticity, double) { return {}; }

std::shared_ptr<const TColourTransform> TransformToDisplay(std::span<const uint8_t>) { return nullptr; }

// Without Little CMS only the empty profile, which is sRGB, is accepted.
bool SetDisplayProfile(std::span<const uint8_t> profile) { return profile.empty(); }

std::shared_ptr<const TColourTransform> TransformToSrgb(std::span<const uint8_t>) { return nullptr; }

#endif

}  // namespace platform
