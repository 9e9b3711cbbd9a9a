// The PKZIP runs behind Compress, on a temporary drive with the companion archiver: the tagged
// run through tmp# and its faults, and the names that reach the archiver's command lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "compress/compress_commands.h"
#include "compress/lzw_dos.h"
#include "compress/zip_run.h"
#include "dos/temp_tree.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"

namespace compress {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class ZipRunTest : public ::testing::Test {
 protected:
  ZipRunTest() : machine_(std::make_unique<platform::HeadlessBackend>()), ui_(machine_) {
    config_.drives['C'] = tree.Dir("C");
    tree.Dir("C/WORK");
    dos_ = std::make_unique<dos::Dos>(config_);
    EXPECT_EQ(dos_->SetLocation("C:\\WORK"), 0);
  }

  // A table of the entries given, stored as the listing stores them (marks included).
  void List(const Names& entries) {
    table.Reset(static_cast<int>(entries.size()));
    for (const std::string& e : entries) table.names[++table.n] = e;
  }
  Names Zip(const std::string& base, bool zap, const std::function<void()>& beforePacking = {}) {
    return ZipTaggedFiles({ui_, *dos_, config_}, table, base, zap, beforePacking);
  }
  Names Files(const std::string& rel = "C/WORK") const {
    Names out;
    for (const auto& e : fs::directory_iterator(tree.Path(rel)))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  Names Commands() const { return machine_.journal.commands; }
  Names ZipOne(const std::string& name, const std::string& base) {
    return ZipOneFile({ui_, *dos_, config_}, name, base);
  }

  dos::test::TempTree tree;
  filelist::FileTable table;

 private:
  platform::Machine machine_;
  ui::Ui ui_;
  dos::Config config_;
  std::unique_ptr<dos::Dos> dos_;
};

TEST_F(ZipRunTest, ATaggedFileThatVanishedStopsTheRunWithEveryFileBack) {
  tree.File("C/WORK/A.TXT", "a");
  tree.File("C/WORK/C.TXT", "c");
  List({",A.TXT", ",GONE.TXT", ",C.TXT"});
  EXPECT_EQ(Zip("ARCH", true), Names{"GONE.TXT Can't be Moved!"});
  EXPECT_EQ(Files(), (Names{"A.TXT", "C.TXT"}));
  EXPECT_EQ(tree.Read(tree.Path("C/WORK/A.TXT")), "a");
  EXPECT_EQ(Commands(), (Names{"md tmp#", "rd tmp#"}));
}

TEST_F(ZipRunTest, MoreTaggedFilesThanTheOldListHeldAreAllPacked) {
  Names entries;
  for (int i = 0; i < 1201; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    tree.File("C/WORK/" + name, std::to_string(i));
    entries.push_back("," + name);
  }
  List(entries);
  EXPECT_EQ(Zip("ARCH", false), Names{});
  std::vector<ArchivedFile> archived;
  ASSERT_TRUE(ReadArchiveList(tree.Path("C/WORK/ARCH.ZIP"), archived));
  EXPECT_EQ(archived.size(), 1201u);
  EXPECT_EQ(Files().size(), 1202u);  // every file back, and the archive
}

TEST_F(ZipRunTest, RunsThatWouldDestroyAFileAreRefusedBeforeAnythingMoves) {
  struct Case {
    const char* what;
    Names present;  // files of C:\WORK
    Names entries;
    const char* message;
  };
  const Case cases[] = {
      // The copy out would replace it with an archive of the tagged files alone.
      {"an archive of that name exists",
       {"A.TXT", "ARCH.ZIP"},
       {"ARCH.ZIP", ",A.TXT"},
       "ARCH.ZIP Already Exists!"},
      // The capture file would be written over it inside tmp#.
      {"a tagged file has the capture file's name",
       {"A.TXT", "ARCXXSXX.FHW"},
       {",A.TXT", ",ARCXXSXX.FHW"},
       "ARCXXSXX.FHW Can't be Moved!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(tree.Path("C/WORK"));
    for (const std::string& f : c.present) tree.File("C/WORK/" + f, f);
    List(c.entries);
    EXPECT_EQ(Zip("ARCH", true), Names{c.message});
    EXPECT_EQ(Files(), c.present);
    for (const std::string& f : c.present) EXPECT_EQ(tree.Read(tree.Path("C/WORK/" + f)), f);
  }
}

TEST_F(ZipRunTest, OnlyFilesTheArchiveHoldsAreZapped) {
  tree.File("C/WORK/A.TXT", "aaaa");
  tree.File("C/WORK/-B.TXT", "bbbb");  // a name the archiver could take for an option
  tree.File("C/WORK/KEEP.TXT", "keep");
  List({",-B.TXT", ",A.TXT", "KEEP.TXT"});
  EXPECT_EQ(Zip("ARCH", true), Names{});
  EXPECT_EQ(Files(), (Names{"ARCH.ZIP", "KEEP.TXT"}));
  std::vector<ArchivedFile> archived;
  ASSERT_TRUE(ReadArchiveList(tree.Path("C/WORK/ARCH.ZIP"), archived));
  ASSERT_EQ(archived.size(), 2u);
  tree.File("C/WORK/NOT.ZIP", "no archive");
  EXPECT_FALSE(ReadArchiveList(tree.Path("C/WORK/NOT.ZIP"), archived));
  // The marks come off the moved entries.
  EXPECT_EQ(table.names[1], "-B.TXT");
  EXPECT_EQ(table.names[2], "A.TXT");
}

// What can not end in its own place is told, and the user's files stay whole where they are:
// a file that another program's file of its name keeps out of its place stays in tmp# (and
// only it), and a file that can not be zapped goes back to its place.
TEST_F(ZipRunTest, AFileThatCanNotEndInItsPlaceIsNamed) {
  tree.File("C/WORK/A.TXT", "a");
  tree.File("C/WORK/B.TXT", "b");
  List({",A.TXT", ",B.TXT"});
  EXPECT_EQ(Zip("ARCH", false, [&] { tree.File("C/WORK/B.TXT", "another program's"); }),
            Names{"B.TXT Left in tmp#!"});
  EXPECT_EQ(Files(), (Names{"A.TXT", "ARCH.ZIP", "B.TXT", "tmp#"}));
  EXPECT_EQ(Files("C/WORK/tmp#"), Names{"B.TXT"});
  EXPECT_EQ(tree.Read(tree.Path("C/WORK/tmp#/B.TXT")), "b");
  EXPECT_EQ(tree.Read(tree.Path("C/WORK/B.TXT")), "another program's");

  fs::remove_all(tree.Path("C/WORK"));
  tree.File("C/WORK/A.TXT", "a");
  tree.File("C/WORK/B.TXT", "b");
  List({",A.TXT", ",B.TXT"});
  // Made read-only in tmp# while the archiver runs: Delete refuses it.
  EXPECT_EQ(Zip("ARCH", true,
                [&] { fs::permissions(tree.Path("C/WORK/tmp#/B.TXT"), fs::perms::owner_read); }),
            Names{"B.TXT Not Zapped!"});
  EXPECT_EQ(Files(), (Names{"ARCH.ZIP", "B.TXT"}));
  EXPECT_EQ(tree.Read(tree.Path("C/WORK/B.TXT")), "b");
}

TEST_F(ZipRunTest, NamesOfTheCommandLines) {
  struct NameCase {
    const char* typed;
    bool zipBase;
  };
  for (const NameCase& c : {NameCase{"ARCH", true},
                            {"arch_1", true},
                            {"A$~!{}", true},
                            {"", false},
                            {"-V", false},
                            {"A B", false},
                            {"A>B", false},
                            {"A.B", false},
                            {"TOOLONGNAME", false},
                            {"A\"B", false}}) {
    EXPECT_EQ(IsZipBaseName(c.typed), c.zipBase) << c.typed;
  }
  EXPECT_EQ(ArchiverArgument("DATA.TXT"), "DATA.TXT");
  EXPECT_EQ(ArchiverArgument("-V.TXT"), ".\\-V.TXT");
  tree.File("C/WORK/-V.TXT", "not an option");
  EXPECT_EQ(ZipOne("-V.TXT", "ARCH"), Names{});
  EXPECT_EQ(Commands(), Names{"PKZIP -a ARCH .\\-V.TXT > Arcxxsxx.fhw"});
  EXPECT_EQ(Files(), (Names{"-V.TXT", "ARCH.ZIP"}));  // the capture file is gone
}

TEST(CodecNames, OutputNamesFailureTextsAndShares) {
  EXPECT_EQ(CodecOutputName("DATA.TXT", ".LZW"), "DATA.LZW");
  EXPECT_EQ(CodecOutputName("DATA.LZW", ".TMP"), "DATA.TMP");
  EXPECT_EQ(CodecOutputName("README", ".LZW"), "README.LZW");
  EXPECT_EQ(CodecFailureText("Compressed", 5), "Not Compressed: Disk Full/Denied!");
  EXPECT_EQ(CodecFailureText("UnCompressed", -2), "Not UnCompressed: File Cut Short!");
  EXPECT_EQ(CodecFailureText("UnCompressed", -1), "Not UnCompressed: Damaged LZW File!");
  EXPECT_EQ(CodecFailureText("Compressed", 31), "Not Compressed: DOS Error 31!");
  EXPECT_EQ(ShareText(0, 1000), " 0%");
  EXPECT_EQ(ShareText(455, 1000), " 45%");
  EXPECT_EQ(ShareText(30, 50), " 60%");
  EXPECT_EQ(ShareText(4000000000000, 8000000000000), " 50%");
  EXPECT_EQ(ShareText(0, 0), " 100%");
}

}  // namespace
}  // namespace compress
