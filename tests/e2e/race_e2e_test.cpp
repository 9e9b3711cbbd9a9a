// Another program changing the listed folder at random moments while the file manager runs a
// tagged Delete, Move or Copy or a ReName: a second process waits until the list has been
// read, then removes, adds, renames or swaps files of the folder after a random delay. Every
// file holds text of its own, so the drives at the end tell which file went where. Whatever
// the timing, a command acts only on the very host files its entries showed, or says "File
// Has Changed!" and touches nothing; no byte is lost but what the other program removed.
//
// The seed is fixed (TS_RACE_SEED changes it) and the attempts bounded (TS_RACE_ATTEMPTS).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "e2e/screen_text.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Files = std::map<std::string, std::string>;  // host name -> text

long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Files Contents(const Harness& h, const std::string& rel) {
  Files all;
  if (!fs::exists(h.Path(rel))) return all;
  for (const auto& e : fs::directory_iterator(h.Path(rel)))
    if (e.is_regular_file())
      all[e.path().filename().string()] = h.Read(rel + "/" + e.path().filename().string());
  return all;
}

// What the other program did: the texts it removed and the ones it added.
struct Changes {
  std::set<std::string> removed, added;
  std::string log;
};

// One change to the folder `dir`, chosen by `rng`; logged.
void ChangeOnce(const std::string& dir, std::mt19937& rng, int serial, Changes& done) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    // The name ReName gives is the program's own.
    if (e.is_regular_file() && e.path().filename() != "NEW.TXT")
      names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The tagged files (the first two) are picked more often than the others.
  auto pick = [&]() -> std::string {
    if (names.empty()) return "";
    std::uniform_int_distribution<size_t> any(0, names.size() - 1);
    const size_t i = rng() % 3 != 0 ? std::min<size_t>(rng() % 2, names.size() - 1) : any(rng);
    return names[i];
  };
  const std::string path = dir + "/";
  switch (rng() % 4) {
    case 0: {  // remove
      const std::string x = pick();
      if (x.empty()) return;
      const std::string text = ReadAll(path + x);
      if (::unlink((path + x).c_str()) == 0) {
        done.removed.insert(text);
        done.log += "rm " + x + "; ";
      }
      break;
    }
    case 1: {  // add
      const std::string name = "N" + std::to_string(serial) + ".TXT";
      const std::string text = "added " + std::to_string(serial) + "\n";
      std::ofstream(path + name, std::ios::binary) << text;
      done.added.insert(text);
      done.log += "add " + name + "; ";
      break;
    }
    case 2: {  // rename to a new name
      const std::string x = pick();
      const std::string name = "R" + std::to_string(serial) + ".TXT";
      if (!x.empty() && ::renameat2(AT_FDCWD, (path + x).c_str(), AT_FDCWD, (path + name).c_str(),
                                    RENAME_NOREPLACE) == 0)
        done.log += "mv " + x + " " + name + "; ";
      break;
    }
    default: {  // swap two files
      const std::string x = pick();
      std::string y = pick();
      if (x == y) y = names.empty() ? "" : names.back();
      if (!x.empty() && x != y &&
          ::renameat2(AT_FDCWD, (path + x).c_str(), AT_FDCWD, (path + y).c_str(),
                      RENAME_EXCHANGE) == 0)
        done.log += "swap " + x + " " + y + "; ";
      break;
    }
  }
}

struct Command {
  const char* name;
  std::string keys;
  int spanUs;  // about how long the command takes once the list is read
};

// The drive list's E: (Esc, A, B, C, D, E from the top), its root by "Enter Manually".
const std::string kToE =
    "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\nclick 212 198\nkey Enter\n";
const std::string kTagTwo = "key t\nkey Down\nkey t\n";

const Command kCommands[] = {
    {"tagged Delete", kTagTwo + "key d\nkey Enter\nwait 10\n", 2500},
    {"tagged Move", kTagTwo + "key m\nkey Enter\n" + kToE + "wait 10\n", 2500},
    {"tagged Copy", kTagTwo + "key c\nkey Enter\n" + kToE + "wait 10\n", 2500},
    {"ReName", "key n\nkey Enter\nkey Alt+C\ntype NEW.TXT\nkey Enter\nwait 10\n", 2500},
};

// The other program: once the list has been read (the state file `ready` appears), it
// changes the folder two or three times, each after a random moment of up to `spanUs`. Its
// log goes to `logPath`.
pid_t StartOtherProgram(const std::string& ready, const std::string& dir, uint32_t seed, int spanUs,
                        const std::string& logPath) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  std::mt19937 rng(seed);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(ready) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  Changes done;
  const int changes = 2 + static_cast<int>(rng() % 2);
  for (int i = 0; i < changes; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % static_cast<uint32_t>(spanUs)));
    ChangeOnce(dir, rng, i, done);
  }
  std::ofstream log(logPath, std::ios::binary);
  log << done.log << "\n";
  for (const std::string& t : done.removed) log << "removed\t" << t;
  for (const std::string& t : done.added) log << "added\t" << t;
  log.close();
  ::_exit(0);
}

Changes ReadChanges(const std::string& logPath) {
  Changes c;
  std::ifstream in(logPath, std::ios::binary);
  std::getline(in, c.log);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    (line.substr(0, tab) == "removed" ? c.removed : c.added).insert(line.substr(tab + 1) + "\n");
  }
  return c;
}

// How one attempt ended.
struct Tally {
  int acted = 0, refused = 0;
};

// Checks one attempt: `before` is the folder as listed, `shown` the texts the command's
// entries showed.
void CheckAttempt(const Command& c, const Files& before, const std::set<std::string>& shown,
                  const Harness& h, const Changes& other, const json& said, Tally& tally) {
  const Files d = Contents(h, "D"), e = Contents(h, "E"), hidden = Contents(h, "C/THIDE");
  const std::string what = std::string(c.name) + " with " + other.log + " said " + said.dump();
  std::set<std::string> present;
  for (const Files* f : {&d, &e, &hidden})
    for (const auto& [name, text] : *f) present.insert(text);
  // No byte lost but what the other program removed (and the files a Delete was to remove).
  std::set<std::string> lost;
  for (const auto& [name, text] : before)
    if (!present.count(text) && !other.removed.count(text)) lost.insert(text);
  for (const std::string& text : other.added)
    if (!present.count(text) && !other.removed.count(text)) lost.insert(text);
  const bool deleting = std::string(c.name) == "tagged Delete";
  for (const std::string& text : lost)
    EXPECT_TRUE(deleting && shown.count(text)) << "lost " << text << " in " << what;
  // What reached E: (or the new name) is a file an entry showed, under its own host name.
  std::set<std::string> acted;
  for (const auto& [name, text] : e) {
    acted.insert(text);
    EXPECT_TRUE(shown.count(text) && before.count(name) && before.at(name) == text)
        << name << " holding " << text << " in " << what;
  }
  if (d.count("NEW.TXT")) {
    acted.insert(d.at("NEW.TXT"));
    EXPECT_TRUE(shown.count(d.at("NEW.TXT"))) << "renamed " << d.at("NEW.TXT") << " in " << what;
  }
  for (const std::string& text : lost) acted.insert(text);
  EXPECT_TRUE(hidden.empty()) << what;
  const bool changed = std::find(said.begin(), said.end(), "File Has Changed!") != said.end();
  // A file that changed is left alone (a tagged run goes on with the others).
  if (changed) {
    EXPECT_LT(acted.size(), shown.size()) << "said File Has Changed! yet acted on all: " << what;
    ++tally.refused;
  } else if (!acted.empty()) {
    ++tally.acted;
  }
}

TEST(RaceE2E, ACommandActsOnTheFilesItsEntriesShowedOrSaysTheyChanged) {
  const uint32_t seed = static_cast<uint32_t>(EnvNumber("TS_RACE_SEED", 20));
  const long attempts = EnvNumber("TS_RACE_ATTEMPTS", 24);
  std::mt19937 rng(seed);
  Tally tally;
  for (long attempt = 0; attempt < attempts; ++attempt) {
    const Command& c = kCommands[attempt % std::size(kCommands)];
    Harness h;
    const Files before{{"A.TXT", "text of A\n"},
                       {"B.TXT", "text of B\n"},
                       {"C.TXT", "text of C\n"},
                       {"E.TXT", "text of E\n"},
                       {"long name d.txt", "text of d\n"}};
    for (const auto& [name, text] : before) h.File("D/" + name, text);
    h.Dir("E");
    h.Dir("C/THIDE");
    h.cwd = h.Drive('D');
    // The entries the command works on: the first two, or the first alone for ReName.
    std::set<std::string> shown{before.at("A.TXT")};
    if (std::string(c.name) != "ReName") shown.insert(before.at("B.TXT"));
    const pid_t other =
        StartOtherProgram(h.Path("ready.json"), h.Path("D"), rng(), c.spanUs, h.Path("other.log"));
    RunOk(h, "state @ready.json\n" + c.keys + "state @s.json\n");
    int status = 0;
    ::waitpid(other, &status, 0);
    const Changes changes = ReadChanges(h.Path("other.log"));
    CheckAttempt(c, before, shown, h, changes, h.State("s.json")["messages"], tally);
    if (HasFailure()) {
      ADD_FAILURE() << "attempt " << attempt << " of seed " << seed;
      return;
    }
  }
  // How the attempts ended: the timing decides, so this is told rather than required.
  std::printf("acted %d, refused %d of %ld attempts\n", tally.acted, tally.refused, attempts);
}

}  // namespace
}  // namespace e2e
