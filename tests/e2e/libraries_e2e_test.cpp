// What the binaries map when they start: a headless run, the command interpreter and the LZW
// tool load neither the window's libraries (SDL, the audio and display clients, the FM
// emulator) nor the printing library, and few libraries in all. The dynamic loader's own
// account of every object it loads (LD_DEBUG=files) is read after each run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "e2e/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The libraries loaded by a shell command line run with the loader's file log into `logDir`:
// the names of every object it made a link map for (dlopen'ed ones included).
std::set<std::string> LoadedBy(const std::string& commandLine, const std::string& logDir,
                               int& status) {
  fs::create_directories(logDir);
  const std::string run = "LD_DEBUG=files LD_DEBUG_OUTPUT='" + logDir + "/ld' " + commandLine +
                          " >/dev/null 2>&1 </dev/null";
  status = std::system(run.c_str());
  std::set<std::string> names;
  for (const fs::directory_entry& log : fs::directory_iterator(logDir)) {
    std::ifstream in(log.path());
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find("file=");
      if (at == std::string::npos || line.find("generating link map") == std::string::npos)
        continue;
      const size_t end = line.find(" [", at);
      names.insert(fs::path(line.substr(at + 5, end - at - 5)).filename().string());
    }
  }
  return names;
}

// None of the window's or the printer's libraries, and at most 25 objects with the loader.
void ExpectFewLibraries(const std::set<std::string>& loaded, const std::string& what) {
  ASSERT_FALSE(loaded.empty()) << what << ": the loader logged nothing";
  for (const std::string& name : loaded) {
    for (const char* unwanted : {"SDL", "asound", "pulse", "X11", "xcb", "wayland", "adplug",
                                 "cups", "decor", "drm", "tessaron-window"})
      EXPECT_EQ(name.find(unwanted), std::string::npos) << what << " loads " << name;
  }
  EXPECT_LE(loaded.size() + 1, 25u) << what << " loads " << loaded.size() << " libraries";
}

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

TEST(LibrariesE2E, AHeadlessRunTheInterpreterAndTheLzwToolLoadNeitherWindowNorPrinting) {
  Harness h;
  h.File("C/DATA.TXT", std::string(5000, 'x'));
  h.File("script.txt", "key Down\nstate " + h.Path("s.json") + "\n");
  int status = -1;
  const std::set<std::string> headless =
      LoadedBy(Quoted(TS_BINARY_DIR "/tsfile") + " --headless --no-sound --script " +
                   Quoted(h.Path("script.txt")) + " --config " + Quoted(h.Path("none.ini")) +
                   " --drive " + Quoted("C=" + h.Path("C")),
               h.Path("log-tsfile"), status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(h.Exists("s.json"));  // the run got as far as its script's end
  ExpectFewLibraries(headless, "tsfile --headless");

  const std::set<std::string> shell =
      LoadedBy(Quoted(TS_BINARY_DIR "/tscommand") + " --drive " + Quoted("C=" + h.Path("C")) +
                   " /C " + Quoted("COPY C:\\DATA.TXT C:\\COPY.TXT"),
               h.Path("log-tscommand"), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(h.Read("C/COPY.TXT"), std::string(5000, 'x'));
  ExpectFewLibraries(shell, "tscommand");

  const std::set<std::string> lzw =
      LoadedBy(Quoted(TS_BINARY_DIR "/tslzw") + " " + Quoted(h.Path("C/DATA.TXT")) + " " +
                   Quoted(h.Path("C/DATA.LZW")),
               h.Path("log-tslzw"), status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(h.Exists("C/DATA.LZW"));
  ExpectFewLibraries(lzw, "tslzw");
}

}  // namespace
}  // namespace e2e
