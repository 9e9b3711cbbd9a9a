// PKZIP and PKUNZIP against Info-ZIP's zip and unzip, and against hostile or damaged archives.

#include <sys/time.h>
#include <zip.h>

#include "shell_fixture.h"

namespace shell::testing {
namespace {

class Zip : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    fs::create_directories(Host("C/WORK/OUT"));
  }
  // An archive written directly with libzip, for entry names no zip tool would write.
  void WriteRawZip(const fs::path& path,
                   const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, data] : entries) {
      zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
      ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(z), 0);
  }
  std::vector<fs::path> FilesUnder(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir));
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Zip, ExtractsInfoZipArchivesWithNamesAndTimes) {
  fs::path src = base_ / "src";
  fs::create_directories(src / "sub");
  std::ofstream(src / "readme.txt") << "read me";
  std::ofstream(src / "Long File Name.txt") << "long";
  std::ofstream(src / "sub" / "inner.txt") << "inner";
  struct timeval t[2] = {{1000000000, 0}, {1000000000, 0}};  // an even second
  ASSERT_EQ(::utimes((src / "readme.txt").c_str(), t), 0);
  std::string out;
  ASSERT_EQ(Tool({"zip", "-q", "-r", "-X", Host("C/WORK/IN.ZIP").string(), "."}, &out, src), 0)
      << out;

  ASSERT_EQ(Run("cd\\WORK\\OUT"), 0);
  out = Output("PKUNZIP ..\\IN.ZIP");
  EXPECT_EQ(In().lastStatus, 0) << out;
  EXPECT_EQ(ReadHost("C/WORK/OUT/readme.txt"), "read me");
  EXPECT_EQ(ReadHost("C/WORK/OUT/Long File Name.txt"), "long");
  EXPECT_EQ(ReadHost("C/WORK/OUT/inner.txt"), "inner");  // stored folders are dropped
  EXPECT_EQ(FilesUnder(Host("C/WORK/OUT")).size(), 3u);
  struct stat st {};
  ASSERT_EQ(::stat(Host("C/WORK/OUT/readme.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
  EXPECT_NE(out.find("README.TXT"), std::string::npos) << out;  // shown by its DOS name
}

TEST_F(Zip, NothingIsWrittenOutsideTheTargetDirectory) {
  WriteRawZip(Host("C/WORK/EVIL.ZIP"), {{"../evil1.txt", "1"},
                                        {"/tmp/evil2.txt", "2"},
                                        {"a/../../evil3.txt", "3"},
                                        {"..\\..\\evil4.txt", "4"},
                                        {"..", "5"},
                                        {"dir/", ""}});
  ASSERT_EQ(Run("cd\\WORK\\OUT"), 0);
  Run("PKUNZIP C:\\WORK\\EVIL.ZIP");
  EXPECT_EQ(FilesUnder(Host("C/WORK/OUT")),
            (std::vector<fs::path>{"evil1.txt", "evil2.txt", "evil3.txt", "evil4.txt"}));
  for (const auto& p : FilesUnder(base_))
    if (p.filename().string().rfind("evil", 0) == 0) {
      EXPECT_EQ(p.parent_path(), "C/WORK/OUT");
    }
  EXPECT_FALSE(fs::exists("/tmp/evil2.txt") && ReadFile("/tmp/evil2.txt") == "2");
}

TEST_F(Zip, ADamagedEntryNeitherLeavesHalfAFileNorDestroysTheOldOne) {
  fs::path src = base_ / "src";
  fs::create_directories(src);
  std::string payload = "PAYLOAD-" + std::string(200, 'p');
  std::ofstream(src / "GOOD.TXT") << "good";
  std::ofstream(src / "BAD.TXT") << payload;
  ASSERT_EQ(Tool({"zip", "-q", "-0", "-X", Host("C/WORK/D.ZIP").string(), "GOOD.TXT", "BAD.TXT"},
                 nullptr, src),
            0);
  std::string bytes = ReadHost("C/WORK/D.ZIP");
  size_t at = bytes.find(payload);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 20] = 'X';  // stored data no longer matches its CRC
  std::ofstream(Host("C/WORK/D.ZIP"), std::ios::binary) << bytes;
  WriteHost("C/WORK/OUT/BAD.TXT", "the old file");

  ASSERT_EQ(Run("cd\\WORK\\OUT"), 0);
  std::string out = Output("PKUNZIP -o ..\\D.ZIP");
  EXPECT_EQ(In().lastStatus, 2) << out;
  EXPECT_EQ(ReadHost("C/WORK/OUT/BAD.TXT"), "the old file");
  EXPECT_EQ(ReadHost("C/WORK/OUT/GOOD.TXT"), "good");
  EXPECT_EQ(FilesUnder(Host("C/WORK/OUT")).size(), 2u) << "no temporary file is left";
  EXPECT_EQ(Run("PKUNZIP -t ..\\D.ZIP"), 2);
}

TEST_F(Zip, PkzipUpdatesArchivesAndLeavesThemAloneOnFailure) {
  WriteHost("C/WORK/A.TXT", "one");
  WriteHost("C/WORK/B.TXT", "two");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  ASSERT_EQ(Run("PKZIP -a SET A.TXT"), 0);
  WriteHost("C/WORK/A.TXT", "one, changed");
  ASSERT_EQ(Run("PKZIP SET.ZIP *.TXT"), 0);  // -a is the default; A.TXT is replaced
  std::string out;
  ASSERT_EQ(Tool({"unzip", "-p", Host("C/WORK/SET.ZIP").string(), "A.TXT"}, &out), 0);
  EXPECT_EQ(out, "one, changed");
  ASSERT_EQ(Tool({"zipinfo", "-1", Host("C/WORK/SET.ZIP").string()}, &out), 0);
  EXPECT_EQ(out, "A.TXT\nB.TXT\n");

  EXPECT_EQ(Run("PKZIP -a NONE *.XYZ"), 12);
  EXPECT_FALSE(Exists("C/WORK/NONE.ZIP"));
  WriteHost("C/WORK/FAKE.ZIP", "not an archive");
  EXPECT_NE(Run("PKZIP -a FAKE A.TXT"), 0);
  EXPECT_EQ(ReadHost("C/WORK/FAKE.ZIP"), "not an archive");
  EXPECT_EQ(Run("PKZIP -q X A.TXT"), 4);
  EXPECT_NE(Run("PKZIP -V MISSING"), 0);
  EXPECT_NE(Run("PKUNZIP MISSING"), 0);
}

}  // namespace
}  // namespace shell::testing
