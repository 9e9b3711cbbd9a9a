// File-to-file compression on host paths (the command-line tool): the target is replaced
// only when everything worked, the source is never touched, and failures name their file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "compress/lzw_codec.h"
#include "compress/lzw_host.h"
#include "compress/lzw_test_util.h"

namespace compress {
namespace {

using lzwtest::Bytes;
using Names = std::vector<std::string>;

// Each test fills a temporary folder, runs LzwCompressHostFile or LzwExpandHostFile on it, and
// checks both the returned LzwHostOutcome and the files left on disk. Expected streams come from
// the in-memory LzwCompressBytes, so both routes must agree byte for byte. Sorted folder listings
// reveal stray files whatever they are called.
TEST(LzwHostFiles, RoundTripWritesTheSameStreamAsTheWorkAreaCodec) {
  lzwtest::TempDir dir;
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"text", lzwtest::TextBytes(700000, 31)},
      {"binary", lzwtest::BinaryBytes(700000, 32)},
      {"random", lzwtest::RandomBytes(700000, 33)},
      {"empty", {}},
  };
  // The rounds share their file names, so from the second one on src.lzw and out already exist and
  // must be replaced. The empty case comes last: any byte left from the 700000 of the round before
  // would show.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = dir.Write("src", c.data);
    const LzwHostOutcome packed = LzwCompressHostFile(src, dir.Path("src.lzw"));
    ASSERT_EQ(packed.error, 0) << LzwHostMessage(packed);
    const Bytes code = dir.Read("src.lzw");
    EXPECT_EQ(code, LzwCompressBytes(c.data));
    EXPECT_EQ(packed.sourceBytes, c.data.size());
    EXPECT_EQ(packed.targetBytes, code.size());
    EXPECT_EQ(packed.figure, LzwFigure(c.data.size(), code.size()));
    const LzwHostOutcome unpacked = LzwExpandHostFile(dir.Path("src.lzw"), dir.Path("out"));
    ASSERT_EQ(unpacked.error, 0) << LzwHostMessage(unpacked);
    EXPECT_EQ(dir.Read("out"), c.data);
    EXPECT_EQ(dir.List(), (Names{"out", "src", "src.lzw"}));  // no temporary files left
  }
}

TEST(LzwHostFiles, FailuresNameTheirFileAndKeepTheOldTarget) {
  lzwtest::TempDir dir;
  const Bytes text = lzwtest::TextBytes(50000, 34);
  const std::string src = dir.Write("a.txt", text);
  Bytes cut = LzwCompressBytes(text);
  // The cut takes every end code with it: even four of them at 14 bits, the widest code, fill only
  // 7 bytes, and 40 are removed.
  cut.resize(cut.size() - 40);
  const std::string bad = dir.Write("cut.lzw", cut);
  const std::string old = dir.Write("old", {'k', 'e', 'e', 'p'});
  mkdir(dir.Path("sub").c_str(), 0755);
  mkfifo(dir.Path("fifo").c_str(), 0644);
  const std::string readOnly = dir.Write("ro", {'r', 'o'});
  chmod(readOnly.c_str(), 0444);
  // Nothing named nowhere is ever created, so a check that follows the link finds no file although
  // the name dangle is taken.
  symlink("nowhere", dir.Path("dangle").c_str());
  // The file column holds the path to blame: the source when reading fails, the target when it
  // cannot be written or is refused. An empty message means that the wording is not compared.
  const struct {
    const char* what;
    bool expand;
    std::string source, target;
    int error;
    std::string file, message;
  } cases[] = {
      {"missing source", false, dir.Path("none"), old, ENOENT, dir.Path("none"),
       dir.Path("none") + ": No such file or directory"},
      {"directory as source", false, dir.Path("sub"), old, kLzwHostNotRegular, dir.Path("sub"),
       dir.Path("sub") + ": not a regular file"},
      {"target folder missing", false, src, dir.Path("no/x.lzw"), ENOENT, dir.Path("no/x.lzw"),
       dir.Path("no/x.lzw") + ": No such file or directory"},
      {"directory as target", false, src, dir.Path("sub"), EISDIR, dir.Path("sub"),
       dir.Path("sub") + ": Is a directory"},
      {"target is the source", false, src, src, kLzwHostSameFile, src,
       src + ": is the source file itself"},
      {"cut stream", true, bad, old, kLzwTruncated, bad,
       bad + ": compressed data cut short (no end code)"},
      {"stream that is no stream", true, src, old, kLzwTruncated, src, ""},
      // Neither blocks on a FIFO nor replaces a device or a read-only file (also as root).
      {"FIFO as source", false, dir.Path("fifo"), old, kLzwHostNotRegular, dir.Path("fifo"), ""},
      {"FIFO as target", false, src, dir.Path("fifo"), kLzwHostNotRegular, dir.Path("fifo"), ""},
      {"device as target", false, src, "/dev/null", kLzwHostNotRegular, "/dev/null", ""},
      {"read-only target", false, src, dir.Path("ro"), EACCES, dir.Path("ro"), ""},
      {"link to nothing as target", false, src, dir.Path("dangle"), kLzwHostNotRegular,
       dir.Path("dangle"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LzwHostOutcome o =
        c.expand ? LzwExpandHostFile(c.source, c.target) : LzwCompressHostFile(c.source, c.target);
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.file, c.file);
    if (!c.message.empty()) {
      EXPECT_EQ(LzwHostMessage(o), c.message);
    }
    EXPECT_EQ(dir.Read("old"), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(dir.Read("a.txt"), text);
    EXPECT_EQ(dir.Read("ro"), (Bytes{'r', 'o'}));
    // The rows share one folder without a reset, so this list must hold after every one. List
    // sorts by name, so a new fixture file has to be entered in its sorted place.
    EXPECT_EQ(dir.List(), (Names{"a.txt", "cut.lzw", "dangle", "fifo", "old", "ro", "sub"}));
  }
}

TEST(LzwHostFiles, ReplacedTargetKeepsItsModeAndLinks) {
  lzwtest::TempDir dir;
  const Bytes text = lzwtest::TextBytes(9000, 35);
  const std::string src = dir.Write("a.txt", text);
  // A hard link to the source is the source.
  ASSERT_EQ(link(src.c_str(), dir.Path("twin").c_str()), 0);
  // The two paths differ as text, so comparing names would miss this. Both names share one
  // content, so reading a.txt checks twin as well.
  EXPECT_EQ(LzwCompressHostFile(src, dir.Path("twin")).error, kLzwHostSameFile);
  EXPECT_EQ(dir.Read("a.txt"), text);
  // An existing target keeps its permissions; a symbolic link stays and its file is replaced.
  dir.Write("real.lzw", Bytes(5, 1));
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so a mode that was
  // not carried over shows.
  chmod(dir.Path("real.lzw").c_str(), 0640);
  ASSERT_EQ(symlink("real.lzw", dir.Path("link.lzw").c_str()), 0);
  ASSERT_EQ(LzwCompressHostFile(src, dir.Path("link.lzw")).error, 0);
  struct stat st;
  // lstat describes the link itself; stat would follow it to real.lzw and S_ISLNK could not hold.
  ASSERT_EQ(lstat(dir.Path("link.lzw").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(dir.Path("real.lzw").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Read("real.lzw"), LzwCompressBytes(text));
}

}  // namespace
}  // namespace compress
