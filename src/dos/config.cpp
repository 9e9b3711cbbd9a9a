#include "dos/config.h"

#include <ini.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "dos/names.h"
#include "dos/printer.h"

namespace dos {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The blanks inih strips around keys and values (isspace), so that a line is read the same
// here and there.
constexpr const char* kBlanks = " \t\n\v\f\r";

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(kBlanks);
  return std::string(s.substr(b, e - b + 1));
}

bool ParseInt(const std::string& s, int lo, int hi, int& out) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::stoi(s);
  return out >= lo && out <= hi;
}

// A drive letter key: one letter A..Z in either case.
char DriveKey(std::string_view key) {
  if (key.size() != 1) return 0;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  return c >= 'A' && c <= 'Z' ? c : 0;
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// "~" and "~/..." mean the home directory; a relative folder is taken from the folder of the
// configuration file, so a configuration can be moved together with its drives, and one from
// the command line from the directory the program was started in.
std::string HostFolder(std::string_view value, const std::string& configFile) {
  std::string v(value);
  if (v == "~" || v.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + v.substr(1);
  }
  if (!v.empty() && v[0] != '/' && !configFile.empty())
    return DirName(AbsoluteHostPath(configFile)) + "/" + v;
  return AbsoluteHostPath(v);
}

// The blanks a label begins with: those after the one that follows the separator (LABEL
// writes "C = " and the label), which the parser would otherwise take off. Only blanks that
// stand before the value itself count, not those before a comment.
size_t LabelIndent(std::string_view raw, std::string_view value) {
  size_t eq = raw.find_first_of("=:");  // the separator the reader took
  if (eq == std::string_view::npos || value.empty()) return 0;
  raw.remove_prefix(eq + 1);
  if (!raw.empty() && raw[0] == ' ') raw.remove_prefix(1);
  size_t n = raw.find_first_not_of(' ');
  return n != std::string_view::npos && raw.substr(n).starts_with(value) ? n : 0;
}

std::string CheckLabel(std::string_view label) {
  for (char c : label)
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F)
      return "a volume label holds no control characters";
  std::string cp = Utf8ToCp437(label);
  if (cp.size() > 11) return "a volume label has at most 11 characters";
  for (char c : cp)
    if (static_cast<uint8_t>(c) < 0x20) return "a volume label holds no control characters";
  return "";
}

// Whether "KEY = value" reads back as value: the reader cuts a value at a ";" that follows a
// blank (the one after "=" too), taking the rest for a comment.
bool ReadsBack(std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i)
    if (value[i] == ';' && (i == 0 || std::isspace(static_cast<unsigned char>(value[i - 1]))))
      return false;
  return true;
}

// ".EXE" and ".COM" (any case): the entries that run DOS program files, through the DOS
// emulator the user names there.
bool IsProgramFileType(std::string_view key) {
  std::string upper = UpperDos(key);
  return upper == ".EXE" || upper == ".COM";
}

// The longest line the reader takes: inih's line buffer holds the line end and a NUL too.
constexpr size_t kMaxLineLength = INI_MAX_LINE - 2;

struct Parser {
  std::string fileName;
  std::string_view text;
  size_t pos = 0;
  int line = 0;
  bool keyLine = false;  // the current line should reach the handler
  std::string rawLine;   // the current line as read
  bool handled = false;  // it did
  Config* config = nullptr;
  std::set<std::string> seen;  // section + "\n" + key
  std::vector<std::pair<int, std::string>> errors;

  void Error(int at, const std::string& what) { errors.emplace_back(at, what); }
  void CheckPreviousLine() {
    if (keyLine && !handled) Error(line, "not a \"key = value\" line");
  }
};

// Feeds inih one line at a time, so the handler knows the line number (the packaged library
// does not pass it). Leading blanks are removed: an indented line is an ordinary line here,
// never the continuation of the previous value.
char* ReadLine(char* str, int num, void* stream) {
  auto* p = static_cast<Parser*>(stream);
  p->CheckPreviousLine();
  if (p->pos >= p->text.size()) return nullptr;
  size_t end = p->text.find('\n', p->pos);
  if (end == std::string_view::npos) end = p->text.size();
  std::string_view raw = p->text.substr(p->pos, end - p->pos);
  p->pos = end + 1;
  ++p->line;
  if (p->line == 1 && raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);  // a UTF-8 mark
  p->rawLine = std::string(raw);
  if (raw.find('\0') != std::string_view::npos) {
    p->Error(p->line, "a NUL byte in the line");
    raw = {};
  }
  std::string line = Trim(raw);
  p->handled = false;
  p->keyLine = !line.empty() && line[0] != ';' && line[0] != '#' && line[0] != '[';
  if (!line.empty() && line[0] == '[' && line.find(']') == std::string::npos)
    p->Error(p->line, "a section name needs a closing \"]\"");
  if (static_cast<int>(line.size()) > num - 2) {
    p->Error(p->line, "line too long");
    p->keyLine = false;
    line.clear();
  }
  std::memcpy(str, line.data(), line.size());
  str[line.size()] = '\n';
  str[line.size() + 1] = '\0';
  return str;
}

void Assign(Parser& p, const std::string& section, const std::string& key,
            const std::string& value) {
  Config& c = *p.config;
  char letter = DriveKey(key);
  if (section == "drives") {
    if (!letter) return p.Error(p.line, "a drive is a letter A..Z, not \"" + key + "\"");
    if (value.empty())
      return p.Error(p.line, "drive " + std::string(1, letter) + ": needs a folder");
    c.drives[letter] = HostFolder(value, p.fileName);
  } else if (section == "labels") {
    if (!letter)
      return p.Error(p.line, "a label belongs to a drive letter A..Z, not \"" + key + "\"");
    std::string label = std::string(LabelIndent(p.rawLine, value), ' ') + value;
    std::string why = CheckLabel(label);
    if (!why.empty()) return p.Error(p.line, why);
    c.labels[letter] = Utf8ToCp437(label);
  } else if (section == "floppies") {
    if (key != "count") return p.Error(p.line, "unknown key \"" + key + "\" in [floppies]");
    if (!ParseInt(value, 0, 4, c.floppyCount))
      return p.Error(p.line, "the floppy count is a number from 0 to 4");
  } else if (section == "programs") {
    if (!key.empty() && key[0] == '.') {
      if (!IsProgramFileType(key))
        return p.Error(p.line, "a program file type is .EXE or .COM, not \"" + key + "\"");
    } else if (!IsValid83(key) || key.find('.') != std::string::npos) {
      return p.Error(p.line,
                     "a program name is a DOS name of up to 8 characters, not \"" + key + "\"");
    }
    if (value.empty()) return p.Error(p.line, "program " + key + " needs a host command");
    c.programs.emplace_back(UpperDos(key), value);
  } else if (section == "shell") {
    if (key != "path") return p.Error(p.line, "unknown key \"" + key + "\" in [shell]");
    c.shellPath = Utf8ToCp437(value);
  } else if (section == "printer") {
    if (key != "lpt1") return p.Error(p.line, "unknown key \"" + key + "\" in [printer]");
    if (!ValidPrinterSetting(value))
      return p.Error(p.line, "lpt1 is cups, file:PATH or none, not \"" + value + "\"");
    c.lpt1 = value;
  } else if (section == "screen") {
    if (key == "vga") {
      const std::string v = Lower(value);
      if (v != "yes" && v != "no")
        return p.Error(p.line, "vga is yes or no, not \"" + value + "\"");
      c.vga = v == "yes";
      return;
    }
    if (key != "saver_minutes") return p.Error(p.line, "unknown key \"" + key + "\" in [screen]");
    if (!ParseInt(value, 0, 60, c.saverMinutes))
      return p.Error(p.line, "saver_minutes is a number from 0 (no saver) to 60");
  } else if (section == "links") {
    if (!letter) return p.Error(p.line, "links belong to a drive letter A..Z, not \"" + key + "\"");
    std::string v = Lower(value);
    if (v != "inside" && v != "outside")
      return p.Error(p.line,
                     "links are \"inside\" (the default) or \"outside\", not \"" + value + "\"");
    c.linksOutside[letter] = v == "outside";
  } else if (section.empty()) {
    p.Error(p.line, "\"" + key + "\" stands outside any section");
  } else {
    p.Error(p.line, "unknown section [" + section + "]");
  }
}

int Handle(void* user, const char* section, const char* name, const char* value) {
  auto* p = static_cast<Parser*>(user);
  p->handled = true;
  std::string sec = Lower(section), key = Lower(name);
  // Program names and labels keep their case in messages; everything else is matched lower.
  std::string shownKey = sec == "programs" ? std::string(name) : key;
  if (!p->seen.insert(sec + "\n" + key).second) {
    p->Error(p->line, "\"" + shownKey + "\" is set twice in [" + sec + "]");
    return 1;
  }
  Assign(*p, sec, shownKey, Trim(value));
  return 1;
}

std::string WriteFileSafely(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write " + tmp + ": " + std::strerror(errno);
    out << text;
    out.flush();
    if (!out) {
      std::remove(tmp.c_str());
      return "cannot write " + tmp;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    std::remove(tmp.c_str());
    return "cannot replace " + path + ": " + why;
  }
  return "";
}

}  // namespace

std::string DefaultConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : ".") + "/.config";
  }
  return base + "/tessaron/tessaron.ini";
}

Config ParseConfig(std::string_view text, const std::string& fileName) {
  Config config;
  config.path = fileName;
  Parser p;
  p.fileName = fileName;
  p.text = text;
  p.config = &config;
  int rc = ini_parse_stream(ReadLine, &p, Handle, &p);
  if (rc > 0 &&
      std::none_of(p.errors.begin(), p.errors.end(), [rc](const auto& e) { return e.first == rc; }))
    p.Error(rc, "malformed line");
  if (rc < 0) p.Error(0, "cannot be parsed");
  if (!p.errors.empty()) {
    std::stable_sort(p.errors.begin(), p.errors.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string msg;
    for (const auto& [line, what] : p.errors) {
      if (!msg.empty()) msg += "\n";
      msg += fileName + ":" + std::to_string(line) + ": " + what;
    }
    throw ConfigError(msg);
  }
  // The drive table is checked by the caller once the --drive options are applied, so that a
  // file may leave drives to the command line.
  return config;
}

Config LoadConfig(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigError(path + ": cannot be read: " + std::strerror(errno));
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseConfig(ss.str(), path);
}

std::string AbsoluteHostPath(std::string_view path) {
  if (path.empty() || path[0] == '/' || path[0] == '~') return std::string(path);
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return std::string(path);
  // "." steps go; ".." steps stay, since a folder reached through a link has another parent
  // than the one its name suggests.
  bool up = false;
  for (const std::filesystem::path& step : absolute) up = up || step == "..";
  if (!up) absolute = absolute.lexically_normal();
  std::string text = absolute.string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

void ApplyDriveOption(Config& config, std::string_view value) {
  size_t eq = value.find('=');
  char letter = eq == 1 ? DriveKey(value.substr(0, 1)) : 0;
  if (!letter || eq + 1 >= value.size())
    throw ConfigError("--drive wants X=DIR (a letter A..Z and a folder), not \"" +
                      std::string(value) + "\"");
  const std::string folder = HostFolder(value.substr(eq + 1), "");
  // A floppy without its folder is a drive without a disk; a hard drive that names no folder
  // is a typing error, caught before the program shows an empty drive.
  std::error_code ec;
  if (letter >= 'C' && !std::filesystem::is_directory(folder, ec))
    throw ConfigError(
        "--drive " + std::string(value) + ": " + folder +
        (std::filesystem::exists(folder, ec) ? " is not a folder" : " does not exist"));
  config.drives[letter] = folder;
}

std::string CheckDrives(const Config& config) {
  char last = 0;
  for (const auto& [letter, dir] : config.drives) {
    if (letter < 'C') continue;
    char expected = last ? static_cast<char>(last + 1) : 'C';
    if (letter != expected)
      return "the drives from C: on must be contiguous: drive " + std::string(1, letter) +
             ": is mapped but " + std::string(1, expected) + ": is not";
    last = letter;
  }
  if (!last) return "no hard drive is mapped (drive C: is needed)";
  return "";
}

std::string WriteConfig(const std::string& path, const Config& c) {
  std::ostringstream out;
  out << "; Tessaron configuration\n\n[drives]\n";
  for (const auto& [letter, dir] : c.drives) out << letter << " = " << dir << "\n";
  out << "\n[floppies]\ncount = " << c.floppyCount << "\n\n[labels]\n";
  for (const auto& [letter, label] : c.labels) out << letter << " = " << Cp437ToUtf8(label) << "\n";
  out << "\n[programs]\n";
  for (const auto& [name, words] : c.programs) out << name << " = " << words << "\n";
  out << "\n[shell]\npath = " << Cp437ToUtf8(c.shellPath) << "\n\n[printer]\nlpt1 = " << c.lpt1
      << "\n\n[screen]\nsaver_minutes = " << c.saverMinutes << "\nvga = " << (c.vga ? "yes" : "no")
      << "\n";
  if (!c.linksOutside.empty()) {
    out << "\n[links]\n";
    for (const auto& [letter, outside] : c.linksOutside)
      out << letter << " = " << (outside ? "outside" : "inside") << "\n";
  }
  // A file the program could not read back would keep it from starting next time.
  const std::string text = out.str();
  int number = 0;
  for (size_t pos = 0; pos < text.size(); ++number) {
    const size_t end = text.find('\n', pos);
    const std::string_view line = std::string_view(text).substr(pos, end - pos);
    const size_t eq = line.find(" = ");
    const std::string where = "cannot write " + path + ": line " + std::to_string(number + 1);
    if (line.size() > kMaxLineLength)
      return where + " would be longer than " + std::to_string(kMaxLineLength) + " characters";
    if (eq != std::string_view::npos && !ReadsBack(line.substr(eq + 3)))
      return where + " would read back cut at its \";\"";
    pos = end + 1;
  }
  return WriteFileSafely(path, text);
}

std::string SaveLabel(const std::string& path, char drive, std::string_view label) {
  drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  std::string why = CheckLabel(Cp437ToUtf8(label));
  if (!why.empty()) return why;
  if (!ReadsBack(Cp437ToUtf8(label)))
    return "a volume label cannot hold a \";\" at its start or after a blank";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path;
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  in.close();

  std::string entry = label.empty() ? "" : std::string(1, drive) + " = " + Cp437ToUtf8(label);
  std::string section;
  int sectionEnd = -1;  // the line after the last line of [labels]
  bool done = false;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    // The reader skips a UTF-8 mark before the first line.
    const bool mark = i == 0 && lines[i].starts_with("\xEF\xBB\xBF");
    std::string t = Trim(mark ? lines[i].substr(3) : lines[i]);
    if (!t.empty() && t[0] == '[') {
      section = Lower(t.substr(1, t.find(']') - 1));  // as the reader: blanks kept
      if (section == "labels") sectionEnd = static_cast<int>(i) + 1;
      continue;
    }
    if (section != "labels") continue;
    if (!t.empty() && t[0] != ';' && t[0] != '#') sectionEnd = static_cast<int>(i) + 1;
    size_t eq = t.find_first_of("=:");  // the reader takes either
    if (eq != std::string::npos && DriveKey(Trim(t.substr(0, eq))) == drive) {
      if (entry.empty())
        lines.erase(lines.begin() + static_cast<long>(i));
      else
        lines[i] = entry;
      done = true;
    }
  }
  if (!done && !entry.empty()) {
    if (sectionEnd < 0) {
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
      lines.emplace_back("[labels]");
      lines.push_back(entry);
    } else {
      lines.insert(lines.begin() + sectionEnd, entry);
    }
  }
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return WriteFileSafely(path, text);
}

}  // namespace dos
