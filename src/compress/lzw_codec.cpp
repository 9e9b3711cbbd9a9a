#include "compress/lzw_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace compress {

namespace {

constexpr uint16_t kEmptySlot = 0xFFFF;
// Once the dictionary is full, the ratio is looked at again after this many source bytes.
constexpr uint32_t kCheckInterval = 750;
constexpr uint32_t kStartRatio = 100;

// Reads the source block by block. The end of the data is the size measured by the caller:
// a source that gives less than its size promised has shrunk under us, and stale bytes must
// not be taken for data.
class BlockReader {
 public:
  BlockReader(uint8_t* buf, LzwSource& source, uint64_t size)
      : buf_(buf), source_(source), remaining_(size) {}

  // Fills the block; returns its length, 0 at the end of the data, -1 on an error (error()).
  int Fetch() {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kLzwBlockSize, remaining_));
    if (want == 0) return 0;
    size_t got = 0;
    if (int e = source_.Read(buf_, want, got)) return Fail(e);
    if (got < want) return Fail(kLzwSourceShrank);
    remaining_ -= got;
    return static_cast<int>(got);
  }
  int error() const { return error_; }

 private:
  int Fail(int e) {
    error_ = e;
    return -1;
  }
  uint8_t* buf_;
  LzwSource& source_;
  uint64_t remaining_;
  int error_ = 0;
};

// Little-endian access to the packed tables, whatever the host.
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}
inline uint16_t Load16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline void Store16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLittle64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}
// Four stream bytes as a number, the first byte on top.
inline uint32_t LoadBig32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct Dictionary {
  int width = kLzwMinWidth;
  uint32_t largest = (1u << kLzwMinWidth) - 1;
  uint32_t next = kLzwFirstEntry;
};

// ---------------------------------------------------------------------------------------
// Compressor

inline void StoreBig32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Slot access of the two table layouts. Find() gives prefix | byte << 16 in `key` (bits 0-15
// all ones for an empty slot) and the slot's code in `code` from one look at the slot.
struct CompactSlots {
  using Tables = LzwCompressTables;
  static void Clear(Tables& t) { std::memset(t.keys, 0xFF, sizeof t.keys); }
  static void Find(const Tables& t, uint32_t h, uint32_t& key, uint32_t& code) {
    key = Load32(t.keys + h * Tables::kKeyBytes) & 0xFFFFFF;
    code = t.codes[h];
  }
  static void Store(Tables& t, uint32_t h, uint32_t s, uint32_t c, uint32_t code) {
    uint8_t* const k = t.keys + h * Tables::kKeyBytes;
    Store16(k, s);
    k[2] = static_cast<uint8_t>(c);
    t.codes[h] = static_cast<uint16_t>(code);
  }
};

struct WideSlots {
  using Tables = LzwWideCompressTables;
  static void Clear(Tables& t) { std::memset(t.keys, 0xFF, sizeof t.keys); }
  static void Find(const Tables& t, uint32_t h, uint32_t& key, uint32_t& code) {
    key = t.keys[h];
    code = t.codes[h];
  }
  static void Store(Tables& t, uint32_t h, uint32_t s, uint32_t c, uint32_t code) {
    t.keys[h] = s | c << 16;
    t.codes[h] = static_cast<uint16_t>(code);
  }
};

inline bool IsEmpty(uint32_t key) {
  return (key & 0xFFFF) == kEmptySlot;
}

// The first slot tried for (s, c): s with a scattered number of the byte's over it, so that
// the strings that extend one string by different bytes land far apart, and the search for
// the next string waits on nothing but one exclusive or.
template <int Bits>
constexpr std::array<uint32_t, 256> ScatterTable() {
  std::array<uint32_t, 256> t{};
  uint32_t x = 12345;
  for (uint32_t& v : t) {
    x = x * 1664525u + 1013904223u;
    v = x >> (32 - Bits);
  }
  return t;
}

template <class Tables>
inline uint32_t HomeSlot(uint32_t s, uint32_t c) {
  static constexpr std::array<uint32_t, 256> kScatter = ScatterTable<Tables::kHomeBits>();
  return s ^ kScatter[c];
}

// The distance between the slots tried for (s, c), 1 to slots - 1: any such step visits every
// slot of a table with a prime number of them.
template <class Tables>
inline uint32_t ProbeStep(uint32_t s, uint32_t c) {
  const uint32_t mixed = (c * 0x85EBCA77u + s) * 0xC2B2AE3Du;
  return 1 + static_cast<uint32_t>((uint64_t{mixed} * (Tables::kSlots - 1)) >> 32);
}

template <class Slots>
class Compressor {
  using Tables = typename Slots::Tables;
  static constexpr uint32_t kSlots = Tables::kSlots;
  static constexpr uint32_t kBlockBits = kLzwBlockSize * 8;
  static_assert((1u << Tables::kHomeBits) <= kSlots && kLzwCodeCount <= (1 << Tables::kHomeBits),
                "first slots must fit");

 public:
  Compressor(Tables& t, LzwSource& source, uint64_t size, LzwSink& sink)
      : t_(t), in_(t.in, source, size), sink_(sink), size_(size) {}

  int Run(uint64_t& written) {
    const int result = RunStream();
    written = Completed();
    return result;
  }

 private:
  int RunStream() {
    Slots::Clear(t_);
    t_.out[0] = 0;
    if (size_ > 0) {
      int n = in_.Fetch();
      if (n < 0) return in_.error();
      s_ = t_.in[0];
      if (!Feed(1, n)) return Failure();
      while ((n = in_.Fetch()) > 0) {
        if (!Feed(0, n)) return Failure();
      }
      if (n < 0) return in_.error();
    }
    return Finish();
  }

  int Failure() const { return error_ ? error_ : in_.error(); }
  // Bytes of code completed so far: those handed to the sink and the full ones in the block.
  uint64_t Completed() const { return flushed_ + (outBits_ >> 3); }

  // Writes a code at the bit position `bits` of the output block: the byte there holds the
  // pending bits (the rest zero), and one four-byte store adds the code behind them.
  bool PutCode(uint32_t& bits, uint32_t code, int width) {
    uint8_t* const p = t_.out + (bits >> 3);
    StoreBig32(p, static_cast<uint32_t>(p[0]) << 24 | code << (32 - width - (bits & 7)));
    bits += static_cast<uint32_t>(width);
    return bits < kBlockBits || FlushBlock(bits);
  }

  // The block is full: hand it to the sink and move the bits behind it (less than a code) to
  // the front.
  bool FlushBlock(uint32_t& bits) {
    if (int e = sink_.Write(t_.out, kLzwBlockSize)) {
      error_ = e;
      return false;
    }
    flushed_ += kLzwBlockSize;
    std::memcpy(t_.out, t_.out + kLzwBlockSize, kLzwOutPad);
    bits -= kBlockBits;
    return true;
  }

  // The main loop over bytes [from, to) of the input block, on local copies of the state.
  // The in-count is not kept per byte: at byte i it is inBase + i + 1.
  bool Feed(int from, int to) {
    Tables& t = t_;
    const uint8_t* const in = t.in;
    uint32_t s = s_;
    Dictionary d = dict_;
    uint32_t bits = outBits_;
    uint32_t inBase = inCount_ - static_cast<uint32_t>(from);
    bool ok = true;
    for (int i = from; i < to; ++i) {
      const uint32_t c = in[i];
      const uint32_t key = s | c << 16;
      uint32_t h = HomeSlot<Tables>(s, c);
      uint32_t k, code;
      Slots::Find(t, h, k, code);
      // Most strings are found in their first slot: that test alone decides the common case.
      if (k == key) [[likely]] {
        s = code;
        continue;
      }
      if (!IsEmpty(k)) {
        const uint32_t step = ProbeStep<Tables>(s, c);
        do {
          h = h >= step ? h - step : h + kSlots - step;
          Slots::Find(t, h, k, code);
        } while (k != key && !IsEmpty(k));
        if (k == key) {
          s = code;
          continue;
        }
      }
      // (s, c) is new: give it the next code while there is one, and write s.
      if (d.next <= d.largest) {
        Slots::Store(t, h, s, c, d.next);
        ++d.next;
      }
      if (!PutCode(bits, s, d.width)) {
        ok = false;
        break;
      }
      s = c;
      if (d.next <= d.largest) continue;
      if (d.width < kLzwMaxWidth) {
        ++d.width;
        d.largest = (1u << d.width) - 1;
        continue;
      }
      const uint32_t inCount = inBase + static_cast<uint32_t>(i) + 1;
      if (inCount <= checkPoint_) continue;
      // The dictionary is full: when the ratio has got worse since the last look, start again.
      outBits_ = bits;
      const uint32_t outCount = static_cast<uint32_t>(Completed() - outMark_);
      const uint32_t ratio = (100u * outCount) / inCount;
      if (ratio > lastRatio_) {
        if (!PutCode(bits, kLzwClearCode, d.width)) {
          ok = false;
          break;
        }
        d = Dictionary{};
        inBase = 0u - (static_cast<uint32_t>(i) + 1);
        outBits_ = bits;
        outMark_ = Completed();
        lastRatio_ = kStartRatio;
        Slots::Clear(t);
        checkPoint_ = kCheckInterval;
      } else {
        lastRatio_ = ratio;
        checkPoint_ = inCount + kCheckInterval;
      }
    }
    s_ = s;
    dict_ = d;
    outBits_ = bits;
    inCount_ = inBase + static_cast<uint32_t>(to);
    return ok;
  }

  int Finish() {
    uint32_t bits = outBits_;
    if (size_ > 0 && !PutCode(bits, s_, dict_.width)) return Failure();
    // The expander adds one entry per code after the first and widens when its next code
    // reaches the largest; the end codes must come at the width it will then read.
    int width = dict_.width;
    if (dict_.next == dict_.largest && width < kLzwMaxWidth) ++width;
    // Four copies, so that a reader that looks ahead finds the first one before the data ends.
    for (int i = 0; i < 4; ++i) {
      if (!PutCode(bits, kLzwEndCode, width)) return Failure();
    }
    outBits_ = bits;
    // The bits of a last incomplete byte are dropped.
    const int fill = static_cast<int>(bits >> 3);
    if (fill > 0) {
      if (int e = sink_.Write(t_.out, static_cast<size_t>(fill))) {
        error_ = e;
        return e;
      }
    }
    return kLzwOk;
  }

  Tables& t_;
  BlockReader in_;
  LzwSink& sink_;
  uint64_t size_;
  uint64_t flushed_ = 0;  // bytes handed to the sink
  int error_ = 0;
  uint32_t s_ = 0;  // the string matched so far
  Dictionary dict_;
  uint32_t outBits_ = 0;  // bits in the output block
  uint64_t outMark_ = 0;  // Completed() at the last clear: the out-count counts from there
  uint32_t inCount_ = 0;  // source bytes since the start or the last clear
  uint32_t lastRatio_ = kStartRatio;
  uint32_t checkPoint_ = kCheckInterval;
};

// ---------------------------------------------------------------------------------------
// Expander

class Expander {
 public:
  Expander(LzwExpandTables& t, LzwSource& source, uint64_t size, LzwSink& sink)
      : t_(t), in_(t.in + kCarry, source, size), sink_(sink) {
    std::memset(t_.dict + kLzwCodeCount * kLzwEntryBytes, 0, kLzwPad);
    std::memset(t_.stack + kLzwDecodeStack, 0, kLzwPad);
    std::memset(t_.in + kLzwBlockSize + kCarry, 0, kLzwPad);
  }

  int Run() {
    const uint8_t* const in = t_.in;
    uint8_t* const dict = t_.dict;
    Dictionary d;
    bool first = true;
    uint32_t prev = 0;
    uint8_t cur = 0;
    int pos = kCarry, len = kCarry, bit = 0;  // read position in t_.in
    int fill = 0;                             // bytes in the output block
    for (;;) {
      // Take the next code; only whole codes count, so a stream that stops before its end
      // code is reported instead of being padded.
      const int width = d.width;
      if ((len - pos) * 8 - bit < width) {
        const Refilled r = Refill(pos, len, bit, width);
        if (r.error) return r.error;
        pos = r.pos;
        len = r.len;
      }
      // The four bytes may reach past the data into the pad; those bits are shifted out.
      uint32_t code = (LoadBig32(in + pos) << bit) >> (32 - width);
      bit += width;
      pos += bit >> 3;
      bit &= 7;

      if (code == kLzwEndCode) break;
      if (first) {
        // The code after a clear is a byte, whatever its value.
        first = false;
        cur = static_cast<uint8_t>(code);
        prev = cur;
        fill_ = fill;
        if (!PutByte(cur)) return error_;
        fill = fill_;
        continue;
      }
      if (code == kLzwClearCode) {
        first = true;
        d = Dictionary{};
        continue;
      }
      // A code not yet in the dictionary (or beyond it) is the one about to be made: the
      // previous string followed by its own first byte.
      const bool ahead = code >= d.next;
      if (ahead) code = d.next;
      // Gather up to 8 bytes of the string in a register, walking from its last byte to its
      // first: the first byte ends up lowest, so one little-endian store writes them in order.
      uint32_t c = ahead ? prev : code;
      uint64_t v = ahead ? cur : 0;
      int n = ahead ? 1 : 0;
      while (c >= 256 && n < 7) {
        const uint32_t e = Load32(dict + c * kLzwEntryBytes);
        v = v << 8 | ((e >> 16) & 0xFF);
        c = e & 0xFFFF;
        ++n;
      }
      if (c < 256) {
        v = v << 8 | c;
        ++n;
        cur = static_cast<uint8_t>(c);
        if (fill + n <= kLzwBlockSize) {
          StoreLittle64(t_.out + fill, v);  // the pad takes the bytes beyond n
          fill += n;
        } else {
          fill_ = fill;
          for (int i = 0; i < n; ++i, v >>= 8) {
            if (!PutByte(static_cast<uint8_t>(v))) return error_;
          }
          fill = fill_;
        }
      } else {
        fill_ = fill;
        if (int e = EmitStacked(ahead ? prev : code, ahead, cur)) return e;
        fill = fill_;
      }
      if (d.next <= d.largest) {
        uint8_t* const e = dict + d.next * kLzwEntryBytes;
        Store16(e, prev);
        e[2] = cur;
        ++d.next;
        if (d.next == d.largest && d.width < kLzwMaxWidth) {
          ++d.width;
          d.largest = (1u << d.width) - 1;
        }
      }
      prev = code;
    }
    fill_ = fill;
    if (!FlushBlock()) return error_;
    return kLzwOk;
  }

 private:
  // Room before the block for the last bytes of the previous one, so that a code that
  // straddles two blocks is read from one run of bytes.
  static constexpr int kCarry = kLzwInCarry;

  struct Refilled {
    int error, pos, len;
  };
  // Fetches blocks until `width` bits are there, keeping the unread bytes in front.
  Refilled Refill(int pos, int len, int bit, int width) {
    while ((len - pos) * 8 - bit < width) {
      const int keep = len - pos;
      std::memmove(t_.in + kCarry - keep, t_.in + pos, static_cast<size_t>(keep));
      const int n = in_.Fetch();
      if (n < 0) return {in_.error(), pos, len};
      if (n == 0) return {kLzwTruncated, pos, len};
      pos = kCarry - keep;
      len = kCarry + n;
    }
    return {0, pos, len};
  }

  // A string of more than 8 bytes: gathered on the stack, last byte first, or when it is
  // longer than the stack (a long run of one byte makes them), the long way. With `ahead`
  // the string of `code` is followed by `cur`. Sets `cur` to the string's first byte.
  int EmitStacked(uint32_t code, bool ahead, uint8_t& cur) {
    uint8_t* const stack = t_.stack;
    const uint8_t tail = cur;
    int sp = kLzwDecodeStack;
    if (ahead) stack[--sp] = tail;
    uint32_t c = code;
    // Every entry's prefix is a smaller code, so the walk ends.
    while (c >= 256 && sp > 1) {
      stack[--sp] = ByteOf(c);
      c = PrefixOf(c);
    }
    if (c >= 256) return EmitLong(code, ahead, tail, cur);
    stack[--sp] = static_cast<uint8_t>(c);
    cur = static_cast<uint8_t>(c);
    if (!Put(stack + sp, kLzwDecodeStack - sp)) return error_;
    return 0;
  }

  bool PutByte(uint8_t b) {
    if (fill_ == kLzwBlockSize && !FlushBlock()) return false;
    t_.out[fill_++] = b;
    return true;
  }

  // `p` must be followed by kLzwPad readable bytes (the stack's pad).
  bool Put(const uint8_t* p, int n) {
    if (n <= kLzwPad && fill_ + n <= kLzwBlockSize) {
      // Short strings are copied in one fixed-size move; the pads take the overshoot.
      std::memcpy(t_.out + fill_, p, kLzwPad);
      fill_ += n;
      return true;
    }
    while (n > 0) {
      if (fill_ == kLzwBlockSize && !FlushBlock()) return false;
      const int k = std::min(n, kLzwBlockSize - fill_);
      std::memcpy(t_.out + fill_, p, static_cast<size_t>(k));
      fill_ += k;
      p += k;
      n -= k;
    }
    return true;
  }

  bool FlushBlock() {
    if (fill_ == 0) return true;
    if (int e = sink_.Write(t_.out, static_cast<size_t>(fill_))) {
      error_ = e;
      return false;
    }
    fill_ = 0;
    return true;
  }

  uint8_t ByteOf(uint32_t c) const {
    return c < 256 ? static_cast<uint8_t>(c) : t_.dict[c * kLzwEntryBytes + 2];
  }
  uint32_t PrefixOf(uint32_t c) const { return Load16(t_.dict + c * kLzwEntryBytes); }

  // A string longer than the stack (a long run of one byte makes them): measured first, then
  // written in stack-sized pieces from the front, each found by walking from the end again.
  // With `ahead`, the string of `code` is followed by `tail`. `first` gets its first byte.
  int EmitLong(uint32_t code, bool ahead, uint8_t tail, uint8_t& first) {
    int len = 1;
    uint32_t root = code;
    for (; root >= 256; root = PrefixOf(root)) {
      if (++len > kLzwLongestString) return kLzwCorrupt;
    }
    first = static_cast<uint8_t>(root);
    for (int done = 0; done < len;) {
      const int n = std::min(kLzwDecodeStack, len - done);
      uint32_t c = code;
      for (int skip = len - done - n; skip > 0; --skip) c = PrefixOf(c);
      int sp = kLzwDecodeStack;
      for (int i = 0; i < n; ++i) {
        t_.stack[--sp] = ByteOf(c);
        if (c >= 256) c = PrefixOf(c);
      }
      if (!Put(t_.stack + sp, n)) return error_;
      done += n;
    }
    if (ahead && !PutByte(tail)) return error_;
    return 0;
  }

  LzwExpandTables& t_;
  BlockReader in_;
  LzwSink& sink_;
  int error_ = 0;
  int fill_ = 0;  // bytes in the output block, while Run does not hold them
};

}  // namespace

int LzwCompressStream(LzwCompressTables& tables, LzwSource& source, uint64_t sourceSize,
                      LzwSink& sink, uint64_t& written) {
  return Compressor<CompactSlots>(tables, source, sourceSize, sink).Run(written);
}

int LzwCompressStream(LzwWideCompressTables& tables, LzwSource& source, uint64_t sourceSize,
                      LzwSink& sink, uint64_t& written) {
  return Compressor<WideSlots>(tables, source, sourceSize, sink).Run(written);
}

int LzwExpandStream(LzwExpandTables& tables, LzwSource& source, uint64_t sourceSize,
                    LzwSink& sink) {
  Expander e(tables, source, sourceSize, sink);
  return e.Run();
}

int16_t LzwFigure(uint64_t sourceSize, uint64_t written) {
  if (sourceSize == 0) return 0;
  const uint64_t p =
      sourceSize < 10 ? (100 * written) / sourceSize : (10 * written) / (sourceSize / 10);
  if (p < 100) return static_cast<int16_t>(100 - p);
  return static_cast<int16_t>(std::min<uint64_t>(p, INT16_MAX));
}

int LzwMemorySource::Read(uint8_t* buf, size_t want, size_t& got) {
  got = std::min(want, data_.size() - pos_);
  if (got) std::memcpy(buf, data_.data() + pos_, got);
  pos_ += got;
  return 0;
}

int LzwVectorSink::Write(const uint8_t* buf, size_t n) {
  out_.insert(out_.end(), buf, buf + n);
  return 0;
}

std::vector<uint8_t> LzwCompressBytes(std::span<const uint8_t> data) {
  auto tables = std::make_unique<LzwCompressTables>();
  std::vector<uint8_t> out;
  LzwMemorySource source(data);
  LzwVectorSink sink(out);
  uint64_t written = 0;
  LzwCompressStream(*tables, source, data.size(), sink, written);
  return out;
}

int LzwExpandBytes(std::span<const uint8_t> code, std::vector<uint8_t>& out) {
  auto tables = std::make_unique<LzwExpandTables>();
  out.clear();
  LzwMemorySource source(code);
  LzwVectorSink sink(out);
  return LzwExpandStream(*tables, source, code.size(), sink);
}

}  // namespace compress
