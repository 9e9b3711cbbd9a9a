#include "dos/shell/interpreter.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "dos/names.h"
#include "dos/printer.h"
#include "dos/shell/commands.h"
#include "dos/shell/host_program.h"
#include "dos/shell/shell_start.h"
#include "dos/shell/zip_sources.h"

namespace shell {

int RunCalledLine(Interpreter& in, std::string_view line, Io& io);

namespace {

int Execute(Interpreter& in, const ParsedLine& p, Io& io);

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t begin = text.find_first_not_of(" \t", pos);
    if (begin == std::string_view::npos) break;
    size_t end = text.find_first_of(" \t", begin);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(begin, end - begin));
    pos = end;
  }
  return out;
}

std::vector<std::string> SplitPathList(std::string_view list) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t end = list.find(';', pos);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = list.substr(pos, end - pos);
    if (!item.empty()) out.emplace_back(item);
    pos = end + 1;
  }
  return out;
}

void SetProgram(std::vector<std::pair<std::string, std::string>>& programs, const std::string& name,
                const std::string& words) {
  std::string key = dos::UpperDos(name);
  for (auto& entry : programs) {
    if (entry.first == key) {
      entry.second = words;
      return;
    }
  }
  programs.emplace_back(key, words);
}

std::string DefaultEditor(const std::vector<std::string>& env) {
  for (const char* var : {"VISUAL", "EDITOR"}) {
    std::string value = EnvValue(env, var);
    if (!SplitWords(value).empty()) return value;
  }
  return FindOnHostPath("nano", env).empty() ? "vi" : "nano";
}

bool IsDriveOnly(std::string_view a) {
  return a.size() == 2 && a[1] == ':' && std::isalpha(static_cast<unsigned char>(a[0]));
}

bool IsProgramExtension(const std::string& ext) {
  return ext.empty() || ext == "EXE" || ext == "COM";
}

// ---- Redirections ----

bool IsDevice(std::string_view path, std::string_view device) {
  std::string name = NamePart(path);
  return SameName(StemOf(name), device);
}

int CloseOnExec(int fd) {
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

// The DOS device a redirection names ("NUL", "C:\\X\\PRN.TXT" ...), or "" for a file.
std::string DeviceOf(std::string_view path) {
  if (path.size() > 2 && path.back() == ':') path.remove_suffix(1);  // "PRN:"
  for (const char* device :
       {"CON", "NUL", "PRN", "LPT1", "AUX", "COM1", "COM2", "COM3", "COM4", "LPT2", "LPT3"})
    if (IsDevice(path, device)) return device;
  return "";
}

// Output redirected over a file (">", not ">>") goes to a temporary of the interpreter's own
// beside it, which takes the file's place when the command is over: a command that fails to
// write (a full disk) leaves the old file as it was, and a new file appears only whole. A
// link is written through where it stands, as before.
constexpr std::string_view kOutputTemporary = ".tsout-";

int OpenReplacingOutput(Interpreter& in, const std::string& path, Io& io) {
  const dos::Resolved target = in.dos.Resolve(path);
  if ((target.error != 0 && target.error != dos::kFileNotFound) || target.isDirectory ||
      in.dos.CheckWriteTarget(target) != 0)
    return -1;
  struct stat st {};
  const bool exists = ::lstat(target.hostPath.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return 0;  // a link: written in place
  const std::string folder = target.hostPath.substr(0, target.hostPath.rfind('/'));
  RemoveStaleTemporaries(folder, kOutputTemporary);
  std::string temp;
  const int fd = MakeHeldTemporary(folder, kOutputTemporary, temp);
  if (fd < 0) return -1;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, exists ? st.st_mode & 07777 : 0666 & ~mask) != 0 && errno != EPERM &&
      errno != ENOTSUP) {
    ::close(fd);
    ::unlink(temp.c_str());
    return -1;
  }
  dos::Dos& dos = in.dos;
  const std::string final = target.hostPath;
  io.SetOutput(CloseOnExec(fd), [&dos, temp, final, exists](bool whole) -> std::string {
    // The old contents go only once the new ones are on disk; a new name never replaces
    // what may have appeared there meanwhile.
    const bool placed = whole && (exists ? ::rename(temp.c_str(), final.c_str())
                                         : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD,
                                                       final.c_str(), RENAME_NOREPLACE)) == 0;
    if (!placed) {
      ::unlink(temp.c_str());
      return whole ? "File creation error" : "";  // a failed write was told already
    }
    dos.NoteHostChange(final);
    return "";
  });
  return 1;
}

// Opens the redirections into `io`; false (with the message printed) when one fails. The DOS
// device names never make a file: NUL discards (and reads as empty), PRN and LPT1 go to the
// printer, CON is the console; the serial ports and the other printer ports are not there.
bool OpenRedirections(Interpreter& in, const ParsedLine& p, Io& io) {
  for (const Redirection& r : p.redirections) {
    bool input = r.kind == Redirection::Kind::kInput;
    std::string device = DeviceOf(r.path);
    if (device == "CON") {
      input ? io.SetInput(-1) : io.SetOutput(-1);
      continue;
    }
    if (device == "NUL") {
      int fd = ::open("/dev/null", (input ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
      input ? io.SetInput(fd) : io.SetOutput(fd);
      continue;
    }
    if ((device == "PRN" || device == "LPT1") && !input) {
      if (io.SetPrinterOutput(in.dos.printer())) continue;
    }
    if (!device.empty()) {
      io.Line("Device " + device + " is not available");
      return false;
    }
    if (!input && r.kind != Redirection::Kind::kAppend) {
      const int opened = OpenReplacingOutput(in, r.path, io);
      if (opened < 0) {
        io.Line("File creation error");
        return false;
      }
      if (opened > 0) continue;
    }
    int flags =
        input ? O_RDONLY
              : O_WRONLY | O_CREAT | (r.kind == Redirection::Kind::kAppend ? O_APPEND : O_TRUNC);
    int fd = -1;
    int err = in.dos.OpenFile(r.path, flags, fd);
    if (err != 0) {
      io.Line(input ? "File not found - " + r.path : std::string("File creation error"));
      return false;
    }
    input ? io.SetInput(CloseOnExec(fd)) : io.SetOutput(CloseOnExec(fd));
  }
  return true;
}

// ---- Host programs ----

// Arguments naming existing DOS files or directories become their absolute host paths (which
// can not be mistaken for an option either); a path with a drive or directory whose folder
// exists becomes the host path of the file to create; DOS wildcards become the matching
// files. Anything else is passed as written.
std::vector<std::string> TranslateArguments(dos::Dos& dos, const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& a : args) {
    if (a.empty()) {
      out.push_back(a);
      continue;
    }
    if (dos::HasWildcards(NamePart(a)) && a[0] != '-' && a[0] != '/') {
      std::vector<Match> matches;
      MatchFiles(dos, a, matches);
      for (const Match& m : matches) out.push_back(dos.Resolve(m.dosPath).hostPath);
      if (matches.empty()) out.push_back(a);
      continue;
    }
    dos::Resolved r = dos.Resolve(a);
    bool hasPath = a.find_first_of("\\:") != std::string::npos;
    if (r.error == 0 || (r.error == dos::kFileNotFound && hasPath))
      out.push_back(r.hostPath);
    else
      out.push_back(a);
  }
  return out;
}

int RunHost(Interpreter& in, std::vector<std::string> argv, Io& io, std::vector<std::string> env) {
  dos::Resolved here = in.dos.Resolve(CurrentPath(in.dos));
  if (here.error != 0) {
    io.Line(ErrorText(here.error));
    return kStatusFailed;
  }
  HostCommand command{std::move(argv), here.hostPath, std::move(env)};
  std::string error;
  int status = RunHostProgram(command, in.console, io.inFd(), io.outFd(), error);
  // The program may have changed anything on the drives.
  in.dos.InvalidateCache();
  if (status < 0) {
    io.Line("Cannot run " + command.argv[0] + ": " + error);
    return 126;
  }
  return status;
}

int RunHost(Interpreter& in, std::vector<std::string> argv, Io& io) {
  return RunHost(in, std::move(argv), io, in.env);
}

int BadCommand(Io& io) {
  io.Line("Bad command or file name");
  return kStatusNotFound;
}

// Runs the program words of a [programs] entry with the DOS arguments.
int RunMapped(Interpreter& in, const std::string& words, const std::vector<std::string>& args,
              Io& io) {
  std::vector<std::string> tmpl = SplitWords(words);
  if (tmpl.empty()) return BadCommand(io);
  std::vector<std::string> translated = TranslateArguments(in.dos, args);
  std::vector<std::string> argv;
  bool placed = false;
  for (const std::string& w : tmpl) {
    if (w == "%*") {
      argv.insert(argv.end(), translated.begin(), translated.end());
      placed = true;
    } else {
      argv.push_back(w);
    }
  }
  if (!placed) argv.insert(argv.end(), translated.begin(), translated.end());
  std::string program = FindOnHostPath(argv[0], in.env);
  if (program.empty()) return BadCommand(io);
  argv[0] = program;
  return RunHost(in, std::move(argv), io);
}

const std::string* FindProgram(const Interpreter& in, std::string_view name) {
  for (const auto& entry : in.programs)
    if (SameName(entry.first, name)) return &entry.second;
  return nullptr;
}

// The canonical DOS path of NAME + one of `extensions` in the current directory or on the
// search path (only where it was named when the name has a directory); "" when none.
std::string FindOnDosPath(Interpreter& in, std::string_view name,
                          const std::vector<std::string>& extensions) {
  std::string ext = ExtensionOf(NamePart(name));
  std::vector<std::string> candidates;
  for (const std::string& e : extensions) {
    if (ext == e) candidates = {std::string(name)};
  }
  if (candidates.empty()) {
    if (!ext.empty()) return "";
    for (const std::string& e : extensions) candidates.push_back(std::string(name) + "." + e);
  }
  std::vector<std::string> dirs = {""};
  if (DirPart(name).empty()) {
    dirs = {CurrentPath(in.dos)};
    for (const std::string& d : SplitPathList(in.searchPath)) dirs.push_back(d);
  }
  for (const std::string& dir : dirs) {
    for (const std::string& c : candidates) {
      dos::Resolved r = in.dos.Resolve(dir.empty() ? c : JoinDos(dir, c));
      if (r.error == 0 && !r.isDirectory) return r.dosPath;
    }
  }
  return "";
}

// A DOS program file runs only through an emulator (the user's, or dosbox where it is
// installed).
int RunDosProgram(Interpreter& in, const std::string& dosPath, const ParsedLine& p, Io& io) {
  const std::string* emulator = FindProgram(in, "." + ExtensionOf(dosPath));
  if (!emulator) {
    io.Line("Cannot run the DOS program " + dosPath +
            ": no emulator is configured (set .EXE = dosbox %* in [programs])");
    return kStatusFailed;
  }
  std::vector<std::string> args = {dosPath};
  args.insert(args.end(), p.args.begin(), p.args.end());
  return RunMapped(in, *emulator, args, io);
}

bool IsPlainHostName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\:/*?") == std::string_view::npos;
}

int RunHostByName(Interpreter& in, const ParsedLine& p, Io& io) {
  std::string program = FindOnHostPath(p.name, in.env);
  if (program.empty()) {
    std::string lower = p.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    program = FindOnHostPath(lower, in.env);
  }
  if (program.empty()) return BadCommand(io);
  std::vector<std::string> argv = {program};
  std::vector<std::string> translated = TranslateArguments(in.dos, p.args);
  argv.insert(argv.end(), translated.begin(), translated.end());
  return RunHost(in, std::move(argv), io);
}

// ---- Dispatch ----

int ChangeDrive(Interpreter& in, char letter, Io& io) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  std::string drive(1, letter);
  int status = in.dos.DriveExists(letter) ? in.dos.DriveStatus(drive) : 3;
  if (status == 0) {
    in.dos.SetDrive(drive);
    return 0;
  }
  if (status == 3)
    io.Line("Invalid drive specification");
  else if (status == 2)
    io.Line("Not ready reading drive " + drive);
  else
    io.Line("General failure reading drive " + drive);
  return kStatusFailed;
}

int CommandCom(Interpreter& in, const ParsedLine& p, Io& io) {
  if (!p.args.empty() && SameName(p.args[0], "/C")) {
    size_t at = p.tail.find_first_not_of(" \t");
    return RunCalledLine(in, std::string_view(p.tail).substr(at + 2), io);
  }
  std::string shell = EnvValue(in.env, "SHELL");
  if (shell.empty() || shell[0] != '/') shell = "/bin/sh";
  const ShellStart start(shell, in.env);
  return RunHost(in, start.argv, io, start.env);
}

// The archive shell named by default when the user has none: it opens on the archives of the
// current directory and shows what each one holds, through the same listers View uses.
int ListArchivesHere(Interpreter& in, Io& io) {
  std::vector<Match> matches;
  MatchFiles(in.dos, "*.*", matches);
  int status = 0;
  bool any = false;
  for (const Match& m : matches) {
    const std::string name = QuoteArgument(m.dosPath);
    const std::string ext = ExtensionOf(NamePart(m.dosPath));
    std::string line;
    if (ext == "ZIP")
      line = "PKZIP -V " + name;
    else if (ext == "LZH")
      line = "LHA " + name;
    else if (ext == "ARJ")
      line = "ARJ V " + name;
    else
      continue;
    any = true;
    status = Execute(in, ParseCommandLine(line), io);
  }
  if (!any) io.Line("No archives in " + CurrentPath(in.dos));
  return status;
}

bool IsDefaultArchiver(const Interpreter& in, std::string_view name) {
  return SameName(name, "SHEZ") && FindOnHostPath("shez", in.env).empty() &&
         FindOnHostPath("SHEZ", in.env).empty();
}

int RunBatchFile(Interpreter& in, const std::string& dosPath, Io& io) {
  bool calling = in.calling;
  in.calling = false;
  // Without CALL, a batch file that starts another one is replaced by it, as on DOS (the way
  // a batch file loops): the running batch ends and the new one takes its place.
  if (in.batchDepth > 0 && !calling) {
    in.chainTo = dosPath;
    return in.lastStatus;
  }
  if (in.batchDepth >= kMaxBatchDepth) {
    io.Line("Batch files nested too deeply - " + dosPath);
    return kStatusFailed;
  }
  return RunBatch(in, dosPath);
}

int Dispatch(Interpreter& in, const ParsedLine& p, Io& io) {
  const std::string& name = p.name;
  if (name[0] == ':') return 0;  // a batch label
  if (IsDriveOnly(name) && p.args.empty()) return ChangeDrive(in, name[0], io);
  if (InternalCommand command = FindInternalCommand(name)) return command(in, p, io);
  std::string base = NamePart(name);
  std::string stem = StemOf(base), ext = ExtensionOf(base);
  if (SameName(stem, "COMMAND") && (ext.empty() || ext == "COM")) return CommandCom(in, p, io);
  if (IsProgramExtension(ext)) {
    if (Companion companion = FindCompanion(stem)) {
      int status = companion(in.dos, p.args, io);
      in.dos.InvalidateCache();
      return status;
    }
  }
  std::string batch = FindOnDosPath(in, name, {"BAT"});
  if (!batch.empty()) return RunBatchFile(in, batch, io);
  if (IsProgramExtension(ext) && DirPart(name).empty()) {
    if (const std::string* words = FindProgram(in, stem)) return RunMapped(in, *words, p.args, io);
  }
  std::string program = FindOnDosPath(in, name, {"COM", "EXE"});
  if (!program.empty()) return RunDosProgram(in, program, p, io);
  if (IsDefaultArchiver(in, name)) return ListArchivesHere(in, io);
  if (ext != "EXE" && ext != "COM" && ext != "BAT" && IsPlainHostName(name))
    return RunHostByName(in, p, io);
  return BadCommand(io);
}

int Execute(Interpreter& in, const ParsedLine& p, Io& io) {
  if (!p.error.empty()) {
    io.Line(p.error);
    return in.lastStatus = kStatusFailed;
  }
  if (p.name.empty()) return in.lastStatus;
  if (!OpenRedirections(in, p, io)) return in.lastStatus = kStatusFailed;
  int status = Dispatch(in, p, io);
  in.lastStatus = status;
  return status;
}

}  // namespace

Interpreter::Interpreter(dos::Dos& d, const dos::Config& config, Console& c,
                         std::vector<std::string> e)
    : dos(d), console(c), env(std::move(e)), searchPath(config.shellPath) {
  SetProgram(programs, "LIST", "less");
  SetProgram(programs, "EDIT", DefaultEditor(env));
  SetProgram(programs, "LHA", "lha l");
  SetProgram(programs, "ARJ", "arj");
  // Given a program file, dosbox mounts its folder as C: and starts it.
  if (!FindOnHostPath("dosbox", env).empty()) {
    SetProgram(programs, ".EXE", "dosbox %* -exit");
    SetProgram(programs, ".COM", "dosbox %* -exit");
  }
  for (const auto& [name, words] : config.programs) SetProgram(programs, name, words);
}

int RunCalledLine(Interpreter& in, std::string_view line, Io& io) {
  in.calling = true;
  int status = Execute(in, ParseCommandLine(line), io);
  in.calling = false;
  return status;
}

int RunCommandLine(Interpreter& in, std::string_view line) {
  Io io(in.console);
  return Execute(in, ParseCommandLine(line), io);
}

int RunCommand(Interpreter& in, std::string_view name, const std::vector<std::string>& args) {
  ParsedLine p;
  p.name = std::string(name);
  p.args = args;
  for (const std::string& a : args) p.tail += " " + QuoteArgument(a);
  Io io(in.console);
  return Execute(in, p, io);
}

bool ReadBatchText(dos::Dos& dos, std::string_view dosPath, std::string& text) {
  int fd = -1;
  if (dos.OpenFile(dosPath, O_RDONLY, fd) != 0) return false;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;  // half a batch is not run
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (n < 0) return false;
  size_t eof = text.find('\x1a');  // Ctrl-Z ends a DOS text file
  if (eof != std::string::npos) text.resize(eof);
  return true;
}

namespace {

void SayBatchMissing(Interpreter& in) {
  in.console.Write("Batch file missing");
  in.console.Write(kEol);
  in.lastStatus = kStatusFailed;
}

// The lines of one batch text, until its end, EXIT, or a batch file started without CALL
// (then in.chainTo names it).
void RunBatchLines(Interpreter& in, const std::string& text) {
  size_t pos = 0;
  while (pos < text.size() && !in.exitRequested) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ParsedLine p = ParseCommandLine(line);
    if (p.name.empty() && p.error.empty()) continue;
    if (in.echo && !p.quiet && (p.name.empty() || p.name[0] != ':'))
      in.console.Write(Prompt(in) + line + "\r\n");
    Io io(in.console);
    Execute(in, p, io);
    if (!in.chainTo.empty()) return;
  }
}

}  // namespace

int RunBatchText(Interpreter& in, std::string text) {
  bool outerEcho = in.echo;
  ++in.batchDepth;
  for (;;) {
    RunBatchLines(in, text);
    if (in.exitRequested || in.chainTo.empty()) break;
    const std::string next = std::move(in.chainTo);
    in.chainTo.clear();
    text.clear();
    if (!ReadBatchText(in.dos, next, text)) {
      SayBatchMissing(in);
      break;
    }
  }
  --in.batchDepth;
  if (in.batchDepth == 0) in.echo = outerEcho;
  return in.lastStatus;
}

int RunBatch(Interpreter& in, std::string_view dosPath) {
  std::string text;
  if (!ReadBatchText(in.dos, dosPath, text)) {
    SayBatchMissing(in);
    return in.lastStatus;
  }
  return RunBatchText(in, std::move(text));
}

std::string Prompt(Interpreter& in) {
  return CurrentPath(in.dos) + ">";
}

int RunPrompt(Interpreter& in) {
  std::string line;
  while (!in.exitRequested) {
    in.console.Write(Prompt(in));
    if (!in.console.ReadLine(line)) break;
    RunCommandLine(in, line);
  }
  in.exitRequested = false;
  return in.lastStatus;
}

int RunInteractiveShell(Interpreter& in) {
  ParsedLine p;
  p.name = "COMMAND";
  Io io(in.console);
  return in.lastStatus = CommandCom(in, p, io);
}

}  // namespace shell
