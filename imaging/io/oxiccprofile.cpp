// Joining and removing the ICC profile chunks of a JPEG file's APP2 markers.
#include "imaging/io/oxiccprofile.h"

#include <cstring>

namespace ox {

namespace {

constexpr char kIccSignature[] = "ICC_PROFILE";  // with its terminating zero: 12 bytes
constexpr size_t kIccHeader = sizeof(kIccSignature) + 2;

bool IsIccChunk(const TOXMarkerList& markers, int i) {
  if (markers.MarkerType(i) != kIccMarker) return false;
  const auto data = markers.MarkerData(i);
  return data.size() >= kIccHeader && std::memcmp(data.data(), kIccSignature, sizeof(kIccSignature)) == 0;
}

}  // namespace

std::vector<uint8_t> JpegIccProfile(const TOXMarkerList& markers) {
  int count = 0;
  std::vector<int> chunkAt;  // marker index of each sequence number, -1 while unseen
  for (int i = 0; i < markers.Count(); ++i) {
    if (!IsIccChunk(markers, i)) continue;
    const auto data = markers.MarkerData(i);
    const int seq = data[sizeof(kIccSignature)], n = data[sizeof(kIccSignature) + 1];
    if (count == 0) {
      count = n;
      chunkAt.assign(size_t(count), -1);
    }
    if (n != count || seq < 1 || seq > count || chunkAt[size_t(seq - 1)] >= 0) return {};
    chunkAt[size_t(seq - 1)] = i;
  }
  std::vector<uint8_t> profile;
  for (const int i : chunkAt) {
    if (i < 0) return {};
    const auto data = markers.MarkerData(i);
    profile.insert(profile.end(), data.begin() + kIccHeader, data.end());
  }
  return profile;
}

void RemoveJpegIccProfile(TOXMarkerList& markers) {
  for (int i = markers.Count() - 1; i >= 0; --i)
    if (IsIccChunk(markers, i)) markers.Delete(i);
}

}  // namespace ox
