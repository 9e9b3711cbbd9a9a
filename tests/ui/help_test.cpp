#include "ui/help.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/keys.h"
#include "ui/graphics.h"
#include "ui/sound.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
using Screen = std::vector<uint8_t>;

constexpr int kHelpLines = 215;
// The lines that lie between two topics and are never shown.
const std::set<int> kSeparators = {11,  16,  21,  26,  29,  35,  47,  51,  56,  60,  71,
                                   85,  95,  99,  110, 114, 126, 133, 139, 147, 150, 154,
                                   156, 163, 167, 173, 185, 189, 191, 193, 195, 200};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "help_test_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A help text whose line n reads "Line n", with some lines replaced.
std::string WriteHelp(const fs::path& dir, int count, const std::map<int, std::string>& lines) {
  const fs::path path = dir / "THelp.fhw";
  std::ofstream out(path, std::ios::binary);
  for (int n = 1; n <= count; ++n) {
    auto it = lines.find(n);
    out << (it != lines.end() ? it->second : "Line " + std::to_string(n)) << "\r\n";
  }
  return path.string();
}

std::string LineText(int n, const std::map<int, std::string>& lines) {
  auto it = lines.find(n);
  return it != lines.end() ? it->second : "Line " + std::to_string(n);
}

// Everything outside the marker that the final wait pulses in.
bool OutsideMarker(int x, int y) {
  return x < 436 || x > 457 || y < 279 || y > 293;
}

class HelpTest : public ::testing::Test {
 protected:
  TempDir dir;
  platform::HeadlessBackend* backend = new platform::HeadlessBackend;
  platform::Machine machine{std::unique_ptr<platform::Backend>(backend)};
  Ui ui{machine};

  void SetUp() override {
    SetScreenMode(ui, 0, 0);
    SelectFont8x8(ui);
    // A screen in a colour the help never uses, so that every pixel it paints shows.
    std::fill_n(machine.display.Page(0), 640 * 350, 1);
  }
  void Click(int x, int y) {
    platform::ScriptCommand c;
    c.kind = platform::ScriptCommand::Kind::kClick;
    c.x = x;
    c.y = y;
    backend->Append(c);
  }
  void Key(const std::string& name) {
    platform::ScriptCommand c;
    c.kind = platform::ScriptCommand::Kind::kKey;
    c.text = *platform::KeyFromName(name);
    backend->Append(c);
  }
  Screen Snapshot() const {
    const uint8_t* p = machine.display.Page(0);
    return {p, p + 640 * 350};
  }
  // The screen the viewer should leave: the grey area with the given lines of the 8x16 font.
  Screen Expected(const std::vector<std::string>& lines, int firstY) {
    platform::Machine m(std::make_unique<platform::HeadlessBackend>());
    Ui ref(m);
    SetScreenMode(ref, 0, 0);
    std::fill_n(m.display.Page(0), 640 * 350, 1);
    FillBox(ref, 15, 61, 470, 300, 0, 7, 0, 0);
    SelectFont8x16(ref);
    for (size_t k = 1; k <= lines.size(); ++k)
      DrawText(ref, lines[k - 1], 25, firstY + 15 * static_cast<int>(k), 8, 7);
    return {m.display.Page(0), m.display.Page(0) + 640 * 350};
  }
  void ExpectScreen(const Screen& expected) const {
    const Screen actual = Snapshot();
    int wrong = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x)
        if (OutsideMarker(x, y) && actual[y * 640 + x] != expected[y * 640 + x] && ++wrong <= 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(actual[y * 640 + x])
                        << ", expected " << int(expected[y * 640 + x]);
    EXPECT_EQ(wrong, 0);
  }
  std::vector<std::string> Lines(int first, int last, const std::map<int, std::string>& fix = {}) {
    std::vector<std::string> out;
    for (int n = first; n <= last; ++n) out.push_back(LineText(n, fix));
    return out;
  }
};

struct TopicCase {
  const char* what;
  int x, y, tagCount;
  int first, last, firstY;
};

// Each topic drawn from its own lines at its own rows, and nothing else.
TEST_F(HelpTest, TopicsDrawnAtTheirLinesAndRows) {
  const TopicCase cases[] = {
      {"Copy at its corner", 8, 7, 0, 27, 28, 130},
      {"file list", 200, 200, 0, 1, 10, 85},
      {"path bar, nothing tagged", 400, 330, 0, 164, 166, 100},
      {"path bar, one file tagged", 400, 330, 1, 168, 172, 100},
      {"the help button itself", 490, 60, 0, 201, 215, 55},
      {"scroll track", 484, 206, 0, 196, 199, 140},
      {"Esc", 628, 302, 0, 155, 155, 130},
  };
  const std::string file = WriteHelp(dir.path(), kHelpLines, {});
  for (const TopicCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill_n(machine.display.Page(0), 640 * 350, 1);
    Click(c.x, c.y);
    Key("x");
    std::string key;
    int scan = -1;
    ShowHelp(ui, file, key, scan, 250, 150, c.tagCount);
    EXPECT_EQ(key, "x");  // the key that closed the topic
    EXPECT_EQ(scan, 0);
    ExpectScreen(Expected(Lines(c.first, c.last), c.firstY));
    EXPECT_EQ(machine.display.CurrentFont(), platform::Font::k8x8);
    EXPECT_TRUE(backend->ScriptDone());
  }
}

TEST_F(HelpTest, CautionLinesBuzzOnceEachAfterTheChimeAndClick) {
  const std::map<int, std::string> fix = {
      {31, "CAUTION: first"}, {34, "CAUTION: second"}, {32, "Not a CAUTION line"}};
  const std::string file = WriteHelp(dir.path(), kHelpLines, fix);
  Click(10, 30);  // Delete
  Key("Esc");
  std::string key;
  int scan = 0;
  ShowHelp(ui, file, key, scan, 250, 150, 0);
  EXPECT_EQ(machine.journal.sounds,
            (std::vector<int>{kChimeSound, kClickSound, kBuzzSound, kBuzzSound}));
  EXPECT_EQ(key, "\x1b");
  ExpectScreen(Expected(Lines(30, 34, fix), 130));
}

TEST_F(HelpTest, KeyInsteadOfClickShowsOnlyTheGreyArea) {
  const std::string file = WriteHelp(dir.path(), kHelpLines, {});
  Key("F2");
  Key("y");  // left for the main screen: the viewer returns without waiting again
  std::string key;
  int scan = 0;
  ShowHelp(ui, file, key, scan, 250, 150, 0);
  EXPECT_EQ(key, platform::ExtendedKey(0x3C));
  EXPECT_EQ(scan, 0x3C);
  EXPECT_EQ(machine.journal.sounds, std::vector<int>{kChimeSound});
  ExpectScreen(Expected({}, 0));
  EXPECT_FALSE(backend->ScriptDone());
}

TEST_F(HelpTest, ClickOnNoElementReturnsAtOnce) {
  const std::string file = WriteHelp(dir.path(), kHelpLines, {});
  Click(66, 15);  // between Copy and ReName
  Key("y");
  std::string key;
  int scan = 0;
  ShowHelp(ui, file, key, scan, 250, 150, 0);
  EXPECT_EQ(machine.journal.sounds, std::vector<int>{kChimeSound});
  ExpectScreen(Expected({}, 0));
  EXPECT_FALSE(backend->ScriptDone());
}

// Trailing blanks would paint the background colour past the grey area's right edge.
TEST_F(HelpTest, TrailingBlanksAreNotDrawn) {
  const std::map<int, std::string> fix = {{27, "Copy" + std::string(70, ' ')}};
  const std::string file = WriteHelp(dir.path(), kHelpLines, fix);
  Click(20, 15);
  Key("x");
  std::string key;
  int scan = 0;
  ShowHelp(ui, file, key, scan, 250, 150, 0);
  ExpectScreen(Expected({"Copy", "Line 28"}, 130));
}

TEST_F(HelpTest, MissingOrShortHelpTextIsAnError) {
  std::string key;
  int scan = 0;
  Click(20, 15);
  EXPECT_THROW(ShowHelp(ui, (dir.path() / "none.fhw").string(), key, scan, 250, 150, 0),
               HelpFileError);

  const std::string shortFile = WriteHelp(dir.path(), 200, {});
  Click(490, 60);  // the help topic needs lines up to 215
  EXPECT_THROW(ShowHelp(ui, shortFile, key, scan, 250, 150, 0), HelpFileError);
  EXPECT_EQ(machine.display.CurrentFont(), platform::Font::k8x8);

  // A short file still serves the topics it holds.
  Click(20, 15);
  Key("x");
  EXPECT_NO_THROW(ShowHelp(ui, shortFile, key, scan, 250, 150, 0));
}

// A help file with a line of 64 MiB is read in a fixed memory: the topics after it still show,
// in a process whose data may not grow by half that line.
TEST_F(HelpTest, AHugeLineIsPassedOverInAFixedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory has no data limit to run under";
#else
  const std::string file = WriteHelp(dir.path(), kHelpLines, {{1, std::string(64 << 20, 'x')}});
  Click(20, 15);
  Key("x");
  const pid_t pid = fork();
  if (pid == 0) {
    std::ifstream status("/proc/self/status");
    long dataKb = 0;
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmData:", 0) == 0) dataKb = std::atol(line.c_str() + 7);
    const rlim_t limit = static_cast<rlim_t>(dataKb + (32 << 10)) * 1024;
    const struct rlimit data = {limit, limit};
    if (dataKb == 0 || setrlimit(RLIMIT_DATA, &data) != 0) _exit(2);
    std::string key;
    int scan = 0;
    std::fill_n(machine.display.Page(0), 640 * 350, 1);
    try {
      ShowHelp(ui, file, key, scan, 250, 150, 0);
    } catch (...) {
      _exit(1);
    }
    const Screen actual = Snapshot(), expected = Expected({"Line 27", "Line 28"}, 130);
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x)
        if (OutsideMarker(x, y) && actual[y * 640 + x] != expected[y * 640 + x]) _exit(3);
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);  // 1: out of memory, 3: the topic not shown
#endif
}

// The topic table: every line from 1 to 215 belongs to exactly one topic or is a separator,
// and the regions of different topics never share a pixel (the two path bar topics share
// theirs and are told apart by the tag count).
TEST(HelpTopicTable, LineRangesAndRegions) {
  std::map<int, int> owner;
  for (const HelpTopic& t : HelpTopics())
    for (int n = t.firstLine; n <= t.lastLine; ++n) EXPECT_TRUE(owner.emplace(n, 1).second) << n;
  for (int n = 1; n <= kHelpLines; ++n)
    EXPECT_NE(owner.count(n) == 1, kSeparators.count(n) == 1) << "line " << n;
  EXPECT_EQ(HelpTopics().size(), 33u);

  for (int tags : {0, 1})
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        int hits = 0;
        for (const HelpTopic& t : HelpTopics())
          hits += t.Area().Contains(x, y) &&
                  (t.rule == TagRule::kAny || (t.rule == TagRule::kNoneTagged) == (tags == 0));
        ASSERT_LE(hits, 1) << "(" << x << ", " << y << ") tags " << tags;
      }
}

// The help text that ships with the program.
class ShippedHelpText : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(TS_SOURCE_DIR) + "/data/THelp.fhw", std::ios::binary);
    ASSERT_TRUE(in) << "data/THelp.fhw is missing";
    std::stringstream s;
    s << in.rdbuf();
    bytes = s.str();
    size_t start = 0;
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(bytes.substr(start, end - start));
    tail = bytes.substr(start);
  }
  std::string bytes, tail;
  std::vector<std::string> lines;  // 0-based; without the LF
};

TEST_F(ShippedHelpText, LinesEndWithCrLfAndFitTheArea) {
  ASSERT_GE(lines.size(), size_t{kHelpLines});
  EXPECT_EQ(tail, "") << "the last line has no line end";
  for (size_t i = 0; i < lines.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    std::string line = lines[i];
    ASSERT_TRUE(!line.empty() && line.back() == '\r') << "line " << n << " does not end in CR LF";
    line.pop_back();
    EXPECT_EQ(line.find('\r'), std::string::npos) << "line " << n;
    for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c != 127) << "line " << n;
    line.erase(line.find_last_not_of(' ') + 1);
    // The text starts at x 25 and the grey area ends at x 470.
    EXPECT_LE(line.size(), 55u) << "line " << n << " runs past the help area";
    if (kSeparators.count(n)) {
      EXPECT_EQ(line, "") << "separator line " << n;
    }
  }
}

TEST_F(ShippedHelpText, EveryTopicHasTextAndDestructiveOnesWarn) {
  auto text = [&](int n) {
    std::string l = lines[n - 1];
    l.pop_back();
    return l;
  };
  for (const HelpTopic& t : HelpTopics()) {
    EXPECT_NE(text(t.firstLine), "") << "topic at line " << t.firstLine << " has no title";
    int empty = 0;
    for (int n = t.firstLine; n <= t.lastLine; ++n) empty += text(n).empty();
    EXPECT_EQ(empty, 0) << "topic at line " << t.firstLine;
  }
  // Delete, Move, the safety button: each topic carries a warning line.
  for (int first : {30, 48, 174}) {
    const HelpTopic* topic = nullptr;
    for (const HelpTopic& t : HelpTopics())
      if (t.firstLine == first) topic = &t;
    ASSERT_NE(topic, nullptr);
    int cautions = 0;
    for (int n = topic->firstLine; n <= topic->lastLine; ++n)
      cautions += text(n).starts_with("CAUTION");
    EXPECT_GE(cautions, 1) << "topic at line " << first;
  }
}

}  // namespace
}  // namespace ui
