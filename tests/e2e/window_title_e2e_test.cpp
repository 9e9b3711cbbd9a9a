// The window's title names the host file under the list cursor with its full host path: the
// long names the 8.3 list cannot show, and the folder of each found file.

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

std::string Title(const Harness& h, const std::string& state) {
  return h.State(state)["windowTitle"];
}

// A script whose "state N.json" lines write into the harness's root rather than the listed
// folder (which would list them).
std::string Script(const Harness& h, std::string text) {
  for (size_t at = text.find("state "); at != std::string::npos; at = text.find("state ", at + 1))
    text.insert(at + 6, h.root() + "/");
  return text;
}

TEST(WindowTitleE2E, NamesTheHostFileUnderTheCursorAsItMoves) {
  Harness h;
  h.File("D/My Long Report.txt", "long");
  h.File("D/NOTES.TXT", "short");
  h.File("D/caf\xE9.txt", "not UTF-8");  // a Latin-1 name
  h.Dir("D/Old Projects");
  h.cwd = h.Path("D");
  const std::string d = h.Path("D");
  ASSERT_EQ(h.Run(Script(h,
                         "state 1.json\nkey Down\nstate 2.json\nkey Down\nstate 3.json\n"
                         "key Down\nstate 4.json\n"))
                .status,
            0);
  // The list shows the aliases; the title the host names.
  EXPECT_EQ(h.State("1.json")["entries"],
            (std::vector<std::string>{".OLDPRO~1", "CAF_~1.TXT", "MYLONG~1.TXT", "NOTES.TXT"}));
  EXPECT_EQ(Title(h, "1.json"), "Tessaron - " + d + "/Old Projects");
  EXPECT_EQ(Title(h, "2.json"), "Tessaron - " + d + "/caf\xEF\xBF\xBD.txt");
  EXPECT_EQ(Title(h, "3.json"), "Tessaron - " + d + "/My Long Report.txt");
  EXPECT_EQ(Title(h, "4.json"), "Tessaron - " + d + "/NOTES.TXT");
}

TEST(WindowTitleE2E, FindFileResultsNameTheFoundFileInItsOwnFolder) {
  Harness h;
  h.File("D/Reports 2024/Final Draft.txt", "a");
  h.File("D/Archive/Old Year/Final Draft (copy).txt", "b");
  h.cwd = h.Path("D");
  const std::string d = h.Path("D");
  ASSERT_EQ(h.Run(Script(h,
                         "key f\nkey Enter\nkey Alt+C\ntype FINAL*.TXT\nkey Enter\nstate 1.json\n"
                         "key Down\nstate 2.json\n"))
                .status,
            0);
  const nlohmann::json first = h.State("1.json");
  ASSERT_TRUE(first["findResults"]);
  ASSERT_EQ(first["entries"].size(), 2u);
  const std::set<std::string> titles = {Title(h, "1.json"), Title(h, "2.json")};
  EXPECT_EQ(titles, (std::set<std::string>{
                        "Tessaron - " + d + "/Reports 2024/Final Draft.txt",
                        "Tessaron - " + d + "/Archive/Old Year/Final Draft (copy).txt"}));
}

TEST(WindowTitleE2E, AnEmptyListOrADeletedEntryNamesNoFile) {
  Harness h;
  h.File("D/Gone soon.txt", "x");
  h.Dir("D/EMPTY");
  h.cwd = h.Path("D");
  // Down to the file, then Delete with its question answered.
  ASSERT_EQ(h.Run(Script(h, "key Down\nstate 1.json\nkey d\nkey Enter\nwait 3000\nstate 2.json\n"))
                .status,
            0);
  EXPECT_EQ(Title(h, "1.json"), "Tessaron - " + h.Path("D") + "/Gone soon.txt");
  EXPECT_FALSE(h.Exists("D/Gone soon.txt"));
  EXPECT_EQ(Title(h, "2.json"), "Tessaron");
}

}  // namespace
}  // namespace e2e
