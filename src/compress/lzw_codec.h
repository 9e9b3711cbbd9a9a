#pragma once
// The LZW codec of the .LZW format, independent of files.
//
// The format: codes of 9 to 14 bits, packed most significant bit first; 0-255 are bytes,
// 256 clears the dictionary (back to 9 bits), 257 ends the stream, 258-16383 are dictionary
// entries handed out in rising order. There is no header: the file is the code stream,
// closed by four end codes at the width in force after the last data code, cut after its last
// complete byte. Readers stop at the first end code.
//
// The codec reads its source in blocks of 4096 bytes and writes 4096-byte blocks, through
// the small LzwSource / LzwSink interfaces, and keeps its dictionary and buffers in a table
// block the caller provides (no allocation inside the codec).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace compress {

constexpr int kLzwBlockSize = 4096;
constexpr int kLzwMinWidth = 9;
constexpr int kLzwMaxWidth = 14;
constexpr uint16_t kLzwClearCode = 256;
constexpr uint16_t kLzwEndCode = 257;
constexpr uint16_t kLzwFirstEntry = 258;
constexpr int kLzwCodeCount = 1 << kLzwMaxWidth;  // 16384
constexpr int kLzwHashSlots = 19001;              // a prime above the code count
// The longest string a code can stand for: every entry adds one byte to a shorter one.
constexpr int kLzwLongestString = kLzwCodeCount - 256;

// Results of the codec besides 0 (done) and the error numbers its source and sink report.
enum LzwError : int {
  kLzwOk = 0,
  // A code stands for a string longer than any the format can build: the stream is corrupt.
  kLzwCorrupt = -1,
  // The stream ends before its end code: the file was cut short.
  kLzwTruncated = -2,
  // The source gave fewer bytes than its size promised: it shrank while it was read.
  kLzwSourceShrank = -3,
};

// Where the codec reads from. Read fills `buf` with up to `want` bytes and sets `got`; fewer
// bytes than asked mean the end of the data. Returns 0 or an error number (passed on as the
// codec's result).
class LzwSource {
 public:
  virtual ~LzwSource() = default;
  virtual int Read(uint8_t* buf, size_t want, size_t& got) = 0;
};

// Where the codec writes to. Write stores all `n` bytes or returns an error number.
class LzwSink {
 public:
  virtual ~LzwSink() = default;
  virtual int Write(const uint8_t* buf, size_t n) = 0;
};

// The compressor's tables: an open-addressing hash table of (prefix code, byte) -> code with
// double hashing, and the two blocks. The slot count is a prime; the first slot tried is the
// prefix XOR a scattered number fixed for each byte (so that one string's extensions by
// different bytes land far apart); the step to the next slot tried comes from the whole key,
// so that strings that meet in one slot part at once.
// The table only speeds up the search: whatever its layout, the code stream is the same.
//
// Two sizes: the compact table of the program's work area (19,001 slots, 85% full once the
// dictionary is), and a wide one for the host tool that keeps lookups to about one probe.
constexpr int kLzwOutPad = 4;  // a code is stored with a four-byte write at the fill position

// Compact: the keys, 3-byte prefix (16 bits, little-endian; 65535 = empty) and byte, and the
// codes (16 bits) in two arrays. The code array is small enough to stay in the processor's
// nearest cache, so the next string's code is at hand while its key is still being checked.
struct LzwCompressTables {
  static constexpr int kSlots = kLzwHashSlots;
  static constexpr int kHomeBits = 14;  // first slots are below 1 << kHomeBits
  static constexpr int kKeyBytes = 3;
  uint16_t codes[kSlots];
  uint8_t keys[kSlots * kKeyBytes + 1];  // the pad takes the fourth byte of a four-byte load
  uint8_t in[kLzwBlockSize];
  uint8_t out[kLzwBlockSize + kLzwOutPad];
};

// Wide: the key (prefix | byte << 16; all ones = empty) and the code in two arrays.
struct LzwWideCompressTables {
  static constexpr int kSlots = 131101;
  static constexpr int kHomeBits = 17;
  uint32_t keys[kSlots];
  uint16_t codes[kSlots];
  uint8_t in[kLzwBlockSize];
  uint8_t out[kLzwBlockSize + kLzwOutPad];
};

// The expander's tables: the dictionary indexed by code (3 bytes an entry: prefix code,
// 16 bits little-endian, and byte), a stack on which strings are gathered last byte first,
// and the two blocks. The pads let the decoder load and copy a few bytes past the ends.
constexpr int kLzwEntryBytes = 3;
constexpr int kLzwDecodeStack = 8192;
constexpr int kLzwPad = 16;
constexpr int kLzwInCarry = 8;  // room for the end of the previous block
struct LzwExpandTables {
  uint8_t dict[kLzwCodeCount * kLzwEntryBytes + kLzwPad];
  uint8_t stack[kLzwDecodeStack + kLzwPad];
  uint8_t in[kLzwInCarry + kLzwBlockSize + kLzwPad];
  uint8_t out[kLzwBlockSize + kLzwPad];
};

// Compresses `sourceSize` bytes of `source` into `sink`. The end of the data is decided by
// the size, not by what the source returns: a source that runs dry early gives
// kLzwSourceShrank, bytes beyond the size are not read. `written` gets the number of bytes of
// code produced (also on failure: the bytes handed to the sink plus those still buffered).
int LzwCompressStream(LzwCompressTables& tables, LzwSource& source, uint64_t sourceSize,
                      LzwSink& sink, uint64_t& written);
int LzwCompressStream(LzwWideCompressTables& tables, LzwSource& source, uint64_t sourceSize,
                      LzwSink& sink, uint64_t& written);

// Expands the code stream of `sourceSize` bytes of `source` into `sink`, up to the first end
// code. Any input is safe: codes above the next free code are taken as the next free code and
// the code after a clear as its low byte. A stream without an end code gives kLzwTruncated.
// On any failure the sink holds the full blocks written before it; buffered bytes are dropped.
int LzwExpandStream(LzwExpandTables& tables, LzwSource& source, uint64_t sourceSize, LzwSink& sink);

// The figure shown after "Compressed by": with P = (10 x written) div (size div 10), the
// percentage saved (100 - P) when P is below 100, otherwise P (the new size as a percentage
// of the old). Sources below 10 bytes use P = (100 x written) div size; an empty source gives
// 0. Computed in 64 bits, so large files get the same figure as small ones.
int16_t LzwFigure(uint64_t sourceSize, uint64_t written);

// In-memory helpers (tests, tools): the whole input to the whole output.
std::vector<uint8_t> LzwCompressBytes(std::span<const uint8_t> data);
// Returns the codec's result; on failure `out` holds the full blocks decoded before it.
int LzwExpandBytes(std::span<const uint8_t> code, std::vector<uint8_t>& out);

// A source over a memory block and a sink into a vector.
class LzwMemorySource : public LzwSource {
 public:
  explicit LzwMemorySource(std::span<const uint8_t> data) : data_(data) {}
  int Read(uint8_t* buf, size_t want, size_t& got) override;

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

class LzwVectorSink : public LzwSink {
 public:
  explicit LzwVectorSink(std::vector<uint8_t>& out) : out_(out) {}
  int Write(const uint8_t* buf, size_t n) override;

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace compress
