// The rules of the file commands that need no screen: file type descriptions with their
// content tests, the Find File pattern, directory names of a rename, the attribute buttons
// and the Info window's date and time texts, and the walk over a drive.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "dos/dos.h"
#include "dos/names.h"
#include "dos/temp_tree.h"
#include "fileops/file_info.h"
#include "fileops/file_type.h"
#include "fileops/find_file.h"
#include "fileops/make_dir.h"
#include "fileops/rename.h"

namespace fileops {
namespace {

using dos::test::TempTree;

dos::Config DriveC(const std::string& root) {
  dos::Config config;
  config.drives['C'] = root;
  config.lpt1 = "none";
  return config;
}

TEST(FileTypeText, TableNamesAndContents) {
  TempTree tree;
  const std::string mz = "MZ" + std::string(15, '\0');
  struct Case {
    const char* name;
    std::string content;
    const char* expected;
  } cases[] = {
      {"README", "text", ""},
      {"PROG.C", "", "C source code"},
      {"prog.c", "", "C source code"},  // extension letters made capitals
      {"A.TXT", "", "text file"},
      {"A.SCR", "", "screen image, script language code, or high-scores file"},
      {"A.OBJ", "", "object file"},
      {"A.O", "", "object file (nonstandard format)"},
      {"A.XLS", "", "spreadsheet (Excel)"},  // the last row
      {"A.@@@", "", "backup ID file"},       // the first row
      {"A.QQQ", "", ""},                     // squeezed, but the file holds no name
      {"A.XYZ", "", ""},
      {"DOC.TQT", std::string("\x76\xFF\0\0DOC.TXT\0", 12), "squeezed version of DOC.TXT"},
      {"LONG.TQT", "\x76\xFF\0\0ABCDEFGHIJKLMNOPQ", ""},  // no zero within the header
      {"A.ARC", "\x1A\x08", "archive (library of compressed files)"},
      {"B.ARC", "PK", ""},
      {"A.BAS", "10 PRINT", "BASIC source code (ASCII text format)"},
      {"B.BAS", "\xFF\x12", "BASIC source code (tokenized interpreted BASIC format)"},
      {"C.BAS", "\xFE", "BASIC source code ('protected' interpreted BASIC format)"},
      {"D.BAS", std::string("\xFD\0\xB8", 3), "picture in BASIC's BSAVE/BLOAD format for CGA"},
      {"E.BAS", std::string("\xFD\0\xB0", 3), "picture in BASIC's BSAVE/BLOAD format for MDA"},
      {"F.BAS", std::string("\xFD\0\x10", 3), "memory image in BASIC's BSAVE/BLOAD format"},
      {"G.BAS", "\xFC", "BASIC source code (tokenized QuickBASIC 4.0 format)"},
      {"H.BAS", std::string("\x01", 1), "BASIC source code"},
      {"I.BAS", "", "BASIC source code"},
      {"A.EXE", mz, "executable code"},
      {"X.EXE", "not an executable", ""},
      {"A.COM", "\xB4\x09", "executable code"},
      {"B.COM", std::string("\xE6\x0A") + std::string(10, 'x') + "\xBE\x26\x01",
       "executable code (compressed and encoded by ICE)"},
      {"C.COM", "\x50\x9C\xFC\xBE", "executable code (compressed by SHRINK)"},
      {"D.COM", "\xFC\x50\xBE\x11", "executable code (encoded by CRYPT)"},
  };
  for (const Case& c : cases) tree.File(std::string("C/") + c.name, c.content);
  dos::Dos dos(DriveC(tree.Path("C")));
  for (const Case& c : cases) EXPECT_EQ(FileTypeText(dos, c.name), c.expected) << c.name;
  // Unreadable files: no description for the tests that need the content, BASIC by its name.
  EXPECT_EQ(FileTypeText(dos, "MISSING.COM"), "");
  EXPECT_EQ(FileTypeText(dos, "MISSING.BAS"), "BASIC source code");
  // A dot in a directory of the path does not start the extension.
  tree.File("C/V1.0/NOTES", "n");
  EXPECT_EQ(FileTypeText(dos, "C:\\V1.0\\NOTES"), "");
  EXPECT_EQ(FileTypeText(dos, "C:\\V1.0\\PROG.C"), "C source code");
  // The Info line: a capital first, 51 characters at most, and the program's own names.
  EXPECT_EQ(InfoDescription(dos, "A.SCR", "A.SCR"),
            "Screen image, script language code, or high-scores ");
  EXPECT_EQ(InfoDescription(dos, "DOC.TQT", "DOC.TQT"), "Squeezed version of DOC.TXT");
  EXPECT_EQ(InfoDescription(dos, "DATA.FHW", "DATA.FHW"), "Fernhollow Software File");
  EXPECT_EQ(InfoDescription(dos, "PHOTO.GIF", "PHOTO.GIF"), "Graphic Picture");
}

TEST(FileTypeText, EveryDescriptionFitsTheInfoLine) {
  const char* keys[] = {"@@@", "$$$", "BI ", "ZOO", "XLS", "KEX", "PM3"};
  for (const char* k : keys) EXPECT_FALSE(TableDescription(k).empty()) << k;
  EXPECT_EQ(TableDescription("QQQ"), "");
}

TEST(FindPattern, ShortWordsEndingInAStarTakeEveryExtension) {
  struct Case {
    const char* typed;
    const char* pattern;
  } cases[] = {
      {"EXAMP*", "EXAMP???.???"},
      {"READ*", "READ????.???"},
      {"ABCDEFGH*", "ABCDEFGH.???"},
      {"ABCDEFGHI*", "ABCDEFGHI*"},
      {"*.EXE", "*.EXE"},
      {"*", "*"},
      {".*", ".*"},
      {"A.B*", "A.B?????.???"},
      {"*.*", ""},
      {"", ""},
      {"  ", ""},
      {"X?.TXT  ", "X?.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(FindPatternOf(c.typed), c.pattern) << c.typed;
}

TEST(RenameRules, DirectoryNames) {
  struct Case {
    const char* typed;
    const char* name;
  } cases[] = {
      {"new", "NEW"},
      {"AB.C", ""},
      {".ABC", ""},
      {"ABCDEFGHI.X", ""},
      {"ABCDEFGH.XYZ", "ABCDEFGH.XYZ"},
      {"LONGDIRNAME", "LONGDIRN.AME"},
      {"ABCDEFGHIJKLMN", "ABCDEFGH.LMN"},
      {"ABCDEFGHIJ", "ABCDEFGH.IJ"},
      {"  work  ", "WORK"},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectoryNameOf(c.typed), c.name) << c.typed;
}

TEST(MakeDirRules, NamesWithDotsCommasOrEscAreRefused) {
  EXPECT_EQ(NewDirectoryName("NEWDIR  ", false), "NEWDIR");
  EXPECT_EQ(NewDirectoryName("A.B", false), "");
  EXPECT_EQ(NewDirectoryName("A,B", false), "");
  EXPECT_EQ(NewDirectoryName("NEWDIR", true), "");
  EXPECT_EQ(NewDirectoryName("\r", false), "");
  EXPECT_EQ(NewDirectoryName("", false), "");
}

TEST(InfoRules, AttributeButtonsAndTexts) {
  struct Case {
    int attr;
    char button;
    int after;
  } cases[] = {
      {32, 'A', 0}, {0, 'A', 32}, {33, 'A', 32}, {0, 'H', 2},   {32, 'H', 2},
      {33, 'H', 3}, {34, 'H', 0}, {35, 'H', 1},  {0, 'R', 1},   {33, 'R', 0},
      {34, 'R', 3}, {3, 'R', 2},  {4, 'H', 4},   {36, 'R', 36},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToggledAttribute(c.attr, c.button), c.after) << c.attr << c.button;
  EXPECT_EQ(AttributeText(0, false), "Normal");
  EXPECT_EQ(AttributeText(32, false), "Archive");
  EXPECT_EQ(AttributeText(33, false), "Read Only");
  EXPECT_EQ(AttributeText(35, false), "Hidden/Read Only");
  EXPECT_EQ(AttributeText(39, false), "System");
  EXPECT_EQ(AttributeText(48, false), "Directory");
  EXPECT_EQ(AttributeText(0, true), "Directory");
  EXPECT_EQ(AttributeText(6, false), "");
  const std::pair<int, const char*> times[] = {{0, "12:05a"},  {1, "1:05a"},  {11, "11:05a"},
                                               {12, "12:05p"}, {13, "1:05p"}, {23, "11:05p"}};
  for (const auto& [hour, text] : times) EXPECT_EQ(InfoTime(hour, 5), text) << hour;
  EXPECT_EQ(InfoDate(1, 5, 1994), "January 5 1994");
  EXPECT_EQ(InfoDate(12, 31, 2107), "December 31 2107");
}

TEST(InfoRules, TwoDigitYearsNameTheCenturyADosDateHolds) {
  const std::pair<int, int> years[] = {{0, 2000},    {5, 2005},    {79, 2079},  {80, 1980},
                                       {94, 1994},   {99, 1999},   {100, 1980}, {1979, 1980},
                                       {1994, 1994}, {2107, 2107}, {-3, 1980}};
  for (const auto& [typed, year] : years) EXPECT_EQ(StampYear(typed), year) << typed;
}

TEST(InfoRules, TimeStampFieldsThatADosStampHolds) {
  struct Case {
    int field, value;
    bool fits;
  } cases[] = {
      {0, 1, true},   {0, 12, true},  {0, 0, false},   {0, 13, false},  {1, 31, true},
      {1, 32, false}, {1, 0, false},  {2, 1980, true}, {2, 2107, true}, {2, 2108, false},
      {3, 0, true},   {3, 23, true},  {3, 24, false},  {4, 59, true},   {4, 60, false},
      {5, 59, true},  {5, 60, false}, {5, -1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StampFieldFits(c.field, c.value), c.fits) << c.field << " " << c.value;
  EXPECT_TRUE(StampDateExists(2, 29, 1996));
  EXPECT_TRUE(StampDateExists(2, 29, 2000));
  EXPECT_FALSE(StampDateExists(2, 29, 2100));
  EXPECT_FALSE(StampDateExists(2, 29, 1994));
  EXPECT_FALSE(StampDateExists(4, 31, 1994));
  EXPECT_TRUE(StampDateExists(12, 31, 1994));
}

TEST(SearchDrive, DepthFirstFilesBeforeSubdirectoriesAndLinksVisitedOnce) {
  TempTree tree;
  tree.File("C/GAME.EXE", "12345");
  tree.File("C/DOS/EDIT.EXE", "12");
  tree.File("C/DOS/SUB/GAME.EXE", "1");
  tree.File("C/HIDE.EXE", "1");
  tree.Dir("C/APP.EXE");  // a directory that matches is not a result
  ASSERT_EQ(symlink("..", tree.Path("C/DOS/UP").c_str()), 0);
  ASSERT_EQ(symlink("SUB", tree.Path("C/DOS/SAME").c_str()), 0);
  dos::Dos dos(DriveC(tree.Path("C")));
  dos.SetAttributes("C:\\HIDE.EXE", dos::kAttrHidden);
  const DriveSearch s = SearchDrive(dos, "*.EXE");
  std::vector<std::string> paths;
  for (const FoundFile& f : s.found) paths.push_back(f.path);
  // Files of a directory before its subdirectories; SUB is reached once, by one of its names.
  ASSERT_EQ(paths.size(), 4u);
  std::sort(paths.begin(), paths.begin() + 2);
  EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 2),
            (std::vector<std::string>{"\\GAME.EXE", "\\HIDE.EXE"}));
  EXPECT_EQ(paths[2], "\\DOS\\EDIT.EXE");
  EXPECT_TRUE(paths[3] == "\\DOS\\SUB\\GAME.EXE" || paths[3] == "\\DOS\\SAME\\GAME.EXE");
  EXPECT_EQ(s.totalSize, 9);
  EXPECT_FALSE(s.stopped);
  // The caller stops the walk: what was found so far stays.
  const DriveSearch stopped = SearchDrive(dos, "*.EXE", [](const DriveSearch&) { return false; });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.found.size(), 2u);  // the root's own matches
  EXPECT_TRUE(SearchDrive(dos, "NONE.*").found.empty());
}

TEST(SearchDrive, EachWalkSeesFoldersChangedSinceTheLastOne) {
  TempTree tree;
  tree.File("C/DOS/SUB/OLD.EXE", "1");
  dos::Dos dos(DriveC(tree.Path("C")));
  // Long enough after the folders were made for their listings to be remembered.
  usleep(120'000);
  ASSERT_EQ(SearchDrive(dos, "*.EXE").found.size(), 1u);
  tree.File("C/DOS/NEW.EXE", "22");  // behind the layer's back
  tree.File("C/DOS/SUB/NEW.EXE", "333");
  const DriveSearch s = SearchDrive(dos, "NEW.EXE");
  ASSERT_EQ(s.found.size(), 2u);
  EXPECT_EQ(s.found[0].path, "\\DOS\\NEW.EXE");
  EXPECT_EQ(s.found[1].path, "\\DOS\\SUB\\NEW.EXE");
  EXPECT_EQ(s.totalSize, 5);
}

TEST(SearchDrive, SizesLookedAtDuringAWalkAreNotTrustedAfterIt) {
  TempTree tree;
  const std::string file = tree.File("C/DOS/GAME.EXE", "12");
  tree.Dir("C/DOS/SUB");  // a folder with folders in it: its listing is remembered
  dos::Dos dos(DriveC(tree.Path("C")));
  usleep(120'000);  // long enough after the folders were made for their listings to be kept
  ASSERT_EQ(SearchDrive(dos, "*.EXE").totalSize, 2);
  // Rewritten in place by another program: the folder's own stamps stay as they were.
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("12345", f);
  std::fclose(f);
  ASSERT_EQ(dos.FindFirst("C:\\DOS\\GAME.EXE", 7), dos::kOk);
  EXPECT_EQ(dos.FoundSize(), 5u);
  EXPECT_EQ(SearchDrive(dos, "*.EXE").totalSize, 5);
}

// The walk over a drive as the DOS layer's searches give it folder by folder, each folder read
// as the walk comes to it: what the drive-wide search must find, in the same order.
void PlainWalk(dos::Dos& dos, const std::string& dir, const std::string& pattern,
               std::vector<FoundFile>& out, std::set<std::pair<uint64_t, uint64_t>>& seen) {
  int e = dos.FindFirst(dir + pattern, 7);
  std::pair<uint64_t, uint64_t> id;
  if (!dos.SearchedFolder(id.first, id.second) || !seen.insert(id).second) return;
  for (; e == dos::kOk; e = dos.FindNext())
    out.push_back({dos.FoundName(), dir + dos.FoundName(), dos.FoundSize(), dos.FoundHost()});
  for (e = dos.FindSubdirectories(); e == dos::kOk; e = dos.FindNext()) {
    const std::string name = dos.FoundName();
    if (name[0] == '.') continue;
    dos::FileSearch saved;
    dos.SaveSearch(saved);
    PlainWalk(dos, dir + name + "\\", pattern, out, seen);
    dos.RestoreSearch(saved);
  }
}

TEST(SearchDrive, FoldersReadAheadGiveWhatAWalkFolderByFolderFinds) {
  // Wide and deep enough for the folders to be read on several threads, with long names (their
  // aliases come from each folder's own memory), a hidden folder (not searched), links to a
  // folder inside the drive, back up the tree and out of it.
  TempTree tree;
  const std::string outside = tree.File("outside/Secret Report 1.txt", "secret");
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 12; ++b)
      for (int k = 0; k < 6; ++k) {
        char name[96];
        std::snprintf(name, sizeof name, "C/Folder %02d/Sub %02d/%s %d.txt", a, b,
                      k % 2 ? "F" : "Report number", k);
        tree.File(name, std::string(static_cast<size_t>(a + b + k), 'x'));
      }
  tree.File("C/Folder 03/Hidden Ones/Report number 9.txt", "h");
  ASSERT_EQ(symlink("../Folder 05", tree.Path("C/Folder 01/Along").c_str()), 0);
  ASSERT_EQ(symlink("..", tree.Path("C/Folder 02/Sub 00/Up").c_str()), 0);
  ASSERT_EQ(symlink(tree.Path("outside").c_str(), tree.Path("C/Folder 04/Out").c_str()), 0);
  dos::Dos reference(DriveC(tree.Path("C")));
  reference.SetAttributes("C:\\FOLDER~4\\HIDDEN~1", dos::kAttrHidden | dos::kAttrDirectory);
  std::vector<FoundFile> expected;
  std::set<std::pair<uint64_t, uint64_t>> seen;
  PlainWalk(reference, "\\", "*.TXT", expected, seen);
  ASSERT_GT(expected.size(), 800u);

  for (int round = 0; round < 3; ++round) {
    dos::Dos dos(DriveC(tree.Path("C")));
    const DriveSearch s = SearchDrive(dos, "*.TXT");
    ASSERT_EQ(s.found.size(), expected.size()) << "round " << round;
    for (size_t i = 0; i < expected.size(); ++i) {
      const FoundFile& f = s.found[i];
      const FoundFile& want = expected[i];
      ASSERT_EQ(f.path, want.path) << i;
      EXPECT_EQ(f.name, want.name) << f.path;
      EXPECT_EQ(f.size, want.size) << f.path;
      EXPECT_EQ(f.host.name, want.host.name) << f.path;
      EXPECT_EQ(f.host.ino, want.host.ino) << f.path;
      EXPECT_EQ(f.host.born, want.host.born) << f.path;
    }
    for (const FoundFile& f : s.found) {
      EXPECT_NE(f.host.name, "Secret Report 1.txt") << f.path;
      EXPECT_EQ(f.path.find("HIDDEN"), std::string::npos) << f.path;
    }
  }
}

TEST(SearchDrive, ResultsSortedByNameWithTheirPaths) {
  filelist::FileTable table;
  FillFoundTable(table, {{"B.EXE", "\\X\\B.EXE", 1, {}},
                         {"A.EXE", "\\Y\\A.EXE", 2, {}},
                         {"A.EXE", "\\A.EXE", 3, {}}});
  EXPECT_EQ(table.n, 3);
  EXPECT_EQ(table.findResults, 1);
  EXPECT_EQ(table.names[1], "A.EXE");
  EXPECT_EQ(table.names[2], "A.EXE");
  EXPECT_EQ(table.names[3], "B.EXE");
  EXPECT_EQ(table.names[3].foundPath, "\\X\\B.EXE");
  // Files of the same name stay in the order they were found in.
  EXPECT_EQ(table.names[1].foundPath, "\\Y\\A.EXE");
  EXPECT_EQ(table.names[2].foundPath, "\\A.EXE");
  table.location.drive = "C:";
  EXPECT_EQ(EntryPath(table, 3), "C:\\X\\B.EXE");
  table.findResults = 0;
  table.names[3] = ",B.EXE";
  EXPECT_EQ(EntryPath(table, 3), "B.EXE");
  // Names alike in their first bytes, shorter ones first, however long they are.
  FillFoundTable(table, {{"ABCDEFGHIJKLMNOPQ2", "\\1", 0, {}},
                         {"ABCDEFGHIJKLMNOPQ1", "\\2", 0, {}},
                         {"ABCDEFGHIJKLMNOP", "\\3", 0, {}},
                         {"ABCDEFGH", "\\4", 0, {}}});
  std::vector<std::string> paths;
  for (int i = 1; i <= 4; ++i) paths.push_back(table.names[i].foundPath);
  EXPECT_EQ(paths, (std::vector<std::string>{"\\4", "\\3", "\\2", "\\1"}));
}

}  // namespace
}  // namespace fileops
