#include "dos/dos.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <filesystem>
#include <set>
#include <thread>

#include "dos/printer.h"
#include "support/file_times.h"
#include "temp_tree.h"

namespace dos {
namespace {

using test::TempTree;
using test_support::LocalTime;
using test_support::SetMtime;

time_t Mtime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim.tv_sec;
}

class DosTest : public ::testing::Test {
 protected:
  DosTest() {
    config.drives['C'] = t.Dir("c");
    config.drives['D'] = t.Dir("d");
    config.lpt1 = "none";
  }
  Dos& dos() {
    if (!dos_) dos_ = std::make_unique<Dos>(config);
    return *dos_;
  }
  std::string C(const std::string& rel) { return t.Path("c/" + rel); }
  std::string File(const std::string& rel, const std::string& content = "") {
    return t.File("c/" + rel, content);
  }
  std::string Dir(const std::string& rel) { return t.Dir("c/" + rel); }

  // Every name a search returns, in order.
  std::vector<std::string> Search(const std::string& pattern, int mask) {
    std::vector<std::string> names;
    for (int e = dos().FindFirst(pattern, mask); e == 0; e = dos().FindNext())
      names.push_back(dos().FoundName());
    return names;
  }

  TempTree t;
  Config config;
  std::unique_ptr<Dos> dos_;
};

using Names = std::vector<std::string>;

// ---- Searches ----

TEST_F(DosTest, SearchesListDosNamesInAFixedOrder) {
  File("readme.txt", "hello");
  File("Long File Name.txt");
  File("NOEXT");
  Dir("Sub");
  EXPECT_EQ(Search("", 0x16), (Names{"LONGFI~1.TXT", "NOEXT", "SUB", "README.TXT"}));
  EXPECT_EQ(Search("*.*", 0x16), Search("", 0x16));
  EXPECT_EQ(Search("C:\\*.TXT", 0), (Names{"LONGFI~1.TXT", "README.TXT"}));
  EXPECT_EQ(Search("*", 0), (Names{"NOEXT"}));
  ASSERT_EQ(dos().FindFirst("readme.*", 0), 0);
  EXPECT_EQ(dos().FoundSize(), 5u);
  EXPECT_EQ(dos().FindNext(), kNoMoreFiles);
  EXPECT_EQ(dos().FindNext(), kNoMoreFiles);
  EXPECT_EQ(dos().FindFirst("*.XYZ", 0x16), kNoMoreFiles);
  EXPECT_EQ(dos().FoundName(), "");
}

TEST_F(DosTest, ListingOrderIsTheByteOrderOfHostNames) {
  for (const char* host : {"\xC3\xA9.txt", "abcdefgh1", "abcdefgh", "abc", "Z", "ABCDEFGH.TXT"})
    File(host);
  EXPECT_EQ(Search("*.*", 0x16),
            (Names{"ABCDEFGH.TXT", "Z", "ABC", "ABCDEFGH", "ABCDEF~1", "\x90.TXT"}));
}

TEST_F(DosTest, SearchesLeaveTheAccessTimesOfFoldersAlone) {
  File("SUB/A.TXT");
  // An access time older than the last change is one the host updates on the next read.
  timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(utimensat(AT_FDCWD, C("SUB").c_str(), times, 0), 0);
  EXPECT_EQ(Search("SUB\\*.*", 0x16), (Names{".", "..", "A.TXT"}));
  struct stat st {};
  ASSERT_EQ(stat(C("SUB").c_str(), &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
}

TEST_F(DosTest, SubdirectoriesStartWithDotEntries) {
  Dir("SUB");
  EXPECT_EQ(Search("SUB\\*.*", 0x16), (Names{".", ".."}));
  ASSERT_EQ(dos().FindFirst("SUB\\*.*", 0x16), 0);
  EXPECT_EQ(dos().FoundAttr(), kAttrDirectory);
  EXPECT_EQ(Search("SUB\\*.*", 0), Names{});  // directories need the directory bit
  EXPECT_EQ(dos().CountFiles("SUB\\*.*", 23), 2);
  EXPECT_EQ(dos().CountFiles("*.*", 23), 1);  // the root has no dot entries
}

TEST_F(DosTest, AttributeMaskDecidesWhatIsFound) {
  File("PLAIN.TXT");
  File(".hidden");
  std::string sys = File("SYS.BIN");
  std::string hid = File("HID.TXT");
  std::string ro = File("RO.TXT");
  Dir("DIR");
  dos().SetAttributes("SYS.BIN", kAttrSystem);
  dos().SetAttributes("HID.TXT", kAttrHidden);
  dos().SetAttributes("RO.TXT", kAttrReadOnly);
  const struct {
    int mask;
    Names names;
  } cases[] = {
      {0, {"PLAIN.TXT", "RO.TXT"}},
      {kAttrHidden, {"HIDDEN~1", "HID.TXT", "PLAIN.TXT", "RO.TXT"}},
      {kAttrSystem, {"PLAIN.TXT", "RO.TXT", "SYS.BIN"}},
      {kAttrDirectory, {"DIR", "PLAIN.TXT", "RO.TXT"}},
      {7, {"HIDDEN~1", "HID.TXT", "PLAIN.TXT", "RO.TXT", "SYS.BIN"}},
      {23, {"HIDDEN~1", "DIR", "HID.TXT", "PLAIN.TXT", "RO.TXT", "SYS.BIN"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Search("*.*", c.mask), c.names) << "mask " << c.mask;
  EXPECT_EQ(dos().CountFiles("*.*", 23), 6);
  EXPECT_EQ(dos().CountFiles("*.NONE", 23), 0);
  EXPECT_EQ(dos().CountFiles("MISSING\\*.*", 23), -kPathNotFound);
}

TEST_F(DosTest, SearchDetails) {
  std::string f = File("DATA.BIN", std::string(1234, 'x'));
  SetMtime(f, LocalTime(1994, 5, 6, 7, 8, 10));
  ASSERT_EQ(dos().FindFirst("data.bin", 0), 0);
  EXPECT_EQ(dos().FoundName(), "DATA.BIN");
  EXPECT_EQ(dos().FoundSize(), 1234u);
  DosDateTime d = dos().FoundDateTime();
  EXPECT_EQ((std::vector<int>{d.month, d.day, d.year, d.hour, d.minute}),
            (std::vector<int>{5, 6, 1994, 7, 8}));
  DirEntry e = dos().FoundEntry();
  EXPECT_EQ(e.hostName, "DATA.BIN");
  EXPECT_EQ(e.date, PackDosDate(1994, 5, 6));
  EXPECT_EQ(e.time, PackDosTime(7, 8, 10));
}

TEST_F(DosTest, SizesBeyondFourGigabytesAreKept) {
  std::string f = File("BIG.IMG");
  ASSERT_EQ(truncate(f.c_str(), 5LL << 30), 0);  // sparse: takes no room
  ASSERT_EQ(dos().FindFirst("BIG.IMG", 0), 0);
  EXPECT_EQ(dos().FoundSize(), 5ULL << 30);
}

TEST_F(DosTest, OnlyFilesAndFoldersAreListedAndLinksAsTheirTargets) {
  File("REAL.TXT", "abc");
  Dir("FOLDER");
  std::string outside = t.File("outside/OUT.TXT", "far away");
  symlink("REAL.TXT", C("LINK.TXT").c_str());
  symlink(t.Path("outside").c_str(), C("OUTDIR").c_str());
  symlink("nowhere", C("DANGLING").c_str());
  mkfifo(C("FIFO").c_str(), 0644);
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock = C("SOCK");
  if (sock.size() < sizeof addr.sun_path) {
    std::copy(sock.begin(), sock.end(), addr.sun_path);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  close(s);
  config.linksOutside['C'] = true;  // OUTDIR leaves the drive
  EXPECT_EQ(Search("*.*", 0x16), (Names{"FOLDER", "LINK.TXT", "OUTDIR", "REAL.TXT"}));
  ASSERT_EQ(dos().FindFirst("LINK.TXT", 0), 0);
  EXPECT_EQ(dos().FoundSize(), 3u);
  EXPECT_EQ(Search("OUTDIR\\*.TXT", 0), (Names{"OUT.TXT"}));
  EXPECT_FALSE(dos().FileExists("FIFO"));
}

// A link that leads out of its drive's folder is absent unless the drive allows it; a link
// that names nothing, a FIFO or a device left out of the listing is never written through.
TEST_F(DosTest, LinksOutOfTheDriveAndUnlistedEntriesAreNeverWrittenThrough) {
  File("REAL.TXT", "real");
  const std::string secret = t.File("outside/SECRET.TXT", "secret");
  t.File("d/ON_D.TXT", "d");
  symlink(secret.c_str(), C("SECLINK.TXT").c_str());
  symlink(t.Path("outside").c_str(), C("OUTLINK").c_str());
  symlink("../d/ON_D.TXT", C("TO_D.TXT").c_str());  // drive D:'s folder is outside C:'s
  symlink(C("REAL.TXT").c_str(), C("INLINK.TXT").c_str());
  symlink(t.Path("outside/made.txt").c_str(), C("DANGLE.TXT").c_str());
  mkfifo(C("FIFO.TXT").c_str(), 0644);
  EXPECT_EQ(Search("*.*", 0x16), (Names{"INLINK.TXT", "REAL.TXT"}));
  EXPECT_NE(dos().ChangeDir("OUTLINK"), 0);
  EXPECT_NE(dos().SetLocation("C:\\OUTLINK"), 0);
  for (const char* name : {"SECLINK.TXT", "DANGLE.TXT", "FIFO.TXT", "TO_D.TXT"}) {
    SCOPED_TRACE(name);
    int fd = -1;
    EXPECT_EQ(dos().OpenFile(name, O_WRONLY | O_CREAT | O_TRUNC, fd), kAccessDenied);
    EXPECT_EQ(dos().OpenFile(name, O_WRONLY | O_CREAT | O_APPEND, fd), kAccessDenied);
    EXPECT_EQ(dos().OpenFile(name, O_RDONLY, fd), kFileNotFound);
    EXPECT_EQ(dos().CopyFile("REAL.TXT", name), kAccessDenied);
  }
  EXPECT_EQ(TempTree::Read(secret), "secret");
  EXPECT_EQ(TempTree::Read(t.Path("d/ON_D.TXT")), "d");
  EXPECT_FALSE(std::filesystem::exists(t.Path("outside/made.txt")));
  EXPECT_TRUE(std::filesystem::is_fifo(C("FIFO.TXT")));
  EXPECT_TRUE(std::filesystem::is_symlink(C("SECLINK.TXT")));
  int fd = -1;
  ASSERT_EQ(dos().OpenFile("INLINK.TXT", O_WRONLY | O_TRUNC, fd), 0);  // inside: as before
  close(fd);
  EXPECT_EQ(TempTree::Read(C("REAL.TXT")), "");

  config.linksOutside['C'] = true;
  dos_ = std::make_unique<Dos>(config);
  EXPECT_EQ(Search("*.*", 0x16),
            (Names{"INLINK.TXT", "OUTLINK", "REAL.TXT", "SECLINK.TXT", "TO_D.TXT"}));
  EXPECT_EQ(dos().ChangeDir("OUTLINK"), 0);
}

TEST_F(DosTest, SavedSearchesResumeForRecursiveWalks) {
  File("A\\X.TXT");  // a host name with a backslash is a name, not a path
  File("A/X.TXT");
  File("A/B/Y.TXT");
  File("C/Z.TXT");
  File("C/.secret.txt");  // hidden files match a search with the hidden bit
  File("TOP.TXT");
  File(".git/IN.TXT");  // a dot folder is a plain folder: only its own attribute hides it
  File("HID/IN.TXT");
  dos().SetAttributes("HID", kAttrHidden);
  // The walk of a whole-drive find: files of a directory, then each subdirectory; once with
  // the directory bit of a full search, once with the directories-only search.
  for (bool dirsOnly : {false, true}) {
    std::vector<std::string> found;
    std::function<void(const std::string&)> walk = [&](const std::string& dir) {
      for (int e = dos().FindFirst(dir + "*.TXT", 7); e == 0; e = dos().FindNext())
        found.push_back(dir + dos().FoundName());
      int e = dirsOnly ? dos().FindFirstDir(dir + "*.*", 16) : dos().FindFirst(dir + "*.*", 16);
      for (; e == 0; e = dos().FindNext()) {
        std::string name = dos().FoundName();
        EXPECT_TRUE(!dirsOnly || (dos().FoundAttr() & kAttrDirectory)) << name;
        if (!(dos().FoundAttr() & kAttrDirectory) || name[0] == '.') continue;
        FileSearch saved;
        dos().SaveSearch(saved);
        walk(dir + name + "\\");
        dos().RestoreSearch(saved);
      }
    };
    walk("\\");
    EXPECT_EQ(found, (Names{"\\AX~1.TXT", "\\TOP.TXT", "\\GIT~1\\IN.TXT", "\\A\\X.TXT",
                            "\\A\\B\\Y.TXT", "\\C\\SECRET~1.TXT", "\\C\\Z.TXT"}))
        << dirsOnly;
  }
}

TEST_F(DosTest, TheCopySearchIsIndependentOfTheListSearch) {
  File("ONE.TXT");
  File("TWO.TXT");
  File("SUB/THREE.DAT", "333");
  ASSERT_EQ(dos().FindFirst("*.TXT", 0), 0);
  ASSERT_EQ(dos().FindFirst2("SUB\\*.DAT", 0), 0);
  std::string name;
  EXPECT_EQ(dos().Found2Name(name), 9);
  EXPECT_EQ(name, "THREE.DAT");
  EXPECT_EQ(dos().Found2Size(), 3u);
  EXPECT_EQ(dos().FindNext2(), kNoMoreFiles);
  EXPECT_EQ(dos().FoundName(), "ONE.TXT");
  EXPECT_EQ(dos().CountFiles("*.*", 0), 2);  // counting does not move the list search
  ASSERT_EQ(dos().FindNext(), 0);
  EXPECT_EQ(dos().FoundName(), "TWO.TXT");
}

TEST_F(DosTest, ListingsFollowChangesMadeOnTheHost) {
  Dir("OLD");
  // An old directory's listing is remembered; a change must still be seen at once.
  SetMtime(C(""), time(nullptr) - 3600);
  EXPECT_EQ(Search("*.*", 0x16), (Names{"OLD"}));
  File("NEW.TXT");
  EXPECT_EQ(Search("*.*", 0x16), (Names{"NEW.TXT", "OLD"}));
  std::filesystem::rename(C("OLD"), C("renamed"));
  EXPECT_EQ(Search("*.*", 0x16), (Names{"NEW.TXT", "RENAMED"}));
}

// The program's own changes update the remembered listing instead of reading the folder
// again: the aliases of the entries already there stay as they were, the order is the
// listing order, and what another program changes afterwards is still seen.
TEST_F(DosTest, OwnChangesUpdateTheRememberedListing) {
  File("Long File Name B.txt");
  File("GONE.TXT");
  File("OLD.TXT");
  SetMtime(C(""), time(nullptr) - 3600);
  EXPECT_EQ(Search("*.*", 0x16), (Names{"GONE.TXT", "LONGFI~1.TXT", "OLD.TXT"}));
  File("Long File Name A.txt");  // as a companion writing host files would
  dos().NoteHostChange(C("Long File Name A.txt"));
  int fd = -1;
  ASSERT_EQ(dos().OpenFile("NEW.TXT", O_WRONLY | O_CREAT | O_TRUNC, fd), 0);
  close(fd);
  EXPECT_EQ(dos().DeleteFile("GONE.TXT"), 0);
  EXPECT_EQ(dos().RenameFile("OLD.TXT", "AAA.TXT"), 0);
  EXPECT_EQ(dos().MakeDir("SUB"), 0);
  const Names own{"AAA.TXT", "LONGFI~2.TXT", "LONGFI~1.TXT", "NEW.TXT", "SUB"};
  EXPECT_EQ(Search("*.*", 0x16), own);
  EXPECT_EQ(dos().Resolve("LONGFI~1.TXT").hostPath, C("Long File Name B.txt"));
  EXPECT_EQ(Search("GONE.TXT", 0), Names{});
  EXPECT_EQ(dos().Resolve("GONE.TXT").error, kFileNotFound);
  std::vector<DirEntry> listed;
  ASSERT_EQ(dos().ListDirectory("C:\\", listed), 0);
  ASSERT_EQ(listed.size(), own.size());
  for (size_t i = 0; i < own.size(); ++i) EXPECT_EQ(listed[i].dosName, own[i]);
  // A search that holds the listing goes on through changes made meanwhile.
  ASSERT_EQ(dos().FindFirst("*.TXT", 0), 0);
  EXPECT_EQ(dos().DeleteFile("LONGFI~2.TXT"), 0);
  EXPECT_EQ(dos().FoundName(), "AAA.TXT");
  ASSERT_EQ(dos().FindNext(), 0);
  EXPECT_EQ(dos().FoundName(), "LONGFI~1.TXT");
  // A listing shown whole after the program's own change is read again first, so another
  // program's change in the same tick of the clock is not missed.
  ASSERT_EQ(dos().OpenFile("TICK.TXT", O_WRONLY | O_CREAT, fd), 0);
  close(fd);
  File("SAMETICK.TXT");
  Names names = Search("*.TXT", 0);
  EXPECT_NE(std::find(names.begin(), names.end(), "SAMETICK.TXT"), names.end());
  EXPECT_EQ(dos().DeleteFile("TICK.TXT"), 0);
  EXPECT_EQ(dos().DeleteFile("SAMETICK.TXT"), 0);
  // Another program's change, a moment later, is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  File("OTHER.TXT");
  EXPECT_EQ(Search("*.*", 0x16), (Names{"AAA.TXT", "LONGFI~1.TXT", "NEW.TXT", "OTHER.TXT", "SUB"}));
}

// An alias stays with its host file for the whole run, whoever else adds or removes files and
// however often the folder is read; a name its file took away names nothing afterwards, and a
// new file never gets it.
TEST_F(DosTest, AliasesStayWithTheirFilesWhateverElseChanges) {
  File("longname a.txt", "a");
  File("longname b.txt", "b");
  File("longname c.txt", "c");
  File("a.txt", "lower");
  EXPECT_EQ(Search("*.*", 0), (Names{"A.TXT", "LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT"}));
  auto host = [&](const char* dosName) {
    Resolved r = dos().Resolve(dosName);
    return r.error == kOk ? std::filesystem::path(r.hostPath).filename().string() : "";
  };
  // Another program removes one file, adds a long name and the upper-case twin of a.txt.
  std::filesystem::remove(C("longname a.txt"));
  File("longname d.txt", "d");
  File("A.TXT", "upper");
  for (int read = 0; read < 2; ++read) {
    dos().InvalidateCache();  // a listing forgotten is named the same when read again
    EXPECT_EQ(Search("*.*", 0),
              (Names{"A~1.TXT", "A.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT", "LONGNA~4.TXT"}));
    const struct {
      const char* dosName;
      const char* hostName;  // "" when the name names nothing
    } cases[] = {{"LONGNA~1.TXT", ""},
                 {"LONGNA~2.TXT", "longname b.txt"},
                 {"longna~3.txt", "longname c.txt"},
                 {"LONGNA~4.TXT", "longname d.txt"},
                 {"A.TXT", "a.txt"},
                 {"a~1.txt", "A.TXT"},
                 {"LONGNAME A.TXT", ""}};
    for (const auto& c : cases) EXPECT_EQ(host(c.dosName), c.hostName) << c.dosName;
  }
  // The program's own new file is given no name another file had either.
  int fd = -1;
  ASSERT_EQ(dos().OpenFile("X.TXT", O_WRONLY | O_CREAT, fd), 0);
  close(fd);
  File("longname e.txt", "e");
  dos().NoteHostChange(C("longname e.txt"));
  EXPECT_EQ(host("LONGNA~5.TXT"), "longname e.txt");
  EXPECT_EQ(host("LONGNA~1.TXT"), "");
  // The file that went comes back under its own old alias.
  File("longname a.txt", "a again");
  EXPECT_EQ(host("LONGNA~1.TXT"), "longname a.txt");
}

// A folder where long-named files keep coming and going (downloads, a build): the names of
// files that went are held for a while and then forgotten, so the memory of names does not
// grow with every file the run has seen; the aliases of the files that stay never change.
TEST_F(DosTest, TheNamesOfFilesThatWentAreForgottenInTimeButNeverThoseOfFilesThere) {
  File("keep this long name.txt", "kept");
  File("keep this long name too.txt", "kept too");
  const Names kept{"KEEPTH~1.TXT", "KEEPTH~2.TXT"};
  ASSERT_EQ(Search("KEEP*.*", 0), kept);
  constexpr int kRounds = 40, kFiles = 300;
  std::set<std::string> aliases;
  const size_t heapBefore = mallinfo2().uordblks;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kFiles; ++i)
      File("temporary file " + std::to_string(round) + "-" + std::to_string(i) + ".tmp");
    dos().InvalidateCache();
    const Names listed = Search("*.TMP", 0);
    ASSERT_EQ(listed.size(), static_cast<size_t>(kFiles));
    aliases.insert(listed.begin(), listed.end());
    for (const auto& e : std::filesystem::directory_iterator(C("")))
      if (e.path().extension() == ".tmp") std::filesystem::remove(e.path());
    dos().InvalidateCache();
    ASSERT_EQ(Search("KEEP*.*", 0), kept) << "round " << round;
  }
  // Each round's names are held through the next, then given out again.
  EXPECT_LE(aliases.size(), static_cast<size_t>(3 * kFiles));
  const size_t heapAfter = mallinfo2().uordblks;
  if (heapBefore > 0) {  // the sanitizer's allocator keeps no such count
    EXPECT_LT(heapAfter, heapBefore + 512 * 1024) << "the names of every file seen are kept";
  }
  EXPECT_EQ(TempTree::Read(dos().Resolve("KEEPTH~1.TXT").hostPath), "kept too");
}

TEST_F(DosTest, NamesEndingInADotAndNamesStartingWithTheDeletedMark) {
  File("XYZ", "x");
  File("`QUOTE.TXT");
  EXPECT_EQ(Search("XYZ.", 0), Names{"XYZ"});
  EXPECT_EQ(dos().Resolve("XYZ.").hostPath, C("XYZ"));
  EXPECT_TRUE(dos().FileExists("C:\\XYZ."));
  int made = -1;
  ASSERT_EQ(dos().OpenFile("NEW.", O_WRONLY | O_CREAT, made), 0);  // makes NEW, not "NEW."
  close(made);
  EXPECT_TRUE(std::filesystem::exists(C("NEW")));
  // "`" is a DOS name character, but the list marks deleted entries with it.
  EXPECT_EQ(Search("*.TXT", 0), Names{"QUOTE~1.TXT"});
  int fd = -1;
  ASSERT_EQ(dos().OpenFile("`NEW.TXT", O_WRONLY | O_CREAT, fd), 0);
  close(fd);
  for (const std::string& name : Search("*.*", 0)) EXPECT_NE(name[0], '`') << name;
}

TEST_F(DosTest, AFolderTooBigForOneReadIsListedWhole) {
  // 1,500 long names fill several reads of the folder; every one must come back, in order,
  // each with its own alias and size.
  constexpr int kCount = 1500;
  for (int i = 0; i < kCount; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "quarterly figures %04d.csv", i);
    File(name, std::string(static_cast<size_t>(i % 7), 'x'));
  }
  std::vector<std::string> names;
  uint64_t total = 0;
  for (int e = dos().FindFirst("*.CSV", 0); e == 0; e = dos().FindNext()) {
    names.push_back(dos().FoundName());
    total += dos().FoundSize();
  }
  ASSERT_EQ(names.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(names.front(), "QUARTE~1.CSV");
  EXPECT_EQ(names.back(), "QUA~1500.CSV");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  uint64_t expected = 0;
  for (int i = 0; i < kCount; ++i) expected += static_cast<uint64_t>(i % 7);
  EXPECT_EQ(total, expected);
  ASSERT_EQ(dos().FindFirst("QUA~1234.CSV", 0), 0);
  EXPECT_EQ(dos().FoundEntry().hostName, "quarterly figures 1233.csv");
}

TEST_F(DosTest, AFolderLookedAtAheadGivesEachEntryItsOwnSizeAndIdentity) {
  // Enough entries for the stats to be spread over threads; a folder among them, one entry
  // that went after the folder was read (left out) and one added (looked at on its own).
  constexpr int kCount = 9000;
  for (int i = 0; i < kCount; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "entry number %05d.dat", i);
    File(name, std::string(static_cast<size_t>(i % 13), 'x'));
  }
  Dir("A FOLDER");
  ASSERT_EQ(dos().FindFirst("*.*", 23), 0);
  std::filesystem::remove(C("entry number 04444.dat"));
  dos().LookAhead();
  size_t listed = 0;
  bool sawFolder = false;
  do {
    const HostFile h = dos().FoundHost();
    struct stat st {};
    if (stat(C(h.name).c_str(), &st) != 0) {
      EXPECT_EQ(h.name, "entry number 04444.dat");
      continue;
    }
    ++listed;
    EXPECT_EQ(h.ino, static_cast<uint64_t>(st.st_ino)) << h.name;
    EXPECT_EQ(h.dev, static_cast<uint64_t>(st.st_dev)) << h.name;
    EXPECT_EQ(dos().FoundIsDir(), S_ISDIR(st.st_mode)) << h.name;
    EXPECT_EQ(dos().FoundSize(), S_ISDIR(st.st_mode) ? 0u : static_cast<uint64_t>(st.st_size))
        << h.name;
    sawFolder = sawFolder || h.name == "A FOLDER";
  } while (dos().FindNext() == 0);
  EXPECT_EQ(listed, static_cast<size_t>(kCount));
  EXPECT_TRUE(sawFolder);
}

// ---- Paths ----

TEST_F(DosTest, PathsResolveThroughAliasesAndAnyCase) {
  std::string deep = File("Program Files/Some App/config.ini", "x");
  const char* spellings[] = {
      "C:\\PROGRA~1\\SOMEAP~1\\CONFIG.INI",
      "c:\\progra~1\\someap~1\\config.ini",
      "C:/PROGRA~1/SOMEAP~1/CONFIG.INI",
      "C:\\PROGRA~1\\.\\SOMEAP~1\\..\\SOMEAP~1\\CONFIG.INI",
  };
  for (const char* s : spellings) {
    Resolved r = dos().Resolve(s);
    EXPECT_EQ(r.error, 0) << s;
    EXPECT_EQ(r.hostPath, deep) << s;
    EXPECT_EQ(r.dosPath, "C:\\PROGRA~1\\SOMEAP~1\\CONFIG.INI") << s;
  }
  // A host name is no DOS name: the long names name nothing.
  for (const char* s :
       {"\\Program Files\\Some App\\config.ini", "C:\\PROGRAM FILES\\SOME APP\\CONFIG.INI"})
    EXPECT_EQ(dos().Resolve(s).error, kPathNotFound) << s;
  EXPECT_EQ(dos().Resolve("C:\\PROGRA~1\\NEW.TXT").error, kFileNotFound);
  EXPECT_EQ(dos().Resolve("C:\\PROGRA~1\\NEW.TXT").hostPath, C("Program Files/NEW.TXT"));
  EXPECT_EQ(dos().Resolve("C:\\NOWHERE\\NEW.TXT").error, kPathNotFound);
  EXPECT_EQ(dos().Resolve("").error, kPathNotFound);
  EXPECT_EQ(dos().Resolve("Q:\\X").error, kInvalidDrive);
  EXPECT_EQ(dos().Resolve("C:\\*.TXT").error, kPathNotFound);
}

TEST_F(DosTest, NewEntriesGetTheDosNameAsGiven) {
  ASSERT_EQ(dos().MakeDir("C:\\NewDir"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(C("NewDir")));
  int fd = -1;
  ASSERT_EQ(dos().OpenFile("NEWDIR\\Caf\x82.txt", O_WRONLY | O_CREAT, fd), 0);
  close(fd);
  EXPECT_TRUE(std::filesystem::exists(C("NewDir/Café.txt")));
  EXPECT_EQ(Search("NEWDIR\\*.*", 0), (Names{"CAF\x90.TXT"}));
  EXPECT_EQ(dos().MakeDir("C:\\NEWDIR"), kAccessDenied);
  EXPECT_EQ(dos().MakeDir("C:\\A*B"), kPathNotFound);
  EXPECT_EQ(dos().MakeDir("C:\\NO\\SUCH"), kPathNotFound);
}

TEST_F(DosTest, NoPathLeavesItsDrive) {
  File("ROOT.TXT");
  t.File("secret.txt");  // beside the drive's folder
  EXPECT_EQ(dos().Resolve("C:\\..\\..\\ROOT.TXT").hostPath, C("ROOT.TXT"));
  EXPECT_EQ(dos().Resolve("C:\\..\\SECRET.TXT").error, kFileNotFound);
  EXPECT_EQ(dos().Resolve("..\\..\\SECRET.TXT").hostPath, C("SECRET.TXT"));
  EXPECT_EQ(dos().ChangeDir(".."), 0);
  std::string cur;
  EXPECT_EQ(dos().GetCurrentDir(cur), 0);
  Dir("SUB");
  ASSERT_EQ(dos().ChangeDir("SUB"), 0);
  EXPECT_EQ(dos().Resolve("..\\..\\..\\ROOT.TXT").hostPath, C("ROOT.TXT"));
  EXPECT_EQ(Search("..\\..\\*.TXT", 0), (Names{"ROOT.TXT"}));
}

TEST_F(DosTest, LongPathsAreRefusedNotCut) {
  // 79 characters reach the file; one more would be cut to the same text by a cutting layer.
  std::string dir = "C:\\" + std::string(8, 'D');
  std::string host = "c/" + std::string(8, 'D');
  while (dir.size() + 9 < 79) {
    dir += "\\" + std::string(8, 'D');
    host += "/" + std::string(8, 'D');
  }
  std::string name(79 - dir.size() - 1, 'F');
  t.File(host + "/" + name, "x");
  t.File(host + "/" + name + "X", "y");
  std::string path = dir + "\\" + name;
  ASSERT_EQ(path.size(), 79u);
  EXPECT_TRUE(dos().FileExists(path));
  EXPECT_FALSE(dos().FileExists(path + "X"));
  EXPECT_EQ(dos().Resolve(path + "X").error, kPathNotFound);
  EXPECT_EQ(dos().DeleteFile(path + "X"), kPathNotFound);
  EXPECT_TRUE(std::filesystem::exists(t.Path(host + "/" + name + "X")));
}

TEST_F(DosTest, HostPathsMapBackToDosPaths) {
  File("Long Folder/Deeper/x.txt");
  symlink(C("Long Folder").c_str(), C("ALINK").c_str());
  EXPECT_EQ(dos().DosPathOfHost(C("Long Folder")), "C:\\LONGFO~1");
  EXPECT_EQ(dos().DosPathOfHost(C("Long Folder/Deeper")), "C:\\LONGFO~1\\DEEPER");
  // A way through a link names the folder where it really is.
  EXPECT_EQ(dos().DosPathOfHost(C("ALINK/Deeper")), "C:\\LONGFO~1\\DEEPER");
  EXPECT_EQ(dos().DosPathOfHost(C("")), "C:\\");
  EXPECT_EQ(dos().DosPathOfHost(t.Path("d")), "D:\\");
  EXPECT_EQ(dos().DosPathOfHost(t.root()), "");
  EXPECT_EQ(dos().DosPathOfHost(C("gone")), "");
}

// The write check looks from the drive's folder: a folder on the way swapped for a link out of
// the drive after the path was resolved is refused, for a new file and for an existing one.
TEST_F(DosTest, TheWriteCheckRefusesAWayThatLeavesTheDrive) {
  File("SUB/A.TXT", "a");
  t.File("outside/A.TXT", "secret");
  const Resolved fresh = dos().Resolve("C:\\SUB\\NEW.TXT");
  const Resolved existing = dos().Resolve("C:\\SUB\\A.TXT");
  ASSERT_EQ(fresh.error, kFileNotFound);
  ASSERT_EQ(existing.error, kOk);
  EXPECT_EQ(dos().CheckWriteTarget(fresh), kOk);
  EXPECT_EQ(dos().CheckWriteTarget(existing), kOk);

  std::filesystem::rename(C("SUB"), C("OLD"));
  symlink(t.Path("outside").c_str(), C("SUB").c_str());
  EXPECT_EQ(dos().CheckWriteTarget(fresh), kAccessDenied);
  EXPECT_EQ(dos().CheckWriteTarget(existing), kAccessDenied);
  // A link that stays inside the drive is written through, as before.
  std::filesystem::remove(C("SUB"));
  symlink(C("OLD").c_str(), C("SUB").c_str());
  EXPECT_EQ(dos().CheckWriteTarget(fresh), kOk);
  EXPECT_EQ(dos().CheckWriteTarget(existing), kOk);
  // Something standing where a new file would go, and a file that is not plain, are refused.
  mkfifo(C("OLD/NEW.TXT").c_str(), 0644);
  EXPECT_EQ(dos().CheckWriteTarget(fresh), kAccessDenied);
  std::filesystem::remove(C("OLD/A.TXT"));
  mkfifo(C("OLD/A.TXT").c_str(), 0644);
  EXPECT_EQ(dos().CheckWriteTarget(existing), kAccessDenied);
}

// ---- Drives and directories ----

TEST_F(DosTest, EachDriveKeepsItsCurrentDirectory) {
  Dir("WORK/SUB");
  t.Dir("d/DATA");
  EXPECT_EQ(dos().CurrentDrive(), 'C');
  ASSERT_EQ(dos().ChangeDir("work\\sub"), 0);
  ASSERT_EQ(dos().ChangeDir("D:\\data"), 0);  // changes D:'s directory, not the drive
  std::string cur;
  EXPECT_EQ(dos().GetCurrentDir(cur), 8);
  EXPECT_EQ(cur, "WORK\\SUB");
  int length = 0;
  EXPECT_EQ(dos().GetDriveDir("D", cur, length), 0);
  EXPECT_EQ(cur, "\\DATA");
  dos().SetDrive("d");
  EXPECT_EQ(dos().GetCurrentDir(cur), 4);
  EXPECT_EQ(cur, "DATA");
  dos().SetDrive("Q");  // no such drive: nothing changes
  dos().SetDrive("");
  std::string drive;
  dos().GetDrive(drive);
  EXPECT_EQ(drive, "D");
  EXPECT_EQ(dos().ChangeDir("C:\\NOPE"), kPathNotFound);
  EXPECT_EQ(dos().GetDriveDir("C:", cur, length), 0);
  EXPECT_EQ(cur, "\\WORK\\SUB");
  EXPECT_EQ(dos().SetLocation("C:\\WORK"), 0);
  EXPECT_EQ(dos().CurrentDrive(), 'C');
  EXPECT_EQ(dos().GetCurrentDir(cur), 4);
}

TEST_F(DosTest, DirExistsLeavesDriveAndDirectoriesAsTheyWere) {
  Dir("WORK");
  Dir("OTHER");
  t.Dir("d/DATA");
  File("FILE.TXT");
  ASSERT_EQ(dos().ChangeDir("WORK"), 0);
  ASSERT_EQ(dos().ChangeDir("D:\\DATA"), 0);
  const struct {
    const char* path;
    bool exists;
  } cases[] = {
      {"C:\\", true},  {"D:\\", true},          {"C:\\OTHER", true},    {"..\\OTHER", true},
      {"D:..", true},  {"C:\\FILE.TXT", false}, {"C:\\MISSING", false}, {"", false},
      {"A:\\", false}, {"Q:\\", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos().DirExists(c.path), c.exists) << c.path;
    std::string cur, dcur;
    int length = 0;
    EXPECT_EQ(dos().CurrentDrive(), 'C') << c.path;
    dos().GetCurrentDir(cur);
    dos().GetDriveDir("D", dcur, length);
    EXPECT_EQ(cur, "WORK") << c.path;
    EXPECT_EQ(dcur, "\\DATA") << c.path;
  }
}

TEST_F(DosTest, RemovingDirectories) {
  Dir("EMPTY");
  File("FULL/X.TXT");
  Dir("HERE");
  ASSERT_EQ(dos().ChangeDir("HERE"), 0);
  EXPECT_EQ(dos().RemoveDir("\\HERE"), kRemoveCurrentDir);
  EXPECT_EQ(dos().RemoveDir("\\FULL"), kAccessDenied);
  EXPECT_EQ(dos().RemoveDir("\\MISSING"), kPathNotFound);
  EXPECT_EQ(dos().RemoveDir("\\FULL\\X.TXT"), kPathNotFound);
  EXPECT_EQ(dos().RemoveDir("\\EMPTY"), 0);
  EXPECT_FALSE(std::filesystem::exists(C("EMPTY")));
}

TEST_F(DosTest, FloppiesAndMissingFoldersAreNotReady) {
  config.drives['B'] = t.Path("no-disk-here");  // a folder that does not exist
  config.drives['E'] = t.File("not-a-folder");
  Dos& d = dos();
  const struct {
    const char* drive;
    int status;
  } cases[] = {{"A", 2}, {"B:", 2}, {"c", 0}, {"E", 1}, {"Q", 3}, {"1", 3}};
  for (const auto& c : cases) EXPECT_EQ(d.DriveStatus(c.drive), c.status) << c.drive;
  EXPECT_EQ(d.FindFirst("A:\\*.*", 0), kDriveNotReady);
  EXPECT_EQ(d.CountFiles("B:*.*", 0), -kDriveNotReady);
  EXPECT_EQ(d.ChangeDir("A:\\"), kDriveNotReady);
  EXPECT_EQ(d.MakeDir("B:\\X"), kDriveNotReady);
  EXPECT_EQ(d.CopyFile("A:\\X", "C:\\X"), kDriveNotReady);
  EXPECT_EQ(d.FindFirst("E:\\*.*", 0), kGeneralFailure);
  EXPECT_EQ(d.DiskFree("A"), -1);
  EXPECT_EQ(d.DiskSpace("Q").totalClusters, -1);
  EXPECT_FALSE(std::filesystem::exists(t.Path("no-disk-here")));  // never created
  d.SetDrive("A");  // selecting an empty floppy drive is allowed
  EXPECT_EQ(d.CurrentDrive(), 'A');
  std::string cur = "x";
  EXPECT_EQ(d.GetCurrentDir(cur), 0);
}

TEST_F(DosTest, FloppyCountDecidesWhichFloppiesExist) {
  for (int count : {0, 1, 2}) {
    config.floppyCount = count;
    Dos d(config);
    EXPECT_EQ(d.FloppyCount(), count);
    EXPECT_EQ(d.DriveStatus("A"), count >= 1 ? 2 : 3) << count;
    EXPECT_EQ(d.DriveStatus("B"), count >= 2 ? 2 : 3) << count;
  }
  config.floppyCount = 0;
  config.drives['A'] = t.Dir("floppy");
  EXPECT_EQ(Dos(config).DriveStatus("A"), 0);  // a mapped floppy exists whatever the count
}

TEST_F(DosTest, DiskSpaceFitsItsCountsAndAgreesWithFreeBytes) {
  DiskSpaceInfo s = dos().DiskSpace("C");
  ASSERT_GT(s.totalClusters, 0);
  EXPECT_LE(s.totalClusters, INT32_MAX);
  EXPECT_LE(s.freeClusters, s.totalClusters);
  EXPECT_EQ(s.bytesPerSector, 512);
  // Other programs may write meanwhile: the two readings agree to a cluster and some slack.
  int64_t free = dos().DiskFree("C");
  EXPECT_LT(std::llabs(s.FreeBytes() - free), s.sectorsPerCluster * 512 + (64 << 20));
  EXPECT_EQ(dos().DiskSpace("").totalClusters, s.totalClusters);
}

TEST_F(DosTest, VolumeLabels) {
  std::string ini = t.File("t.ini", "[drives]\nC = " + t.Path("c") + "\n");
  config.path = ini;
  config.labels['D'] = "ELEVENCHARS";
  std::string label;
  int length = -1;
  EXPECT_EQ(dos().GetVolumeLabel("C", label, length), kNoMoreFiles);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(dos().GetVolumeLabel("D:", label, length), 0);
  EXPECT_EQ(label, "ELEVENCHARS");
  EXPECT_EQ(length, 11);
  ASSERT_EQ(dos().FindFirst("D:\\*.*", kAttrVolume), 0);
  EXPECT_EQ(dos().FoundName(), "ELEVENCH.ARS");
  EXPECT_EQ(dos().FoundAttr(), kAttrVolume);
  EXPECT_EQ(dos().GetVolumeLabel("A", label, length), kDriveNotReady);

  EXPECT_EQ(dos().SetVolumeLabel("C", "work disk"), "");
  EXPECT_EQ(dos().GetVolumeLabel("@", label, length), 0);
  EXPECT_EQ(label, "WORK DISK");
  EXPECT_EQ(LoadConfig(ini).labels.at('C'), "WORK DISK");
  EXPECT_NE(dos().SetVolumeLabel("C", "TWELVE CHARS"), "");
  EXPECT_NE(dos().SetVolumeLabel("Q", "X"), "");
}

// ---- Attributes ----

TEST_F(DosTest, AttributesRoundTrip) {
  std::string f = File("FILE.TXT");
  Dir("DIR");
  for (int attr : {0, 1, 2, 4, 32, 0x27, 0x20}) {
    dos().SetAttributes("FILE.TXT", attr);
    EXPECT_EQ(dos().GetAttributes("FILE.TXT"), attr) << attr;
  }
  dos().SetAttributes("FILE.TXT", kAttrHidden | kAttrArchive);
  char buf[16] = {};
  ASSERT_EQ(getxattr(f.c_str(), "user.DOSATTRIB", buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "0x22");  // the form other programs read
  dos().SetAttributes("FILE.TXT", kAttrReadOnly);
  struct stat st {};
  stat(f.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  dos().SetAttributes("DIR", kAttrHidden);
  EXPECT_EQ(dos().GetAttributes("DIR"), kAttrDirectory | kAttrHidden);
  EXPECT_EQ(dos().GetAttributes("C:\\"), kAttrDirectory);
  EXPECT_EQ(dos().GetAttributes("MISSING"), 0);
  File(".dotfile");
  EXPECT_EQ(dos().GetAttributes("DOTFIL~1"), kAttrHidden);
}

TEST_F(DosTest, AttributesWrittenByOtherProgramsAreRead) {
  std::string f = File("SAMBA.TXT");
  // A binary form with the text first, as newer writers leave it.
  const char blob[] = "0x21\0\x03\x00\x00\x00";
  ASSERT_EQ(setxattr(f.c_str(), "user.DOSATTRIB", blob, sizeof blob, 0), 0);
  EXPECT_EQ(dos().GetAttributes("SAMBA.TXT"), kAttrArchive);  // read-only is the mode's
}

TEST_F(DosTest, ReadOnlyFilesAreProtectedEvenForTheSuperUser) {
  std::string f = File("RO.TXT", "keep");
  dos().SetAttributes("RO.TXT", kAttrReadOnly);
  EXPECT_EQ(dos().DeleteFile("RO.TXT"), kAccessDenied);
  int fd = -1;
  EXPECT_EQ(dos().OpenFile("RO.TXT", O_WRONLY | O_TRUNC, fd), kAccessDenied);
  File("SRC.TXT", "new");
  EXPECT_EQ(dos().CopyFile("SRC.TXT", "RO.TXT"), kAccessDenied);
  int month = 5;
  dos().SetFileDateTime("RO.TXT", month, 1, 1994, 0, 0, 0);
  EXPECT_EQ(month, -1);
  EXPECT_EQ(TempTree::Read(f), "keep");
  dos().SetAttributes("RO.TXT", 0);
  EXPECT_EQ(dos().DeleteFile("RO.TXT"), 0);
}

TEST_F(DosTest, WithoutExtendedAttributesOnlyReadOnlyAndDotFilesCount) {
  std::string mnt = t.Mount("ramfs", "ramfs", "");
  if (mnt.empty()) GTEST_SKIP() << "cannot mount a ramfs here (needs the right to mount)";
  config.drives['E'] = mnt;
  t.File("ramfs/PLAIN.TXT");
  t.File("ramfs/.dot");
  dos().SetAttributes("E:\\PLAIN.TXT", kAttrHidden | kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(dos().GetAttributes("E:\\PLAIN.TXT"), kAttrReadOnly);
  EXPECT_EQ(dos().GetAttributes("E:\\DOT~1"), kAttrHidden);
  EXPECT_EQ(Search("E:\\*.*", 0), (Names{"PLAIN.TXT"}));
  EXPECT_EQ(Search("E:\\*.*", kAttrHidden), (Names{"DOT~1", "PLAIN.TXT"}));
}

// ---- Time stamps ----

TEST_F(DosTest, SetFileDateTimeTakesTwoAndFourDigitYears) {
  std::string f = File("STAMP.TXT");
  int month = 12;
  dos().SetFileDateTime("STAMP.TXT", month, 24, 1994, 18, 30, 41);
  EXPECT_EQ(month, 12);
  time_t four = Mtime(f);
  EXPECT_EQ(four, LocalTime(1994, 12, 24, 18, 30, 40));  // two-second units
  dos().SetFileDateTime("STAMP.TXT", month, 24, 94, 18, 30, 41);
  EXPECT_EQ(Mtime(f), four);
  dos().SetFileDateTime("MISSING.TXT", month, 24, 94, 18, 30, 41);
  EXPECT_EQ(month, -1);
  month = 1;
  dos().SetFileDateTime("\\", month, 24, 94, 18, 30, 41);
  EXPECT_EQ(month, -1);
}

TEST(DosStamp, PackingAndTheEdgesOfTheRange) {
  uint16_t date = 0, time = 0;
  DosStampFromTime(LocalTime(2024, 2, 29, 23, 59, 59), date, time);
  EXPECT_EQ(date, PackDosDate(2024, 2, 29));
  EXPECT_EQ(time, PackDosTime(23, 59, 58));
  DosStampFromTime(LocalTime(1975, 6, 1, 12, 0, 0), date, time);
  EXPECT_EQ(date, PackDosDate(1980, 1, 1));
  EXPECT_EQ(time, 0);
  EXPECT_EQ(TimeFromDosStamp(PackDosDate(1994, 5, 6), PackDosTime(7, 8, 10)),
            LocalTime(1994, 5, 6, 7, 8, 10));
  DosDateTime d = UnpackDosStamp(PackDosDate(2107, 12, 31), PackDosTime(1, 2, 3));
  EXPECT_EQ((std::vector<int>{d.year, d.month, d.day, d.hour, d.minute}),
            (std::vector<int>{2107, 12, 31, 1, 2}));
}

// ---- Copy ----

TEST_F(DosTest, CopyKeepsContentAndTime) {
  const size_t sizes[] = {0, 1, 4095, 4096, 4097, 3 * 4096 + 17};
  for (size_t size : sizes) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 + size);
    std::string src = File("SRC.BIN", content);
    SetMtime(src, LocalTime(1993, 3, 4, 5, 6, 8));
    ASSERT_EQ(dos().CopyFile("SRC.BIN", "D:\\COPY.BIN"), 0) << size;
    EXPECT_EQ(TempTree::Read(t.Path("d/COPY.BIN")), content) << size;
    EXPECT_EQ(Mtime(t.Path("d/COPY.BIN")), Mtime(src)) << size;
  }
}

TEST_F(DosTest, CopyOverAnExistingFileTruncatesItAndDropsItsAttributes) {
  File("SRC.TXT", "short");
  File("DST.TXT", "a much longer old content");
  dos().SetAttributes("DST.TXT", kAttrHidden | kAttrArchive);
  ASSERT_EQ(dos().CopyFile("SRC.TXT", "dst.txt"), 0);
  EXPECT_EQ(TempTree::Read(C("DST.TXT")), "short");
  EXPECT_EQ(dos().GetAttributes("DST.TXT"), 0);
  EXPECT_EQ(Search("*.*", 7), (Names{"DST.TXT", "SRC.TXT"}));
}

TEST_F(DosTest, CopyFailures) {
  File("SRC.TXT", "data");
  Dir("DIR");
  const struct {
    const char* source;
    const char* target;
    int error;
  } cases[] = {
      {"", "X", -2},
      {"SRC.TXT", "", -3},
      {"MISSING.TXT", "X.TXT", kFileNotFound},
      {"NODIR\\SRC.TXT", "X.TXT", kPathNotFound},
      {"SRC.TXT", "NODIR\\X.TXT", kPathNotFound},
      {"DIR", "X.TXT", kAccessDenied},
      {"SRC.TXT", "DIR", kAccessDenied},
      {"SRC.TXT", "Q:\\X.TXT", kInvalidDrive},
      // Onto itself (any spelling): creating the target would empty the source first.
      {"SRC.TXT", "c:\\src.txt", kAccessDenied},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos().CopyFile(c.source, c.target), c.error) << c.source << " -> " << c.target;
  EXPECT_EQ(TempTree::Read(C("SRC.TXT")), "data");
  EXPECT_FALSE(std::filesystem::exists(C("X.TXT")));
}

// A copy of the host file a list showed copies that file or nothing: another file put at its
// name since (a swap of two names) is refused by the open file's identity.
TEST_F(DosTest, ACopyOfAListedHostFileRefusesAnotherFileAtItsName) {
  File("A.TXT", "a");
  File("B.TXT", "b");
  std::vector<DirEntry> listed;
  ASSERT_EQ(dos().ListDirectory("C:\\", listed), 0);
  ASSERT_EQ(listed.size(), 2u);
  const HostFile a{listed[0].hostName, listed[0].dev, listed[0].ino, listed[0].born};
  ASSERT_EQ(renameat2(AT_FDCWD, C("A.TXT").c_str(), AT_FDCWD, C("B.TXT").c_str(), RENAME_EXCHANGE),
            0);
  EXPECT_EQ(dos().CopyHostFileAs("A.TXT", a, "D:\\", "A.TXT"), Dos::kSourceChanged);
  EXPECT_FALSE(std::filesystem::exists(t.Path("d/A.TXT")));
  EXPECT_EQ(dos().CopyHostFileAs("B.TXT", a, "D:\\", "A.TXT"), 0);
  EXPECT_EQ(TempTree::Read(t.Path("d/A.TXT")), "a");
}

// Within one command over many files (where the listing is not read again), a copy of a listed
// host file still tells by the open file that the file is gone or another one born at its
// inode number, and says what size of file arrived; the look at a listed file sees a swap too.
TEST_F(DosTest, InABatchACopyOfAListedHostFileTellsWhatArrivedOrThatTheFileChanged) {
  File("A.TXT", "a");
  File("B.TXT", "b");
  File("C.TXT", "c");
  std::vector<DirEntry> listed;
  ASSERT_EQ(dos().ListDirectory("C:\\", listed), 0);
  ASSERT_EQ(listed.size(), 3u);
  auto host = [&](size_t i) {
    return HostFile{listed[i].hostName, listed[i].dev, listed[i].ino, listed[i].born};
  };
  const Dos::Batch batch(dos());
  EXPECT_TRUE(dos().IsHostFile("A.TXT", host(0)));
  ASSERT_EQ(renameat2(AT_FDCWD, C("A.TXT").c_str(), AT_FDCWD, C("B.TXT").c_str(), RENAME_EXCHANGE),
            0);
  EXPECT_FALSE(dos().IsHostFile("A.TXT", host(0)));
  EXPECT_FALSE(dos().IsHostFile("B.TXT", host(1)));

  // Grown since it was listed: the size now is the one that arrived.
  File("C.TXT", "c grown");
  uint64_t copied = 0;
  EXPECT_EQ(dos().CopyHostFileAs("C.TXT", host(2), "D:\\", "C.TXT", &copied), 0);
  EXPECT_EQ(copied, 7u);
  EXPECT_EQ(TempTree::Read(t.Path("d/C.TXT")), "c grown");

  // Removed since: nothing arrives, and the file is reported changed, not merely missing.
  ASSERT_EQ(unlink(C("B.TXT").c_str()), 0);
  EXPECT_EQ(dos().CopyHostFileAs("B.TXT", host(0), "D:\\", "B.TXT"), Dos::kSourceChanged);
  EXPECT_FALSE(std::filesystem::exists(t.Path("d/B.TXT")));

  // The inode number of the file listed, given to a file made later: the birth tells them apart.
  if (listed[0].born == 0) GTEST_SKIP() << "the file system keeps no birth times";
  HostFile reborn = host(2);
  reborn.born -= 1;
  EXPECT_FALSE(dos().IsHostFile("C.TXT", reborn));
  EXPECT_EQ(dos().CopyHostFileAs("C.TXT", reborn, "D:\\", "C2.TXT"), Dos::kSourceChanged);
  EXPECT_FALSE(std::filesystem::exists(t.Path("d/C2.TXT")));
}

// The same for a delete: another file swapped in at the name stays, under that name.
TEST_F(DosTest, ADeleteOfAListedHostFileLeavesAnotherFileAtItsName) {
  File("A.TXT", "a");
  File("B.TXT", "b");
  std::vector<DirEntry> listed;
  ASSERT_EQ(dos().ListDirectory("C:\\", listed), 0);
  const HostFile a{listed[0].hostName, listed[0].dev, listed[0].ino, listed[0].born};
  ASSERT_EQ(renameat2(AT_FDCWD, C("A.TXT").c_str(), AT_FDCWD, C("B.TXT").c_str(), RENAME_EXCHANGE),
            0);
  EXPECT_EQ(dos().DeleteHostFile("A.TXT", a), Dos::kFileChanged);
  EXPECT_EQ(TempTree::Read(C("A.TXT")), "b");
  EXPECT_EQ(TempTree::Read(C("B.TXT")), "a");
  EXPECT_EQ(Search("*.*", 0), (Names{"A.TXT", "B.TXT"}));
  EXPECT_EQ(dos().DeleteHostFile("B.TXT", a), 0);
  EXPECT_EQ(Search("*.*", 0), (Names{"A.TXT"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(C("")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(DosTest, ACopyOntoAFullDiskLeavesNoPartialFileAndTheOldTargetWhole) {
  std::string mnt = t.Mount("small", "tmpfs", "size=64k");
  if (mnt.empty()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs the right to mount)";
  config.drives['E'] = mnt;
  File("BIG.BIN", std::string(256 * 1024, 'b'));
  t.File("small/OLD.BIN", "old content");
  for (const char* target : {"E:\\BIG.BIN", "E:\\OLD.BIN"})
    EXPECT_EQ(dos().CopyFile("BIG.BIN", target), -1) << target;
  EXPECT_EQ(TempTree::Read(mnt + "/OLD.BIN"), "old content");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(mnt))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, (Names{"OLD.BIN"}));
  EXPECT_GT(dos().DiskFree("E"), 32 * 1024);
}

TEST_F(DosTest, ACopyReportsItsProgressAndReplacesTheFileALinkStandsFor) {
  const std::string content(3 * 1024 * 1024 + 5, 'p');
  File("SRC.BIN", content);
  t.File("d/real.bin", "old");
  std::filesystem::create_symlink(t.Path("d/real.bin"), t.Path("d/LINK.BIN"));
  std::vector<uint64_t> seen;
  dos().copyProgress = [&](uint64_t done) { seen.push_back(done); };
  ASSERT_EQ(dos().CopyFile("SRC.BIN", "D:\\LINK.BIN"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(t.Path("d/LINK.BIN")));
  EXPECT_EQ(TempTree::Read(t.Path("d/real.bin")), content);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0u);
  EXPECT_EQ(seen.back(), content.size());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// The flushes the commands call before the only other copy of a file goes: success only for
// a file that is there to be put on disk, and for a drive that exists.
TEST_F(DosTest, FlushesSucceedOnlyForWhatIsThere) {
  File("FILE.TXT", "data");
  Dir("DIR");
  const struct {
    const char* path;
    int error;
  } files[] = {{"FILE.TXT", 0},
               {"D:\\NONE.TXT", kFileNotFound},
               {"DIR", kAccessDenied},
               {"NODIR\\X.TXT", kPathNotFound}};
  for (const auto& c : files) EXPECT_EQ(dos().FlushFile(c.path), c.error) << c.path;
  EXPECT_EQ(dos().FlushDir("DIR"), 0);
  EXPECT_EQ(dos().FlushDir("FILE.TXT"), kPathNotFound);
  EXPECT_EQ(dos().FlushDir("NODIR"), kPathNotFound);
  EXPECT_EQ(dos().FlushDrive("C"), 0);
  EXPECT_EQ(dos().FlushDrive("D:\\"), 0);
  EXPECT_EQ(dos().FlushDrive("Q"), kInvalidDrive);
  EXPECT_EQ(TempTree::Read(C("FILE.TXT")), "data");
}

// ---- Rename and delete ----

TEST_F(DosTest, RenameFile) {
  File("A.TXT", "a");
  File("B.TXT", "b");
  Dir("SUB");
  t.File("d/OTHER.TXT");
  EXPECT_EQ(dos().RenameFile("A.TXT", "B.TXT"), kAccessDenied);
  EXPECT_EQ(dos().RenameFile("A.TXT", "D:\\A.TXT"), kNotSameDevice);
  EXPECT_EQ(dos().RenameFile("SUB", "SUB2"), kAccessDenied);
  EXPECT_EQ(dos().RenameFile("MISSING", "X"), kFileNotFound);
  EXPECT_EQ(dos().RenameFile("A.TXT", "NODIR\\A.TXT"), kPathNotFound);
  EXPECT_EQ(dos().RenameFile("a.txt", "SUB\\Moved.txt"), 0);
  EXPECT_EQ(TempTree::Read(C("SUB/Moved.txt")), "a");
  EXPECT_EQ(TempTree::Read(C("B.TXT")), "b");
}

// Replacing by host name: the file standing there gives way in one step, but only a plain
// file the user may change; a link there is never written through.
TEST_F(DosTest, ReplaceFileAsTakesThePlaceOfAPlainFileOnly) {
  File("NEW.TXT", "new");
  File("Old Long Name.txt", "old");
  File("RO.TXT", "read-only");
  ASSERT_EQ(chmod(C("RO.TXT").c_str(), 0444), 0);
  Dir("Folder Name");
  ASSERT_EQ(symlink("RO.TXT", C("link.txt").c_str()), 0);
  t.File("d/OTHER.TXT");
  const struct {
    const char* hostName;
    int result;
  } refused[] = {{"RO.TXT", kAccessDenied},
                 {"Folder Name", kAccessDenied},
                 {"link.txt", kAccessDenied},
                 {"../escape.txt", kAccessDenied}};
  for (const auto& c : refused)
    EXPECT_EQ(dos().ReplaceFileAs("NEW.TXT", "C:\\", c.hostName), c.result) << c.hostName;
  EXPECT_EQ(dos().ReplaceFileAs("NEW.TXT", "D:\\", "OTHER.TXT"), kNotSameDevice);
  EXPECT_EQ(dos().ReplaceFileAs("MISSING.TXT", "C:\\", "X.TXT"), kFileNotFound);
  EXPECT_EQ(TempTree::Read(C("RO.TXT")), "read-only");
  EXPECT_EQ(dos().ReplaceFileAs("NEW.TXT", "C:\\", "Old Long Name.txt"), 0);
  EXPECT_EQ(TempTree::Read(C("Old Long Name.txt")), "new");
  EXPECT_FALSE(std::filesystem::exists(C("NEW.TXT")));
  // Into a name nothing holds, as a rename.
  EXPECT_EQ(dos().ReplaceFileAs("OLDLON~1.TXT", "C:\\", "Fresh Name.txt"), 0);
  EXPECT_EQ(TempTree::Read(C("Fresh Name.txt")), "new");
}

TEST_F(DosTest, RenameDirectoryFollowsTheNameFieldRules) {
  Dir("OLDDIR");
  Dir("TAKEN");
  File("SECRET/X");
  dos().SetAttributes("SECRET", kAttrHidden);
  const struct {
    const char* oldName;
    const char* newName;
    int result;
  } cases[] = {
      {"OLDDIR", "A\\B", -1},
      {"OLDDIR", "A:B", -1},
      {"OLDDIR", "A/B", -1},
      {"OLDDIR", "*.X", -1},
      {"OLDDIR", "A?", -1},
      {"OLDDIR", "", -1},
      {"", "NEW", -1},
      {"OLD\\DIR", "NEW", -1},
      {"OLDDIR", "TAKEN", kAccessDenied},
      {"MISSING", "NEW", kFileNotFound},
      {"SECRET", "NEW", kFileNotFound},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos().RenameDirectory(c.oldName, c.newName), c.result)
        << c.oldName << " -> " << c.newName;
  EXPECT_TRUE(std::filesystem::is_directory(C("OLDDIR")));

  // Name characters past eight go nowhere; a dot starts the three-character extension.
  EXPECT_EQ(dos().RenameDirectory("olddir", "LONGDIRN.AMEXYZ"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(C("LONGDIRN.AME")));
  EXPECT_EQ(dos().RenameDirectory("LONGDIRN.AME", "ABCDEFGHIJ"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(C("ABCDEFGH")));
  Dir("SUB/INNER");
  ASSERT_EQ(dos().ChangeDir("SUB"), 0);  // plain names in the current directory
  EXPECT_EQ(dos().RenameDirectory("INNER", "OUTER"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(C("SUB/OUTER")));
}

TEST_F(DosTest, DeleteFile) {
  File("GONE.TXT");
  Dir("DIR");
  EXPECT_EQ(dos().DeleteFile("GONE.TXT"), 0);
  EXPECT_FALSE(std::filesystem::exists(C("GONE.TXT")));
  EXPECT_EQ(dos().DeleteFile("GONE.TXT"), kFileNotFound);
  EXPECT_EQ(dos().DeleteFile("DIR"), kAccessDenied);
  EXPECT_EQ(dos().DeleteFile("*.*"), kPathNotFound);
  EXPECT_EQ(dos().DeleteFile(""), kPathNotFound);
  EXPECT_FALSE(dos().FileExists("DIR"));
  EXPECT_FALSE(dos().FileExists(""));
}

// ---- Path splitting ----

TEST(SplitPath, DriveDirectoryAndName) {
  const struct {
    const char* path;
    char drive;
    int hasDrive;
    const char* dir;
    const char* name;
  } cases[] = {
      {"A:FILE.TXT", 'A', 1, "", "FILE.TXT"},
      {"C:\\FILE.TXT", 'C', 1, "\\", "FILE.TXT"},
      {"FILE.TXT", 0, 0, "", "FILE.TXT"},
      {"C:\\DOS\\FILE.TXT", 'C', 1, "\\DOS", "FILE.TXT"},
      {"\\DOS\\SUB\\FILE.TXT", 0, 0, "\\DOS\\SUB", "FILE.TXT"},
      {"\\FILE.TXT", 0, 0, "\\", "FILE.TXT"},
      {"C:\\DOS\\", 'C', 1, "\\DOS", ""},
      {"D:", 'D', 1, "", ""},
  };
  for (const auto& c : cases) {
    SplitPathResult r = SplitPath(c.path);
    EXPECT_EQ(r.drive, c.drive) << c.path;
    EXPECT_EQ(r.hasDrive, c.hasDrive) << c.path;
    EXPECT_EQ(r.dir, c.dir) << c.path;
    EXPECT_EQ(r.name, c.name) << c.path;
  }
}

// ---- Printer ----

TEST_F(DosTest, PrintingToAFileStopsAtCtrlZ) {
  std::string out = t.Path("lpt1.out");
  config.lpt1 = "file:" + out;
  File("DOC.TXT", "page one\r\n\x1A never sent");
  File("EMPTY.TXT");
  EXPECT_EQ(dos().PrinterPortStatus(), kPrnPortReady);
  EXPECT_EQ(dos().PrintFile("DOC.TXT"), 0);
  EXPECT_EQ(dos().PrintFile("EMPTY.TXT"), 0);
  EXPECT_EQ(dos().PrintFile("doc.txt"), 0);
  EXPECT_EQ(TempTree::Read(out), "page one\r\npage one\r\n");  // appended
  EXPECT_EQ(dos().PrintFile("MISSING.TXT"), kFileNotFound);
  EXPECT_EQ(dos().PrintFile("\\"), kAccessDenied);
}

TEST_F(DosTest, PrintingStopsOnBreakAndOnAMissingPrinter) {
  std::string out = t.Path("lpt1.out");
  config.lpt1 = "file:" + out;
  File("DOC.TXT", std::string(500, 'x'));
  int polls = 0;
  dos().breakPressed = [&] { return ++polls > 100; };
  EXPECT_EQ(dos().PrintFile("DOC.TXT"), -1);
  EXPECT_EQ(TempTree::Read(out).size(), 100u);

  config.lpt1 = "none";
  Dos none(config);
  EXPECT_NE(none.PrinterPortStatus(), kPrnPortReady);
  int r = none.PrintFile("DOC.TXT");
  EXPECT_LT(r, 0);
  EXPECT_NE(-r & kPrnErrorBits, 0);

  config.lpt1 = "file:" + t.Path("no/such/dir/out");
  Dos broken(config);
  EXPECT_LT(broken.PrintFile("DOC.TXT"), 0);
}

TEST_F(DosTest, APrinterThatFailsMidJobReportsIt) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  config.lpt1 = "file:/dev/full";
  File("BIG.TXT", std::string(20000, 'x'));
  EXPECT_EQ(dos().PrinterPortStatus(), kPrnPortReady);
  EXPECT_NE(dos().PrintFile("BIG.TXT"), 0);
}

TEST(CupsDocument, TextGoesAsUtf8AndAnythingElseRaw) {
  struct Case {
    std::string bytes, format, data;
  } cases[] = {
      {"plain\r\nlines\r\n", "text/plain;charset=utf-8", "plain\nlines\n"},
      {"caf\x82 \xC9\xCD\xBB\tx\fy\rz", "text/plain;charset=utf-8",
       "caf\u00e9 \u2554\u2550\u2557\tx\fy\rz"},
      {"", "text/plain;charset=utf-8", ""},
      {"%!PS-Adobe-3.0\n", "application/vnd.cups-raw", "%!PS-Adobe-3.0\n"},
      {"%PDF-1.4\n", "application/vnd.cups-raw", "%PDF-1.4\n"},
      {"\x1B"
       "E\x1B&l0O text",
       "application/vnd.cups-raw",
       "\x1B"
       "E\x1B&l0O text"},
      {std::string("bin\0ary", 7), "application/vnd.cups-raw", std::string("bin\0ary", 7)},
  };
  for (const Case& c : cases) {
    const CupsDocument doc = CupsDocumentOf(c.bytes);
    EXPECT_EQ(doc.format, c.format) << c.bytes;
    EXPECT_EQ(doc.data, c.data) << c.bytes;
  }
}

// A long job is converted piece by piece as it is sent: cut anywhere, even between the CR and
// the LF of a line end, it comes out as the whole would.
TEST(CupsDocument, TextConvertedInPiecesIsTheWholeConverted) {
  const std::string text = "a\r\nb\r\r\ncaf\x82\rx\r\n\r";
  const std::string whole = CupsDocumentOf(text).data;
  EXPECT_EQ(whole, "a\nb\r\ncaf\u00e9\rx\n\r");
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    for (size_t second = cut; second <= text.size(); ++second) {
      CupsTextConverter converter;
      std::string out;
      converter.Add(std::string_view(text).substr(0, cut), out);
      converter.Add(std::string_view(text).substr(cut, second - cut), out);
      converter.Add(std::string_view(text).substr(second), out);
      converter.Finish(out);
      EXPECT_EQ(out, whole) << cut << " " << second;
    }
  }
}

// The bytes of a print job wait in a temporary file, not in memory: a job as long as a large
// file does not grow the program by its length.
TEST(CupsDocument, AJobIsSpooledOutsideTheMemory) {
  std::unique_ptr<Printer> printer = MakePrinter("cups");
  ASSERT_TRUE(printer);
  // Heap in use, with the large blocks the allocator maps on their own.
  const auto inUse = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  printer->Begin("long");
  const size_t before = inUse();
  for (int i = 0; i < (32 << 20); ++i) printer->Put(static_cast<uint8_t>('a' + i % 26));
  const size_t during = inUse();
  printer->End(false);
  EXPECT_LT(during, before + (1 << 20));
}

}  // namespace
}  // namespace dos
