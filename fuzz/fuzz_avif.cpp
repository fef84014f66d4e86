// AVIF reader (over its outside library; nothing to fuzz in a build without it).
#include "fuzz/FuzzCommon.h"
#include "imaging/io/oxmodernformats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::HeifDeclaresTooLarge(data, size)) return 0;
  fuzz::LoadAs(data, size, ox::oxffAVIF);
  return 0;
}
