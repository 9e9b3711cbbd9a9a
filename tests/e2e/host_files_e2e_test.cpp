// A list entry is the host file it shows: another program changing the folder between the
// program's steps (through Drop to DOS) never turns a command onto another file, and the
// commands that change a file first check it is still the one listed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/screen_text.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Names = std::vector<std::string>;

// Drop to DOS runs a shell that carries out the next of `steps` (shell commands run in the
// harness's root) and returns on the Enter typed into it: another program changing the
// drives between the program's own steps. The keys after it reach the file manager only once
// the shell is done.
void OutsideSteps(Harness& h, const Names& steps) {
  for (size_t i = 0; i < steps.size(); ++i)
    h.File("step" + std::to_string(i + 1) + ".sh", steps[i] + "\n");
  const std::string counter = h.Path("steps.done");
  const std::string shell =
      h.File("outside.sh", "#!/bin/sh\ncd '" + h.root() + "'\nn=$(( $(cat '" + counter +
                               "' 2>/dev/null || echo 0) + 1 ))\necho $n > '" + counter +
                               "'\n. ./step$n.sh\nread line\n");
  fs::permissions(shell, fs::perms::owner_all);
  h.env["SHELL"] = shell;
}

const char kOutside[] = "key Alt+D\nkey Enter\nkey Enter\n";
// The drive list's E: (Esc, A, B, C, D, E from the top), its root by "Enter Manually".
const std::string kToE =
    "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\nclick 212 198\nkey Enter\n";

// Every file of a folder with its text, names as the host has them.
std::map<std::string, std::string> Contents(const Harness& h, const std::string& rel) {
  std::map<std::string, std::string> all;
  if (!fs::exists(h.Path(rel))) return all;
  for (const auto& e : fs::directory_iterator(h.Path(rel)))
    if (e.is_regular_file())
      all[e.path().filename().string()] = h.Read(rel + "/" + e.path().filename().string());
  return all;
}

using Files = std::map<std::string, std::string>;

// Three long names on D:, listed LONGNA~1..~3; another program removes the first. Delete on
// LONGNA~2.TXT (single, with its safety copy, or tagged, without) removes "longname b.txt"
// and nothing else.
TEST(HostFilesE2E, AnAliasNamesTheSameFileAfterAnotherProgramRemovedOne) {
  const struct {
    const char* name;
    std::string keys;
  } cases[] = {
      {"single", "key Down\nkey d\nkey Enter\nwait 10\n"},
      {"tagged", "key Down\nkey t\nkey d\nkey Enter\nwait 10\n"},
  };
  for (const auto& c : cases) {
    Harness h;
    for (const char* n : {"a", "b", "c"})
      h.File(std::string("D/longname ") + n + ".txt", std::string("text ") + n);
    h.Dir("C/THIDE");
    h.cwd = h.Drive('D');
    OutsideSteps(h, {"rm 'D/longname a.txt'"});
    RunOk(h, "state @before.json\n" + std::string(kOutside) + c.keys + "state @after.json\n");
    EXPECT_EQ(h.State("before.json")["entries"],
              (Names{"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT"}));
    EXPECT_EQ(Contents(h, "D"), (Files{{"longname c.txt", "text c"}})) << c.name;
    EXPECT_EQ(h.State("after.json")["entries"],
              (Names{"LONGNA~1.TXT", "`LONGNA~2.TXT", "LONGNA~3.TXT"}))
        << c.name;
    const Files kept = Contents(h, "C/THIDE");
    if (c.name == std::string("single")) {
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(kept.begin()->second, "text b");
    } else {
      EXPECT_TRUE(kept.empty());
    }
  }
}

// The entry's file was removed, renamed or replaced by another program after the listing:
// each command that would change it touches no file, says so, and lists the folder afresh.
TEST(HostFilesE2E, ACommandOnAFileThatIsNoLongerTheOneListedChangesNothing) {
  const struct {
    const char* outside;
    Files after;   // D: once the other program is done (and the command did nothing)
    Names listed;  // the list read afresh
  } changes[] = {
      {"rm 'D/long name b.txt'", {{"A.TXT", "a"}}, {"A.TXT"}},
      {"mv 'D/long name b.txt' D/other.txt",
       {{"A.TXT", "a"}, {"other.txt", "b"}},
       {"A.TXT", "OTHER.TXT"}},
      {"rm 'D/long name b.txt'; echo new > 'D/long name b.txt'",
       {{"A.TXT", "a"}, {"long name b.txt", "new\n"}},
       {"A.TXT", "LONGNA~1.TXT"}},
  };
  const struct {
    const char* name;
    std::string keys;
  } commands[] = {
      {"Delete", "key d\nkey Enter\nwait 10\n"},
      {"tagged Delete", "key t\nkey d\nkey Enter\nwait 10\n"},
      {"Move", "key m\nkey Enter\n" + kToE + "wait 10\n"},
      {"Copy", "key c\nkey Enter\n" + kToE + "wait 10\n"},
      {"ReName", "key n\nkey Enter\nkey Alt+C\ntype NEW.TXT\nkey Enter\nwait 10\n"},
      {"tagged ZIP run", "key t\nkey Alt+C\nkey Enter\ntype ARCH\nkey Enter\nkey a\nwait 10\n"},
  };
  for (const auto& change : changes) {
    for (const auto& c : commands) {
      Harness h;
      h.File("D/A.TXT", "a");
      h.File("D/long name b.txt", "b");
      h.Dir("E");
      h.Dir("C/THIDE");
      h.File("C/TESSARON/Viewedit.fhw", "LIST    EDIT    SHEZ    1");  // Compress runs PKZIP
      h.cwd = h.Drive('D');
      OutsideSteps(h, {change.outside});
      RunOk(h, "key Down\n" + std::string(kOutside) + c.keys + "state @s.json\n");
      const std::string what = std::string(c.name) + " after " + change.outside;
      EXPECT_EQ(Contents(h, "D"), change.after) << what;
      EXPECT_TRUE(Contents(h, "E").empty()) << what;
      EXPECT_TRUE(Contents(h, "C/THIDE").empty()) << what;
      const json s = h.State("s.json");
      const json& said = s["messages"];
      EXPECT_NE(std::find(said.begin(), said.end(), "File Has Changed!"), said.end())
          << what << ": " << said.dump();
      EXPECT_EQ(s["entries"], change.listed) << what;
    }
  }
}

// Find File lists D:\A\X.TXT and D:\B\X.TXT; with the safety switch off both are tagged and
// moved (or copied) to E:\. The second never replaces the first one's copy: it is skipped
// with a word, and its source stays.
TEST(HostFilesE2E, ATaggedCopyOrMoveNeverReplacesAFileItMadeItself) {
  for (const bool move : {true, false}) {
    Harness h;
    h.File("D/A/X.TXT", "from a");
    h.File("D/B/X.TXT", "from b");
    h.Dir("E");
    h.cwd = h.Drive('D');
    RunOk(h, "key s\nkey Enter\nkey f\nkey Alt+C\ntype X.TXT\nkey Enter\nwait 10\nkey +\n" +
                 std::string(move ? "key m\n" : "key c\n") + kToE +
                 "wait 10\nkey x\nstate @s.json\n");
    const std::string what = move ? "move" : "copy";
    EXPECT_EQ(Contents(h, "E"), (Files{{"X.TXT", "from a"}})) << what;
    EXPECT_EQ(Contents(h, "D/B"), (Files{{"X.TXT", "from b"}})) << what;
    EXPECT_EQ(Contents(h, "D/A").empty(), move) << what;
    const json said = h.State("s.json")["messages"];
    EXPECT_NE(std::find(said.begin(), said.end(), "X.TXT Exists!"), said.end()) << said.dump();
  }
}

// A copy or move that keeps a file's own DOS name gives the target the source's host name:
// blanks, a long name and a non-ASCII name arrive as they are, with their bytes, and a move's
// source is gone (a same-drive move is a rename of the very file).
TEST(HostFilesE2E, CopyAndMoveGiveTheTargetTheSourcesHostName) {
  const struct {
    const char* name;
    const char* keys;  // the command from the list of D:\, cursor on the file
    const char* into;  // the target folder under the harness root
    bool move;
  } cases[] = {
      {"My Long Report.txt",
       "key Down\nkey m\nkey Enter\nkey Down\nkey Down\nkey Down\nkey Down\n"
       "key Enter\nclick 212 198\ntype SUB\nkey Enter\n",
       "D/SUB", true},
      {"café.txt",
       "key Down\nkey m\nkey Enter\nkey Down\nkey Down\nkey Down\nkey Down\n"
       "key Enter\nclick 212 198\ntype SUB\nkey Enter\n",
       "D/SUB", true},
      {"Meeting notes 2024.txt", "key Down\nkey c\n", "E", false},
      {"café.txt", "key Down\nkey c\n", "E", false},
      {"Meeting notes 2024.txt", "key Down\nkey m\n", "E", true},
      {"My Long Report.txt", "key Down\nkey m\n", "E", true},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.name) + (c.move ? " moved to " : " copied to ") + c.into;
    Harness h;
    const std::string text = std::string("bytes of ") + c.name + std::string(40, 'x');
    h.File(std::string("D/") + c.name, text);
    h.Dir("D/SUB");
    h.Dir("E");
    h.cwd = h.Drive('D');
    std::string keys = c.keys;
    if (std::string(c.into) == "E") keys += "key Enter\n" + kToE;
    RunOk(h, keys + "wait 10\nkey x\nstate @s.json\n");
    EXPECT_EQ(Contents(h, c.into), (Files{{c.name, text}})) << what;
    const Files left = c.move ? Files{} : Files{{c.name, text}};
    EXPECT_EQ(Contents(h, "D"), left) << what;
    EXPECT_EQ(h.State("s.json")["messages"].size(), 1u) << what << h.State("s.json").dump();
  }
}

// The "exists" question is asked when the target folder already holds a file of the source's
// host name, or another file under the DOS name the list shows; Abort leaves it whole, and
// Continue replaces the file of that host name, never another long-named file that happens to
// hold the source's alias there.
TEST(HostFilesE2E, ALongNamedTargetThatExistsIsAskedAbout) {
  const struct {
    const char* there;  // the file already in E:\ (with the text "old")
    const char* key;    // the answer
    bool replaced;
    const char* other;  // another file there, made first, which must stay ("" for none)
  } cases[] = {
      {"Meeting notes 2024.txt", "a", false, ""},
      {"Meeting notes 2024.txt", "Enter", true, ""},
      {"Meeting notes 2023.txt", "a", false, ""},  // holds MEETIN~1.TXT there
      {"Meeting notes 2024.txt", "Enter", true, "Meeting notes 2023.txt"},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.there) + " answered " + c.key;
    Harness h;
    h.File("D/Meeting notes 2024.txt", "new text");
    Files expected{{c.there, c.replaced ? "new text" : "old"}};
    if (c.other[0]) {
      h.File(std::string("E/") + c.other, "other");
      expected[c.other] = "other";
    }
    h.File(std::string("E/") + c.there, "old");
    h.cwd = h.Drive('D');
    // An aborted single copy ends at the question, without a panel to close.
    RunOk(h, "key c\nkey Enter\n" + kToE + "wait 10\nscreenshot @ask.png\nkey " + c.key + "\n" +
                 (c.replaced ? "wait 10\nkey x\n" : "") + "state @s.json\n");
    EXPECT_EQ(ReadText(h.Screenshot("ask.png"), 285 - 4 * 20, 171, 20, 15, platform::Font::k8x8),
              "File Already Exists!")
        << what;
    EXPECT_EQ(Contents(h, "E"), expected) << what;
    EXPECT_EQ(h.Read("D/Meeting notes 2024.txt"), "new text") << what;
  }
}

// Two running copies of the program share C:\THIDE: this one deletes D:\README.TXT, the other
// (here a second process between the steps) deletes its own README.TXT and so puts its safety
// copy in the same place. Undelete here refuses rather than bring the other's file back.
TEST(HostFilesE2E, UndeleteNeverBringsBackAnotherRunsSafetyCopy) {
  Harness h;
  h.File("D/README.TXT", "mine");
  h.File("D/KEEP.TXT", "keep");
  h.Dir("C/THIDE");
  h.cwd = h.Drive('D');
  OutsideSteps(h, {"rm C/THIDE/README.TXT; echo theirs > C/THIDE/README.TXT"});
  RunOk(h, "key Down\nkey d\nkey Enter\nwait 10\n" + std::string(kOutside) +
               "key Ctrl+U\nkey Enter\nwait 10\nstate @s.json\n");
  EXPECT_EQ(Contents(h, "D"), (Files{{"KEEP.TXT", "keep"}}));
  EXPECT_EQ(Contents(h, "C/THIDE"), (Files{{"README.TXT", "theirs\n"}}));
  const json said = h.State("s.json")["messages"];
  EXPECT_NE(std::find(said.begin(), said.end(), "Safety Copy Changed!"), said.end()) << said.dump();
}

// Delete keeps its safety copy under the file's own host name and mode, and Undelete gives
// the file back exactly: its long name, its bytes and its mode, beside an untouched case twin.
TEST(HostFilesE2E, DeleteAndUndeleteKeepALongHostNameAndItsMode) {
  Harness h;
  h.File("D/A.TXT", "upper");
  h.File("D/a.txt", "lower");
  h.File("D/My Thesis Final.odt", "thesis");
  fs::permissions(h.Path("D/My Thesis Final.odt"), fs::perms::owner_read | fs::perms::owner_write);
  h.Dir("C/THIDE");
  h.cwd = h.Drive('D');
  // A.TXT, A~1.TXT, MYTHES~1.ODT: the third is the long name.
  RunOk(h,
        "key Down\nkey Down\nkey d\nkey Enter\nwait 10\nstate @gone.json\n"
        "key Ctrl+U\nkey Enter\nwait 10\nstate @back.json\n");
  EXPECT_EQ(h.State("gone.json")["entries"][2], "`MYTHES~1.ODT");
  EXPECT_EQ(Contents(h, "C/THIDE"), (Files{{"My Thesis Final.odt", "thesis"}}));
  EXPECT_EQ(Contents(h, "D"),
            (Files{{"A.TXT", "upper"}, {"a.txt", "lower"}, {"My Thesis Final.odt", "thesis"}}));
  const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(fs::status(h.Path("D/My Thesis Final.odt")).permissions() & fs::perms::all, owner);
  EXPECT_EQ(fs::status(h.Path("C/THIDE/My Thesis Final.odt")).permissions() & fs::perms::all,
            owner);
  EXPECT_EQ(h.State("back.json")["entries"][2], "MYTHES~1.ODT");
}

// Host "A.TXT" (listed A.TXT) and its case twin "a.txt" (A~1.TXT): Delete A.TXT, and
// Undelete brings back exactly that host file under its own name, also when another program
// changed the folder in the last moments; a.txt is never asked about nor touched. Only a new
// "A.TXT" that another program put there meanwhile is asked about: Abort keeps it, Continue
// replaces that file and no other.
TEST(HostFilesE2E, UndeleteBringsBackTheExactHostFileAndNeverTouchesItsCaseTwin) {
  const Files both{{"A.TXT", "upper"}, {"a.txt", "lower"}};
  const struct {
    const char* outside;
    std::string answer;  // to "File Already Exists!", "" when it must not be asked
    Files after;
  } cases[] = {
      {":", "", both},
      {"echo new > D/new.txt", "", {{"A.TXT", "upper"}, {"a.txt", "lower"}, {"new.txt", "new\n"}}},
      {"rm D/a.txt; printf again > D/a.txt", "", {{"A.TXT", "upper"}, {"a.txt", "again"}}},
      {"mv D/a.txt D/b.txt; mv D/b.txt D/a.txt", "", both},
      {"printf other > D/A.TXT", "key a\n", {{"A.TXT", "other"}, {"a.txt", "lower"}}},
      {"printf other > D/A.TXT", "key Enter\n", both},
  };
  for (const auto& c : cases) {
    Harness h;
    h.File("D/A.TXT", "upper");
    h.File("D/a.txt", "lower");
    h.Dir("C/THIDE");
    h.cwd = h.Drive('D');
    OutsideSteps(h, {c.outside});
    RunOk(h, "state @before.json\nkey d\nkey Enter\nwait 10\n" + std::string(kOutside) +
                 "key Ctrl+U\nkey Enter\nwait 10\nscreenshot @undelete.png\n" + c.answer +
                 "wait 10\nstate @s.json\n");
    const std::string what = std::string("after ") + c.outside + ", " + c.answer;
    ASSERT_EQ(h.State("before.json")["entries"], (Names{"A.TXT", "A~1.TXT"}));
    const std::string question =
        ReadText(h.Screenshot("undelete.png"), 285 - 4 * 20, 171, 20, 15, platform::Font::k8x8);
    EXPECT_EQ(question == "File Already Exists!", !c.answer.empty()) << what;
    EXPECT_EQ(Contents(h, "D"), c.after) << what;
    EXPECT_EQ(Contents(h, "C/THIDE"), (Files{{"A.TXT", "upper"}})) << what;
    const json said = h.State("s.json")["messages"];
    EXPECT_EQ(std::find(said.begin(), said.end(), "Can NOT Undelete!"), said.end()) << what;
  }
}

}  // namespace
}  // namespace e2e
