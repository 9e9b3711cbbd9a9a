// Host calls under attack and what a copy keeps: a second thread swapping a folder of the drive
// for a link out of it while files are copied and deleted, modes and extended attributes,
// sparse files and the temporaries a killed run leaves behind.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "dos/dos.h"
#include "temp_tree.h"

namespace dos {
namespace {

using test::TempTree;

// How many times each race is run: a few hundred here, thousands from the benchmark script.
int Attempts() {
  const char* n = std::getenv("TS_RACE_ATTEMPTS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 200;
}

// Swaps two names (a folder and a link) back and forth until it is stopped.
class Swapper {
 public:
  Swapper(std::string a, std::string b) : a_(std::move(a)), b_(std::move(b)) {
    thread_ = std::thread([this] {
      while (!stop_)
        if (renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
    });
  }
  ~Swapper() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  long swaps() const { return swaps_; }

 private:
  std::string a_, b_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class HostCallsTest : public ::testing::Test {
 protected:
  HostCallsTest() {
    config.drives['D'] = t.Dir("d");
    config.lpt1 = "none";
    outside = t.Dir("outside");
  }
  Dos& dos() {
    if (!dos_) dos_ = std::make_unique<Dos>(config);
    return *dos_;
  }
  std::string D(const std::string& rel) { return t.Path("d/" + rel); }

  TempTree t;
  Config config;
  std::unique_ptr<Dos> dos_;
  std::string outside;
};

// The three races: a folder on the way of a copy's target, of a copy's source and of a
// delete is swapped, again and again, with a link to a folder outside the drive (written as an
// absolute and as a relative link). Nothing outside is ever written, read into the drive or
// removed.
TEST_F(HostCallsTest, ALinkSwappedInOnTheWayNeverLeadsOutOfTheDrive) {
  const struct {
    const char* name;
    bool relative;
    std::function<void(Dos&)> act;
  } races[] = {
      {"copy target", false, [](Dos& d) { d.CopyFile("D:\\SRC.TXT", "D:\\SUB\\A.TXT"); }},
      {"copy target", true, [](Dos& d) { d.CopyFile("D:\\SRC.TXT", "D:\\SUB\\A.TXT"); }},
      {"copy source", false, [](Dos& d) { d.CopyFile("D:\\SUB\\A.TXT", "D:\\GOT.TXT"); }},
      {"copy source", true, [](Dos& d) { d.CopyFile("D:\\SUB\\A.TXT", "D:\\GOT.TXT"); }},
      // In a batch the folders are walked once and kept: the first walk decides for the rest.
      {"batched copy target", false,
       [](Dos& d) {
         Dos::Batch batch(d);
         d.CopyFile("D:\\SRC.TXT", "D:\\SUB\\A.TXT");
         d.CopyFile("D:\\SRC.TXT", "D:\\SUB\\B.TXT");
       }},
      {"batched copy source", true,
       [](Dos& d) {
         Dos::Batch batch(d);
         d.CopyFile("D:\\SUB\\A.TXT", "D:\\GOT.TXT");
         d.CopyFile("D:\\SUB\\A.TXT", "D:\\GOT2.TXT");
       }},
      {"delete", false, [](Dos& d) { d.DeleteFile("D:\\SUB\\A.TXT"); }},
      {"delete", true, [](Dos& d) { d.DeleteFile("D:\\SUB\\A.TXT"); }},
  };
  const int attempts = Attempts();
  for (const auto& race : races) {
    SCOPED_TRACE(std::string(race.name) + (race.relative ? ", relative link" : ", absolute link"));
    std::filesystem::remove_all(D(""));
    t.Dir("d");
    t.File("d/SRC.TXT", "source");
    const std::string secret = t.File("outside/A.TXT", "secret");
    const std::string sub = t.Dir("d/SUB");
    t.File("d/SUB/A.TXT", "inside");
    symlink(race.relative ? "../outside" : outside.c_str(), D("SUBLINK").c_str());
    // The real folder keeps its identity whichever name it has: files are put back through it.
    const int subFd = open(sub.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(subFd, 0);
    dos_.reset();
    dos();
    Swapper swapper(D("SUB"), D("SUBLINK"));
    for (int i = 0; i < attempts; ++i) {
      race.act(dos());
      const int fd = openat(subFd, "A.TXT", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd >= 0) {
        EXPECT_EQ(write(fd, "inside", 6), 6);
        close(fd);
      }
      std::string got = TempTree::Read(D("GOT.TXT"));
      ASSERT_NE(got, "secret") << "attempt " << i;
      ASSERT_EQ(TempTree::Read(secret), "secret") << "attempt " << i;
      ASSERT_NE(TempTree::Read(D("GOT2.TXT")), "secret") << "attempt " << i;
      ASSERT_EQ(NamesIn(outside), std::vector<std::string>{"A.TXT"}) << "attempt " << i;
    }
    swapper.Stop();
    close(subFd);
    EXPECT_GT(swapper.swaps(), 0);
  }
}

// A folder listed while it is swapped, again and again, with a link out of the drive: the
// listing holds the folder's own entries or none, never the names outside.
TEST_F(HostCallsTest, AFolderSwappedForALinkIsNeverListedOutsideTheDrive) {
  t.File("outside/SECRET.TXT", "secret");
  t.File("d/SUB/A.TXT", "inside");
  symlink(outside.c_str(), D("SUBLINK").c_str());
  Swapper swapper(D("SUB"), D("SUBLINK"));
  const int attempts = Attempts();
  int listed = 0;
  // A loaded machine can keep the two threads in step for a long time, so the listing goes on
  // past the attempts (up to a time limit) until it has caught the folder under its own name.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int i = 0; i < attempts || (listed == 0 && std::chrono::steady_clock::now() < limit);
       ++i) {
    dos().InvalidateCache();
    std::vector<std::string> names;
    for (int e = dos().FindFirst("D:\\SUB\\*.*", 0x37); e == 0; e = dos().FindNext())
      names.push_back(dos().FoundName());
    for (const std::string& name : names) ASSERT_NE(name, "SECRET.TXT") << "attempt " << i;
    listed += std::find(names.begin(), names.end(), "A.TXT") != names.end();
  }
  swapper.Stop();
  EXPECT_GT(swapper.swaps(), 0);
  EXPECT_GT(listed, 0);  // the folder itself is still listed when it stands under its name
}

// Links inside the drive still lead where they point, also through a folder given as an
// absolute link and a link to the file replaced; links out of it lead nowhere.
TEST_F(HostCallsTest, LinksInsideTheDriveAreFollowedBeneathIt) {
  t.File("d/REAL/F.TXT", "real");
  t.File("outside/F.TXT", "secret");
  symlink(D("REAL").c_str(), D("ABSDIR").c_str());
  symlink("REAL", D("RELDIR").c_str());
  symlink("../REAL/F.TXT", D("REAL/UP.TXT").c_str());
  symlink("../outside", D("OUT").c_str());
  for (const char* path : {"D:\\ABSDIR\\F.TXT", "D:\\RELDIR\\F.TXT", "D:\\REAL\\UP.TXT"}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(dos().FileExists(path));
    int fd = -1;
    ASSERT_EQ(dos().OpenFile(path, O_RDONLY, fd), 0);
    close(fd);
  }
  t.File("d/NEW.TXT", "new");
  ASSERT_EQ(dos().CopyFile("D:\\NEW.TXT", "D:\\ABSDIR\\UP.TXT"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(D("REAL/UP.TXT")));
  EXPECT_EQ(TempTree::Read(D("REAL/F.TXT")), "new");
  EXPECT_FALSE(dos().FileExists("D:\\OUT\\F.TXT"));
  EXPECT_NE(dos().CopyFile("D:\\NEW.TXT", "D:\\OUT\\F.TXT"), 0);
  EXPECT_EQ(TempTree::Read(t.Path("outside/F.TXT")), "secret");
}

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : saved_(umask(mask)) {}
  ~UmaskScope() { umask(saved_); }

 private:
  mode_t saved_;
};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

std::string XattrOf(const std::string& path, const char* name) {
  char buf[256];
  ssize_t n = getxattr(path.c_str(), name, buf, sizeof buf);
  return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

// A new copy takes the source's permission bits through the umask; a file replaced keeps its
// own mode and extended attributes, so a private file stays private either way.
TEST_F(HostCallsTest, CopiesKeepPrivateFilesPrivate) {
  UmaskScope mask(022);
  const struct {
    mode_t source;
    mode_t target;  // 0: no target yet
    mode_t expected;
  } cases[] = {
      {0600, 0, 0600},    {0644, 0, 0644},    {0777, 0, 0755},    {0444, 0, 0444},
      {0644, 0600, 0600}, {0600, 0640, 0640}, {0755, 0600, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.source << " over " << c.target);
    std::filesystem::remove(D("DST.TXT"));
    const std::string src = t.File("d/SRC.TXT", "new content");
    chmod(src.c_str(), c.source);
    bool xattrs = false;
    if (c.target) {
      const std::string dst = t.File("d/DST.TXT", "old");
      chmod(dst.c_str(), c.target);
      xattrs = setxattr(dst.c_str(), "user.origin", "kept", 4, 0) == 0;
    }
    ASSERT_EQ(dos().CopyFile("D:\\SRC.TXT", "D:\\DST.TXT"), 0);
    EXPECT_EQ(TempTree::Read(D("DST.TXT")), "new content");
    EXPECT_EQ(ModeOf(D("DST.TXT")), c.expected);
    if (xattrs) {
      EXPECT_EQ(XattrOf(D("DST.TXT"), "user.origin"), "kept");
    }
    chmod(src.c_str(), 0644);
  }
}

// A sparse file's holes stay holes in its copy, and the data between them is copied.
TEST_F(HostCallsTest, HolesOfSparseFilesStayHoles) {
  const std::string src = D("SPARSE.BIN");
  const int fd = open(src.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string piece(8192, 'x');
  const off_t size = 16 << 20;
  ASSERT_EQ(pwrite(fd, piece.data(), piece.size(), 0), 8192);
  ASSERT_EQ(pwrite(fd, piece.data(), piece.size(), 5 << 20), 8192);
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
  struct stat sst {};
  stat(src.c_str(), &sst);
  if (sst.st_blocks * 512 >= size) GTEST_SKIP() << "the file system keeps no holes";
  ASSERT_EQ(dos().CopyFile("D:\\SPARSE.BIN", "D:\\COPY.BIN"), 0);
  struct stat cst {};
  ASSERT_EQ(stat(D("COPY.BIN").c_str(), &cst), 0);
  EXPECT_EQ(cst.st_size, size);
  EXPECT_LE(cst.st_blocks, sst.st_blocks + 64);
  EXPECT_EQ(TempTree::Read(D("COPY.BIN")), TempTree::Read(src));
}

// A copy's temporary left by a killed run is never listed, and the next copy into its folder
// removes it; one that a running copy of the program still holds stays.
TEST_F(HostCallsTest, StaleTemporariesAreHiddenAndCleanedUp) {
  const std::string stale = t.File("d/.tscopy-AbC123", "half");
  const std::string held = t.File("d/.tscopy-XyZ789", "in use");
  const std::string user = t.File("d/.tscopy-notours", "a user's");
  timespec old[2] = {{0, UTIME_OMIT}, {946684800, 0}};
  for (const std::string& p : {stale, held, user}) utimensat(AT_FDCWD, p.c_str(), old, 0);
  const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  t.File("d/SRC.TXT", "s");
  std::vector<DirEntry> listed;
  ASSERT_EQ(dos().ListDirectory("D:\\", listed), 0);
  std::vector<std::string> hosts;
  for (const DirEntry& e : listed) hosts.push_back(e.hostName);
  EXPECT_EQ(hosts, (std::vector<std::string>{".tscopy-notours", "SRC.TXT"}));
  ASSERT_EQ(dos().CopyFile("D:\\SRC.TXT", "D:\\NEW.TXT"), 0);
  EXPECT_EQ(NamesIn(D("")),
            (std::vector<std::string>{".tscopy-XyZ789", ".tscopy-notours", "NEW.TXT", "SRC.TXT"}));
  close(holder);
}

// A batch trusts the listings it read for the rest of the command, but never what stands at a
// name: what another program puts there after the listing was read is treated as a listed
// entry would be (a regular file is replaced, a link out of the drive or a read-only file is
// refused), and the next command sees the folder as it is.
TEST_F(HostCallsTest, ABatchTakesWhatAppearedAfterItsListingForWhatItIs) {
  const std::string secret = t.File("outside/SECRET.TXT", "secret");
  for (const char* name : {"A", "B", "C", "D"}) t.File(std::string("d/SRC/") + name + ".TXT", name);
  t.Dir("d/DST");
  {
    Dos::Batch batch(dos());
    ASSERT_EQ(dos().CopyFile("D:\\SRC\\A.TXT", "D:\\DST\\A.TXT"), 0);
    EXPECT_EQ(dos().Resolve("D:\\DST\\A.TXT").error, 0);
    t.File("d/DST/B.TXT", "theirs");
    symlink(secret.c_str(), D("DST/C.TXT").c_str());
    chmod(t.File("d/DST/D.TXT", "read-only").c_str(), 0444);
    t.File("d/DST/X.TXT", "another program's");
    EXPECT_EQ(dos().CopyFile("D:\\SRC\\B.TXT", "D:\\DST\\B.TXT"), 0);
    EXPECT_EQ(dos().CopyFile("D:\\SRC\\C.TXT", "D:\\DST\\C.TXT"), kAccessDenied);
    EXPECT_EQ(dos().CopyFile("D:\\SRC\\D.TXT", "D:\\DST\\D.TXT"), kAccessDenied);
  }
  EXPECT_EQ(TempTree::Read(D("DST/A.TXT")), "A");
  EXPECT_EQ(TempTree::Read(D("DST/B.TXT")), "B");
  EXPECT_EQ(TempTree::Read(D("DST/D.TXT")), "read-only");
  EXPECT_EQ(TempTree::Read(secret), "secret");
  EXPECT_EQ(NamesIn(D("DST")),
            (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "D.TXT", "X.TXT"}));
  std::vector<DirEntry> listed;
  ASSERT_EQ(dos().ListDirectory("D:\\DST", listed), 0);
  std::vector<std::string> names;
  for (const DirEntry& e : listed) names.push_back(e.dosName);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.TXT", "B.TXT", "D.TXT", "X.TXT"}));
}

}  // namespace
}  // namespace dos
