// The installed program: `cmake --install` into a temporary prefix puts every file where a
// desktop and man look for it and their validators accept them, the installed programs tell
// their version and run with the source tree out of reach, and the Debian package holds the
// same files under /usr and names the libraries they need.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "app/window_icon.h"
#include "e2e/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Each fixture test starts from a new `cmake --install` run and then looks at the result from one
// side: the files and their validators, the man pages against `--help`, or the programs at work.
// The package test stands apart and builds its own .deb from the build tree. The tests loop over
// `kPrograms`, so a name added there must come with a binary, a gzipped man page and a `--version`
// answer. Checks that need an outside tool or a kernel feature skip where it is absent, after the
// checks that do without it.
const std::vector<std::string> kPrograms = {"tsfile", "tessaron", "tscommand", "tslzw"};
const std::vector<int> kIconSizes = {32, 48, 64, 128, 256};
const std::string kAppId = TS_APP_ID;

// Walks PATH in order, as a shell would, but passes over empty entries. An unset PATH counts as an
// empty one, so the answer is then false.
bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

// The lines of a file (or of a command's output) that hold `word`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& word) {
  // The word may stand anywhere in a line: "Exec=" would also pick up a "TryExec=" line. Callers
  // that compare the whole list therefore demand exactly one such line with exactly that text.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(word) != std::string::npos) lines.push_back(line);
  return lines;
}

// Every "--word" of a text (lower-case letters and inner hyphens).
std::set<std::string> LongOptions(const std::string& text) {
  std::set<std::string> options;
  // The bounds check lets the scan below look one or two places ahead without passing the end of
  // the text.
  const auto letter = [&](size_t i) { return i < text.size() && text[i] >= 'a' && text[i] <= 'z'; };
  for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    if (!letter(at + 2)) continue;
    // A hyphen is taken only when a letter follows it: "--no-net," gives "--no-net", and
    // "--open=%f" gives "--open".
    size_t end = at + 2;
    while (letter(end) || (end < text.size() && text[end] == '-' && letter(end + 1))) ++end;
    options.insert(text.substr(at, end - at));
  }
  return options;
}

class InstallE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = h_.Path("prefix");
    const RunResult r = h_.Command({"cmake", "--install", TS_BINARY_DIR, "--prefix", prefix_});
    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with a
    // half-filled prefix.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  std::string Installed(const std::string& rel) const { return prefix_ + "/" + rel; }

  Harness h_;
  std::string prefix_;
};

TEST_F(InstallE2E, PutsEveryFileWhereTheDesktopLooksAndTheValidatorsPassThem) {
  for (const std::string& program : kPrograms) {
    EXPECT_EQ(::access(Installed("bin/" + program).c_str(), X_OK), 0) << program;
    EXPECT_TRUE(fs::is_regular_file(Installed("share/man/man1/" + program + ".1.gz"))) << program;
  }
  EXPECT_TRUE(fs::is_regular_file(Installed("lib/tessaron/tessaron-window.so")));
  EXPECT_TRUE(fs::is_regular_file(Installed("share/tessaron/THelp.fhw")));
  EXPECT_TRUE(fs::is_regular_file(Installed("share/tessaron/C/DOCS/LETTER.TXT")));
  EXPECT_TRUE(fs::is_regular_file(Installed("share/doc/tessaron/copyright")));
  for (const char* shot : {"main-screen.png", "help.png"}) {
    const Image image = LoadPng(Installed(std::string("share/tessaron/screenshots/") + shot));
    EXPECT_EQ(image.width, 640) << shot;
    EXPECT_EQ(image.height, 350) << shot;
  }

  // The icons are the window's own icon at each size, pixel for pixel (the transparent
  // ground reads as black).
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    const std::string n = std::to_string(size);
    const Image icon =
        LoadPng(Installed("share/icons/hicolor/" + n + "x" + n + "/apps/tessaron.png"));
    const platform::WindowOptions::Icon expected = app::WindowIcon(size);
    // The loop below reads both images up to `size - 1` each way, so a wrong size has to end the
    // test here.
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    int differ = 0, folder = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const uint32_t p = expected.argb[static_cast<size_t>(y) * size + x];
        // The top byte is the alpha. Where it is not zero the other three are the colour:
        // 0xFF102030 becomes red 0x10, green 0x20, blue 0x30.
        const Rgb rgb = p >> 24 ? Rgb{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)} : Rgb{};
        // Mismatches are counted and reported once, instead of one failure for each pixel.
        differ += icon.At(x, y) != rgb;
        folder += p >> 24 != 0;
      }
    EXPECT_EQ(differ, 0);
    // Two blank images would also agree pixel for pixel. At size 48 more than 288 of the 2304
    // pixels must be non-transparent.
    EXPECT_GT(folder, size * size / 8);  // the folder, not a few stray pixels
  }

  const std::string desktop = Installed("share/applications/" + kAppId + ".desktop");
  // `Read` takes a path relative to the harness folder, while the validator further down needs the
  // full one in `desktop`.
  const std::string entry = h_.Read("prefix/share/applications/" + kAppId + ".desktop");
  // It starts the launcher (so that a full-memory exit works from the menu), in the folder
  // the desktop opens with it.
  EXPECT_EQ(LinesWith(entry, "Exec="), (std::vector<std::string>{"Exec=tessaron --open=%f"}));
  EXPECT_EQ(LinesWith(entry, "Icon="), (std::vector<std::string>{"Icon=tessaron"}));
  EXPECT_EQ(LinesWith(entry, "MimeType="), (std::vector<std::string>{"MimeType=inode/directory;"}));
  EXPECT_EQ(LinesWith(entry, "Categories=").size(), 1u);
  EXPECT_EQ(LinesWith(entry, "FileManager;").size(), 1u);
  const std::string metainfo = Installed("share/metainfo/" + kAppId + ".metainfo.xml");
  const std::string component = h_.Read("prefix/share/metainfo/" + kAppId + ".metainfo.xml");
  EXPECT_EQ(LinesWith(component, ">" + kAppId + ".desktop</launchable>").size(), 1u);
  // The closing quote belongs to the search: without it version 1.2 would also be found in "1.20".
  EXPECT_EQ(LinesWith(component, "<release version=\"" TS_PROJECT_VERSION "\"").size(), 1u);

  // The skip stands after the file checks, so these count even on a machine without the
  // validators.
  if (!OnPath("desktop-file-validate") || !OnPath("appstreamcli"))
    GTEST_SKIP() << "desktop-file-validate or appstreamcli is not installed";
  RunResult r = h_.Command({"desktop-file-validate", desktop});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The validator can print warnings and still end with status 0, so its output must be empty too.
  EXPECT_EQ(r.out + r.err, "");
  r = h_.Command({"appstreamcli", "validate", "--no-net", metainfo});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST_F(InstallE2E, ManPagesRenderWithoutAWarningAndNameEveryOptionOfTheHelp) {
  if (!OnPath("man")) GTEST_SKIP() << "man is not installed";
  // In a UTF-8 locale man may print a hyphen as another character, which `LongOptions` would not
  // see as part of "--".
  h_.env["LANG"] = "C";
  h_.env["MANWIDTH"] = "250";  // no option broken over two lines
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    const RunResult page =
        h_.Command({"man", "--warnings", "-l", Installed("share/man/man1/" + program + ".1.gz")});
    EXPECT_EQ(page.status, 0);
    // man reports formatting warnings on standard error, and they need not change its status.
    EXPECT_EQ(page.err, "");
    // The launcher hands --help on to tsfile; its own options are the README's.
    const std::set<std::string> options =
        program == "tessaron"
            ? std::set<std::string>{"--tsfile", "--open", "--version"}
            : LongOptions(h_.Command({Installed("bin/" + program), "--help"}).out);
    // Without this an empty or failed `--help` would leave the loop below nothing to check, and
    // the test would pass.
    EXPECT_GE(options.size(), 2u);
    const std::set<std::string> documented = LongOptions(page.out);
    for (const std::string& option : options) {
      if (option == "--help") continue;
      EXPECT_TRUE(documented.count(option)) << option;
    }
  }
}

TEST_F(InstallE2E, InstalledProgramsTellTheirVersionAndRunWithTheSourceTreeOutOfReach) {
  const bool fromGit = fs::exists(TS_SOURCE_DIR "/.git");
  for (const std::string& program : kPrograms) {
    const RunResult r = h_.Command({Installed("bin/" + program), "--version"});
    EXPECT_EQ(r.status, 0) << program;
    // `rfind` from position 0 can only match at the start, so the output must begin with the name
    // and version; more may follow.
    EXPECT_EQ(r.out.rfind(program + " " TS_PROJECT_VERSION, 0), 0u) << r.out;
    // This holds both ways: a tree without .git must not show a commit.
    EXPECT_EQ(r.out.find("(git ") != std::string::npos, fromGit) << r.out;
  }
  const std::string version = h_.Command({Installed("bin/tsfile"), "--version"}).out;
  if (fromGit) {
    const RunResult head =
        h_.Command({"git", "-C", TS_SOURCE_DIR, "rev-parse", "--short=12", "HEAD"});
    if (head.status == 0) {
      // git may print more than 12 digits to keep the hash unique, and ends with a newline;
      // `substr` cuts off both.
      EXPECT_NE(version.find("(git " + head.out.substr(0, 12)), std::string::npos) << version;
    }
  }

  // A first run of the installed program lays out drive C: from the installed data, not from
  // the source tree it was built from (which is still there).
  h_.passDrives = false;
  // HOME and both XDG folders move into the harness folder, so the run finds no settings or data
  // of the real user.
  h_.env["HOME"] = h_.Dir("home");
  h_.env["XDG_CONFIG_HOME"] = h_.Path("home/config");
  h_.env["XDG_DATA_HOME"] = h_.Path("home/data");
  h_.tsfile = Installed("bin/tsfile");
  // This marker is written after the install, into the prefix alone. Finding it in the new drive
  // C: shows where the data was copied from.
  h_.File("prefix/share/tessaron/C/INSTALL.TXT", "from the prefix");
  RunResult r = h_.Run("state " + h_.Path("s.json") + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(h_.Read("home/data/tessaron/C/INSTALL.TXT"), "from the prefix");

  // Again with the source and build folders hidden behind empty ones in a mount namespace of
  // its own.
  const RunResult probe = h_.Command({"unshare", "--mount", "--map-root-user", "true"});
  // Mounting takes root rights, which `--map-root-user` gives inside a new user namespace. Some
  // systems and containers forbid that, so a harmless `true` tries it first.
  if (probe.status != 0) GTEST_SKIP() << "no mount namespace here: " << probe.err;
  // The drive C: of the run before must go, or its files would satisfy the checks below without a
  // second first run.
  fs::remove_all(h_.Path("home"));
  h_.Dir("home");
  // For `sh -c` the first word after the script is `$0` and the next `$1`: the build and source
  // folders. `shift` drops `$1` and leaves in `$@` the command to run. Mounting over the source
  // folder first would hide a build folder inside it, and the second mount would find no such
  // path.
  h_.wrapper = {"unshare",
                "--mount",
                "--map-root-user",
                "sh",
                "-c",
                "mount -t tmpfs none \"$0\" && mount -t tmpfs none \"$1\" && shift && "
                "exec \"$@\"",
                TS_BINARY_DIR,
                TS_SOURCE_DIR};  // the build folder first: it may lie inside
  r = h_.Run("state " + h_.Path("s.json") + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json state = h_.State("s.json");
  EXPECT_EQ(state["path"], "C:\\TESSARON");
  const std::vector<std::string> entries = state["entries"];
  EXPECT_NE(std::find(entries.begin(), entries.end(), "THELP.FHW"), entries.end());
  EXPECT_EQ(h_.Read("home/data/tessaron/C/DOCS/LETTER.TXT"),
            h_.Read("prefix/share/tessaron/C/DOCS/LETTER.TXT"));
  // THelp.fhw is installed beside the C folder, not in it, so the first run has to place it in
  // C:\TESSARON itself.
  EXPECT_EQ(h_.Read("home/data/tessaron/C/TESSARON/THelp.fhw"),
            h_.Read("prefix/share/tessaron/THelp.fhw"));
}

TEST(PackageE2E, DebianPackageHoldsTheProgramUnderUsrAndNamesItsLibraries) {
#ifdef TS_SANITIZED
  GTEST_SKIP() << "the package of a sanitizer build repeats the plain build's";
#endif
  for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  Harness h;
  const std::string out = h.Dir("package");
  RunResult r =
      h.Command({"cpack", "-G", "DEB", "--config", TS_BINARY_DIR "/CPackConfig.cmake", "-B", out});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string deb;
  for (const fs::directory_entry& e : fs::directory_iterator(out))
    if (e.path().extension() == ".deb") deb = e.path().string();
  ASSERT_NE(deb, "");
  // The underscore after the version ends it, so a longer version number does not match.
  EXPECT_EQ(fs::path(deb).filename().string().rfind("tessaron_" TS_PROJECT_VERSION "_", 0), 0u);

  r = h.Command({"dpkg-deb", "--contents", deb});
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> files;
  std::istringstream listing(r.out);
  for (std::string line; std::getline(listing, line);) {
    const size_t at = line.find(" ./");
    if (at == std::string::npos) continue;
    // Keeps the path from its "./" on. A line ending in " ./usr/bin/tsfile" gives
    // "./usr/bin/tsfile", stored below without the dot as "/usr/bin/tsfile".
    const std::string path = line.substr(at + 1);
    EXPECT_TRUE(path == "./" || path.rfind("./usr/", 0) == 0) << path;
    files.insert(path.substr(1));
  }
  std::vector<std::string> expected = {
      "/usr/share/applications/" + kAppId + ".desktop",
      "/usr/share/metainfo/" + kAppId + ".metainfo.xml",
      "/usr/share/tessaron/THelp.fhw",
      "/usr/lib/tessaron/tessaron-window.so",
      "/usr/share/doc/tessaron/copyright",
      "/usr/share/icons/hicolor/48x48/apps/tessaron.png",
  };
  for (const std::string& program : kPrograms) {
    expected.push_back("/usr/bin/" + program);
    expected.push_back("/usr/share/man/man1/" + program + ".1.gz");
  }
  // Only absence fails here; the package may hold more files than these.
  for (const std::string& file : expected) EXPECT_TRUE(files.count(file)) << file;

  r = h.Command({"dpkg-deb", "--field", deb, "Depends"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Parts of names are enough, since Debian library packages carry a version in theirs, as in
  // libsdl2-2.0-0.
  for (const char* library :
       {"libsdl2", "libvterm", "libadplug", "libzip", "libcups", "libpng", "libinih"})
    EXPECT_NE(r.out.find(library), std::string::npos) << library << " in " << r.out;

  r = h.Command({"lintian", "--fail-on", "error", deb});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(LinesWith(r.out, "E: "), std::vector<std::string>{}) << r.out;
}

}  // namespace
}  // namespace e2e
