/*
 * Spares callers the codec's work area by pairing each operation with a vector of matching size,
 * whose destructor frees it even when the progress callback throws.
 */
#include "compress/lzwbas14.h"

#include <vector>

#include "compress/lzw_dos.h"

namespace compress::lzwbas14 {

void Compress(dos::Dos& dos, std::string_view source, std::string_view target, int16_t& figure,
              int16_t& result, const LzwProgress& progress) {
  // Work sizes count four-byte units, so they serve directly as uint32_t element counts.
  std::vector<uint32_t> work(static_cast<size_t>(LzwCompressWorkSize()));
  LzwCompress(dos, source, target, work.data(), figure, result, progress);
}

void Expand(dos::Dos& dos, std::string_view source, std::string_view target, int16_t& result,
            const LzwProgress& progress) {
  std::vector<uint32_t> work(static_cast<size_t>(LzwExpandWorkSize()));
  LzwExpand(dos, source, target, work.data(), result, progress);
}

}  // namespace compress::lzwbas14
