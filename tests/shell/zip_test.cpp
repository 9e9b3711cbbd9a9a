// PKZIP and PKUNZIP against Info-ZIP's zip and unzip, and against hostile or damaged archives.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <thread>

#include "dos/shell/zip_sources.h"
#include "dos/shell/zip_support.h"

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

// Whatever path leads to the archive (here a link to "."), it is neither extracted over nor
// packed into itself; a read-only file is neither replaced nor updated, also as root.
TEST_F(Zip, TheArchiveItselfAndReadOnlyFilesAreLeftAlone) {
  WriteRawZip(Host("C/WORK/SELF.ZIP"), {{"SELF.ZIP", "not the archive"}, {"RO.TXT", "new"}});
  const std::string self = ReadHost("C/WORK/SELF.ZIP");
  ASSERT_EQ(::symlink(".", Host("C/WORK/LOOP").c_str()), 0);
  WriteHost("C/WORK/RO.TXT", "old");
  ASSERT_EQ(::chmod(Host("C/WORK/RO.TXT").c_str(), 0444), 0);
  ASSERT_EQ(Run("cd\\WORK"), 0);
  EXPECT_EQ(Run("PKUNZIP -o SELF.ZIP LOOP\\"), 1);
  EXPECT_EQ(ReadHost("C/WORK/SELF.ZIP"), self);
  EXPECT_EQ(ReadHost("C/WORK/RO.TXT"), "old");

  WriteHost("C/WORK/A.TXT", "a");
  ASSERT_EQ(Run("PKZIP ALL.ZIP A.TXT"), 0);
  ASSERT_EQ(Run("PKZIP LOOP\\ALL.ZIP *.*"), 0);
  std::string out;
  ASSERT_EQ(Tool({"zipinfo", "-1", Host("C/WORK/ALL.ZIP").string()}, &out), 0);
  EXPECT_EQ(out, "A.TXT\nRO.TXT\nSELF.ZIP\n");

  ASSERT_EQ(::chmod(Host("C/WORK/ALL.ZIP").c_str(), 0444), 0);
  const std::string packed = ReadHost("C/WORK/ALL.ZIP");
  out = Output("PKZIP ALL.ZIP A.TXT");
  EXPECT_EQ(In().lastStatus, 5) << out;
  EXPECT_EQ(ReadHost("C/WORK/ALL.ZIP"), packed);
}

// Entry names DOS could not name become names it can; modes go through the umask without
// set-id bits; a full disk says so.
TEST_F(Zip, ExtractedNamesModesAndAFullDisk) {
  int err = 0;
  zip_t* z = zip_open(Host("C/WORK/N.ZIP").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  const char* names[] = {"*.*",
                         "A?B.TXT",
                         "C:D.TXT",
                         "E\x01"
                         "F.TXT",
                         "TRAIL.TXT.",
                         "BLANK.TXT  ",
                         "`Q.TXT",
                         "MODE.TXT"};
  for (const char* name : names) {
    zip_source_t* src = zip_source_buffer(z, "x", 1, 0);
    zip_int64_t i = zip_file_add(z, name, src, ZIP_FL_ENC_RAW);
    ASSERT_GE(i, 0) << name;
    zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(S_IFREG | 06777) << 16);
  }
  ASSERT_EQ(zip_close(z), 0);
  const mode_t mask = ::umask(022);
  ASSERT_EQ(Run("cd\\WORK\\OUT"), 0);
  std::string out = Output("PKUNZIP ..\\N.ZIP");
  ::umask(mask);
  EXPECT_EQ(In().lastStatus, 0) << out;
  std::vector<fs::path> files = FilesUnder(Host("C/WORK/OUT"));
  EXPECT_EQ(files, (std::vector<fs::path>{"A_B.TXT", "BLANK.TXT", "C_D.TXT",
                                          "E\xE2\x98\xBA"
                                          "F.TXT" /* a CP437 name: its glyph */,
                                          "MODE.TXT", "TRAIL.TXT", "_._", "`Q.TXT"}));
  std::vector<dos::DirEntry> listed;
  ASSERT_EQ(Dos().ListDirectory("C:\\WORK\\OUT", listed), 0);
  for (const dos::DirEntry& e : listed) {
    if (e.dosName == "." || e.dosName == "..") continue;
    EXPECT_NE(e.dosName[0], '`');
    EXPECT_EQ(Dos().Resolve("C:\\WORK\\OUT\\" + e.dosName).hostPath,
              Host("C/WORK/OUT/" + e.hostName).string());
  }
  struct stat st {};
  ASSERT_EQ(::stat(Host("C/WORK/OUT/MODE.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);

  // A disk with room for no more than a few blocks.
  const std::string small = Host("C/WORK/SMALL").string();
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  std::string big(1 << 20, 'b');
  WriteRawZip(Host("C/WORK/BIG.ZIP"), {{"BIG.DAT", big}});
  out = Output("PKUNZIP ..\\BIG.ZIP C:\\WORK\\SMALL\\");
  ::umount2(small.c_str(), MNT_DETACH);
  EXPECT_EQ(In().lastStatus, 2) << out;
  EXPECT_NE(out.find("No space left on device"), std::string::npos) << out;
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

  // Deflated at zip's own level (the library's default would be its slow maximum).
  std::string numbers;
  for (int i = 0; i < 3000; ++i) numbers += std::to_string(i) + "\n";
  WriteHost("C/WORK/N.TXT", numbers);
  ASSERT_EQ(Run("PKZIP LEVEL N.TXT"), 0);
  ASSERT_EQ(Tool({"zipinfo", "-v", Host("C/WORK/LEVEL.ZIP").string()}, &out), 0);
  EXPECT_NE(out.find("compression sub-type (deflation):               normal"), std::string::npos)
      << out;

  EXPECT_EQ(Run("PKZIP -a NONE *.XYZ"), 12);
  EXPECT_FALSE(Exists("C/WORK/NONE.ZIP"));
  WriteHost("C/WORK/FAKE.ZIP", "not an archive");
  EXPECT_NE(Run("PKZIP -a FAKE A.TXT"), 0);
  EXPECT_EQ(ReadHost("C/WORK/FAKE.ZIP"), "not an archive");
  EXPECT_EQ(Run("PKZIP -q X A.TXT"), 4);
  EXPECT_NE(Run("PKZIP -V MISSING"), 0);
  EXPECT_NE(Run("PKUNZIP MISSING"), 0);
}

// The names in a host folder that begin with `prefix`.
std::vector<std::string> NamesStarting(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  }
  return out;
}

// The entries of an archive and their contents.
std::map<std::string, std::string> Contents(const fs::path& archive) {
  std::map<std::string, std::string> out;
  int err = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &err);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    std::string data;
    char buffer[4096];
    zip_int64_t n;
    while (f && (n = zip_fread(f, buffer, sizeof buffer)) > 0) data.append(buffer, n);
    if (f) zip_fclose(f);
    out[zip_get_name(z, static_cast<zip_uint64_t>(i), 0)] = data;
  }
  zip_discard(z);
  return out;
}

// The names an extraction's messages give, in the order they come, each with its verb.
std::vector<std::string> Told(const std::string& out) {
  std::vector<std::string> told;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(": ");
    if (line.rfind("  ", 0) != 0 || colon == std::string::npos) continue;
    std::string name = line.substr(colon + 2);
    name = name.substr(0, name.find(' '));
    told.push_back(line.substr(2, colon - 2) + " " + name);
  }
  return told;
}

// Many entries are extracted at once, but names that meet (the same name in another case, an
// alias of a long name made in the same run) come out as if one entry followed the other, and
// the messages keep the archive's order.
TEST_F(Zip, ManyEntriesComeOutAsIfExtractedOneAfterTheOther) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<std::string> expected;
  std::string big;
  for (int i = 0; big.size() < (3 << 20); ++i) big += "line " + std::to_string(i) + "\n";
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    entries.emplace_back(name, "file " + std::to_string(i));
    expected.push_back(std::string("Extracting ") + name);
    if (i == 10) entries.emplace_back("dup.txt", "first");
    if (i == 20) entries.emplace_back("Long Entry Name.txt", "long");
    if (i == 30) entries.emplace_back("BIG.TXT", big);  // inflated in many pieces
    if (i == 150) entries.emplace_back("DUP.TXT", "second");
    if (i == 200) entries.emplace_back("LONGEN~1.TXT", "alias");
  }
  WriteRawZip(Host("C/WORK/MANY.ZIP"), entries);

  std::string out = Output("PKUNZIP C:\\WORK\\MANY.ZIP C:\\WORK\\OUT\\");
  EXPECT_EQ(In().lastStatus, kZipWarning) << out;
  EXPECT_EQ(ReadHost("C/WORK/OUT/dup.txt"), "first");
  EXPECT_EQ(ReadHost("C/WORK/OUT/Long Entry Name.txt"), "long");
  EXPECT_EQ(ReadHost("C/WORK/OUT/BIG.TXT"), big);
  EXPECT_EQ(ReadHost("C/WORK/OUT/F299.TXT"), "file 299");
  EXPECT_EQ(FilesUnder(Host("C/WORK/OUT")).size(), 303u);
  std::vector<std::string> told = Told(out);
  std::vector<std::string> files;
  for (const std::string& t : told)
    if (t.rfind("Extracting F", 0) == 0) files.push_back(t);
  EXPECT_EQ(files, expected);  // in the archive's order
  EXPECT_NE(std::find(told.begin(), told.end(), "Skipping DUP.TXT"), told.end()) << out;
  EXPECT_NE(std::find(told.begin(), told.end(), "Skipping LONGEN~1.TXT"), told.end()) << out;

  fs::create_directories(Host("C/WORK/OUT2"));
  out = Output("PKUNZIP -o C:\\WORK\\MANY.ZIP C:\\WORK\\OUT2\\");
  EXPECT_EQ(In().lastStatus, kZipOk) << out;
  EXPECT_EQ(ReadHost("C/WORK/OUT2/dup.txt"), "second");  // replaced by the later entry
  EXPECT_EQ(ReadHost("C/WORK/OUT2/Long Entry Name.txt"), "alias");
  EXPECT_EQ(FilesUnder(Host("C/WORK/OUT2")).size(), 303u);
  told = Told(out);
  EXPECT_NE(std::find(told.begin(), told.end(), "Replacing DUP.TXT"), told.end()) << out;
  EXPECT_NE(std::find(told.begin(), told.end(), "Replacing LONGEN~1.TXT"), told.end()) << out;
}

// A deflated entry whose data is damaged, among many extracted at once: neither half a file
// nor a temporary is left, the file it would have replaced stays, and the others all come out.
TEST_F(Zip, ADamagedDeflatedEntryAmongManyIsReportedAndReplacesNothing) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "word" + std::to_string(i % 97) + " ";
  for (int i = 0; i < 100; ++i) entries.emplace_back("F" + std::to_string(i) + ".TXT", text);
  entries.emplace(entries.begin() + 50, "BAD.TXT", text + "bad");
  WriteRawZip(Host("C/WORK/D.ZIP"), entries);
  std::string bytes = ReadHost("C/WORK/D.ZIP");
  const size_t name = bytes.find("BAD.TXT");  // in its local header, before its data
  ASSERT_NE(name, std::string::npos);
  const size_t header = name - 30;
  const auto field = [&bytes](size_t at) {
    return static_cast<size_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<size_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
  };
  ASSERT_EQ(bytes.compare(header, 4, "PK\x03\x04"), 0);
  ASSERT_EQ(field(header + 8), static_cast<size_t>(ZIP_CM_DEFLATE));
  const size_t data = name + field(header + 26) + field(header + 28);
  bytes[data + field(header + 18) / 2] ^= 0x55;
  std::ofstream(Host("C/WORK/D.ZIP"), std::ios::binary) << bytes;
  WriteHost("C/WORK/OUT/BAD.TXT", "the old file");

  const std::string out = Output("PKUNZIP -o C:\\WORK\\D.ZIP C:\\WORK\\OUT\\");
  EXPECT_EQ(In().lastStatus, kZipDamaged) << out;
  EXPECT_NE(out.find("BAD.TXT: "), std::string::npos) << out;
  EXPECT_EQ(ReadHost("C/WORK/OUT/BAD.TXT"), "the old file");
  EXPECT_EQ(ReadHost("C/WORK/OUT/F99.TXT"), text);
  EXPECT_EQ(FilesUnder(Host("C/WORK/OUT")).size(), 101u) << "no temporary file is left";
  EXPECT_EQ(Run("PKUNZIP -t C:\\WORK\\D.ZIP"), kZipDamaged);
}

// Small files are deflated ahead on several threads and large ones by the library as it
// writes: every entry is deflated as the library itself would (same sizes), whole, and in
// the order the files were named.
TEST_F(Zip, FilesPackedAheadAreDeflatedAsTheLibraryWould) {
  std::vector<std::pair<std::string, std::string>> files;
  std::string big;
  for (int i = 0; big.size() < (2 << 20); ++i) big += std::to_string(i * 7919) + ",";
  for (int i = 0; i < 120; ++i) {
    std::string text;
    for (int j = 0; j < 50 * (i % 7 + 1); ++j) text += std::to_string(i * j) + " ";
    files.emplace_back("T" + std::to_string(i) + ".TXT", text);
  }
  files.emplace_back("EMPTY.TXT", "");
  files.emplace_back("BIG.TXT", big);
  files.emplace_back("HUGE.TXT", std::string(17 << 20, 'h'));  // too large to be packed ahead
  for (const auto& [name, data] : files) WriteHost("C/WORK/IN/" + name, data);

  const std::string out = Output("PKZIP C:\\WORK\\ALL.ZIP C:\\WORK\\IN\\*.*");
  ASSERT_EQ(In().lastStatus, kZipOk) << out;
  EXPECT_EQ(Tool({"unzip", "-tq", Host("C/WORK/ALL.ZIP").string()}), 0);
  const auto contents = Contents(Host("C/WORK/ALL.ZIP"));
  ASSERT_EQ(contents.size(), files.size());
  for (const auto& [name, data] : files) EXPECT_EQ(contents.at(name), data) << name;

  // The same data deflated by the library at the same level.
  int err = 0;
  zip_t* ours = zip_open(Host("C/WORK/ALL.ZIP").c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(ours, nullptr);
  zip_t* ref = zip_open(Host("C/WORK/REF.ZIP").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(ref, nullptr);
  for (const auto& [name, data] : files) {
    zip_source_t* src = zip_source_buffer(ref, data.data(), data.size(), 0);
    const zip_int64_t i = zip_file_add(ref, name.c_str(), src, 0);
    ASSERT_GE(i, 0);
    zip_set_file_compression(ref, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 6);
  }
  ASSERT_EQ(zip_close(ref), 0);
  ref = zip_open(Host("C/WORK/REF.ZIP").c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(ref, nullptr);
  std::vector<std::string> order;
  for (zip_int64_t i = 0; i < zip_get_num_entries(ours, 0); ++i) {
    zip_stat_t a, b;
    ASSERT_EQ(zip_stat_index(ours, static_cast<zip_uint64_t>(i), 0, &a), 0);
    order.push_back(a.name);
    ASSERT_EQ(zip_stat(ref, a.name, 0, &b), 0) << a.name;
    EXPECT_EQ(a.comp_method, ZIP_CM_DEFLATE) << a.name;
    EXPECT_EQ(a.comp_size, b.comp_size) << a.name;
    EXPECT_EQ(a.crc, b.crc) << a.name;
  }
  zip_discard(ref);
  zip_discard(ours);
  std::vector<std::string> listed;
  for (const auto& e : fs::directory_iterator(Host("C/WORK/IN")))
    listed.push_back(e.path().filename().string());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(order, listed);  // the listing's order
}

TEST_F(Zip, AFifoSwappedInAfterTheListingNeverHoldsPkzipUp) {
  WriteHost("C/WORK/A.TXT", "one");
  WriteHost("C/WORK/B.TXT", "two");
  const fs::path file = Host("C/WORK/B.TXT"), fifo = Host("C/WORK/B.FIF");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(Run("cd\\WORK"), 0);
  // A run that waits on the FIFO never comes back: the watchdog ends the test instead.
  ::alarm(120);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
  });
  // At least 60 runs, and on until the swap has met one: on a busy machine the swapping thread
  // can miss a few dozen runs in a row.
  int refused = 0;
  for (int i = 0; i < 60 || (refused == 0 && i < 600); ++i) {
    const int status = Run("PKZIP SET A.TXT B.TXT");
    const auto contents = Contents(Host("C/WORK/SET.ZIP"));
    if (status != 0) {
      EXPECT_EQ(status, kZipWriteError);
      EXPECT_TRUE(contents.empty());  // no archive made
      ++refused;
    } else {
      EXPECT_EQ(contents.at("A.TXT"), "one");
      if (contents.count("B.TXT")) {
        EXPECT_EQ(contents.at("B.TXT"), "two");
      }
    }
    EXPECT_EQ(NamesStarting(Host("C/WORK"), "SET.ZIP.").size(), 0u);
    EXPECT_EQ(NamesStarting(Host("C/WORK"), ".pkzip-").size(), 0u);
    fs::remove(Host("C/WORK/SET.ZIP"));
  }
  stop = true;
  swapper.join();
  ::alarm(0);
  EXPECT_GT(refused, 0) << "the swap never met a run";
}

TEST_F(Zip, AKilledPkzipLeavesNoArchiveAndItsTemporaryGoesWithTheNextRun) {
  const fs::path program = fs::path(TS_BINARY_DIR) / "tscommand";
  if (!fs::exists(program)) GTEST_SKIP() << "tscommand is not built";
  // Enough data that packing it takes a while.
  std::string big(24 << 20, '\0');
  uint32_t x = 12345;
  for (char& c : big) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  WriteHost("C/WORK/BIG.DAT", big);
  WriteHost("C/WORK/A.TXT", "one");
  const fs::path work = Host("C/WORK");
  auto start = [&](const std::string& line) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execl(program.c_str(), program.c_str(), "--drive", ("C=" + Host("C").string()).c_str(),
              "--cwd", "C:\\WORK", "/C", line.c_str(), nullptr);
      ::_exit(127);
    }
    return pid;
  };
  const pid_t pid = start("PKZIP OUT BIG.DAT");
  bool writing = false;
  for (int i = 0; i < 10000 && !writing; ++i) {
    for (const std::string& name : NamesStarting(work, ".pkzip-"))
      writing = writing || fs::file_size(work / name) > 0;
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(writing) << "the archive was never being written";
  EXPECT_FALSE(Exists("C/WORK/OUT.ZIP"));
  EXPECT_EQ(NamesStarting(work, "OUT.ZIP").size(), 0u);
  EXPECT_EQ(NamesStarting(work, ".pkzip-").size(), 1u);  // the killed run's own

  // A temporary that a running program holds is left alone; the killed run's goes.
  std::string held;
  const int heldFd = MakeHeldTemporary(work.string(), kPkzipTemporary, held);
  ASSERT_GE(heldFd, 0);
  const pid_t next = start("PKZIP SMALL A.TXT");
  ::waitpid(next, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Contents(work / "SMALL.ZIP").at("A.TXT"), "one");
  EXPECT_EQ(NamesStarting(work, ".pkzip-"),
            std::vector<std::string>{fs::path(held).filename().string()});
  ::close(heldFd);
  EXPECT_EQ(ReadHost("C/WORK/BIG.DAT"), big);
}

}  // namespace
}  // namespace shell::testing
