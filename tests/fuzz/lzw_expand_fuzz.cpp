// Fuzz target of the LZW expander: any byte string is a stream to expand. The expander must
// stay inside its tables and buffers (AddressSanitizer, UndefinedBehaviorSanitizer) and end
// with success or a cut-short stream. What it produces must compress and expand back to
// itself, with both hash-table sizes writing the same code stream; the input, taken as data,
// must round-trip too.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "compress/lzw_codec.h"
#include "fuzz_support.h"

namespace {

using compress::LzwSink;

// Keeps the first bytes (enough for the round trip) and counts the rest: a hostile stream can
// expand to hundreds of megabytes.
class CappedSink : public LzwSink {
 public:
  static constexpr size_t kKeep = 1 << 16;
  int Write(const uint8_t* buf, size_t n) override {
    if (kept.size() < kKeep) kept.insert(kept.end(), buf, buf + std::min(n, kKeep - kept.size()));
    total += n;
    return 0;
  }
  std::vector<uint8_t> kept;
  size_t total = 0;
};

struct Tables {
  compress::LzwExpandTables expand;
  compress::LzwCompressTables compact;
  compress::LzwWideCompressTables wide;
};

template <class T>
std::vector<uint8_t> Compress(T& tables, const std::vector<uint8_t>& data) {
  compress::LzwMemorySource source(data);
  std::vector<uint8_t> code;
  compress::LzwVectorSink sink(code);
  uint64_t written = 0;
  if (compress::LzwCompressStream(tables, source, data.size(), sink, written) != 0) abort();
  if (written != code.size()) abort();
  return code;
}

int Expand(Tables& t, const uint8_t* data, size_t size, CappedSink& sink) {
  compress::LzwMemorySource source({data, size});
  return compress::LzwExpandStream(t.expand, source, size, sink);
}

void RoundTrip(Tables& t, const std::vector<uint8_t>& data) {
  const std::vector<uint8_t> code = Compress(t.compact, data);
  if (Compress(t.wide, data) != code) abort();
  CappedSink back;
  if (Expand(t, code.data(), code.size(), back) != 0) abort();
  if (back.total != data.size() || back.kept != data) abort();
}

// The streams of "", "A", "abc" and "aaa", and noise long enough to fill the dictionary.
std::vector<fuzz::Seed> Seeds() {
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < 6000; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  return {{"empty", "\x80\xC0\x60\x30"},
          {"A", "\x20\xC0\x60\x30\x18"},
          {"abc", "\x30\x98\x8C\x70\x18\x0C\x06"},
          {"aaa", "\x30\xC0\xA0\x30\x18\x0C"},
          {"noise", noise}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* tables = new Tables;  // reused: every run starts by clearing what it uses
  CappedSink out;
  const int result = Expand(*tables, data, size, out);
  if (result != compress::kLzwOk && result != compress::kLzwTruncated) abort();
  if (out.total <= CappedSink::kKeep) RoundTrip(*tables, out.kept);
  RoundTrip(*tables, std::vector<uint8_t>(data, data + size));
  return 0;
}
