// Random keys, typed text and clicks through the real program on a drive holding every kind of
// entry, with the safety switch on. The program must neither crash nor hang, and every entry of
// the drive that is gone or changed at the end must be one that a command of the run could
// have touched.
//
// TS_MONKEY_SEED (default 1) picks the first script; TS_MONKEY_SECONDS (default 0: one run)
// keeps making runs with the following seeds until the time is up; TS_MONKEY_EVENTS sets the
// events of a run. A failing run's folder is copied to /tmp/ts-monkey-SEED for replay.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dos/names.h"
#include "e2e/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// --- The drive ------------------------------------------------------------------------------

// A ZIP archive of stored members, written by hand so the fixture needs no tool.
uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out, central;
  for (const auto& [name, data] : members) {
    const uint32_t offset = static_cast<uint32_t>(out.size()), crc = Crc32(data);
    const uint32_t size = static_cast<uint32_t>(data.size());
    auto common = [&](std::string& s) {
      Put16(s, 20);  // version needed
      Put16(s, 0);   // flags
      Put16(s, 0);   // stored
      Put16(s, 0);   // time
      Put16(s, 0x21);
      Put32(s, crc);
      Put32(s, size);
      Put32(s, size);
      Put16(s, static_cast<uint32_t>(name.size()));
      Put16(s, 0);
    };
    Put32(out, 0x04034b50);
    common(out);
    out += name + data;
    Put32(central, 0x02014b50);
    Put16(central, 20);
    common(central);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += name;
  }
  const uint32_t at = static_cast<uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put32(out, 0);
  Put16(out, static_cast<uint32_t>(members.size()));
  Put16(out, static_cast<uint32_t>(members.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, at);
  Put16(out, 0);
  return out;
}

// A 2 x 2 picture of four colours.
std::string SmallGif() {
  const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0,
                                 // global colour table: black, red, green, blue
                                 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255,
                                 // image descriptor
                                 0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0,
                                 // LZW minimum code size 2, one sub-block
                                 2, 3, 0x84, 0x32, 0x05, 0, 0x3B};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A 4 x 2 picture of 16 colours, run-length coded, one plane of 4 bits.
std::string SmallPcx() {
  std::string h(128, '\0');
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  h[8] = 3;   // xmax
  h[10] = 1;  // ymax
  h[65] = 1;  // planes
  h[66] = 4;  // bytes per line
  return h + std::string("\xC4\x07\xC2\x01\x02\x03", 6);
}

std::string Binary(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

void Write(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// Names that use every byte value a host name may hold, a few dozen to a name.
std::vector<std::string> OddNames() {
  std::vector<std::string> names;
  std::string name;
  for (int b = 1; b < 256; ++b) {
    if (b == '/') continue;
    name += static_cast<char>(b);
    if (name.size() == 24) {
      names.push_back(name);
      name.clear();
    }
  }
  names.push_back(name);
  for (const char* n : {".", "..", "...", " ", "a b c", "CON", "NUL.TXT", "AUX", "x~1.TXT",
                        "UPPER.TXT", "upper.txt", "Upper.Txt", "a.b.c.d", "noext",
                        "verylongname.longextension", "\xC3\xA9t\xC3\xA9.txt", "\xFF\xFE"})
    if (std::string(n) != "." && std::string(n) != "..") names.push_back(n);
  return names;
}

// Fills the drive folder with every kind of entry; `outside` is a folder beside the drives.
// Fills the drive folder with every kind of entry, most of them in the folder WORK (`d`), where
// the run starts; `outside` is a folder beside the drives.
void BuildTree(const fs::path& root, const fs::path& d, const fs::path& outside,
               const std::string& lzwTool, std::mt19937& rng) {
  Write(root / "README.TXT", "At the root.\r\n");
  Write(root / "ZEMPTY/.keep", "");
  fs::remove(root / "ZEMPTY/.keep");
  Write(d / "README.TXT", "Read me.\r\nA second line.\r\n");
  Write(d / "notes.txt", "lower-case host name\n");
  Write(d / "EMPTY.TXT", "");
  Write(d / "PROG.EXE", "MZ" + Binary(rng, 3000));
  Write(d / "TOOL.COM", Binary(rng, 200));
  Write(d / "DATA.BIN", Binary(rng, 70000));
  Write(d / "ARCH.ZIP", StoredZip({{"A.TXT", "member a\n"}, {"B.TXT", "member b\n"}}));
  Write(d / "BAD.ZIP", "PK\x03\x04" + Binary(rng, 100));
  Write(d / "PIC.GIF", SmallGif());
  Write(d / "CUT.GIF", SmallGif().substr(0, 20));
  Write(d / "PIC.PCX", SmallPcx());
  Write(d / "BAD.PCX", Binary(rng, 40));
  Write(d / "RUN.BAT", "@ECHO OFF\r\nECHO hello from a batch\r\n");
  Write(d / "BAD.LZW", "LZW" + Binary(rng, 300));
  Write(d / "SUB/PLAIN.TXT", "plain text\n");
  Write(d / "SUB/MID/DEEP/BOTTOM/LAST.TXT", "bottom\n");
  Write(d / "SUB/MID/M.TXT", "middle\n");
  Write(d / "SUB/MID/DEEP/D.TXT", "deep\n");
  Write(d / ".hidden.txt", "hidden by its dot\n");
  Write(d / "HIDDEN/INSIDE.TXT", "in a plain folder\n");
  Write(d / "RO.TXT", "read-only\n");
  fs::permissions(d / "RO.TXT", fs::perms::owner_read | fs::perms::group_read);
  Write(d / "RODIR/KEEP.TXT", "in a read-only folder\n");
  fs::permissions(d / "RODIR", fs::perms::owner_read | fs::perms::owner_exec);
  for (const std::string& n : OddNames()) Write(root / "ODD" / n, "odd name\n");
  for (int i = 0; i < 70; ++i) Write(root / "MANY" / ("F" + std::to_string(i) + ".DAT"), "many");
  // A compressed file made by the built-in compressor.
  Write(d / "PACKED.SRC", std::string(5000, 'z') + "tail\n");
  const std::string cmd = "'" + lzwTool + "' '" + (d / "PACKED.SRC").string() + "' '" +
                          (d / "PACKED.LZW").string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) Write(d / "PACKED.LZW", "");
  fs::remove(d / "PACKED.SRC");
  // Links: to a file, to a folder, out of the drive, dangling and a loop.
  fs::create_symlink("README.TXT", d / "LINK.TXT");
  fs::create_directory_symlink("SUB", d / "LINKDIR");
  fs::create_directory_symlink("WORK/SUB", root / "TOSUB");
  Write(outside / "OUTFILE.TXT", "outside the drive\n");
  fs::create_directory_symlink(outside, d / "OUT");
  fs::create_symlink("NOWHERE.TXT", d / "DANGLE.TXT");
  fs::create_directory_symlink("..", d / "SUB" / "UP");
  fs::create_symlink("LOOP2", d / "LOOP1");
  fs::create_symlink("LOOP1", d / "LOOP2");
  mkfifo((d / "PIPE").c_str(), 0644);
}

// A small full file system on the drive folder `e` when the machine lets us mount one.
bool MountFullDrive(const fs::path& e) {
  fs::create_directories(e);
  if (mount("tsmonkey", e.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
  Write(e / "SMALL.TXT", "small\n");
  std::ofstream fill(e / "FILL.BIN", std::ios::binary);
  const std::string block(1024, 'f');
  for (int i = 0; i < 256 && fill.write(block.data(), block.size()); ++i) {
  }
  return true;
}

// --- What the drive holds ------------------------------------------------------------------

struct Item {
  char kind = '?';      // f file, d folder, l link, p fifo
  std::string content;  // a file's bytes or a link's target
};
using Snapshot = std::map<std::string, Item>;  // path under the drive folder

void Scan(const fs::path& base, const fs::path& rel, Snapshot& out, int depth) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(base / rel, ec)) {
    const fs::path r = rel / e.path().filename();
    const fs::file_status st = e.symlink_status(ec);
    Item item;
    if (fs::is_symlink(st)) {
      item.kind = 'l';
      item.content = fs::read_symlink(e.path(), ec).string();
    } else if (fs::is_directory(st)) {
      item.kind = 'd';
    } else if (fs::is_fifo(st)) {
      item.kind = 'p';
    } else if (fs::is_regular_file(st)) {
      item.kind = 'f';
      std::ifstream in(e.path(), std::ios::binary);
      item.content.assign(std::istreambuf_iterator<char>(in), {});
    }
    out[r.string()] = item;
    if (item.kind == 'd' && depth < 12) Scan(base, r, out, depth + 1);
  }
}

Snapshot Take(const fs::path& drive) {
  Snapshot s;
  Scan(drive, "", s, 0);
  return s;
}

// The DOS name of each entry of the first snapshot, as the program lists it.
std::map<std::string, std::string> DosNames(const Snapshot& snap) {
  std::map<std::string, std::vector<std::string>> byFolder;
  for (const auto& [path, item] : snap) {
    const fs::path p(path);
    byFolder[p.parent_path().string()].push_back(p.filename().string());
  }
  std::map<std::string, std::string> dos;
  for (auto& [folder, names] : byFolder) {
    std::sort(names.begin(), names.end());
    const std::vector<std::string> aliases = dos::MakeDosNames(names);
    for (size_t i = 0; i < names.size(); ++i)
      dos[(fs::path(folder) / names[i]).string()] = aliases[i];
  }
  return dos;
}

// --- The script -----------------------------------------------------------------------------

struct Event {
  std::string line;  // the script line
  // Whether it may change files under the current folder: only the entries under the cursor
  // or tagged (`whole` false), or any of them.
  bool mayChange = false, whole = false;
};

// Keys by what they mostly do: move about, start commands, answer dialogs.
const std::vector<std::vector<std::string>>& KeyGroups() {
  static const std::vector<std::vector<std::string>> groups = {
      {"Up",       "Down",      "Down",      "Down",      "Down",       "Down", "Down", "Right",
       "Left",     "Right",     "Right",     "Home",      "End",        "PgUp", "PgDn", "Ctrl+Home",
       "Ctrl+End", "Ctrl+PgUp", "Ctrl+PgDn", "Ctrl+Left", "Ctrl+Right", "Enter"},
      {"a",     "c",     "d",     "n",     "m",      "l",      "i",  "v",
       "e",     "t",     "t",     "u",     "f",      "p",      "+",  "-",
       "Alt+C", "Alt+U", "Alt+F", "Alt+R", "Ctrl+D", "Ctrl+U", "F1", "Ctrl+Break"},
      {"Enter", "Enter", "Esc",   "y",         "n",   "Tab", "Left", "Right",
       "Up",    "Down",  "Space", "Backspace", "Ins", "Del", "Home", "End",
       "F2",    "F10",   "Alt+X", "1",         "x",   "\\",  ".",    "*"},
  };
  return groups;
}

bool IsChangeKey(const std::string& k) {
  static const std::set<std::string> change = {"d",     "m",      "n",     "Alt+C",
                                               "Alt+U", "Ctrl+U", "Enter", "c"};
  return change.count(k) != 0;
}

// Rectangles of the buttons that may change files under the current folder.
bool IsChangeButton(int x, int y) {
  struct R {
    int x1, y1, x2, y2;
  };
  static const R buttons[] = {{8, 7, 65, 22},    {8, 27, 65, 42},   {68, 7, 125, 22},
                              {68, 27, 125, 42}, {248, 7, 365, 22}, {248, 27, 365, 42},
                              {428, 7, 485, 22}};
  for (const R& r : buttons)
    if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return true;
  return false;
}

// Drop to DOS and the tool settings would hand the keys to a prompt, and the safety switch
// stays on: the monkey keeps off their buttons (and the S key).
bool Forbidden(int x, int y) {
  return (x >= 515 && x <= 594 && y >= 276 && y <= 307) ||
         (x >= 485 && x <= 508 && y >= 77 && y <= 95);
}

std::vector<Event> MakeEvents(std::mt19937& rng, int count) {
  std::vector<Event> events;
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string textChars = "ABCDEFGHIJKLMNOPQRTUVWXYZabcxyz0123456789.\\:*?_- ~!$";
  while (static_cast<int>(events.size()) < count) {
    Event e;
    const int roll = pick(100);
    if (roll < 65) {
      const int g = roll < 30 ? 0 : roll < 50 ? 1 : 2;
      const std::vector<std::string>& keys = KeyGroups()[g];
      const std::string& k = keys[pick(static_cast<int>(keys.size()))];
      // Esc at the main screen offers to leave: keep it rare so runs last.
      if (k == "Esc" && pick(3) != 0) continue;
      e.line = "key " + k;
      e.mayChange = IsChangeKey(k);
    } else if (roll < 73) {
      std::string text;
      const int n = 1 + pick(12);
      for (int i = 0; i < n; ++i) text += textChars[pick(static_cast<int>(textChars.size()))];
      e.line = "type " + text;
      e.mayChange = e.whole = true;  // "+" tags every entry before the command letters
    } else if (roll < 95) {
      int x = pick(640), y = pick(350);
      // Most clicks land on the buttons, the list and the middle of the screen, where the
      // commands and their dialogs are.
      const int where = pick(4);
      if (where == 0) y = pick(45), x = pick(630);
      if (where == 1) x = 16 + pick(451), y = 69 + pick(223);
      if (where == 2) x = 120 + pick(400), y = 100 + pick(180);
      if (Forbidden(x, y)) continue;
      const int b = pick(10);
      const char* button = b < 8 ? "left" : b < 9 ? "right" : "middle";
      e.line = "click " + std::to_string(x) + " " + std::to_string(y) + " " + button;
      const bool inList = x >= 16 && x <= 466 && y >= 69 && y <= 291;
      e.mayChange = IsChangeButton(x, y) || inList || b >= 8;
      e.whole = inList || b >= 8;
    } else {
      e.line = "wait " + std::to_string(pick(20) == 0 ? 130000 : 50 + pick(3000));
    }
    events.push_back(e);
    // A command mostly asks first: often the answer follows at once.
    if (roll >= 30 && roll < 50 && pick(2) == 0) events.push_back({"key Enter", true, false});
  }
  return events;
}

// --- The check ------------------------------------------------------------------------------

struct Scene {  // what a state file told about the moment before an event
  std::string drive;
  std::vector<std::string> pathParts;
  bool findResults = false;
  std::set<std::string> touched;  // names (without marks) under the cursor or tagged
  std::set<std::string> listed;
};

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 3; i < path.size(); ++i) {
    if (path[i] == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += path[i];
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

Scene SceneOf(const json& s) {
  Scene sc;
  sc.drive = s.value("drive", "");
  sc.pathParts = SplitPath(s.value("path", ""));
  sc.findResults = s.value("findResults", false);
  const json& entries = s["entries"];
  const int cursor = s.value("cursor", 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string e = entries[i].get<std::string>();
    const bool tagged = !e.empty() && e[0] == ',';
    if (!e.empty() && (e[0] == '.' || e[0] == ',' || e[0] == '`')) e.erase(0, 1);
    sc.listed.insert(e);
    if (tagged || static_cast<int>(i) + 1 == cursor) sc.touched.insert(e);
  }
  return sc;
}

// A file of the first snapshot on `drive`, and whether `event` in `scene` may account for its
// loss. The current folder is followed through the first snapshot's real folders; a folder it
// does not know (a link, a new folder, a name it cannot match) could be anything, so then every
// file of the drive counts as reachable.
struct Checker {
  std::string drive;                           // "D:"
  std::map<std::string, std::string> dosName;  // path -> its DOS name
  Snapshot first;

  // The folder path of the first snapshot that the scene's current folder is, if known.
  std::optional<std::string> Folder(const Scene& sc) const {
    std::string at;
    for (const std::string& part : sc.pathParts) {
      std::optional<std::string> next;
      for (const auto& [path, item] : first) {
        const fs::path p(path);
        if (item.kind == 'd' && p.parent_path().string() == at && dosName.at(path) == part)
          next = path;
      }
      if (!next) return std::nullopt;
      at = *next;
    }
    return at;
  }

  bool Explains(const Event& ev, const Scene& sc, const std::string& path) const {
    if (!ev.mayChange || sc.drive != drive) return false;
    if (sc.findResults) return true;
    const std::optional<std::string> folder = Folder(sc);
    if (!folder) return true;
    // The entry of the current folder that holds the file.
    fs::path p(path), top;
    for (fs::path up = p; !up.empty(); up = up.parent_path())
      if (up.parent_path().string() == *folder) top = up;
    if (top.empty()) return false;
    if (ev.whole) return true;
    const std::string name = dosName.at(top.string());
    return sc.touched.count(name) != 0 || sc.listed.count(name) == 0;
  }
};

struct RunReport {
  int eventsRun = 0;
  std::vector<std::string> faults;
};

RunReport MonkeyRun(unsigned seed, int eventCount) {
  RunReport report;
  Harness h;
  std::mt19937 rng(seed);
  const fs::path d = h.Drive('D'), root = h.root();
  BuildTree(d, d / "WORK", root / "OUTSIDE", TS_BINARY_DIR "/tslzw", rng);
  const bool mounted = MountFullDrive(h.Drive('E'));
  struct Unmount {
    fs::path e;
    bool on;
    ~Unmount() {
      if (on) umount2(e.c_str(), MNT_DETACH);
    }
  } unmount{root / "E", mounted};
  const std::string t = "/bin/true";
  h.File("tessaron.ini", "[programs]\nLIST = " + t + "\nEDIT = " + t + "\nSHEZ = " + t +
                             "\nLHA = " + t + "\nARJ = " + t + "\n.EXE = " + t + "\n.COM = " + t +
                             "\n[printer]\nlpt1 = file:" + h.Path("lpt1.out") + "\n");
  h.env["VISUAL"] = t;
  h.env["EDITOR"] = t;
  h.cwd = d / "WORK";
  h.timeLimitSeconds = 240;

  std::vector<Checker> checkers;
  for (char letter : std::string(mounted ? "DE" : "D")) {
    Checker c;
    c.drive = std::string(1, letter) + ":";
    c.first = Take(root / std::string(1, letter));
    c.dosName = DosNames(c.first);
    checkers.push_back(c);
  }
  const std::vector<Event> events = MakeEvents(rng, eventCount);
  fs::create_directories(root / "st");
  const std::string states = (root / "st").string() + "/";
  std::string script = "state " + states + "0.json\n";
  for (size_t i = 0; i < events.size(); ++i)
    script += events[i].line + "\nstate " + states + std::to_string(i + 1) + ".json\n";
  const RunResult r = h.Run(script);

  if (r.status == 128 + SIGALRM)
    report.faults.push_back("hung: ended after the time limit");
  else if (r.status != 0)
    report.faults.push_back("exit status " + std::to_string(r.status) + ": " +
                            r.err.substr(0, 4000));
  if (r.err.find("Sanitizer") != std::string::npos ||
      r.err.find("runtime error") != std::string::npos)
    report.faults.push_back("sanitizer: " + r.err.substr(0, 4000));

  std::vector<Scene> scenes;
  for (size_t i = 0; i <= events.size(); ++i) {
    const fs::path f = root / "st" / (std::to_string(i) + ".json");
    if (!fs::exists(f)) break;
    try {
      const json state = h.State("st/" + std::to_string(i) + ".json");
      // Nothing the monkey does turns the safety features off.
      if (!state.value("safetySwitch", true))
        report.faults.push_back("the safety switch is off after event " + std::to_string(i));
      scenes.push_back(SceneOf(state));
    } catch (const std::exception& ex) {
      report.faults.push_back("state " + std::to_string(i) + ": " + ex.what());
      break;
    }
  }
  report.eventsRun = static_cast<int>(scenes.empty() ? 0 : scenes.size() - 1);
  // Events after the last state may have run too (the program may have left at one).
  const size_t ran = std::min(events.size(), scenes.size());

  for (const Checker& c : checkers) {
    const Snapshot last = Take(root / std::string(1, c.drive[0]));
    for (const auto& [path, item] : c.first) {
      const auto now = last.find(path);
      const bool gone = now == last.end() || now->second.kind != item.kind;
      const bool changed = !gone && now->second.content != item.content;
      if (!gone && !changed) continue;
      bool explained = false;
      for (size_t i = 0; i < ran && !explained; ++i) {
        // A changed file may have been a copy's or a move's target anywhere.
        explained = changed ? events[i].mayChange : c.Explains(events[i], scenes[i], path);
      }
      if (!explained)
        report.faults.push_back(c.drive + " " + path + (gone ? " is gone" : " was changed") +
                                " though no command could have touched it");
    }
  }
  if (!report.faults.empty() || EnvNumber("TS_MONKEY_KEEP", 0) != 0) {
    const fs::path keep = "/tmp/ts-monkey-" + std::to_string(seed);
    std::error_code ec;
    fs::remove_all(keep, ec);
    fs::create_directories(keep);
    fs::copy_file(h.Path("script.txt"), keep / "script.txt", ec);
    std::ofstream(keep / "stderr.txt") << r.err;
    fs::copy(root / "st", keep / "st", ec);
  }
  return report;
}

TEST(MonkeyE2E, RandomInputNeitherCrashesNorHangsNorLosesFiles) {
  const unsigned seed = static_cast<unsigned>(EnvNumber("TS_MONKEY_SEED", 1));
  const long seconds = EnvNumber("TS_MONKEY_SECONDS", 0);
  const int eventCount = static_cast<int>(EnvNumber("TS_MONKEY_EVENTS", 150));
  const auto start = std::chrono::steady_clock::now();
  int runs = 0;
  long events = 0;
  for (unsigned s = seed;; ++s) {
    const RunReport report = MonkeyRun(s, eventCount);
    ++runs;
    events += report.eventsRun;
    for (const std::string& f : report.faults)
      ADD_FAILURE() << "seed " << s << " (replay: TS_MONKEY_SEED=" << s
                    << " TS_MONKEY_EVENTS=" << eventCount << "): " << f;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed >= std::chrono::seconds(seconds)) break;
  }
  std::printf("monkey: %d runs, %ld events, seeds %u..%u\n", runs, events, seed,
              seed + static_cast<unsigned>(runs) - 1);
}

}  // namespace
}  // namespace e2e
