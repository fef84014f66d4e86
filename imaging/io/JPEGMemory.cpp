// The memory manager's block-array methods replaced; its small and row arrays stay the library's.
#include "imaging/io/JPEGMemory.h"

#include <jerror.h>

#include <cstdlib>
#include <new>

namespace ox {

namespace {

TJpegBlockArrays& Of(j_common_ptr cinfo) { return *static_cast<TJpegBlockArrays*>(cinfo->client_data); }

// The library's error exit (a jump) for a failure inside a method; nothing of ours is live when it jumps.
[[noreturn]] void Fail(j_common_ptr cinfo, int code) {
  cinfo->err->msg_code = code;
  (*cinfo->err->error_exit)(cinfo);
  std::abort();  // error_exit never returns
}

}  // namespace

void TJpegBlockArrays::Install(j_common_ptr cinfo) {
  cinfo->client_data = this;
  libraryRealize_ = cinfo->mem->realize_virt_arrays;
  cinfo->mem->request_virt_barray = Request;
  cinfo->mem->realize_virt_arrays = Realize;
  cinfo->mem->access_virt_barray = Access;
}

jvirt_barray_ptr TJpegBlockArrays::Request(j_common_ptr cinfo, int, boolean, JDIMENSION blocksPerRow,
                                           JDIMENSION rows, JDIMENSION) {
  TArray* array = nullptr;
  try {
    auto made = std::make_unique<TArray>();
    made->blocksPerRow = blocksPerRow;
    made->rows = rows;
    array = made.get();
    Of(cinfo).arrays_.push_back(std::move(made));
  } catch (const std::bad_alloc&) {
    array = nullptr;
  }
  if (!array) Fail(cinfo, JERR_OUT_OF_MEMORY);
  return reinterpret_cast<jvirt_barray_ptr>(array);
}

void TJpegBlockArrays::Realize(j_common_ptr cinfo) {
  TJpegBlockArrays& self = Of(cinfo);
  (*self.libraryRealize_)(cinfo);
  // The library's own bound on what a picture may take (a scaled decode of a huge progressive file would
  // otherwise hold its full-size coefficients): over it, the library would need a backing store it lacks.
  if (const long limit = cinfo->mem->max_memory_to_use; limit > 0) {
    double total = 0;
    for (const std::unique_ptr<TArray>& a : self.arrays_)
      total += double(a->blocksPerRow) * double(a->rows) * double(sizeof(JBLOCK));
    if (total > double(limit)) Fail(cinfo, JERR_NO_BACKING_STORE);
  }
  bool failed = false;
  try {
    for (const std::unique_ptr<TArray>& a : self.arrays_) {
      if (!a->blocks.empty() || a->rows == 0) continue;
      const size_t rowBytes = size_t(a->blocksPerRow) * sizeof(JBLOCK);
      // Zero from the allocator, as the library's pre-zeroed arrays are.
      a->blocks.resize(rowBytes * a->rows);
      a->rowPointers.resize(a->rows);
      for (JDIMENSION r = 0; r < a->rows; ++r)
        a->rowPointers[r] = reinterpret_cast<JBLOCKROW>(a->blocks.data() + rowBytes * r);
    }
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  if (failed) Fail(cinfo, JERR_OUT_OF_MEMORY);
}

JBLOCKARRAY TJpegBlockArrays::Access(j_common_ptr cinfo, jvirt_barray_ptr ptr, JDIMENSION startRow, JDIMENSION rows,
                                     boolean) {
  auto* a = reinterpret_cast<TArray*>(ptr);
  if (a->rowPointers.empty() || startRow > a->rows || rows > a->rows - startRow) Fail(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  return a->rowPointers.data() + startRow;
}

}  // namespace ox
