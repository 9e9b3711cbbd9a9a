/*
 * Pins down which entry names count as archives or as text, and how a row of the file table
 * becomes the names handed to an outside program.
 */
#include "external/open_by_type.h"

#include <gtest/gtest.h>

namespace external {
namespace {

// A suffix needs no dot before it, so plain ZIP is an archive. READX.BIN is text though BIN is no
// text suffix: the start of the name counts too.
TEST(OpenByTypeNames, EntriesByTheirSuffixes) {
  struct {
    const char* entry;
    bool archive, text;
  } const cases[] = {
      {"A.ZIP", true, false},  {"A.LZH", true, false},       {"A.ARJ", true, false},
      {"A.PAK", true, false},  {"A.ARC", true, false},       {"A.ZOO", true, false},
      {"A.LZW", false, false}, {"A.TXT", false, true},       {"A.DOC", false, true},
      {"A.LST", false, true},  {"FILE_ID.DIZ", false, true}, {"READ.ME", false, true},
      {"README", false, true}, {"READX.BIN", false, true},   {"HOME", false, true},
      {"A.EXE", false, false}, {"ZIP", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsArchiveName(c.entry), c.archive) << c.entry;
    EXPECT_EQ(IsTextName(c.entry), c.text) << c.entry;
  }
}

// The root's path ends in a backslash and the subdirectory's does not, yet both must join to the
// name with exactly one. Index 0 is a placeholder; entries count from 1.
TEST(OpenByTypeNames, FileNamesHandedToPrograms) {
  filelist::FileTable table;
  table.names = {"", ",NOTES.TXT", "GAME.EXE"};
  table.n = 2;
  const filelist::Location root{"C:", "C:\\", ""}, sub{"D:", "D:\\GAMES", "GAMES"};
  const EntryNames tagged = NamesOf(table, 1, root);
  EXPECT_EQ(tagged.name, "NOTES.TXT");  // without the tag mark
  EXPECT_EQ(tagged.fileName, "NOTES.TXT");
  EXPECT_EQ(tagged.absoluteName, "C:\\NOTES.TXT");
  EXPECT_EQ(NamesOf(table, 2, sub).absoluteName, "D:\\GAMES\\GAME.EXE");
  // Find File results carry their path: the drive is put before it.
  table.findResults = 1;
  table.names[1].foundPath = "\\DOCS\\NOTES.TXT";
  table.names[2].foundPath = "\\GAMES\\GAME.EXE";
  const EntryNames found = NamesOf(table, 2, sub);
  EXPECT_EQ(found.fileName, "D:\\GAMES\\GAME.EXE");
  EXPECT_EQ(found.absoluteName, "D:\\GAMES\\GAME.EXE");
}

}  // namespace
}  // namespace external
