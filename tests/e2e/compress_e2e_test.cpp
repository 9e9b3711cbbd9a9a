// Compress and UnCompress in the real program: the built-in codec and the PKZIP companion on
// temporary drives, the refusals, and the faults that must not lose or damage a file. Every
// case lists the directory before and after.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "compress/lzw_codec.h"
#include "compress/zip_run.h"
#include "e2e/harness.h"
#include "e2e/screen_text.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
// Host name -> size and a hash of the content ("/" for a folder).
using Listing = std::map<std::string, std::string>;

std::string Summary(const std::string& content) {
  return std::to_string(content.size()) + ":" + std::to_string(std::hash<std::string>{}(content));
}
using nlohmann::json;

// The status of a listing read again.
constexpr char kRelisted[] = "Updateing & Sorting";

Listing List(const std::string& dir) {
  Listing out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_directory()) {
      out[name] = "/";
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    out[name] = Summary(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  return out;
}

std::string Text(size_t n, unsigned seed) {
  static const char* kWords[] = {"alpha ", "beta ", "gamma ", "delta ", "file ", "manager "};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += kWords[rng() % 6];
  s.resize(n);
  return s;
}

std::string Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, 0);
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

void UsePkzip(Harness& h) {
  h.File("C/TESSARON/Viewedit.fhw", "LIST    EDIT    SHEZ    1");
}

// The archive's entries by name with their sizes.
std::map<std::string, uint64_t> Archive(const std::string& hostPath) {
  std::vector<compress::ArchivedFile> files;
  EXPECT_TRUE(compress::ReadArchiveList(hostPath, files)) << hostPath;
  std::map<std::string, uint64_t> out;
  for (const auto& f : files) out[f.name] = f.size;
  return out;
}

// A small file system of its own over a folder, for the faults of full and read-only disks.
// Mounting needs the right to; without it the test is skipped.
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, int kib)
      : dir_(dir), options_("size=" + std::to_string(kib) + "k") {
    fs::create_directories(dir);
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options_.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool MakeReadOnly() {
    return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
  }

 private:
  std::string dir_, options_;
  bool mounted_ = false;
};

// The PKZIP command lines of a tagged run in D:\WORK.
Names TaggedRunLines() {
  return {"md tmp#",
          "cd\\WORK\\tmp#",
          "PKZIP -a -xArcxxsxx.fhw ARCH *.* >> Arcxxsxx.fhw",
          "COPY ARCH.zip D:\\WORK >> Arcxxsxx.fhw",
          "cd\\WORK",
          "rd tmp#"};
}

TEST(CompressE2E, TheCodecPacksTheHighlightedFileAndUnpacksItAgain) {
  Harness h;
  const std::string text = Text(20000, 1);
  h.File("D/DATA.TXT", text);
  h.File("D/README", "read me, read me, read me, read me");
  h.cwd = h.Path("D");
  RunOk(h,
        "key Alt+C\nscreenshot @ask.png\nkey Enter\nscreenshot @panel.png\nstate @packed.json\n"
        "key Esc\nstate @back.json\n"
        "key Down\nkey Alt+C\nkey Enter\nkey Esc\n");
  // Entries: DATA.TXT, README. The question names the entry.
  EXPECT_EQ(ReadText(h.Screenshot("ask.png"), 285 - 4 * 17, 171, 17, 15, platform::Font::k8x8),
            "Compress DATA.TXT");
  const std::string code = h.Read("D/DATA.LZW");
  EXPECT_EQ(code, [&] {
    const auto bytes = compress::LzwCompressBytes(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return std::string(bytes.begin(), bytes.end());
  }());
  const int16_t figure = compress::LzwFigure(text.size(), code.size());
  const Image panel = h.Screenshot("panel.png");
  const std::string figureLine = "Compressed by " + std::to_string(figure) + "%";
  EXPECT_EQ(ReadText(panel, 142, 192, figureLine.size(), 9, platform::Font::k8x8), figureLine);
  EXPECT_EQ(ReadText(panel, 142, 212, 39, 1, platform::Font::k8x8),
            "Compressed output file name is DATA.LZW");
  EXPECT_EQ(ReadText(panel, 142, 252, 35, 14, platform::Font::k8x8),
            "Use [R]efresh to view file DATA.LZW");
  EXPECT_EQ(ReadText(panel, 202, 157, 27, 15, platform::Font::k8x8), "File Compression Percentage");
  // The list is not read again: the new file comes with the next Refresh.
  EXPECT_EQ(h.State("back.json")["entries"], (Names{"DATA.TXT", "README"}));
  EXPECT_TRUE(h.State("packed.json")["messages"].empty());
  // A name without a dot gets the suffix appended.
  EXPECT_TRUE(h.Exists("D/README.LZW"));

  // Back again into DATA.TMP (DATA.LZW now sorts first).
  RunOk(h, "key Alt+U\nkey Enter\nscreenshot @out.png\nkey Esc\nstate @end.json\n");
  EXPECT_EQ(h.Read("D/DATA.TMP"), text);
  EXPECT_EQ(ReadText(h.Screenshot("out.png"), 102, 160, 41, 1, platform::Font::k8x8),
            "UnCompressed output file name is DATA.TMP");
  const Listing after = List(h.Path("D"));
  EXPECT_EQ(after.size(), 5u);  // DATA.TXT, README, DATA.LZW, README.LZW, DATA.TMP
  EXPECT_EQ(after.at("DATA.TXT"), Summary(text));
}

TEST(CompressE2E, EntriesThatCanNotBePackedOnlyChime) {
  struct Case {
    const char* name;
    bool pkzip;
    const char* keys;  // from the first entry: .SUB, DATA.LZW, DATA.TXT, DATA.ZIP
  };
  const Case cases[] = {
      {"a directory", false, "key Alt+C\nkey Alt+U\n"},
      {"a .LZW file to Compress", false, "key Down\nkey Alt+C\n"},
      {"a .LZW file to Compress with PKZIP", true, "key Down\nkey Alt+C\n"},
      {"anything but .LZW to UnCompress", false, "key Down\nkey Down\nkey Alt+U\n"},
      {"a .LZW file to UnCompress with PKZIP", true, "key Down\nkey Alt+U\n"},
      {"a .ZIP file to UnCompress with the codec", false,
       "key Down\nkey Down\nkey Down\nkey Alt+U\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.Dir("D/SUB");
    h.File("D/DATA.LZW", "lzw");
    h.File("D/DATA.TXT", "text");
    h.File("D/DATA.ZIP", "zip");
    if (c.pkzip) UsePkzip(h);
    h.cwd = h.Path("D");
    const Listing before = List(h.Path("D"));
    RunOk(h, std::string("state @start.json\nscreenshot @before.png\n") + c.keys +
                 "screenshot @after.png\nstate @s.json\n");
    const json s = h.State("s.json");
    for (int sound : s["sounds"]) EXPECT_EQ(sound, 3);
    EXPECT_FALSE(s["sounds"].empty());
    EXPECT_TRUE(s["commands"].empty());
    EXPECT_EQ(List(h.Path("D")), before);
    // No press and no dialog: apart from the cursor the screen is as it was.
    EXPECT_EQ(ReadText(h.Screenshot("after.png"), 254, 11, 13, 15, platform::Font::k8x8),
              ReadText(h.Screenshot("before.png"), 254, 11, 13, 15, platform::Font::k8x8));
  }
}

TEST(CompressE2E, WithTaggedFilesTheCodecDoesNothing) {
  Harness h;
  h.File("D/A.TXT", "a");
  h.File("D/B.TXT", "b");
  h.cwd = h.Path("D");
  const Listing before = List(h.Path("D"));
  RunOk(h, "key T\nscreenshot @before.png\nkey Alt+C\nscreenshot @after.png\nstate @s.json\n");
  const json s = h.State("s.json");
  EXPECT_EQ(s["tagCount"], 1);
  EXPECT_EQ(s["sounds"].back(), 1);  // the press, no question
  EXPECT_EQ(List(h.Path("D")), before);
  EXPECT_EQ(h.Screenshot("after.png").rgb, h.Screenshot("before.png").rgb);
}

TEST(CompressE2E, AnExistingTargetIsNeverReplaced) {
  Harness h;
  h.File("D/DATA.LZW", "code");
  h.File("D/DATA.TMP", "keep me");
  h.File("D/DATA.TXT", "text");
  h.cwd = h.Path("D");
  const Listing before = List(h.Path("D"));
  // UnCompress DATA.LZW (DATA.TMP exists), then Compress DATA.TXT (DATA.LZW exists).
  RunOk(h,
        "key Alt+U\nkey Enter\nstate @u.json\nkey Down\nkey Down\nkey Alt+C\nkey Enter\nstate "
        "@c.json\n");
  EXPECT_EQ(h.State("u.json")["messages"], Names{"DATA.TMP Already Exists!"});
  EXPECT_EQ(h.State("c.json")["messages"], Names{"DATA.LZW Already Exists!"});
  EXPECT_EQ(List(h.Path("D")), before);
}

TEST(CompressE2E, WithTheSafetySwitchOffBothStartAtOnce) {
  Harness h;
  const std::string text = Text(3000, 2);
  h.File("D/DATA.TXT", text);
  h.cwd = h.Path("D");
  // The switch's own question is answered first; then no confirmation comes.
  RunOk(h, "key S\nkey Enter\nstate @off.json\nkey Alt+C\nscreenshot @panel.png\nkey Esc\n");
  EXPECT_EQ(h.State("off.json")["safetySwitch"], false);
  EXPECT_EQ(ReadText(h.Screenshot("panel.png"), 142, 212, 39, 1, platform::Font::k8x8),
            "Compressed output file name is DATA.LZW");
  RunOk(h, "key S\nkey Enter\nkey Alt+U\nstate @u.json\nkey Esc\n");
  EXPECT_EQ(h.Read("D/DATA.TMP"), text);
}

TEST(CompressE2E, WithTheSafetySwitchOffZapIsStillAsked) {
  Harness h;
  UsePkzip(h);
  h.File("D/A.TXT", "a");
  h.File("D/B.TXT", "b");
  h.cwd = h.Path("D");
  // No question before the ZIP name; the Zap question comes all the same.
  RunOk(h,
        "key S\nkey Enter\nkey T\nkey Alt+C\ntype ARCH\nkey Enter\nscreenshot @zap.png\n"
        "key a\nstate @s.json\n");
  EXPECT_EQ(ReadText(h.Screenshot("zap.png"), 285 - 4 * 18, 171, 18, 15, platform::Font::k8x8),
            "Zap! Zipped Files?");
  EXPECT_EQ(List(h.Path("D")).count("A.TXT"), 0u);
  EXPECT_EQ(Archive(h.Path("D/ARCH.ZIP")), (std::map<std::string, uint64_t>{{"A.TXT", 1}}));
  EXPECT_EQ(h.Read("D/B.TXT"), "b");
}

TEST(CompressE2E, ADamagedLzwFileLeavesNothingBehindAndSaysSo) {
  Harness h;
  const std::string text = Text(30000, 5);
  const auto code = compress::LzwCompressBytes(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  // Cut before its end codes, after its first block.
  h.File("D/BAD.LZW", std::string(code.begin(), code.begin() + code.size() - 6));
  h.File("D/EMPTY.LZW", "");
  h.cwd = h.Path("D");
  const Listing before = List(h.Path("D"));
  RunOk(
      h,
      "key Alt+U\nkey Enter\nstate @bad.json\nkey Down\nkey Alt+U\nkey Enter\nstate @empty.json\n");
  EXPECT_EQ(h.State("bad.json")["messages"], Names{"Not UnCompressed: File Cut Short!"});
  EXPECT_EQ(h.State("empty.json")["messages"], Names{"Not UnCompressed: File Cut Short!"});
  EXPECT_EQ(List(h.Path("D")), before);
}

TEST(CompressE2E, AFullDiskLeavesNoHalfWrittenFile) {
  Harness h;
  h.Drive('D');
  SmallDisk disk(h.Path("D/FULL"), 64);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  h.File("D/FULL/NOISE.BIN", Noise(48 * 1024, 3));  // grows when packed: no room for it
  h.cwd = h.Path("D/FULL");
  const Listing before = List(h.Path("D/FULL"));
  RunOk(h, "key Down\nkey Down\nkey Alt+C\nkey Enter\nstate @s.json\n");
  EXPECT_EQ(h.State("s.json")["messages"], Names{"Not Compressed: Disk Full/Denied!"});
  EXPECT_EQ(List(h.Path("D/FULL")), before);
}

TEST(CompressE2E, TheZipNamePromptRefusesDotsAndAnEmptyNameEndsTheCommand) {
  Harness h;
  UsePkzip(h);
  h.File("D/DATA.TXT", "text");
  h.cwd = h.Path("D");
  const Listing before = List(h.Path("D"));
  // A dot brings the prompt back; so, with a chime, does a name that could redirect the
  // archiver's output or pass for one of its options.
  RunOk(h,
        "key Alt+C\nkey Enter\nstate @asked.json\ntype ARCH.ZIP\nkey Enter\n"
        "screenshot @again.png\nstate @dot.json\n"
        "key Alt+C\ntype A>B\nkey Enter\nstate @redirect.json\n"
        "key Alt+C\ntype -V\nkey Enter\nstate @option.json\n"
        "key Alt+C\nkey Enter\nstate @s.json\n");
  EXPECT_EQ(ReadText(h.Screenshot("again.png"), 198, 223, 20, 15, platform::Font::k8x8),
            " Enter ZIP File Name");
  EXPECT_TRUE(h.State("dot.json")["sounds"].empty());
  EXPECT_EQ(h.State("redirect.json")["sounds"], std::vector<int>{3});
  EXPECT_EQ(h.State("option.json")["sounds"], std::vector<int>{3});
  const json s = h.State("s.json");
  EXPECT_TRUE(s["commands"].empty());
  EXPECT_EQ(List(h.Path("D")), before);
}

TEST(CompressE2E, PkzipPacksTheHighlightedFile) {
  Harness h;
  UsePkzip(h);
  h.File("D/DATA.TXT", Text(5000, 4));
  h.cwd = h.Path("D");
  RunOk(h, "key Alt+C\nkey Enter\ntype ARCH\nkey Enter\nstate @s.json\n");
  const json s = h.State("s.json");
  EXPECT_EQ(s["commands"], Names{"PKZIP -a ARCH DATA.TXT > Arcxxsxx.fhw"});
  EXPECT_EQ(s["entries"], (Names{"ARCH.ZIP", "DATA.TXT"}));  // listed again
  EXPECT_EQ(Archive(h.Path("D/ARCH.ZIP")), (std::map<std::string, uint64_t>{{"DATA.TXT", 5000}}));
  EXPECT_FALSE(h.Exists("D/Arcxxsxx.fhw"));
  // The name is offered again; UnCompress unpacks the archive into the current directory.
  fs::remove(h.Path("D/DATA.TXT"));
  RunOk(h, "key Alt+U\nkey Enter\nkey Space\nstate @u.json\n");
  EXPECT_EQ(h.State("u.json")["commands"], Names{"PKUNZIP ARCH.ZIP"});
  EXPECT_EQ(h.Read("D/DATA.TXT"), Text(5000, 4));
}

TEST(CompressE2E, PkunzipKeepsExistingFilesAndSaysWhenItFails) {
  Harness h;
  UsePkzip(h);
  h.File("D/DATA.TXT", Text(5000, 4));
  h.cwd = h.Path("D");
  RunOk(h, "key Alt+C\nkey Enter\ntype ARCH\nkey Enter\n");
  h.File("D/DATA.TXT", "changed since");
  h.File("D/BAD.ZIP", Noise(500, 9));
  const Listing before = List(h.Path("D"));
  // Entries: ARCH.ZIP, BAD.ZIP, DATA.TXT.
  RunOk(h,
        "key Alt+U\nkey Enter\nkey Space\nstate @arch.json\nkey Down\nkey Alt+U\nkey Enter\nkey "
        "Space\n"
        "state @bad.json\n");
  EXPECT_EQ(h.State("arch.json")["messages"], (Names{"Existing Files Kept!", kRelisted}));
  EXPECT_EQ(h.State("bad.json")["messages"], (Names{"PKUNZIP Failed!", kRelisted}));
  EXPECT_EQ(List(h.Path("D")), before);
}

// Three of four files tagged in D:\WORK, the archive ARCH, Zap answered No or Yes.
struct TaggedRun {
  Harness h;
  Listing before;
  json state;
  explicit TaggedRun(const std::string& zapKey) {
    UsePkzip(h);
    h.File("D/WORK/A.TXT", Text(3000, 11));
    h.File("D/WORK/B.TXT", Text(4000, 12));
    h.File("D/WORK/C.TXT", Noise(2000, 13));
    h.File("D/WORK/KEEP.TXT", "not tagged");
    h.cwd = h.Path("D/WORK");
    before = List(h.Path("D/WORK"));
    // Entries: .., ..., A.TXT, B.TXT, C.TXT, KEEP.TXT.
    RunOk(h,
          "key Down\nkey Down\nkey T\nkey Down\nkey T\nkey Down\nkey T\nkey Alt+C\nkey Enter\n"
          "type ARCH\nkey Enter\nkey " +
              zapKey + "\nstate @s.json\n");
    state = h.State("s.json");
  }
};

TEST(CompressE2E, TaggedFilesArePackedThroughTmpAndPutBack) {
  TaggedRun run("c");  // "   No"
  Harness& h = run.h;
  EXPECT_EQ(run.state["commands"], TaggedRunLines());
  EXPECT_EQ(Archive(h.Path("D/WORK/ARCH.ZIP")),
            (std::map<std::string, uint64_t>{{"A.TXT", 3000}, {"B.TXT", 4000}, {"C.TXT", 2000}}));
  Listing after = List(h.Path("D/WORK"));
  after.erase("ARCH.ZIP");
  EXPECT_EQ(after, run.before);  // the files back in place, tmp# and the capture file gone
  EXPECT_EQ(run.state["entries"],
            (Names{"..", "...", "A.TXT", "ARCH.ZIP", "B.TXT", "C.TXT", "KEEP.TXT"}));
  EXPECT_EQ(run.state["tagCount"], 0);
  EXPECT_EQ(run.state["path"], "D:\\WORK");
  EXPECT_EQ(run.state["messages"], Names{kRelisted});
}

TEST(CompressE2E, ZapDeletesThePackedFilesOnly) {
  TaggedRun run("a");  // " Yes"
  Harness& h = run.h;
  EXPECT_EQ(run.state["commands"], TaggedRunLines());
  EXPECT_EQ(Archive(h.Path("D/WORK/ARCH.ZIP")).size(), 3u);
  Listing after = List(h.Path("D/WORK"));
  EXPECT_EQ(after.erase("ARCH.ZIP"), 1u);
  EXPECT_EQ(after, (Listing{{"KEEP.TXT", Summary("not tagged")}}));
  EXPECT_EQ(run.state["entries"], (Names{"..", "...", "ARCH.ZIP", "KEEP.TXT"}));
}

// The archive's entries by name (as stored, code page 437) with their contents.
std::map<std::string, std::string> ArchiveTexts(const std::string& hostPath) {
  std::map<std::string, std::string> out;
  int err = 0;
  zip_t* zip = zip_open(hostPath.c_str(), ZIP_RDONLY, &err);
  EXPECT_NE(zip, nullptr) << hostPath;
  if (!zip) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    std::string& data = out[zip_get_name(zip, index, ZIP_FL_ENC_RAW)];
    zip_file_t* f = zip_fopen_index(zip, index, 0);
    char buffer[4096];
    zip_int64_t n = 0;
    while (f && (n = zip_fread(f, buffer, sizeof buffer)) > 0) data.append(buffer, n);
    if (f) zip_fclose(f);
  }
  zip_discard(zip);
  return out;
}

// Long, blank-holding, case-twin and non-UTF-8 host names go through tmp# and back under
// their own names: with Zap answered No every file is back as it was and the list shows the
// DOS names it showed before; with Yes only the files not tagged are left. The archive holds
// each packed file under the DOS name the list showed, also where tmp# names it otherwise
// (a.txt comes there without A.TXT, the 2024 report without the 2023 one).
TEST(CompressE2E, TaggedFilesTravelUnderTheirHostNames) {
  struct File {
    std::string host, listed;
    bool tagged;
  };
  const std::vector<File> files = {
      {"A.TXT", "A.TXT", false},
      {"a.txt", "A~1.TXT", true},
      {"Annual Report 2023.doc", "ANNUAL~1.DOC", false},
      {"Annual Report 2024.doc", "ANNUAL~2.DOC", true},
      {"Budget 2025.xlsx", "BUDGET~1.XLS", true},
      {"caf\xe9.txt", "CAF_~1.TXT", true},  // Latin-1, no UTF-8
      {"KEEP.TXT", "KEEP.TXT", false},
  };
  for (const char* zapKey : {"c", "a"}) {
    const bool zap = zapKey[0] == 'a';
    SCOPED_TRACE(zap ? "Zap answered Yes" : "Zap answered No");
    Harness h;
    UsePkzip(h);
    for (const File& f : files) h.File("D/WORK/" + f.host, "the text of " + f.host);
    h.cwd = h.Path("D/WORK");
    const Listing before = List(h.Path("D/WORK"));
    RunOk(h, "state @list.json\n");
    const json listed = h.State("list.json")["entries"];
    std::set<size_t> toTag;                     // list positions
    std::map<std::string, std::string> packed;  // listed name -> text
    for (const File& f : files) {
      const auto it = std::find(listed.begin(), listed.end(), f.listed);
      ASSERT_NE(it, listed.end()) << f.listed << " not in " << listed.dump();
      if (!f.tagged) continue;
      toTag.insert(static_cast<size_t>(it - listed.begin()));
      packed[f.listed] = "the text of " + f.host;
    }
    // The cursor starts on the first entry; T tags the entry under it.
    std::string keys;
    size_t at = 0;
    for (size_t index : toTag) {
      for (; at < index; ++at) keys += "key Down\n";
      keys += "key T\n";
    }
    RunOk(h,
          keys + "key Alt+C\nkey Enter\ntype ARCH\nkey Enter\nkey " + zapKey + "\nstate @s.json\n");
    const json s = h.State("s.json");
    EXPECT_EQ(s["messages"], Names{kRelisted});
    EXPECT_EQ(ArchiveTexts(h.Path("D/WORK/ARCH.ZIP")), packed);
    Listing after = List(h.Path("D/WORK"));
    EXPECT_EQ(after.erase("ARCH.ZIP"), 1u);
    Listing expected = before;
    Names entries = listed;
    if (zap) {
      for (const File& f : files) {
        if (!f.tagged) continue;
        expected.erase(f.host);
        entries.erase(std::find(entries.begin(), entries.end(), f.listed));
      }
    }
    EXPECT_EQ(after, expected);  // tmp# and the capture file gone too
    entries.insert(std::upper_bound(entries.begin() + 2, entries.end(), "ARCH.ZIP"), "ARCH.ZIP");
    EXPECT_EQ(s["entries"], entries);
  }
}

// Zap deletes as Delete does: a read-only file is packed but kept, back in its place, and
// the message names it.
TEST(CompressE2E, ZapKeepsAReadOnlyFileInItsPlaceAndSaysSo) {
  Harness h;
  UsePkzip(h);
  const std::string readOnly = h.File("D/WORK/A.TXT", Text(3000, 21));
  h.File("D/WORK/B.TXT", Text(4000, 22));
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
  h.cwd = h.Path("D/WORK");
  RunOk(h,
        "key Down\nkey Down\nkey T\nkey Down\nkey T\nkey Alt+C\nkey Enter\ntype ARCH\n"
        "key Enter\nkey a\nstate @s.json\n");
  const json s = h.State("s.json");
  EXPECT_EQ(s["messages"], (Names{"A.TXT Not Zapped!", kRelisted}));
  EXPECT_EQ(Archive(h.Path("D/WORK/ARCH.ZIP")),
            (std::map<std::string, uint64_t>{{"A.TXT", 3000}, {"B.TXT", 4000}}));
  Listing after = List(h.Path("D/WORK"));
  EXPECT_EQ(after.erase("ARCH.ZIP"), 1u);
  EXPECT_EQ(after, (Listing{{"A.TXT", Summary(Text(3000, 21))}}));
  EXPECT_EQ(fs::status(readOnly).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(s["entries"], (Names{"..", "...", "A.TXT", "ARCH.ZIP"}));
}

// The faults of a tagged run: it stops, the files stay (or go back) where they were, nothing
// is deleted, and a message says what failed.
TEST(CompressE2E, ATaggedRunThatCanNotMakeTmpStopsBeforeMovingAnything) {
  for (bool asFolder : {false, true}) {
    SCOPED_TRACE(asFolder ? "tmp# is a folder" : "tmp# is a file");
    Harness h;
    UsePkzip(h);
    h.File("D/WORK/A.TXT", "a");
    h.File("D/WORK/B.TXT", "b");
    if (asFolder)
      h.File("D/WORK/tmp#/OLD.TXT", "someone's file");
    else
      h.File("D/WORK/tmp#", "a file called tmp#");
    h.cwd = h.Path("D/WORK");
    const Listing before = List(h.Path("D/WORK"));
    // The folder is listed as .TMP# before the files.
    RunOk(h, std::string("key +\nkey Down\nkey Down\n") + (asFolder ? "key Down\n" : "") +
                 "key Alt+C\nkey Enter\ntype ARCH\nkey Enter\nkey a\nstate @s.json\n");
    const json s = h.State("s.json");
    EXPECT_EQ(s["messages"], (Names{"Can't Make tmp#!", kRelisted}));
    EXPECT_EQ(s["commands"], Names{"md tmp#"});
    EXPECT_EQ(List(h.Path("D/WORK")), before);
    if (asFolder) {
      EXPECT_EQ(List(h.Path("D/WORK/tmp#")), (Listing{{"OLD.TXT", Summary("someone's file")}}));
    }
  }
}

TEST(CompressE2E, ATaggedRunInAReadOnlyDirectoryLosesNothing) {
  Harness h;
  UsePkzip(h);
  h.Drive('D');
  SmallDisk disk(h.Path("D/RO"), 256);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  h.File("D/RO/A.TXT", "a");
  h.File("D/RO/B.TXT", "b");
  ASSERT_TRUE(disk.MakeReadOnly());
  h.cwd = h.Path("D/RO");
  const Listing before = List(h.Path("D/RO"));
  RunOk(h,
        "key +\nkey Down\nkey Down\nkey Alt+C\nkey Enter\ntype ARCH\nkey Enter\nkey a\n"
        "state @s.json\n");
  EXPECT_EQ(h.State("s.json")["messages"], (Names{"Can't Make tmp#!", kRelisted}));
  EXPECT_EQ(List(h.Path("D/RO")), before);
}

TEST(CompressE2E, AnArchiverThatFailsPutsEveryFileBack) {
  Harness h;
  UsePkzip(h);
  h.Drive('D');
  SmallDisk disk(h.Path("D/FULL"), 96);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  // Random data does not shrink: the archive needs more room than is left.
  for (const char* name : {"A.BIN", "B.BIN", "C.BIN"})
    h.File(std::string("D/FULL/") + name, Noise(24 * 1024, name[0]));
  h.cwd = h.Path("D/FULL");
  const Listing before = List(h.Path("D/FULL"));
  RunOk(h,
        "key +\nkey Down\nkey Down\nkey Alt+C\nkey Enter\ntype ARCH\nkey Enter\nkey a\n"
        "state @s.json\n");
  const json s = h.State("s.json");
  EXPECT_EQ(s["messages"], (Names{"PKZIP Failed! Files Kept.", kRelisted}));
  EXPECT_EQ(List(h.Path("D/FULL")), before);  // all three back, no archive, no tmp#
  EXPECT_EQ(s["entries"], (Names{"..", "...", "A.BIN", "B.BIN", "C.BIN"}));
}

}  // namespace
}  // namespace e2e
