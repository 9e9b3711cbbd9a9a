#pragma once
// The codec's file-to-file operations on DOS names, through the DOS services layer.
//
// Each operation keeps its tables and buffers in a work area the caller allocates (of the
// size the matching ...WorkSize gives, in four-byte units) and releases afterwards; nothing
// survives from one call to the next. Results are 0 or an error number: the DOS layer's
// numbers for file failures (3 for an empty name; 19 + the critical-error code for drive-level
// failures, as the layer reports them), or the codec's own negative numbers (lzw_codec.h):
// -1 corrupt stream, -2 stream cut before its end code, -3 source shrank while read.
//
// On failure both files are closed and the target holds the blocks already written. The
// source is never modified: a target that names the source file itself is refused with 5.

#include <cstdint>
#include <functional>
#include <string_view>

namespace dos {
class Dos;
}

namespace compress {

// Told, after every block taken from the source, how many of the source's bytes have been
// read so far and how many it has: long runs show the share done with it.
using LzwProgress = std::function<void(uint64_t done, uint64_t total)>;

int32_t LzwCompressWorkSize();  // 25,818 units (103,272 bytes)
int32_t LzwExpandWorkSize();    // 17,320 units (69,280 bytes)

// Compresses `source` into `target` (created, or truncated when it exists). `figure` gets the
// figure of LzwFigure on success, 0 otherwise.
void LzwCompress(dos::Dos& dos, std::string_view source, std::string_view target, uint32_t* work,
                 int16_t& figure, int16_t& result, const LzwProgress& progress = {});

// Expands the .LZW file `source` into `target`.
void LzwExpand(dos::Dos& dos, std::string_view source, std::string_view target, uint32_t* work,
               int16_t& result, const LzwProgress& progress = {});

}  // namespace compress
