// The internal commands that work on the location and the console: drive and directory
// changes, MD, RD, ECHO, LABEL, PATH, TYPE, DIR, REM, CALL and EXIT. COPY, DEL and REN live in
// file_commands.cpp.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "dos/names.h"
#include "dos/shell/commands.h"

namespace shell {

// file_commands.cpp
int CopyCommand(Interpreter& in, const ParsedLine& p, Io& io);
int DelCommand(Interpreter& in, const ParsedLine& p, Io& io);
int RenCommand(Interpreter& in, const ParsedLine& p, Io& io);
// interpreter.cpp: runs a line as a called batch step (CALL).
int RunCalledLine(Interpreter& in, std::string_view line, Io& io);

namespace {

// Strips blanks and tabs at both ends; a text of nothing but those gives "". Once `b` is found,
// `e` must exist too, so the length is at least 1: for "  ON " b is 2 and e is 3, which gives
// "ON".
std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// True for exactly a letter and a colon, such as "C:". The cast matters because std::isalpha is
// undefined for negative char values.
bool IsDriveOnly(std::string_view a) {
  return a.size() == 2 && a[1] == ':' && std::isalpha(static_cast<unsigned char>(a[0]));
}

char DriveLetter(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Returns 0 when the count is within `allowed`, otherwise names the first surplus argument and
// returns a failure status, so that callers can test and pass it on in one `if`.
int TooMany(const ParsedLine& p, size_t allowed, Io& io) {
  if (p.args.size() <= allowed) return 0;
  io.Line("Too many parameters - " + p.args[allowed]);
  return kStatusFailed;
}

int Cd(Interpreter& in, const ParsedLine& p, Io& io) {
  if (p.args.empty()) {
    io.Line(CurrentPath(in.dos));
    return 0;
  }
  if (int s = TooMany(p, 1, io)) return s;
  const std::string& arg = p.args[0];
  // A bare drive only shows that drive's directory; it changes neither the drive nor its
  // directory, so it has to be caught before ChangeDir.
  if (IsDriveOnly(arg)) {
    std::string dir;
    int length = 0;
    // The drive is checked first, so GetDriveDir is asked only about a drive that exists.
    int err = in.dos.DriveExists(DriveLetter(arg[0])) ? in.dos.GetDriveDir(arg, dir, length)
                                                      : dos::kInvalidDrive;
    if (err != 0) {
      io.Line(ErrorText(err));
      return kStatusFailed;
    }
    io.Line(std::string(1, DriveLetter(arg[0])) + ":" + dir);
    return 0;
  }
  int err = in.dos.ChangeDir(arg);
  if (err == 0) return 0;
  io.Line(err == dos::kInvalidDrive || err == dos::kDriveNotReady ? ErrorText(err)
                                                                  : "Invalid directory");
  return kStatusFailed;
}

// For commands that take exactly one argument: 0 when there is one, a failure status with the
// message printed for none or several.
int NeedOne(const ParsedLine& p, Io& io) {
  if (p.args.empty()) {
    io.Line("Required parameter missing");
    return kStatusFailed;
  }
  return TooMany(p, 1, io);
}

int Md(Interpreter& in, const ParsedLine& p, Io& io) {
  if (int s = NeedOne(p, io)) return s;
  int err = in.dos.MakeDir(p.args[0]);
  if (err == 0) return 0;
  // Errors from kCriticalBase up get their own text; the ones below it share a single message.
  io.Line(err >= dos::kCriticalBase ? ErrorText(err) : "Unable to create directory");
  return kStatusFailed;
}

int Rd(Interpreter& in, const ParsedLine& p, Io& io) {
  if (int s = NeedOne(p, io)) return s;
  int err = in.dos.RemoveDir(p.args[0]);
  if (err == 0) return 0;
  if (err == dos::kRemoveCurrentDir)
    io.Line("Attempt to remove current directory - " + p.args[0]);
  else if (err >= dos::kCriticalBase)
    io.Line(ErrorText(err));
  else
    io.Line("Invalid path, not directory,\r\nor directory not empty");
  return kStatusFailed;
}

int Echo(Interpreter& in, const ParsedLine& p, Io& io) {
  // The trimmed text only decides what is meant. The whole of it is compared, so "ECHO ON"
  // switches while "ECHO ON time" prints "ON time".
  std::string word = Trim(p.tail);
  if (word.empty()) {
    io.Line(in.echo ? "ECHO is on" : "ECHO is off");
    return 0;
  }
  if (SameName(word, "ON") || SameName(word, "OFF")) {
    in.echo = SameName(word, "ON");
    return 0;
  }
  // The first character after ECHO only separates the word; the rest is printed as written.
  io.Line(std::string_view(p.tail).substr(1));
  return 0;
}

int Rem(Interpreter&, const ParsedLine&, Io&) {
  return 0;
}

// Only raises the flag: the batch loops and RunPrompt test it before their next line, and
// RunPrompt clears it when it ends. Returning lastStatus keeps the previous command's status as
// the final one.
int Exit(Interpreter& in, const ParsedLine&, Io&) {
  in.exitRequested = true;
  return in.lastStatus;
}

// RunCalledLine parses the tail as a new command line with `calling` set, which makes RunBatchFile
// nest the batch and come back instead of replacing the running one.
int Call(Interpreter& in, const ParsedLine& p, Io& io) {
  return RunCalledLine(in, std::string_view(p.tail), io);
}

int Path(Interpreter& in, const ParsedLine& p, Io& io) {
  std::string value = Trim(p.tail);
  if (value.empty()) {
    io.Line(in.searchPath.empty() ? "No Path" : "PATH=" + in.searchPath);
    return 0;
  }
  // A lone ";" empties the search path, since PATH with nothing after it only displays it.
  // FindOnDosPath later splits the stored value at semicolons.
  in.searchPath = value == ";" ? "" : dos::UpperDos(value);
  return 0;
}

int Type(Interpreter& in, const ParsedLine& p, Io& io) {
  if (int s = NeedOne(p, io)) return s;
  int fd = -1;
  int err =
      dos::HasWildcards(p.args[0]) ? dos::kFileNotFound : in.dos.OpenFile(p.args[0], O_RDONLY, fd);
  if (err != 0) {
    io.Line(ErrorText(err) + " - " + p.args[0]);
    return kStatusFailed;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    std::string_view chunk(buffer, static_cast<size_t>(n));
    size_t eof = chunk.find('\x1a');  // Ctrl-Z ends a DOS text file
    // Without a Ctrl-Z `eof` is npos, and substr then yields the whole chunk; with one, only the
    // bytes before it are printed.
    io.Print(chunk.substr(0, eof));
    if (eof != std::string_view::npos) break;
  }
  ::close(fd);
  return 0;
}

// ---- LABEL ----

constexpr std::string_view kLabelForbidden = "*?/\\|.,;:+=[]()&^<>\"";
constexpr size_t kLabelLength = 11;

// Refuses control characters and the listed punctuation. The cast keeps bytes from 0x80 up from
// comparing as negative, and so below 0x20, where char is signed. An empty label passes; length is
// checked by the callers.
bool ValidLabel(std::string_view label) {
  return std::none_of(label.begin(), label.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
           kLabelForbidden.find(c) != std::string_view::npos;
  });
}

// A label that can't be read and an empty one are both shown as "has no label".
void ShowLabel(dos::Dos& dos, char drive, Io& io) {
  std::string label;
  int length = 0;
  if (dos.GetVolumeLabel(std::string(1, drive), label, length) == 0 && length > 0)
    io.Line(std::string(" Volume in drive ") + drive + " is " + label.substr(0, length));
  else
    io.Line(std::string(" Volume in drive ") + drive + " has no label");
}

// SetVolumeLabel reports failure as a text, so an empty reason means success.
int SetLabel(dos::Dos& dos, char drive, const std::string& label, Io& io) {
  std::string reason = dos.SetVolumeLabel(std::string(1, drive), label);
  if (reason.empty()) return 0;
  io.Line("Cannot set the volume label: " + reason);
  return kStatusFailed;
}

// No label on the command line: asks for one, as DOS does.
int AskLabel(Interpreter& in, char drive, Io& io) {
  ShowLabel(in.dos, drive, io);
  io.Print("Volume label (11 characters, ENTER for none)? ");
  std::string typed;
  // When no line can be read the label stays as it is, and that counts as success.
  if (!io.ReadLine(typed)) return 0;
  io.Print(kEol);
  typed = Trim(typed);
  if (!typed.empty()) {
    if (typed.size() > kLabelLength || !ValidLabel(typed)) {
      io.Line("Invalid characters in volume label");
      return kStatusFailed;
    }
    return SetLabel(in.dos, drive, dos::UpperDos(typed), io);
  }
  io.Print("Delete current volume label (Y/N)? ");
  std::string answer;
  if (!io.ReadLine(answer)) return 0;
  io.Print(kEol);
  // Only an answer starting with Y or y deletes; the empty test must come first because the next
  // one reads the first character.
  if (Trim(answer).empty() || DriveLetter(Trim(answer)[0]) != 'Y') return 0;
  return SetLabel(in.dos, drive, "", io);
}

// LABEL [X:] [label]: the label is one argument (quoted by callers that must protect > and |);
// words written without quotes are joined with single blanks, as DOS takes the rest of the line.
int Label(Interpreter& in, const ParsedLine& p, Io& io) {
  // A copy, because the drive prefix is cut out of it below while `p` stays const.
  std::vector<std::string> args = p.args;
  char drive = in.dos.CurrentDrive();
  if (!args.empty() && IsDriveOnly(args[0])) {
    drive = DriveLetter(args[0][0]);
    args.erase(args.begin());
  } else if (!args.empty() && args[0].size() > 2 && args[0][1] == ':' &&
             std::isalpha(static_cast<unsigned char>(args[0][0]))) {
    drive = DriveLetter(args[0][0]);  // LABEL C:NAME
    args[0].erase(0, 2);
  }
  // 3 stands for a drive that doesn't exist, the same convention as in ChangeDrive. The check
  // comes before the question, so nobody types a label for a drive that can't take it.
  int ready = in.dos.DriveExists(drive) ? in.dos.DriveStatus(std::string(1, drive)) : 3;
  if (ready != 0) {
    io.Line(ready == 3   ? std::string("Invalid drive specification")
            : ready == 2 ? std::string("Not ready reading drive ") + drive
                         : std::string("General failure reading drive ") + drive);
    return kStatusFailed;
  }
  if (args.empty()) return AskLabel(in, drive, io);
  std::string label;
  // NEW and DISK become "NEW DISK"; the joining blank counts towards the 11 characters.
  for (const std::string& a : args) label += (label.empty() ? "" : " ") + a;
  if (!ValidLabel(label)) {
    io.Line("Invalid characters in volume label");
    return kStatusFailed;
  }
  if (label.size() > kLabelLength) {
    io.Line("Volume label too long (11 characters at most)");
    return kStatusFailed;
  }
  return SetLabel(in.dos, drive, dos::UpperDos(label), io);
}

// ---- DIR ----

std::string Thousands(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string DirLine(const dos::DirEntry& e) {
  std::string stem = e.dosName, ext;
  // "." and ".." stay whole in the name column instead of being split at a dot.
  if (e.dosName != "." && e.dosName != "..") {
    stem = StemOf(e.dosName);
    ext = ExtensionOf(e.dosName);
  }
  dos::DosDateTime t = dos::UnpackDosStamp(e.date, e.time);
  // Hours 0 and 12 both show as 12: 00:05 prints as 12:05a, 12:05 as 12:05p and 14:05 as 2:05p.
  int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  std::string size = (e.attr & dos::kAttrDirectory) ? std::string("<DIR>") : Thousands(e.size);
  char line[96];
  std::snprintf(line, sizeof line, "%-8s %-3s %13s %02d-%02d-%02d %2d:%02d%c", stem.c_str(),
                ext.c_str(), size.c_str(), t.month, t.day, t.year % 100, hour12, t.minute,
                t.hour < 12 ? 'a' : 'p');
  return line;
}

int Dir(Interpreter& in, const ParsedLine& p, Io& io) {
  std::vector<std::string> words;
  for (const std::string& a : p.args)
    if (a.empty() || a[0] != '/') words.push_back(a);  // /W, /P: one plain layout here
  std::string target = words.empty() ? CurrentPath(in.dos) : words[0];
  std::string dir = target, pattern = "*.*";
  dos::Resolved r = in.dos.Resolve(target);
  // An existing directory is listed in full. Anything else is split into directory and pattern, so
  // C:\DOCS\*.TXT lists C:\DOCS with *.TXT, and a bare *.TXT uses the current directory. `r` is
  // resolved again because the heading and the free space need the directory's own path and drive.
  if (!(r.error == 0 && r.isDirectory)) {
    dir = DirPart(target);
    pattern = NamePart(target);
    if (dir.empty()) dir = CurrentPath(in.dos);
    r = in.dos.Resolve(dir);
  }
  std::vector<dos::DirEntry> entries;
  int err = r.error == 0 ? in.dos.ListDirectory(dir, entries) : r.error;
  if (err != 0) {
    io.Line(err >= dos::kCriticalBase ? ErrorText(err) : "File not found");
    return kStatusFailed;
  }
  ShowLabel(in.dos, r.drive, io);
  io.Line(" Directory of " + r.dosPath);
  io.Line("");
  int files = 0;
  uint64_t bytes = 0;
  for (const dos::DirEntry& e : entries) {
    // Hidden and system entries are neither shown nor counted.
    if ((e.attr & (dos::kAttrHidden | dos::kAttrSystem)) || !dos::MatchDos(pattern, e.dosName))
      continue;
    io.Line(DirLine(e));
    // Directories get a line but are left out of both totals.
    if (!(e.attr & dos::kAttrDirectory)) {
      ++files;
      bytes += e.size;
    }
  }
  char line[96];
  std::snprintf(line, sizeof line, "%9d file(s) %14s bytes", files, Thousands(bytes).c_str());
  io.Line(line);
  int64_t free = in.dos.DiskFree(std::string(1, r.drive));
  // A negative result is raised to 0 first; cast to unsigned as it is, it would print as an
  // enormous number.
  std::snprintf(line, sizeof line, "%24s bytes free",
                Thousands(static_cast<uint64_t>(std::max<int64_t>(free, 0))).c_str());
  io.Line(line);
  return 0;
}

struct NamedCommand {
  std::string_view name;
  InternalCommand run;
};

// The array size must match the list: an extra entry fails to compile, while a missing one leaves
// a last element with an empty name and a null function.
constexpr std::array<NamedCommand, 19> kCommands = {{
    {"CD", Cd},
    {"CHDIR", Cd},
    {"MD", Md},
    {"MKDIR", Md},
    {"RD", Rd},
    {"RMDIR", Rd},
    {"COPY", CopyCommand},
    {"DEL", DelCommand},
    {"ERASE", DelCommand},
    {"REN", RenCommand},
    {"RENAME", RenCommand},
    {"ECHO", Echo},
    {"LABEL", Label},
    {"EXIT", Exit},
    {"REM", Rem},
    {"CALL", Call},
    {"TYPE", Type},
    {"DIR", Dir},
    {"PATH", Path},
}};

}  // namespace

// Returns null for a name not in the table. Dispatch asks here before it looks for companions,
// batch files and programs, so a new entry hides any of those with the same name.
InternalCommand FindInternalCommand(std::string_view name) {
  for (const NamedCommand& c : kCommands)
    if (SameName(c.name, name)) return c.run;
  return nullptr;
}

}  // namespace shell
