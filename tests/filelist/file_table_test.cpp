/*
 * Checks the file table from its parts up to whole listings. The sort, page count, directory name
 * and entry type are tested as plain functions on tables of cases; the listing tests then build
 * real folders in a temporary tree and read them through the emulated DOS. Stored names carry a
 * leading mark ("." directory, "," tag, "`" deleted) that both the sort and the type lookup see. A
 * read fills the table, may change the file spec or the current drive when nothing is found, and
 * leaves its messages in the machine's journal.
 */
#include "filelist/file_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "list_fixture.h"

namespace filelist {
namespace {

using Names = std::vector<std::string>;

// SortEntries takes an inclusive range counted from 1, so a placeholder goes in front for the call
// and is taken out again before comparing.
Names Sorted(Names names) {
  names.insert(names.begin(), "");  // index 0 is not used
  SortEntries(names, 1, static_cast<int>(names.size()) - 1);
  names.erase(names.begin());
  return names;
}

// ---- SortEntries ----

TEST(SortEntries, OrdersMarksAndNamesByByte) {
  // The order follows the byte values: "!" 21h, "," 2Ch, "-" 2Dh and "." 2Eh lie below the
  // letters, while "`" 60h lies above "Z" 5Ah. Tagged entries therefore come before directories,
  // and deleted ones after all names that begin with a capital.
  const struct {
    Names in, out;
  } cases[] = {
      // "." and ".." (stored "..", "...") lead the directories; names below "." come first.
      {{"README.TXT", ".GAMES", "...", "..", "-B", "!A.TXT", ".DOS", "A"},
       {"!A.TXT", "-B", "..", "...", ".DOS", ".GAMES", "A", "README.TXT"}},
      // Upper and lower case compare alike, so a stray lower-case name sorts among capitals.
      {{"b.txt", "A.TXT", "C.TXT"}, {"A.TXT", "b.txt", "C.TXT"}},
      // Tag (",") and deleted ("`") marks are part of the key.
      {{"B", ",A", "`C", ".D"}, {",A", ".D", "B", "`C"}},
      // Bytes above 127 sort after the letters, not before them.
      {{"\x80X", "Z", "A"}, {"A", "Z", "\x80X"}},
      {{"ONLY"}, {"ONLY"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Sorted(c.in), c.out);
}

// Both ends of the range are included: only C and B at 2 and 3 change places, while Z and A stay
// although they are out of order.
TEST(SortEntries, SortsOnlyTheGivenRange) {
  Names names = {"", "Z", "C", "B", "A"};
  SortEntries(names, 2, 3);
  EXPECT_EQ(names, (Names{"", "Z", "B", "C", "A"}));
}

// Thousands of entries need far more pending ranges than a small fixed stack holds, and
// sorted, reversed and many-equal inputs are where a hand-written quicksort goes wrong.
TEST(SortEntries, LargeInputsMatchAPlainSort) {
  // The fixed seed gives the same names on each run. They hold only capitals, digits and a dot, so
  // the plain byte order of std::sort is a valid reference for a sort that ignores case.
  std::mt19937 rng(7);
  Names random;
  for (int i = 0; i < 5000; ++i) random.push_back("F" + std::to_string(rng() % 100000) + ".TXT");
  Names sorted = random;
  std::sort(sorted.begin(), sorted.end());
  Names reversed(sorted.rbegin(), sorted.rend());
  Names equal(3000, "SAME.TXT");
  equal[1500] = "AAA";
  for (const Names& in : {random, sorted, reversed, equal}) {
    Names expected = in;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Sorted(in), expected);
  }
}

// ---- Derived values ----

TEST(PagesFor, PageCountAndThumbStep) {
  // The step equals 49 divided by the pages, rounded up: 20 pages give 2.45, so 3, and 104 pages
  // still give 1. The page count is no plain rounded quotient: 48 and 49 entries make two pages,
  // 50 make one.
  const struct {
    int n, pages, step;
  } cases[] = {
      {0, 1, 49},  {1, 1, 49},  {47, 1, 49}, {48, 2, 25},   {49, 2, 25},
      {50, 1, 49}, {96, 2, 25}, {97, 2, 25}, {1000, 20, 3}, {5000, 104, 1},
  };
  for (const auto& c : cases) {
    const PageCount p = PagesFor(c.n);
    EXPECT_EQ(p.pages, c.pages) << "n = " << c.n;
    EXPECT_EQ(p.thumbStep, c.step) << "n = " << c.n;
  }
}

// Only the last twelve characters are looked at, and the name starts after the first backslash
// among them. LONGDIRNAME\SUB leaves GDIRNAME\SUB, hence SUB; A\LONGNAME.EXT leaves no backslash,
// so all twelve stay.
TEST(DirectoryName, LastComponentWithinTwelveCharacters) {
  const struct {
    const char* dir;
    const char* name;
  } cases[] = {
      {"", "ROOT"},
      {"WORK", "WORK"},
      {"WORK\\SUB", "SUB"},
      {"LONGDIRNAME\\SUB", "SUB"},
      // Two backslashes inside the last twelve characters: all after the first of them.
      {"TOP\\X\\ABC\\DEF\\GH", "ABC\\DEF\\GH"},
      {"A\\LONGNAME.EXT", "LONGNAME.EXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(DirectoryName(c.dir), c.name) << c.dir;
}

// The directory mark decides before any extension, so .ZIP is a folder. A tag in front spoils the
// match on the whole name README but not the one on the ending EXE, which also needs no dot.
TEST(TypeOfEntry, ByExtensionInTableOrder) {
  const struct {
    const char* stored;
    EntryType type;
  } cases[] = {
      {".GAMES", EntryType::kDirectory}, {".ZIP", EntryType::kDirectory},
      {"GAME.EXE", EntryType::kProgram}, {"RUN.BAT", EntryType::kProgram},
      {"LOGO.GIF", EntryType::kPicture}, {"PIC.PCX", EntryType::kOther},
      {"A.ZIP", EntryType::kArchive},    {"B.LZW", EntryType::kArchive},
      {"NOTES.TXT", EntryType::kText},   {"READ.ME", EntryType::kText},
      {"README", EntryType::kText},      {",README", EntryType::kOther},
      {"FILE_ID.DIZ", EntryType::kText}, {"DATA", EntryType::kOther},
      {"EXE", EntryType::kProgram},      {",A.EXE", EntryType::kProgram},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeOfEntry(c.stored), c.type) << c.stored;
}

// ---- ReadDirectory on real folders ----

class ReadDirectoryTest : public ::testing::Test, public test::ListFixture {};

// The total is 5 + 3 + 1 = 9 bytes. After the read nextToDraw stands one past the last entry, 4 +
// 1 = 5.
TEST_F(ReadDirectoryTest, ListsSortedWithDirectoryMarksAndTotals) {
  File("c/ZED.TXT", "12345");
  File("c/alpha.doc", "123");
  File("c/!FIRST", "1");
  Dir("c/GAMES");
  File("c/GAMES/X.EXE", "123456789");  // in a subdirectory: not counted
  Read();
  EXPECT_EQ(Entries(), (Names{"!FIRST", ".GAMES", "ALPHA.DOC", "ZED.TXT"}));
  EXPECT_EQ(list.table.n, 4);
  EXPECT_EQ(list.table.capacity, 4);
  EXPECT_EQ(list.table.dirTotal, 9);
  EXPECT_EQ(list.table.dirTotalText, "9");
  EXPECT_EQ(list.table.location.fullPath, "C:\\");
  EXPECT_EQ(list.table.dirName, "ROOT");
  EXPECT_EQ(list.pos.nextToDraw, 5);
  EXPECT_EQ(list.table.pageCount, 1);
}

// The directory mark is put before these two names as well, so "." is stored as ".." and ".." as
// "...".
TEST_F(ReadDirectoryTest, SubdirectoryWithOnlyItsTwoSpecialEntries) {
  Dir("c/EMPTY");
  ASSERT_EQ(dos().ChangeDir("\\EMPTY"), 0);
  Read();
  EXPECT_EQ(Entries(), (Names{"..", "..."}));
  EXPECT_EQ(list.table.dirName, "EMPTY");
  EXPECT_EQ(list.table.location.fullPath, "C:\\EMPTY");
}

TEST_F(ReadDirectoryTest, DotFoldersAreDirectoriesAndOnlyTheirAttributeHidesThem) {
  Dir("c/.secret");  // a dot folder on the host (~/.config) is a directory one can enter
  Dir("c/PLAIN");
  Dir("c/LOCKED");
  File("c/B.TXT");
  chmod(tree.Path("c/LOCKED").c_str(), 0555);  // its mode bits make no DOS attribute
  Read();
  EXPECT_EQ(Entries(), (Names{".LOCKED", ".PLAIN", ".SECRET~1", "B.TXT"}));
  EXPECT_EQ(dos().GetAttributes("C:\\SECRET~1"), 16);
  EXPECT_EQ(dos().GetAttributes("C:\\LOCKED"), 16);
  // Hidden by its own attribute (as DHIDE does), it is listed as a file.
  dos().SetAttributes("C:\\PLAIN", dos::kAttrHidden);
  // 18 is directory (16) plus hidden (2). A host file system that cannot keep the attribute gives
  // another value, and the rest would prove nothing there.
  if (dos().GetAttributes("C:\\PLAIN") != 18) GTEST_SKIP() << "no extended attributes here";
  Read();
  EXPECT_EQ(Entries(), (Names{".LOCKED", ".SECRET~1", "B.TXT", "PLAIN"}));
}

// A folder with the attributes 16 + 32 = 48 still gets its mark. One that is read-only, 16 + 1, is
// listed without it and sorts among the files.
TEST_F(ReadDirectoryTest, ArchiveBitKeepsTheDirectoryMark) {
  Dir("c/ARCH");
  Dir("c/READONLY");
  dos().SetAttributes("C:\\ARCH", dos::kAttrArchive);
  dos().SetAttributes("C:\\READONLY", dos::kAttrReadOnly);
  if (dos().GetAttributes("C:\\ARCH") != 48) GTEST_SKIP() << "no extended attributes here";
  Read();
  EXPECT_EQ(Entries(), (Names{".ARCH", "READONLY"}));
}

// THIDE is an ordinary folder here with no hidden attribute set: its name alone keeps it off the
// list until showHiddenDir is 1.
TEST_F(ReadDirectoryTest, HiddenSafetyDirectoryOnlyWhenAskedFor) {
  Dir("c/THIDE");
  Dir("c/TESSARON");
  Read();
  EXPECT_EQ(Entries(), (Names{".TESSARON"}));
  EXPECT_EQ(list.table.capacity, 2);  // counted, though not listed
  list.table.showHiddenDir = 1;
  Read();
  EXPECT_EQ(Entries(), (Names{".TESSARON", ".THIDE"}));
}

// The failed search replaces the spec in the table itself, so later reads list everything too. The
// sorting status comes once, after the second search.
TEST_F(ReadDirectoryTest, SpecMatchingNothingFallsBackToAllEntries) {
  File("c/A.DOC", "1234");
  File("c/B.EXE", "1");
  list.table.fileSpec = "*.TXT";
  Read();
  EXPECT_EQ(list.table.fileSpec, "*.*");
  EXPECT_EQ(Entries(), (Names{"A.DOC", "B.EXE"}));
  EXPECT_EQ(machine.journal.messages, (Names{"None Found!", "Updateing & Sorting"}));
}

// The total covers the two matches, 2 + 3 bytes, but the capacity counts BIG.DAT as well.
TEST_F(ReadDirectoryTest, SpecCountsOnlyWhatItLists) {
  File("c/BIG.DAT", std::string(1000, 'x'));
  File("c/A.TXT", "12");
  File("c/B.TXT", "345");
  list.table.fileSpec = "*.TXT";
  Read();
  EXPECT_EQ(Entries(), (Names{"A.TXT", "B.TXT"}));
  EXPECT_EQ(list.table.dirTotal, 5);
  EXPECT_EQ(list.table.capacity, 3);
}

// An empty root has nothing for "*.*" either: the listing ends empty instead of searching
// again and again.
TEST_F(ReadDirectoryTest, EmptyRootEndsWithAnEmptyTable) {
  // DOS keeps a current directory for each drive, and changing it does not switch drives, so
  // SetDrive must follow.
  ASSERT_EQ(dos().ChangeDir("D:\\"), 0);
  dos().SetDrive("D");
  const struct {
    const char* fileSpec;
    Names messages;
  } cases[] = {
      {"*.*", {"None Found!", "Updateing & Sorting"}},
      {"*.TXT", {"None Found!", "None Found!", "Updateing & Sorting"}},
  };
  for (const auto& c : cases) {
    machine.journal.Clear();
    list.table.fileSpec = c.fileSpec;
    Read();
    EXPECT_EQ(list.table.n, 0) << c.fileSpec;
    EXPECT_EQ(list.table.fileSpec, "*.*");
    EXPECT_EQ(list.pos.nextToDraw, 1);
    EXPECT_EQ(list.table.location.drive, "D:");
    EXPECT_EQ(machine.journal.messages, c.messages) << c.fileSpec;
  }
}

// With nothing on the floppy the read itself switches the current drive to C and lists that, so
// callers must not assume the drive is unchanged afterwards.
TEST_F(ReadDirectoryTest, EmptyFloppyListsTheHomeDrive) {
  config.drives['A'] = Dir("floppy");
  File("c/HOME.TXT");
  dos().SetDrive("A");
  ASSERT_EQ(dos().CurrentDrive(), 'A');
  Read();
  EXPECT_EQ(dos().CurrentDrive(), 'C');
  EXPECT_EQ(Entries(), (Names{"HOME.TXT"}));
  EXPECT_EQ(machine.journal.messages.front(), "None Found!");
}

// Working state from before must not outlive a new listing: tag count, copy mode and deletion run
// all go back to zero, even on a first read, where reRead is 0.
TEST_F(ReadDirectoryTest, FirstReadShowsNoStatusAndClearsTheWorkingState) {
  File("c/A.TXT");
  list.tags.tagCount = 2;
  list.flags.copyMode = 1;
  list.flags.deletionRun = true;
  list.table.reRead = 0;
  ReadDirectory(Context());
  EXPECT_TRUE(machine.journal.messages.empty());
  EXPECT_EQ(list.tags.tagCount, 0);
  EXPECT_EQ(list.flags.copyMode, 0);
  EXPECT_FALSE(list.flags.deletionRun);
}

// The folder is removed behind the back of the emulated DOS while it is the current one. The cache
// is dropped so that the read meets the missing folder, not remembered entries.
TEST_F(ReadDirectoryTest, UnreadableDirectoryIsARunTimeError) {
  Dir("c/GONE");
  ASSERT_EQ(dos().ChangeDir("\\GONE"), 0);
  std::filesystem::remove(tree.Path("c/GONE"));
  dos().InvalidateCache();
  EXPECT_THROW(Read(), RunTimeError);
}

// The position fields start as if the user had moved down a list of Find File results. Relist must
// reset them together, or the highlight would no longer match the cursor. Of the 60 entries the
// first page takes 48, so drawing would go on at 49.
TEST_F(ReadDirectoryTest, RelistStartsAgainAtTheTop) {
  for (int i = 0; i < 60; ++i) File("c/F" + std::to_string(i));
  list.pos.cursor = 30;
  list.pos.nextToDraw = 49;
  list.pos.hiliteX = 168;
  list.pos.hiliteY = 97;
  list.table.findResults = 1;
  Relist(Context());
  EXPECT_EQ(list.pos.cursor, 1);
  EXPECT_EQ(list.pos.hiliteX, 18);
  EXPECT_EQ(list.pos.hiliteY, 69);
  EXPECT_EQ(list.pos.nextToDraw, 49);
  EXPECT_EQ(list.pos.thumbY, 1);
  EXPECT_EQ(list.table.findResults, 0);
  EXPECT_EQ(list.table.n, 60);
  EXPECT_EQ(list.table.reRead, 1);
}

}  // namespace
}  // namespace filelist
