// WebP reader (over its outside library; nothing to fuzz in a build without it).
#include "fuzz/FuzzCommon.h"
#include "imaging/io/oxmodernformats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadAs(data, size, ox::oxffWebP);
  return 0;
}
