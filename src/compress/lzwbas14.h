#pragma once
// LZWBAS14: the two entry points through which the Compress and UnCompress commands reach the
// codec. Each allocates a zero-filled work area of the codec's size for the one call and
// releases it afterwards.

#include <cstdint>
#include <string_view>

#include "compress/lzw_dos.h"

namespace dos {
class Dos;
}

namespace compress::lzwbas14 {

// `figure` and `result` as LzwCompress gives them (lzw_dos.h).
// `progress`, when given, is told how far the source has been read (see LzwProgress).
void Compress(dos::Dos& dos, std::string_view source, std::string_view target, int16_t& figure,
              int16_t& result, const LzwProgress& progress = {});
void Expand(dos::Dos& dos, std::string_view source, std::string_view target, int16_t& result,
            const LzwProgress& progress = {});

}  // namespace compress::lzwbas14
