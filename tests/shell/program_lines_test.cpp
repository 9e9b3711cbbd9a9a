// The command lines the file manager hands to the interpreter, each run on temporary drives
// and checked by its effect on disk.

#include <fcntl.h>
#include <sys/time.h>

#include <ctime>

#include "dos/shell/parse.h"
#include "shell_fixture.h"
#include "support/file_times.h"

namespace shell::testing {
namespace {

using test_support::LocalTime;
using test_support::SetMtime;

// Entry names of a ZIP file as Info-ZIP's zipinfo reads them.
std::string ZipNames(const fs::path& zip) {
  std::string out;
  // With -1 zipinfo prints one bare name per line. The exit status is dropped: Tool also captures
  // stderr, so a failure shows up as text that differs from the expected names.
  ShellTest::Tool({"zipinfo", "-1", zip.string()}, &out);
  return out;
}

using ProgramLines = ShellTest;

// The tagged compress run: working directory, archive, copy out, clean up.
TEST_F(ProgramLines, TaggedPkzipRunLeavesTheArchiveAndNoWorkingDirectory) {
  WriteHost("C/WORK/A.TXT", std::string(3000, 'a'));
  WriteHost("C/WORK/B.TXT", "bee");
  WriteHost("C/WORK/KEEP.DOC", "not tagged");
  // ZIP stores DOS times in steps of two seconds, so the even second 6 comes back unchanged in the
  // zipinfo check at the end.
  SetMtime(Host("C/WORK/A.TXT"), LocalTime(2001, 2, 3, 4, 5, 6));
  ASSERT_EQ(Run("cd\\WORK"), 0);

  EXPECT_EQ(Run("md tmp#"), 0);
  ASSERT_TRUE(fs::is_directory(Host("C/WORK/tmp#")));
  // Only the tagged files move into tmp#, so *.* can pack them without KEEP.DOC. They are moved,
  // not copied, so clearing tmp# later removes the originals too.
  for (const char* name : {"A.TXT", "B.TXT"})
    ASSERT_EQ(
        Dos().RenameFile(std::string("C:\\WORK\\") + name, std::string("C:\\WORK\\tmp#\\") + name),
        0);
  EXPECT_EQ(Run("cd\\WORK\\tmp#"), 0);
  EXPECT_EQ(Location(), "C:\\WORK\\TMP#>");
  int fd = -1;
  // The bare name resolves against the current DOS directory, which puts the capture file inside
  // tmp#. The 13 bytes are the 11 letters of the heading plus CR LF.
  ASSERT_EQ(Dos().OpenFile("Arcxxsxx.fhw", O_WRONLY | O_CREAT | O_TRUNC, fd), 0);
  ASSERT_EQ(::write(fd, "ZipCompress\r\n", 13), 13);
  ::close(fd);

  // The capture file lies in the directory being packed and matches *.*, so -x has to keep it out
  // of the archive. The >> keeps the heading written above.
  EXPECT_EQ(Run("PKZIP -a -xArcxxsxx.fhw ARCH *.* >> Arcxxsxx.fhw"), 0);
  EXPECT_EQ(Run("COPY ARCH.zip C:\\WORK >> Arcxxsxx.fhw"), 0);
  std::string capture = ReadHost("C/WORK/tmp#/Arcxxsxx.fhw");
  EXPECT_EQ(capture.rfind("ZipCompress\r\n", 0), 0u) << capture;
  EXPECT_NE(capture.find("A.TXT"), std::string::npos) << capture;
  EXPECT_NE(capture.find("1 file(s) copied"), std::string::npos) << capture;
  // Run does not clear the console, so this covers the lines run since the test began.
  EXPECT_EQ(console_.output, "");  // everything went into the capture file

  // RD refuses a directory that still has files in it, so the test leaves tmp# and empties it on
  // the host before removing it.
  EXPECT_EQ(Run("cd\\WORK"), 0);
  for (const auto& e : fs::directory_iterator(Host("C/WORK/tmp#"))) fs::remove(e.path());
  EXPECT_EQ(Run("rd tmp#"), 0);
  EXPECT_FALSE(Exists("C/WORK/tmp#"));

  fs::path zip = Host("C/WORK/ARCH.ZIP");
  ASSERT_TRUE(fs::exists(zip));
  std::string out;
  EXPECT_EQ(Tool({"unzip", "-t", zip.string()}, &out), 0) << out;
  EXPECT_EQ(ZipNames(zip), "A.TXT\nB.TXT\n");
  // The DOS time of the file travels into the archive.
  EXPECT_EQ(Tool({"zipinfo", "-T", "-s", zip.string(), "A.TXT"}, &out), 0);
  EXPECT_NE(out.find("20010203.040506"), std::string::npos) << out;
}

// At the root the line is cd\tmp#, with no parent folder between the backslash and the name.
TEST_F(ProgramLines, TaggedRunAtTheRootUsesTheShortWorkingDirectoryLine) {
  WriteHost("D/X.TXT", "x");
  ASSERT_EQ(Run("D:"), 0);
  ASSERT_EQ(Run("md tmp#"), 0);
  EXPECT_EQ(Run("cd\\tmp#"), 0);
  EXPECT_EQ(Location(), "D:\\TMP#>");
  EXPECT_EQ(Run("cd\\"), 0);
  EXPECT_EQ(Run("rd tmp#"), 0);
  EXPECT_FALSE(Exists("D/tmp#"));
}

TEST_F(ProgramLines, SinglePkzipLineAndTheListingIntoTheCaptureFile) {
  // Three times 9 characters plus 2 blanks make 29 bytes, the length looked for in the listing
  // below.
  WriteHost("C/WORK/DATA.TXT", "some data some data some data");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  EXPECT_EQ(Run("PKZIP -a ARCH DATA.TXT > Arcxxsxx.fhw"), 0);
  EXPECT_EQ(ZipNames(Host("C/WORK/ARCH.ZIP")), "DATA.TXT\n");
  EXPECT_NE(ReadHost("C/WORK/Arcxxsxx.fhw").find("DATA.TXT"), std::string::npos);

  EXPECT_EQ(Run("PKZIP -V ARCH.ZIP > Arcxxsxx.fhw"), 0);
  std::string listing = ReadHost("C/WORK/Arcxxsxx.fhw");
  EXPECT_NE(listing.find("DATA.TXT"), std::string::npos) << listing;
  EXPECT_NE(listing.find("29"), std::string::npos) << listing;  // the length
  EXPECT_NE(listing.find("1 file(s)"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("Creating"), std::string::npos) << "> replaces the file";
}

TEST_F(ProgramLines, PkunzipExtractsIntoTheCurrentDirectoryAndKeepsExistingFiles) {
  WriteHost("C/WORK/NEW.TXT", "new");
  WriteHost("C/WORK/OLD.TXT", "packed");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  ASSERT_EQ(Run("PKZIP -a PAIR NEW.TXT OLD.TXT"), 0);
  // One member is now missing and the other differs from its packed copy, so a single run shows
  // both outcomes: NEW.TXT is extracted, OLD.TXT is kept, and the status is 1 although part of the
  // work was done.
  fs::remove(Host("C/WORK/NEW.TXT"));
  WriteHost("C/WORK/OLD.TXT", "changed since");

  std::string out = Output("PKUNZIP PAIR.ZIP");
  EXPECT_EQ(In().lastStatus, 1);
  EXPECT_EQ(ReadHost("C/WORK/NEW.TXT"), "new");
  EXPECT_EQ(ReadHost("C/WORK/OLD.TXT"), "changed since");
  EXPECT_NE(out.find("OLD.TXT already exists"), std::string::npos) << out;

  EXPECT_EQ(Run("PKUNZIP -o PAIR.ZIP"), 0);
  EXPECT_EQ(ReadHost("C/WORK/OLD.TXT"), "packed");
}

TEST_F(ProgramLines, DshowAndDhideChangeTheHiddenAttributeOfTheSafetyDirectory) {
  fs::create_directories(Host("C/THIDE"));
  Dos().SetAttributes("C:\\THIDE", dos::kAttrHidden);
  // Reading the attribute back tells whether the host file system could store it; without that the
  // checks below would prove nothing.
  if (!(Dos().GetAttributes("C:\\THIDE") & dos::kAttrHidden))
    GTEST_SKIP() << "the temporary file system keeps no extended attributes";

  EXPECT_EQ(Run("C:\\TESSARON\\DSHOW C:\\THIDE"), 0);
  EXPECT_EQ(Dos().GetAttributes("C:\\THIDE") & dos::kAttrHidden, 0);
  // Hiding the directory again gives the DSHOW run from D: something to clear.
  EXPECT_EQ(Run("C:\\TESSARON\\DHIDE C:\\THIDE"), 0);
  EXPECT_NE(Dos().GetAttributes("C:\\THIDE") & dos::kAttrHidden, 0);
  // Reached from another drive as well.
  ASSERT_EQ(Run("D:"), 0);
  EXPECT_EQ(Run("C:\\TESSARON\\DSHOW C:\\THIDE"), 0);
  EXPECT_EQ(Dos().GetAttributes("C:\\THIDE") & dos::kAttrHidden, 0);

  std::string out = Output("C:\\TESSARON\\DSHOW C:\\NOWHERE");
  EXPECT_NE(In().lastStatus, 0);
  EXPECT_NE(out.find("not found"), std::string::npos) << out;
}

TEST_F(ProgramLines, LabelTakesTheTextAsOneArgumentAndRefusesBadCharacters) {
  ASSERT_EQ(Run("cd\\WORK"), 0);
  // Without the quotes, > would redirect and | would be refused as a pipe before LABEL saw the
  // text.
  std::string out = Output("LABEL C: " + QuoteArgument("A>B|C"));
  EXPECT_EQ(out, "Invalid characters in volume label\r\n");
  EXPECT_NE(In().lastStatus, 0);
  // These are names a misread > or | might have left behind on the drive.
  for (const char* stray : {"C/WORK/B", "C/WORK/B|C", "C/WORK/C", "C/B"})
    EXPECT_FALSE(Exists(stray));

  // The same through the argument interface, without any line at all.
  console_.output.clear();
  EXPECT_NE(RunCommand(In(), "LABEL", {"C:", "X;Y&Z"}), 0);
  EXPECT_EQ(console_.output, "Invalid characters in volume label\r\n");

  EXPECT_EQ(Run("LABEL D: " + QuoteArgument("my disk")), 0);
  std::string label;
  int length = 0;
  ASSERT_EQ(Dos().GetVolumeLabel("D", label, length), 0);
  EXPECT_EQ(label.substr(0, length), "MY DISK");
  // Reading the configuration file afresh shows that the label was saved there, in upper case, and
  // not just kept in memory.
  EXPECT_EQ(dos::LoadConfig(config_.path).labels.at('D'), "MY DISK");
  // The text has 12 characters, one more than the 11 a DOS volume label can hold.
  EXPECT_EQ(Run("LABEL TOOLONGLABEL"), 1);
  EXPECT_EQ(Output("LABEL Q: X"), "Invalid drive specification\r\n");
  EXPECT_EQ(Output("LABEL A: X"), "Not ready reading drive A\r\n");  // no disk in A:
}

}  // namespace
}  // namespace shell::testing
