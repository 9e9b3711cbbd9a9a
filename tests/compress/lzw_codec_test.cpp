// The LZW codec over memory: the exact bytes of the format, width changes, clear codes, round
// trips, the figure, and streams that are cut short, carry trailing bytes or are malformed.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compress/lzw_codec.h"
#include "compress/lzw_test_util.h"

namespace compress {
namespace {

using lzwtest::Bytes;
using lzwtest::ToBytes;

Bytes Compress(const Bytes& b) {
  return LzwCompressBytes(b);
}

Bytes Expand(const Bytes& code, int expected = kLzwOk) {
  Bytes out;
  EXPECT_EQ(LzwExpandBytes(code, out), expected);
  return out;
}

long Count(const std::vector<uint32_t>& v, uint32_t x) {
  return std::count(v.begin(), v.end(), x);
}

TEST(LzwFormat, SmallSourcesGiveExactBytes) {
  const struct {
    std::string source;
    Bytes code;
  } cases[] = {
      {"", {0x80, 0xC0, 0x60, 0x30}},
      {"A", {0x20, 0xC0, 0x60, 0x30, 0x18}},
      {"abc", {0x30, 0x98, 0x8C, 0x70, 0x18, 0x0C, 0x06}},
      // The second code is 258, not yet known to the expander when it arrives: "aa".
      {"aaa", {0x30, 0xC0, 0xA0, 0x30, 0x18, 0x0C}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("source \"" + c.source + "\"");
    EXPECT_EQ(Compress(ToBytes(c.source)), c.code);
    EXPECT_EQ(Expand(c.code), ToBytes(c.source));
  }
}

TEST(LzwFormat, EndCodesComeAtTheWidthTheExpanderReadsThem) {
  // n bytes with distinct adjacent pairs: n literal codes, n - 1 new entries. The expander
  // widens to 10 bits when its next code reaches 511, i.e. after 254 codes.
  const struct {
    size_t n;
    int dataBits;  // bits of the data codes
    int endWidth;
  } cases[] = {
      {253, 253 * 9, 9},        // next code 510 at the end
      {254, 254 * 9, 10},       // next code 511: the end codes are already 10 bits wide
      {255, 254 * 9 + 10, 10},  // the last data code itself is 10 bits wide
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n));
    const Bytes source = lzwtest::DistinctPairs(c.n);
    const Bytes code = Compress(source);
    const size_t totalBits = static_cast<size_t>(c.dataBits + 4 * c.endWidth);
    EXPECT_EQ(code.size(), totalBits / 8);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(lzwtest::BitsAt(code, static_cast<size_t>(c.dataBits + i * c.endWidth), c.endWidth),
                kLzwEndCode);
    }
    EXPECT_EQ(Expand(code), source);
  }
}

TEST(LzwFormat, FullDictionaryKeepsFourteenBitEndCodes) {
  // 16126 literal codes take the next code to 16383 at the end: widths 9..13 for the first
  // 254 + 512 + 1024 + 2048 + 4096 codes, 14 bits for the other 8192 and for the end codes.
  const Bytes source = lzwtest::DistinctPairs(16126);
  const Bytes code = Compress(source);
  const size_t dataBits = 254 * 9 + 512 * 10 + 1024 * 11 + 2048 * 12 + 4096 * 13 + 8192 * 14;
  EXPECT_EQ(code.size(), (dataBits + 4 * 14) / 8);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lzwtest::BitsAt(code, dataBits + i * 14, 14), 257u);
  EXPECT_EQ(Expand(code), source);
}

TEST(LzwFormat, WorseRatioOnAFullDictionaryClearsIt) {
  // One byte more fills the dictionary; the literal codes so far take about 1.5 bytes per
  // source byte, so the first ratio check clears, at 14 bits, and the rest starts at 9 bits.
  const Bytes source = lzwtest::DistinctPairs(16127);
  const Bytes code = Compress(source);
  const std::vector<uint32_t> codes = lzwtest::ListCodes(code);
  ASSERT_EQ(codes.size(), 16126u + 1 + 1 + 1);
  EXPECT_EQ(codes[16126], kLzwClearCode);
  EXPECT_EQ(codes[16127], source.back());
  EXPECT_EQ(codes[16128], kLzwEndCode);
  EXPECT_EQ(Count(codes, kLzwClearCode), 1);
  EXPECT_EQ(Expand(code), source);
}

// The compressor written plainly from the format's description, with an ordinary map for its
// dictionary: what the codec's hash tables must give, byte for byte.
Bytes PlainCompress(const Bytes& src) {
  std::vector<std::pair<uint32_t, int>> codes;
  std::unordered_map<uint32_t, uint32_t> dict;
  int width = 9;
  uint32_t largest = 511, next = 258, lastRatio = 100, checkPoint = 750, inCount = 0;
  uint64_t bits = 0, mark = 0;  // bits written; whole bytes written at the last clear
  const auto put = [&](uint32_t code) {
    codes.push_back({code, width});
    bits += static_cast<uint64_t>(width);
  };
  if (!src.empty()) {
    uint32_t s = src[0];
    for (size_t i = 1; i < src.size(); ++i) {
      const uint32_t c = src[i];
      ++inCount;
      if (const auto it = dict.find(s << 8 | c); it != dict.end()) {
        s = it->second;
        continue;
      }
      if (next <= largest) dict[s << 8 | c] = next++;
      put(s);
      s = c;
      if (next <= largest) continue;
      if (width < 14) {
        largest = (1u << ++width) - 1;
        continue;
      }
      if (inCount <= checkPoint) continue;
      const uint32_t ratio = 100u * static_cast<uint32_t>(bits / 8 - mark) / inCount;
      if (ratio > lastRatio) {
        put(kLzwClearCode);
        width = 9;
        largest = 511;
        next = 258;
        inCount = 0;
        mark = bits / 8;
        lastRatio = 100;
        dict.clear();
      } else {
        lastRatio = ratio;
      }
      checkPoint = inCount + 750;
    }
    put(s);
  }
  if (next == largest && width < 14) ++width;
  for (int i = 0; i < 4; ++i) put(kLzwEndCode);
  Bytes out = lzwtest::Pack(codes);
  if (bits % 8) out.pop_back();  // the bits of a last incomplete byte are not written
  return out;
}

Bytes WideCompress(const Bytes& data) {
  auto tables = std::make_unique<LzwWideCompressTables>();
  Bytes out;
  LzwMemorySource source(data);
  LzwVectorSink sink(out);
  uint64_t written = 0;
  EXPECT_EQ(LzwCompressStream(*tables, source, data.size(), sink, written), kLzwOk);
  return out;
}

// Both tables find every string the dictionary holds, and only those: the code stream is the
// plain dictionary's, through fills, clears and long strings.
TEST(LzwFormat, BothTablesGiveThePlainDictionarysStream) {
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"text", lzwtest::TextBytes(400000, 11)},
      {"binary", lzwtest::BinaryBytes(400000, 12)},
      {"random", lzwtest::RandomBytes(200000, 13)},
      {"pairs", lzwtest::DistinctPairs(70000)},
      {"run", Bytes(300000, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes plain = PlainCompress(c.data);
    EXPECT_TRUE(Compress(c.data) == plain);
    EXPECT_TRUE(WideCompress(c.data) == plain);
  }
}

TEST(LzwRoundTrip, LargeSourcesComeBackExactly) {
  constexpr long kAny = 1 << 30;
  const struct {
    const char* name;
    Bytes data;
    long minClears, maxClears;  // clear codes the stream holds
    bool fills;                 // the dictionary fills up and its last code is used
  } cases[] = {
      // Once the dictionary is full, a steady source keeps its ratio: every check only
      // remembers it, and the dictionary stays.
      {"text", lzwtest::TextBytes(1 << 20, 1), 0, 0, true},
      {"two letters",
       [] {
         Bytes b = lzwtest::RandomBytes(600000, 4);
         for (auto& x : b) x = (x & 1) ? 'a' : 'b';
         return b;
       }(),
       0, 0, true},
      {"binary", lzwtest::BinaryBytes(1 << 20, 2), 0, kAny, false},
      // Random bytes never compress: the first check after the dictionary fills clears it,
      // and so on again and again.
      {"random", lzwtest::RandomBytes(1 << 20, 3), 20, kAny, false},
      // Block boundaries of the reader and writer.
      {"4095", lzwtest::RandomBytes(4095, 5), 0, 0, false},
      {"4096", lzwtest::RandomBytes(4096, 6), 0, 0, false},
      {"4097", lzwtest::TextBytes(4097, 7), 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes code = Compress(c.data);
    const std::vector<uint32_t> codes = lzwtest::ListCodes(code);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), kLzwEndCode);
    EXPECT_GE(Count(codes, kLzwClearCode), c.minClears);
    EXPECT_LE(Count(codes, kLzwClearCode), c.maxClears);
    if (c.fills) {
      EXPECT_GT(Count(codes, kLzwCodeCount - 1), 0);
    }
    EXPECT_EQ(Expand(code), c.data);
  }
}

TEST(LzwRoundTrip, LongRunsMakeLongStrings) {
  // A run of one byte makes each entry one byte longer than the last: k codes cover about
  // k * k / 2 bytes. 9 MB of zeros reach strings of 4,300 bytes; 40 MB of one letter after some
  // text reach 9,000, longer than the expander's stack, and end in such a string.
  const Bytes zeros(9u << 20, 0);
  EXPECT_EQ(Expand(Compress(zeros)), zeros);
  Bytes mixed = lzwtest::TextBytes(5000, 8);
  mixed.resize(mixed.size() + (40u << 20), 'x');
  EXPECT_EQ(Expand(Compress(mixed)), mixed);
}

TEST(LzwRoundTrip, SizesFollowTheData) {
  // Random data grows by about a third; a repeated phrase shrinks to a few hundred bytes.
  const Bytes random = Compress(lzwtest::RandomBytes(3000, 9));
  EXPECT_GT(random.size(), 3800u);
  EXPECT_LT(random.size(), 4200u);
  std::string phrase;
  while (phrase.size() < 6000) phrase += "Hello World ";
  EXPECT_LT(Compress(ToBytes(phrase)).size(), 500u);
}

TEST(LzwFigure, PercentSavedOrNewSizePercent) {
  const struct {
    uint64_t size, written;
    int figure;
  } cases[] = {
      {10000, 4321, 57},  // P = 43,210 div 1,000 = 43
      {10000, 9999, 1},
      {10000, 10000, 100},  // did not shrink: the new size in percent
      {3000, 4000, 133},
      {10, 14, 140},
      {19, 14, 140},  // S div 10 = 1
      // Below 10 bytes: P = 100 x W div S.
      {1, 5, 500},
      {9, 13, 144},
      {0, 4, 0},  // nothing to compress
      // No overflow in large files.
      {4000000000ull, 2000000000ull, 50},
      {6000000000ull, 9000000000ull, 150},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LzwFigure(c.size, c.written), c.figure) << c.size << " -> " << c.written;
  }
}

TEST(LzwExpandInput, BytesAfterTheEndCodeAreIgnored) {
  const Bytes text = lzwtest::TextBytes(20000, 10);
  const Bytes code = Compress(text);
  for (const Bytes& extra : {Bytes{0x00}, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, code}) {
    Bytes longer = code;
    longer.insert(longer.end(), extra.begin(), extra.end());
    EXPECT_EQ(Expand(longer), text);
  }
}

TEST(LzwExpandInput, StreamCutBeforeItsEndCodeIsAnError) {
  // "abc": three data codes (27 bits), then the first end code needs bits 27..35, i.e. five
  // bytes. Any shorter prefix is cut short; five or six bytes still hold the first end code.
  const Bytes code = Compress(ToBytes("abc"));
  for (size_t n = 0; n < code.size(); ++n) {
    SCOPED_TRACE("first " + std::to_string(n) + " bytes");
    const Bytes cut(code.begin(), code.begin() + static_cast<long>(n));
    Bytes out;
    const int result = LzwExpandBytes(cut, out);
    if (n < 5) {
      EXPECT_EQ(result, kLzwTruncated);
    } else {
      EXPECT_EQ(result, kLzwOk);
      EXPECT_EQ(out, ToBytes("abc"));
    }
  }
  // A long stream cut in the middle.
  const Bytes big = Compress(lzwtest::TextBytes(100000, 11));
  Bytes out;
  EXPECT_EQ(LzwExpandBytes(Bytes(big.begin(), big.begin() + 5000), out), kLzwTruncated);
}

TEST(LzwExpandInput, MalformedCodesAreReadSafely) {
  const struct {
    const char* what;
    std::vector<std::pair<uint32_t, int>> codes;
    std::string expanded;
  } cases[] = {
      // The first code is taken as its low byte, whatever its value.
      {"first code above 255", {{0x141, 9}, {257, 9}}, "A"},
      {"first code is the end code", {{257, 9}}, ""},
      // A code beyond the next free one stands for the next free one: "A" then "AA".
      {"code above the next", {{'A', 9}, {400, 9}, {257, 9}}, "AAA"},
      // After a clear the next code is a literal even when it reads as the clear code.
      {"clear after clear",
       {{'x', 9}, {256, 9}, {256, 9}, {'y', 9}, {257, 9}},
       std::string("x\0y", 3)},
      // The very first code counts as the code after a clear: 256 is the byte 0.
      {"clear first", {{256, 9}, {'q', 9}, {258, 9}, {257, 9}}, std::string("\0q\0q", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Expand(lzwtest::Pack(c.codes)), ToBytes(c.expanded));
  }
}

// A source that ends early or fails when asked for more than it has, and a sink that fails after
// some blocks.
class ShortSource : public LzwSource {
 public:
  ShortSource(const Bytes& data, int error) : data_(data), error_(error) {}
  int Read(uint8_t* buf, size_t want, size_t& got) override {
    if (error_ && pos_ + want > data_.size()) return error_;
    got = std::min(want, data_.size() - pos_);
    std::copy_n(data_.begin() + static_cast<long>(pos_), got, buf);
    pos_ += got;
    return 0;
  }

 private:
  const Bytes& data_;
  int error_;
  size_t pos_ = 0;
};

class FailingSink : public LzwSink {
 public:
  explicit FailingSink(int okBlocks) : okBlocks_(okBlocks) {}
  int Write(const uint8_t*, size_t n) override {
    if (okBlocks_-- <= 0) return 29;
    written += n;
    return 0;
  }
  size_t written = 0;

 private:
  int okBlocks_;
};

TEST(LzwStreams, SourceAndSinkFailuresAreTheResult) {
  const Bytes data = lzwtest::RandomBytes(50000, 12);
  auto ct = std::make_unique<LzwCompressTables>();
  auto et = std::make_unique<LzwExpandTables>();
  uint64_t written = 0;
  Bytes out;
  LzwVectorSink sink(out);
  {
    SCOPED_TRACE("source shorter than its size");
    ShortSource src(data, 0);
    EXPECT_EQ(LzwCompressStream(*ct, src, data.size() + 1, sink, written), kLzwSourceShrank);
    const Bytes code = Compress(data);
    ShortSource src2(code, 0);
    EXPECT_EQ(LzwExpandStream(*et, src2, code.size() + 100, sink), kLzwSourceShrank);
  }
  {
    SCOPED_TRACE("read error");
    ShortSource src(data, 30);
    EXPECT_EQ(LzwCompressStream(*ct, src, data.size() + 4096, sink, written), 30);
  }
  {
    SCOPED_TRACE("write error after two blocks");
    LzwMemorySource src(data);
    FailingSink bad(2);
    EXPECT_EQ(LzwCompressStream(*ct, src, data.size(), bad, written), 29);
    EXPECT_EQ(bad.written, 2u * kLzwBlockSize);
    const Bytes code = Compress(data);
    LzwMemorySource src2(code);
    FailingSink bad2(3);
    EXPECT_EQ(LzwExpandStream(*et, src2, code.size(), bad2), 29);
    EXPECT_EQ(bad2.written, 3u * kLzwBlockSize);
  }
  {
    SCOPED_TRACE("bytes beyond the size are not data");
    LzwMemorySource src(data);
    out.clear();
    ASSERT_EQ(LzwCompressStream(*ct, src, 1000, sink, written), kLzwOk);
    EXPECT_EQ(written, out.size());
    EXPECT_EQ(Expand(out), Bytes(data.begin(), data.begin() + 1000));
  }
}

}  // namespace
}  // namespace compress
