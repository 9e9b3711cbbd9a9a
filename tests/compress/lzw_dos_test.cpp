// The codec's file operations on DOS names, through the DOS layer and the two entry points
// the commands use: results, what is left on disk, and the error numbers.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "compress/lzw_codec.h"
#include "compress/lzw_dos.h"
#include "compress/lzw_test_util.h"
#include "compress/lzwbas14.h"
#include "dos/dos.h"

namespace compress {
namespace {

using lzwtest::Bytes;

class LzwDosTest : public ::testing::Test {
 protected:
  LzwDosTest() {
    dos::Config config;
    config.drives['C'] = dir.root();
    dos_ = std::make_unique<dos::Dos>(config);
  }
  dos::Dos& dos() { return *dos_; }

  int16_t Compress(const std::string& src, const std::string& dst, int16_t* figure = nullptr) {
    int16_t f = -99, r = -99;
    lzwbas14::Compress(dos(), src, dst, f, r);
    if (figure) *figure = f;
    return r;
  }
  int16_t Expand(const std::string& src, const std::string& dst) {
    int16_t r = -99;
    lzwbas14::Expand(dos(), src, dst, r);
    return r;
  }

  lzwtest::TempDir dir;
  std::unique_ptr<dos::Dos> dos_;
};

TEST_F(LzwDosTest, CompressAndExpandFilesByDosName) {
  const Bytes text = lzwtest::TextBytes(300000, 21);
  dir.Write("DATA.TXT", text);
  int16_t figure = 0;
  ASSERT_EQ(Compress("C:\\DATA.TXT", "C:\\DATA.LZW", &figure), 0);
  const Bytes code = dir.Read("DATA.LZW");
  EXPECT_EQ(code, LzwCompressBytes(text));
  EXPECT_EQ(figure, LzwFigure(text.size(), code.size()));
  EXPECT_GT(figure, 40);
  ASSERT_EQ(Expand("data.lzw", "C:\\DATA.TMP"), 0);
  EXPECT_EQ(dir.Read("DATA.TMP"), text);

  // An empty file: four end codes, and back to nothing.
  dir.Write("EMPTY", {});
  ASSERT_EQ(Compress("C:\\EMPTY", "C:\\EMPTY.LZW", &figure), 0);
  EXPECT_EQ(dir.Read("EMPTY.LZW"), (Bytes{0x80, 0xC0, 0x60, 0x30}));
  EXPECT_EQ(figure, 0);
  ASSERT_EQ(Expand("C:\\EMPTY.LZW", "C:\\EMPTY.TMP"), 0);
  EXPECT_TRUE(dir.Read("EMPTY.TMP").empty());
}

TEST_F(LzwDosTest, WorkAreasOfTheAdvertisedSizeAreEnough) {
  EXPECT_EQ(LzwCompressWorkSize(), 25818);
  EXPECT_EQ(LzwExpandWorkSize(), 17320);
  // Exactly that many units, used directly: the codec stays inside them (checked by the
  // sanitizer builds) and needs nothing else.
  const Bytes data = lzwtest::RandomBytes(200000, 22);
  dir.Write("R.BIN", data);
  std::vector<uint32_t> cw(static_cast<size_t>(LzwCompressWorkSize()));
  int16_t figure = 0, result = -99;
  LzwCompress(dos(), "C:\\R.BIN", "C:\\R.LZW", cw.data(), figure, result);
  ASSERT_EQ(result, 0);
  std::vector<uint32_t> ew(static_cast<size_t>(LzwExpandWorkSize()));
  LzwExpand(dos(), "C:\\R.LZW", "C:\\R.OUT", ew.data(), result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(dir.Read("R.OUT"), data);
}

TEST_F(LzwDosTest, TheProgressHookFollowsTheSourceToItsEnd) {
  const Bytes text = lzwtest::TextBytes(100000, 24);
  dir.Write("DATA.TXT", text);
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "compress" : "expand");
    std::vector<std::pair<uint64_t, uint64_t>> seen;
    const LzwProgress progress = [&](uint64_t done, uint64_t total) {
      seen.emplace_back(done, total);
    };
    int16_t figure = 0, result = -99;
    if (compress)
      lzwbas14::Compress(dos(), "DATA.TXT", "DATA.LZW", figure, result, progress);
    else
      lzwbas14::Expand(dos(), "DATA.LZW", "DATA.TMP", result, progress);
    ASSERT_EQ(result, 0);
    const uint64_t size = compress ? text.size() : dir.Read("DATA.LZW").size();
    ASSERT_GE(seen.size(), size / 4096);
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].second, size);
      if (i > 0) {
        EXPECT_GE(seen[i].first, seen[i - 1].first);
      }
    }
    EXPECT_EQ(seen.back().first, size);
  }
  EXPECT_EQ(dir.Read("DATA.TMP"), text);
}

TEST_F(LzwDosTest, FailuresGiveErrorNumbersAndLeaveNoTarget) {
  dir.Write("DATA.TXT", lzwtest::TextBytes(1000, 23));
  std::filesystem::create_directory(dir.Path("SUB"));
  const struct {
    const char* what;
    std::string source, target;
    int result;
  } cases[] = {
      {"empty source name", "", "C:\\OUT.LZW", 3},
      {"empty target name", "C:\\DATA.TXT", "", 3},
      {"missing source", "C:\\NONE.TXT", "C:\\OUT.LZW", 2},
      {"missing source folder", "C:\\NODIR\\DATA.TXT", "C:\\OUT.LZW", 3},
      {"missing target folder", "C:\\DATA.TXT", "C:\\NODIR\\OUT.LZW", 3},
      {"directory as source", "C:\\SUB", "C:\\OUT.LZW", 5},
      {"directory as target", "C:\\DATA.TXT", "C:\\SUB", 5},
      // A floppy drive without a disk: the critical error becomes the result.
      {"drive not ready", "A:\\DATA.TXT", "C:\\OUT.LZW", 21},
      {"target on a drive not ready", "C:\\DATA.TXT", "A:\\OUT.LZW", 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Compress(c.source, c.target), c.result);
    EXPECT_EQ(Expand(c.source, c.target), c.result);
    EXPECT_FALSE(dir.Exists("OUT.LZW"));
  }
}

TEST_F(LzwDosTest, TheSourceIsNeverTouched) {
  const Bytes text = lzwtest::TextBytes(5000, 24);
  dir.Write("DATA.TXT", text);
  // The target names the source itself (in another case): refused before anything is created.
  EXPECT_EQ(Compress("C:\\DATA.TXT", "C:\\data.txt"), 5);
  EXPECT_EQ(Expand("C:\\DATA.TXT", "C:\\DATA.TXT"), 5);
  EXPECT_EQ(dir.Read("DATA.TXT"), text);
  // A read-only target is not replaced.
  dir.Write("OLD.LZW", {1, 2, 3});
  chmod(dir.Path("OLD.LZW").c_str(), 0444);
  EXPECT_EQ(Compress("C:\\DATA.TXT", "C:\\OLD.LZW"), 5);
  EXPECT_EQ(dir.Read("OLD.LZW"), (Bytes{1, 2, 3}));
  // An existing target is replaced whole.
  dir.Write("BIG.LZW", Bytes(100000, 7));
  ASSERT_EQ(Compress("C:\\DATA.TXT", "C:\\BIG.LZW"), 0);
  EXPECT_EQ(dir.Read("BIG.LZW"), LzwCompressBytes(text));
}

TEST_F(LzwDosTest, CutStreamIsAnErrorAfterTheBlocksAlreadyWritten) {
  const Bytes text = lzwtest::TextBytes(200000, 25);
  Bytes code = LzwCompressBytes(text);
  code.resize(code.size() / 2);
  dir.Write("CUT.LZW", code);
  EXPECT_EQ(Expand("C:\\CUT.LZW", "C:\\CUT.TMP"), kLzwTruncated);
  // The target holds whole blocks of the right data; the last, partial one is dropped.
  const Bytes out = dir.Read("CUT.TMP");
  EXPECT_EQ(out.size() % kLzwBlockSize, 0u);
  EXPECT_GT(out.size(), 0u);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), text.begin()));
}

}  // namespace
}  // namespace compress
