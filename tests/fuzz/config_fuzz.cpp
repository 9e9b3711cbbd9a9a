// Fuzz target of the configuration file. Any text either parses or is refused with
// ConfigError. A configuration that parses must survive what the program writes back: the
// whole file written at the first run reads back the same (or is not written when a line
// would not read back), and LABEL's rewrite of one label leaves a file that reads back
// the same but for that label.

#include <cstdint>
#include <cstdlib>

#include "dos/config.h"
#include "fuzz_support.h"

namespace {

bool Same(const dos::Config& a, const dos::Config& b) {
  return a.drives == b.drives && a.labels == b.labels && a.floppyCount == b.floppyCount &&
         a.programs == b.programs && a.shellPath == b.shellPath && a.lpt1 == b.lpt1 &&
         a.saverMinutes == b.saverMinutes && a.vga == b.vga && a.linksOutside == b.linksOutside;
}

std::vector<fuzz::Seed> Seeds() {
  return {
      {"full",
       "; comment\n[drives]\nC = /tmp/c\nD = d\nA = ~/floppy\n\n[floppies]\ncount = 1\n\n"
       "[labels]\nC = MY DISK\nD = \xc3\xa9t\xc3\xa9\n\n[programs]\nLIST = less %*\n"
       ".EXE = dosbox %*\n\n[shell]\npath = C:\\TESSARON;C:\\\n\n[printer]\n"
       "lpt1 = file:/tmp/lpt1.txt\n\n[screen]\nsaver_minutes = 5\nvga = no\n\n[links]\n"
       "D = outside\n"},
      {"indented_label", "[labels]\nC =   TWO IN\nD :x=  y\n"},
      {"crlf", "[drives]\r\nc=/tmp\r\n[labels]\r\nc = X ;note\r\n# end\r\n"},
      {"bad", "[drives]\nC\nQQ = /x\n[nothing]\nkey = 1\n[floppies]\ncount = 9\n"},
      {"twice", "[Drives]\nC = /a\nc = /b\n  [labels]\n  C = A\n"},
      {"labels_last", "[labels]\nD = OLD\n[drives]\nC = /tmp\n"},
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchDir scratch;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = (scratch.root() / "tessaron.ini").string();
  dos::Config parsed;
  try {
    parsed = dos::ParseConfig(text, path);
  } catch (const dos::ConfigError&) {
    return 0;
  }
  (void)dos::CheckDrives(parsed);

  scratch.Reset({}, {});
  const std::string written = dos::WriteConfig(path, parsed);
  if (written.empty()) {
    if (!Same(dos::LoadConfig(path), parsed)) std::abort();
  } else if (written.find("would be longer than") == std::string::npos &&
             written.find("would read back cut") == std::string::npos) {
    std::abort();  // only a line that would not read back keeps the file from being written
  }

  scratch.Reset({}, {{"tessaron.ini", text}});
  if (!dos::SaveLabel(path, 'c', "NEW LABEL").empty()) std::abort();
  dos::Config expected = parsed;
  expected.labels['C'] = "NEW LABEL";
  if (!Same(dos::LoadConfig(path), expected)) std::abort();
  if (!dos::SaveLabel(path, 'C', "").empty()) std::abort();
  expected.labels.erase('C');
  if (!Same(dos::LoadConfig(path), expected)) std::abort();
  return 0;
}
