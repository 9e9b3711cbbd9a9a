// Fuzz target of the command interpreter: the input is a batch file, run on two scratch drives
// with a few files, its console answering "Y" to the first question. Whatever the lines do
// (the internal commands, the archive companions, redirections, CALL and COMMAND /C), nothing
// may crash or leave the drives: the configuration file beside them is the only file outside
// them that may change (LABEL writes it).
//
// Lines that could start another batch file or a host program are not run: such an input is
// skipped whole. Batch files starting each other may loop for ever, as on DOS, and host
// programs are outside the program. Other names end in "Bad command or file name" or in the
// message that no emulator runs DOS program files.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "dos/config.h"
#include "dos/dos.h"
#include "dos/shell/commands.h"
#include "dos/shell/console.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/parse.h"
#include "fuzz_support.h"

namespace {

std::vector<fuzz::Seed> Seeds() {
  return {
      {"files",
       "@ECHO OFF\r\nCD \\WORK\r\nCOPY A.TXT B.TXT\r\nREN B.TXT C.TXT\r\nTYPE C.TXT\r\n"
       "MD NEW\r\nCOPY *.TXT NEW\r\nDIR NEW > LIST.TXT\r\nDEL NEW\r\nRD NEW\r\n"},
      {"archives",
       "cd\\WORK\nPKZIP ALL.ZIP *.*\nPKZIP -v ALL.ZIP\nMD OUT\nPKUNZIP -o ALL.ZIP OUT\\\n"
       "PKUNZIP -t ALL.ZIP\nDHIDE A.TXT\nDSHOW A.TXT\nD:\nDIR\n"},
      {"lines",
       "echo on\n:label\necho. hello >> C:\\LOG.TXT\nCALL ECHO called\n"
       "COMMAND /C ECHO inner\nLABEL D: WORKDISK\nPATH C:\\WORK\nREM \"quoted | text\"\n"
       "TYPE < C:\\WORK\\A.TXT\nEXIT\nECHO not reached\x1a"
       "ECHO after the end\n"},
  };
}

bool IsDriveOnly(const std::string& name) {
  return name.size() == 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

// True when running the line could look for a batch file or start a host program.
bool MayStartProgram(std::string_view line) {
  const shell::ParsedLine p = shell::ParseCommandLine(line);
  if (!p.error.empty() || p.name.empty() || p.name[0] == ':') return false;
  if (IsDriveOnly(p.name) && p.args.empty()) return false;
  if (shell::SameName(p.name, "CALL")) return MayStartProgram(p.tail);
  if (shell::IsInternalCommandName(p.name)) return false;
  const std::string base = shell::NamePart(p.name);
  const std::string stem = shell::StemOf(base), ext = shell::ExtensionOf(base);
  const bool programName = ext.empty() || ext == "EXE" || ext == "COM";
  if (shell::SameName(stem, "COMMAND") && (ext.empty() || ext == "COM")) {
    if (p.args.empty() || !shell::SameName(p.args[0], "/C")) return true;
    const size_t at = p.tail.find_first_not_of(" \t");
    return MayStartProgram(std::string_view(p.tail).substr(at + 2));
  }
  if (programName && shell::FindCompanion(stem)) return false;
  // Only a name without an extension or with .BAT can find a batch file; a host program is
  // looked for on a PATH that holds none, and .EXE and .COM files have no emulator here.
  return ext.empty() || ext == "BAT";
}

// The batch file's lines as the interpreter reads them.
bool MayStartPrograms(std::string text) {
  const size_t eof = text.find('\x1a');
  if (eof != std::string::npos) text.resize(eof);
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (MayStartProgram(line)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchDir scratch;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (MayStartPrograms(text)) return -1;  // not kept in the corpus

  scratch.Reset({"C/WORK/SUB", "D/WORK"}, {{"C/TESSARON/FUZZ.BAT", text},
                                           {"C/WORK/A.TXT", "first file\r\n"},
                                           {"C/WORK/SUB/B.TXT", std::string(3000, 'b')},
                                           {"D/README.TXT", "read me"}});
  dos::Config config;
  config.drives['C'] = (scratch.root() / "C").string();
  config.drives['D'] = (scratch.root() / "D").string();
  config.lpt1 = "none";
  config.path = (scratch.root() / "tessaron.ini").string();
  if (!dos::WriteConfig(config.path, config).empty()) std::abort();

  dos::Dos dos(config);
  shell::StringConsole console("Y\r\n");
  shell::Interpreter in(dos, config, console,
                        {"PATH=/nonexistent", "SHELL=/nonexistent", "HOME=/nonexistent"});
  in.programs.clear();
  shell::RunBatch(in, "C:\\TESSARON\\FUZZ.BAT");
  if (in.batchDepth != 0) std::abort();
  for (const auto& e : fuzz::fs::directory_iterator(scratch.root())) {
    const std::string name = e.path().filename().string();
    if (name != "C" && name != "D" && name != "tessaron.ini") std::abort();
  }
  return 0;
}
