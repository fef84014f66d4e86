// TJpegBlockArrays: the JPEG library's whole-picture coefficient arrays (progressive files, both ways) in the
// picture allocator's memory, which takes huge pages where the system has them, instead of the library's own
// small pages: a 24-megapixel picture's 72 MB then faults in some forty times instead of eighteen thousand.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "platform/gfx/Dib.h"

namespace ox {

class TJpegBlockArrays {
 public:
  // Takes over the block arrays of cinfo's memory manager, made by jpeg_create_*; this object must outlive
  // every use of cinfo (jpeg_destroy_* included), and takes cinfo's client_data.
  void Install(j_common_ptr cinfo);

  struct TArray {
    JDIMENSION blocksPerRow = 0, rows = 0;
    std::vector<uint8_t, gfx::TPixelAllocator> blocks;
    std::vector<JBLOCKROW> rowPointers;
  };

 private:
  static jvirt_barray_ptr Request(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                  JDIMENSION rows, JDIMENSION maxAccess);
  static void Realize(j_common_ptr cinfo);
  static JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow, JDIMENSION rows,
                            boolean writable);

  std::vector<std::unique_ptr<TArray>> arrays_;
  void (*libraryRealize_)(j_common_ptr) = nullptr;
};

}  // namespace ox
