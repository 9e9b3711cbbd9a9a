/*
 * Checks how configuration text becomes a Config and how a Config or a single label goes back to
 * disk. Most tests hand text to ParseConfig together with a file name, which prefixes the messages
 * and is the base for relative folders, so that file need not exist. Tests that write use a
 * temporary tree and read the result back through LoadConfig. Reading and drive options report
 * problems by throwing ConfigError, whereas WriteConfig, SaveLabel and CheckDrives return a
 * message that is empty on success. Parsing does not judge the drive table as a whole; CheckDrives
 * does that separately.
 */
#include "dos/config.h"

#include <gtest/gtest.h>

#include "temp_tree.h"

namespace dos {
namespace {

// Gives the text of the ConfigError, or "" when the text parses, so input that is wrongly accepted
// shows up as a mismatch with the expected message. The name passed here is why those messages
// start with "t.ini:".
std::string ErrorOf(const std::string& text) {
  try {
    ParseConfig(text, "t.ini");
  } catch (const ConfigError& e) {
    return e.what();
  }
  return "";
}

// Section names and keys are matched in any case: "[Drives]" and "c" count like "[drives]" and
// "C". Blanks around a value go, and so does a comment after a blank, which leaves "/data/d" for
// D.
TEST(Config, ReadsEverySection) {
  Config c = ParseConfig(
      "; comment\n"
      "[Drives]\n"
      "c = /data/c\n"
      "  D = /data/d   ; indented, with a comment\n"
      "A=/floppy\n"
      "[floppies]\ncount = 1\n"
      "[labels]\nC = My Disk\n"
      "[programs]\nlist = less %*\nEDIT = nano\n"
      "[shell]\npath = C:\\TESSARON;C:\\BIN\n"
      "[printer]\nlpt1 = file:/tmp/lpt1.out\n"
      "[screen]\nsaver_minutes = 5\n",
      "/etc/t.ini");
  EXPECT_EQ(c.drives.at('C'), "/data/c");
  EXPECT_EQ(c.drives.at('D'), "/data/d");
  EXPECT_EQ(c.drives.at('A'), "/floppy");
  EXPECT_EQ(c.floppyCount, 1);
  EXPECT_EQ(c.labels.at('C'), "My Disk");
  // An assertion, since the next line indexes the list. Programs keep their order in the file, and
  // their names are stored in upper case: "list" becomes "LIST", while the command keeps its own
  // case.
  ASSERT_EQ(c.programs.size(), 2u);
  EXPECT_EQ(c.programs[0], (std::pair<std::string, std::string>{"LIST", "less %*"}));
  EXPECT_EQ(c.shellPath, "C:\\TESSARON;C:\\BIN");
  EXPECT_EQ(c.lpt1, "file:/tmp/lpt1.out");
  EXPECT_EQ(c.saverMinutes, 5);
  // The name is kept with the settings because a volume label changed while running is saved to
  // the file at this path.
  EXPECT_EQ(c.path, "/etc/t.ini");
}

TEST(Config, AByteOrderMarkLinksAndLabelBlanks) {
  Config c = ParseConfig(
      "\xEF\xBB\xBF[drives]\nC = /c\nD = /d\n[links]\nc = outside\nD = Inside\n"
      "[labels]\nC =   TWO\n",
      "t.ini");
  // Had the mark not been skipped, the first line would not start with "[" and the keys below it
  // would stand outside any section.
  EXPECT_EQ(c.drives.at('C'), "/c");
  // A drive set to "inside" gets an explicit false entry rather than none, so the writer has to
  // put it in the file too for the maps compared below to be equal.
  EXPECT_EQ(c.linksOutside, (std::map<char, bool>{{'C', true}, {'D', false}}));
  // Three blanks follow the "=": the first belongs to the separator and the other two are part of
  // the label.
  EXPECT_EQ(c.labels.at('C'), "  TWO");
  test::TempTree t;
  std::string path = t.Path("t.ini");
  ASSERT_EQ(WriteConfig(path, c), "");
  Config back = LoadConfig(path);
  EXPECT_EQ(back.linksOutside, c.linksOutside);
  EXPECT_EQ(back.labels, c.labels);

  // Blanks count only before the label itself, after the separator the reader takes.
  const struct {
    const char* line;
    const char* label;
  } cases[] = {{"C =   ;TWO IN", ""}, {"C :x=  y", "x=  y"}, {"C:   X", "  X"}};
  // In the first case the ";" follows a blank and starts a comment, so nothing is left and the
  // blanks before it do not count. In the second the ":" comes first and is the separator, which
  // makes "=" part of the label. In the third, one of three blanks goes with the ":" and two stay.
  for (const auto& k : cases) {
    // The text maps no drive at all, which neither the reader nor the writer refuses.
    const Config read = ParseConfig(std::string("[labels]\n") + k.line + "\n", "t.ini");
    EXPECT_EQ(read.labels.at('C'), k.label) << k.line;
    ASSERT_EQ(WriteConfig(path, read), "") << k.line;
    EXPECT_EQ(LoadConfig(path).labels, read.labels) << k.line;
  }
}

TEST(Config, RelativeFoldersAreTakenFromTheConfigurationsFolder) {
  Config c = ParseConfig("[drives]\nC = drives/c\n", "/home/u/.config/tessaron/tessaron.ini");
  EXPECT_EQ(c.drives.at('C'), "/home/u/.config/tessaron/drives/c");
}

TEST(Config, ProblemsNameFileAndLine) {
  const struct {
    // A std::string and not a plain pointer, because one case holds a NUL byte. Its length of 16
    // is 9 bytes for the "[drives]" line, 6 for "C = /c" and the NUL itself.
    std::string text;
    const char* message;
  } cases[] = {
      {"[drives]\nC = /c\n[colours]\nx = 1\n", "t.ini:4: unknown section [colours]"},
      {"[drives]\nC = /c\ncolour = red\n", "t.ini:3: a drive is a letter A..Z, not \"colour\""},
      {"[drives]\nC = /c\njust text\n", "t.ini:3: not a \"key = value\" line"},
      {"[drives\nC = /c\n",
       "t.ini:1: a section name needs a closing \"]\"\nt.ini:2: \"c\" stands outside any section"},
      {"C = /c\n[drives]\nC = /c\n", "t.ini:1: \"c\" stands outside any section"},
      {"[drives]\nC = /c\nc = /d\n", "t.ini:3: \"c\" is set twice in [drives]"},
      {"[drives]\nC = /c\n[floppies]\ncount = 9\n",
       "t.ini:4: the floppy count is a number from 0 to 4"},
      {"[drives]\nC = /c\n[floppies]\nsize = 2\n", "t.ini:4: unknown key \"size\" in [floppies]"},
      {"[drives]\nC = /c\n[labels]\nC = TWELVE CHARS\n",
       "t.ini:4: a volume label has at most 11 characters"},
      {"[drives]\nC = /c\n[printer]\nlpt1 = lpr\n",
       "t.ini:4: lpt1 is cups, file:PATH or none, not \"lpr\""},
      {"[drives]\nC = /c\n[programs]\nTOO-LONG-NAME = x\n",
       "t.ini:4: a program name is a DOS name of up to 8 characters, not \"TOO-LONG-NAME\""},
      {"[drives]\nC = /c\n[programs]\n.BAT = x\n",
       "t.ini:4: a program file type is .EXE or .COM, not \".BAT\""},
      {"[drives]\nC = /c\n[programs]\n.EXE.COM = x\n",
       "t.ini:4: a program file type is .EXE or .COM, not \".EXE.COM\""},
      {"[drives]\nC = /c\n[programs]\nGAME.EXE = x\n",
       "t.ini:4: a program name is a DOS name of up to 8 characters, not \"GAME.EXE\""},
      {"[drives]\nC = /c\n[programs]\n.exe = a\n.EXE = b\n",
       "t.ini:5: \".EXE\" is set twice in [programs]"},
      {"[drives]\nC = /c\n[screen]\nsaver_minutes = 61\n",
       "t.ini:4: saver_minutes is a number from 0 (no saver) to 60"},
      {"[drives]\nC = /" + std::string(300, 'x') + "\n", "t.ini:2: line too long"},
      {std::string("[drives]\nC = /c\0d\n", 16), "t.ini:2: a NUL byte in the line"},
      {"[drives]\nC = /c\n[labels]\nC = A\x01B\n",
       "t.ini:4: a volume label holds no control characters"},
      {"[drives]\nC = /c\n[links]\nC = everywhere\n",
       "t.ini:4: links are \"inside\" (the default) or \"outside\", not \"everywhere\""},
      {"[drives]\nC = /c\n[links]\n1 = outside\n",
       "t.ini:4: links belong to a drive letter A..Z, not \"1\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
}

TEST(Config, ProgramFileTypesNameTheDosEmulator) {
  Config c =
      ParseConfig("[drives]\nC = /c\n[programs]\n.exe = dosemu -q %*\n.Com = dosemu\n", "t.ini");
  using Entry = std::pair<std::string, std::string>;
  EXPECT_EQ(c.programs, (std::vector<Entry>{{".EXE", "dosemu -q %*"}, {".COM", "dosemu"}}));

  test::TempTree t;
  std::string path = t.Path("t.ini");
  ASSERT_EQ(WriteConfig(path, c), "");
  EXPECT_EQ(LoadConfig(path).programs, c.programs);
}

TEST(Config, EveryProblemIsReportedInLineOrder) {
  EXPECT_EQ(ErrorOf("[drives]\nC = /c\nbad line\n[nope]\nx = 1\nQ2 = z\n"),
            "t.ini:3: not a \"key = value\" line\nt.ini:5: unknown section [nope]\n"
            "t.ini:6: unknown section [nope]");
}

TEST(Config, DriveTableIsCheckedAfterTheDriveOptions) {
  // A file may map only some drives and leave the rest to --drive options.
  Config c = ParseConfig("[drives]\nC = /c\nE = /e\n[screen]\nsaver_minutes = 0\n", "t.ini");
  EXPECT_EQ(c.saverMinutes, 0);
  // E: is mapped without D:, so there is a hole in the table. The option below fills it with "/",
  // a folder sure to be there, as a hard drive's option demands.
  EXPECT_EQ(CheckDrives(c),
            "the drives from C: on must be contiguous: drive E: is mapped but D: is not");
  ApplyDriveOption(c, "D=/");
  EXPECT_EQ(CheckDrives(c), "");
  EXPECT_EQ(CheckDrives(ParseConfig("[drives]\nA = /a\n", "t.ini")),
            "no hard drive is mapped (drive C: is needed)");
  EXPECT_EQ(CheckDrives(ParseConfig("[floppies]\ncount = 1\n", "t.ini")),
            "no hard drive is mapped (drive C: is needed)");
}

TEST(Config, DriveOptions) {
  test::TempTree t;
  // The folder name "y=z" shows that an option is split at its first "=" only.
  const std::string x = t.Dir("x"), yz = t.Dir("y=z"), file = t.File("file");
  Config c;
  ApplyDriveOption(c, "c=" + x);
  ApplyDriveOption(c, "D=" + yz);
  ApplyDriveOption(c, "E=.");  // from where the program was started, wherever it works later
  ApplyDriveOption(c, "A=" + t.Path("no floppy"));  // a drive without a disk
  EXPECT_EQ(c.drives.at('C'), x);
  EXPECT_EQ(c.drives.at('D'), yz);
  EXPECT_EQ(c.drives.at('E'), std::filesystem::current_path().string());
  EXPECT_EQ(c.drives.at('A'), t.Path("no floppy"));
  EXPECT_EQ(CheckDrives(c), "");
  // In turn: nothing at all, no "=", no folder, two letters, a digit for the drive, and no drive.
  for (const char* bad : {"", "C", "C=", "CC=/x", "1=/x", "=/x"})
    EXPECT_THROW(ApplyDriveOption(c, bad), ConfigError) << bad;
  // A hard drive's folder must be there, and be a folder: the message names it.
  for (const std::string& missing : {t.Path("nonexistent"), file}) {
    try {
      ApplyDriveOption(c, "F=" + missing);
      ADD_FAILURE() << missing;
    } catch (const ConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
  }
  // A refused option leaves no entry behind, so the table is the same as before it.
  EXPECT_EQ(c.drives.count('F'), 0u);
}

TEST(Config, RelativeFoldersOfARelativeConfigurationFileAreAbsolute) {
  Config c = ParseConfig("[drives]\nC = drives/c\n", "conf/t.ini");
  // The configuration file's own relative path is completed from the current directory first, so
  // the drive does not depend on a later change of directory.
  EXPECT_EQ(c.drives.at('C'), (std::filesystem::current_path() / "conf/drives/c").string());
}

TEST(Config, MissingFileIsAnError) {
  EXPECT_THROW(LoadConfig("/nonexistent/dir/t.ini"), ConfigError);
}

TEST(Config, WrittenConfigurationReadsBack) {
  test::TempTree t;
  Config c;
  c.drives = {{'C', "/c"}, {'D', "/d"}};
  c.labels = {{'C', "WORK"}};
  c.programs = {{"LIST", "less %*"}};
  c.floppyCount = 0;
  c.lpt1 = "none";
  std::string path = t.Path("t.ini");
  ASSERT_EQ(WriteConfig(path, c), "");
  Config back = LoadConfig(path);
  EXPECT_EQ(back.drives, c.drives);
  EXPECT_EQ(back.labels, c.labels);
  EXPECT_EQ(back.programs, c.programs);
  EXPECT_EQ(back.floppyCount, 0);
  EXPECT_EQ(back.lpt1, "none");
  // Never set above, so this checks that a default also survives the round trip.
  EXPECT_EQ(back.shellPath, c.shellPath);
}

// The program never writes a file it could not start with, nor one that would read back
// otherwise: a relative folder is written as the absolute one it stands for, and the reader
// takes a ";" after a blank for the start of a comment.
TEST(Config, WhatWouldNotReadBackIsNotWritten) {
  test::TempTree t;
  const std::string path = t.Path("t.ini");
  const struct {
    std::string text, problem;
  } cases[] = {
      {"[Drives]\nG = " + std::string(180, '\xff') + "\nc = /b\n",
       "line 5 would be longer than 198 characters"},
      {"[drives]\nC = /x ;y\n", ""},  // read as "/x": nothing to refuse
      {"[labels]\nC =; comment\n[drives]\nC = /c\n", "line 10 would read back cut at its \";\""},
  };
  for (const auto& c : cases) {
    // The line numbers in the messages count lines of the file to be written, not of the text
    // read. G has 184 characters when read, but the folder of the temporary tree put before it
    // takes it past 198. The label "; comment" is read whole because no blank precedes its ";",
    // yet it would be written after "= " and so be cut.
    const std::string why = WriteConfig(path, ParseConfig(c.text, path));
    EXPECT_NE(why.find(c.problem), std::string::npos) << c.text << why;
    if (!c.problem.empty()) {
      // The check comes before the file is made, so a refusal leaves nothing at the path.
      EXPECT_FALSE(std::filesystem::exists(path)) << c.text;
    }
    std::filesystem::remove(path);
  }

  Config c;
  // Set directly, without the reader, which would have cut the value at the ";".
  c.drives['C'] = "/x ;y";  // from --drive
  EXPECT_NE(WriteConfig(path, c), "");
  // The sum is 4 for "C = ", 1 for "/" and 193 for the name: 198, exactly the limit.
  c.drives['C'] = "/" + std::string(193, 'g');  // with "C = ", the longest line read
  ASSERT_EQ(WriteConfig(path, c), "");
  EXPECT_EQ(LoadConfig(path).drives, c.drives);
}

TEST(Config, SavingALabelKeepsEveryOtherLine) {
  test::TempTree t;
  const std::string original =
      "; my drives\n[drives]\nC = /c\nD = /d\n\n[labels]\n; comment\nD = OLD\n\n[shell]\npath = "
      "C:\\\n";
  std::string path = t.File("t.ini", original);

  // The drive letter may be in lower case. A new label goes after the last entry of its section,
  // ahead of the blank line that parts it from the next one.
  ASSERT_EQ(SaveLabel(path, 'c', "NEW ONE"), "");
  EXPECT_EQ(test::TempTree::Read(path),
            "; my drives\n[drives]\nC = /c\nD = /d\n\n[labels]\n; comment\nD = OLD\nC = NEW ONE\n\n"
            "[shell]\npath = C:\\\n");
  ASSERT_EQ(SaveLabel(path, 'D', "REPLACED"), "");
  // An empty label removes the drive's line instead of leaving "C =" there.
  ASSERT_EQ(SaveLabel(path, 'C', ""), "");
  EXPECT_EQ(test::TempTree::Read(path),
            "; my drives\n[drives]\nC = /c\nD = /d\n\n[labels]\n; comment\nD = REPLACED\n\n"
            "[shell]\npath = C:\\\n");
  Config c = LoadConfig(path);
  EXPECT_EQ(c.labels.at('D'), "REPLACED");

  // Without a [labels] section one is added at the end.
  std::string bare = t.File("bare.ini", "[drives]\nC = /c\n");
  ASSERT_EQ(SaveLabel(bare, 'C', "X"), "");
  EXPECT_EQ(test::TempTree::Read(bare), "[drives]\nC = /c\n\n[labels]\nC = X\n");
  EXPECT_NE(SaveLabel(bare, 'C', "TWELVE CHARS"), "");

  // A section is [labels] only as the reader sees it: blanks inside the brackets count.
  for (const char* other : {"[ labels]", "[labels ]", "[\tLABELS]"}) {
    std::string odd = t.File("odd.ini", std::string("[drives]\nC = /c\n") + other + "\n");
    ASSERT_EQ(SaveLabel(odd, 'C', "NEW"), "") << other;
    // The odd header stays in the file and still loads, because an unknown section is an error
    // only once it holds a key.
    EXPECT_EQ(LoadConfig(odd).labels, (std::map<char, std::string>{{'C', "NEW"}})) << other;
  }

  // The first line is read after its UTF-8 mark, which stays.
  std::string marked = t.File("mark.ini", "\xEF\xBB\xBF[labels]\nC = OLD\n[drives]\nC = /c\n");
  ASSERT_EQ(SaveLabel(marked, 'C', "NEW"), "");
  EXPECT_EQ(test::TempTree::Read(marked), "\xEF\xBB\xBF[labels]\nC = NEW\n[drives]\nC = /c\n");

  // A label that would read back cut is refused; a ";" inside a word is kept.
  EXPECT_NE(SaveLabel(bare, 'C', "MY ;DISK"), "");
  // Refused although no blank stands before the ";" in the label: the one written after "=" would
  // make it a comment.
  EXPECT_NE(SaveLabel(bare, 'C', ";DISK"), "");
  ASSERT_EQ(SaveLabel(bare, 'C', "MY;DISK"), "");
  EXPECT_EQ(LoadConfig(bare).labels.at('C'), "MY;DISK");

  // The key is found however the reader's blanks surround it, and with either separator.
  for (const char* line : {"  C \v= A", "\fc\t=A", "C\v\f = A", "C : A = B", "c:A"}) {
    std::string odd =
        t.File("odd.ini", std::string("[drives]\nC = /c\n  [labels]\n") + line + "\n");
    ASSERT_EQ(SaveLabel(odd, 'C', "NEW"), "") << line;
    // Had the old line not been recognised, a second "C" would have been added and the load would
    // throw for a key set twice. In "C : A = B" the ":" is the separator, so the whole "A = B" is
    // replaced.
    EXPECT_EQ(LoadConfig(odd).labels, (std::map<char, std::string>{{'C', "NEW"}})) << line;
  }
  EXPECT_NE(SaveLabel(t.Path("missing.ini"), 'C', "X"), "");
}

// The display adapter: a VGA unless the configuration says otherwise; the setting survives a
// written configuration.
TEST(Config, AdapterSetting) {
  EXPECT_TRUE(ParseConfig("[drives]\nC = /c\n", "t.ini").vga);
  const struct {
    const char* value;
    bool vga;
  } good[] = {{"yes", true}, {"no", false}, {"NO", false}, {"Yes", true}};
  for (const auto& g : good)
    EXPECT_EQ(ParseConfig(std::string("[screen]\nvga = ") + g.value + "\n", "t.ini").vga, g.vga)
        << g.value;
  EXPECT_EQ(ErrorOf("[screen]\nvga = ega\n"), "t.ini:2: vga is yes or no, not \"ega\"");
  EXPECT_EQ(ErrorOf("[screen]\nvga =\n"), "t.ini:2: vga is yes or no, not \"\"");

  test::TempTree t;
  Config c;
  c.drives = {{'C', "/c"}};
  // The opposite of the default, so that a setting missing from the written file would read back
  // as true and fail the test.
  c.vga = false;
  const std::string path = t.Path("t.ini");
  ASSERT_EQ(WriteConfig(path, c), "");
  EXPECT_FALSE(LoadConfig(path).vga);
}

}  // namespace
}  // namespace dos
