#include "external/gif_viewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/config.h"
#include "dos/temp_tree.h"
#include "external/gif_decoder.h"
#include "gif_support.h"
#include "platform/headless/headless_backend.h"
#include "ui/graphics.h"
#include "ui/sound.h"

namespace external {
namespace {

using test::EncodeGif;
using test::GifPicture;

// Notes the screen at every pause of the viewer.
class PauseShots : public platform::HeadlessBackend {
 public:
  // The sounds' tones are pauses too: only the long pauses of the viewer are noted.
  void Pause(platform::Machine& m, int64_t ms, bool keyEnds) override {
    const uint8_t* page = m.display.Page(0);
    if (ms >= 1000)
      shots.push_back(
          {ms, m.display.Mode(), {page, page + m.display.Width() * m.display.Height()}});
    HeadlessBackend::Pause(m, ms, keyEnds);
  }
  struct Shot {
    int64_t ms;
    int mode;
    std::vector<uint8_t> pixels;
  };
  std::vector<Shot> shots;
};

// What the screen showed at each wait of the viewer.
struct Seen {
  int mode, width;
  std::vector<uint8_t> pixels;
  std::array<std::array<uint8_t, 3>, 256> dac;
  std::array<uint8_t, 16> palette;
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class GifViewerTest : public ::testing::Test {
 protected:
  GifViewerTest() {
    config.drives = {{'C', tree.Dir("C")}};
    dos = std::make_unique<dos::Dos>(config);
    machine.stateProvider = [this] {
      const platform::Display& d = machine.display;
      seen.push_back({d.Mode(),
                      d.Width(),
                      {d.Page(0), d.Page(0) + d.Width() * d.Height()},
                      d.ColourRegisters(),
                      d.Palette()});
      return nlohmann::json::object();
    };
  }
  void Script(const std::string& text) {
    for (platform::ScriptCommand& c : platform::ParseScript(text, "test")) backend->Append(c);
  }
  void Picture(const std::string& name, const GifPicture& g) {
    const test::Bytes b = EncodeGif(g);
    tree.File("C/" + name, std::string(b.begin(), b.end()));
  }
  // Runs the viewer on the script; a `look` line notes the screen at that wait.
  void View(const std::string& name, const std::string& script) {
    Script(script);
    try {
      ViewGif(ui, *dos, "C:\\" + name);
    } catch (const platform::QuitRequested&) {
      ended = true;  // still waiting when the script ran out
    }
  }
  static constexpr char kLook[] = "state /dev/null\n";

  dos::test::TempTree tree;
  dos::Config config;
  std::unique_ptr<dos::Dos> dos;
  PauseShots* backend = new PauseShots;
  platform::Machine machine{std::unique_ptr<platform::Backend>(backend)};
  ui::Ui ui{machine};
  std::vector<Seen> seen;
  bool ended = false;
};

// w x h, value (x / 4 + y) mod colours; colour i is (i, 255 - i, 7i mod 256).
std::array<uint8_t, 3> ColourOf(int i) {
  return {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(7 * i)};
}
GifPicture Stripes(int colours, int w = 64, int h = 40) {
  GifPicture g;
  g.width = w, g.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) g.pixels.push_back(static_cast<uint8_t>((x / 4 + y) % colours));
  for (int i = 0; i < colours; ++i) {
    const auto c = ColourOf(i);
    g.colours.insert(g.colours.end(), c.begin(), c.end());
  }
  return g;
}

std::array<uint8_t, 3> Shown(const Seen& s, int x, int y) {
  const uint8_t v = s.At(x, y);
  return s.dac[s.mode == platform::kMode13 ? v : s.palette[v & 15]];
}

TEST_F(GifViewerTest, KeyHelpComesFirstForTwoSeconds) {
  Picture("P.GIF", Stripes(16));
  View("P.GIF", "key Esc\n");
  ASSERT_FALSE(backend->shots.empty());
  const auto& help = backend->shots[0];
  EXPECT_EQ(help.ms, 2000);
  EXPECT_EQ(help.mode, platform::kMode10);
  auto px = [&](int x, int y) { return help.pixels[y * 640 + x]; };
  EXPECT_EQ(px(5, 5), 0);      // cleared
  EXPECT_EQ(px(10, 310), 15);  // the frame's top edge
  EXPECT_EQ(px(20, 330), 8);   // its dark grey inside
  // "K" of "Keys = " in the 8x16 font, yellow on dark grey.
  int yellow = 0;
  for (int y = 320; y < 336; ++y)
    for (int x = 45; x < 53; ++x) yellow += px(x, y) == 14;
  EXPECT_GT(yellow, 10);
  EXPECT_EQ(std::string(kGifKeyHelp),
            "Keys = \x18 \x19 \x1A \x1B   PgUp  PgDn  Home  End  + Ctrl  -  M=Mode  or  Mouse");
  // The key ended the help early and was taken: the picture still waits for its own Esc.
  EXPECT_TRUE(ended);
}

TEST_F(GifViewerTest, ColoursOfTheFirstScreenAndModeChanges) {
  Picture("P256.GIF", Stripes(256, 300, 180));
  Picture("P16.GIF", Stripes(16));
  // 256 colours: 320 x 200; M tries 640 x 480 and 640 x 350, which cannot hold them, and the
  // viewer ends without a message.
  View("P256.GIF", std::string("wait 2000\n") + kLook + "key m\n");
  ASSERT_FALSE(ended);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].mode, platform::kMode13);
  for (int x : {0, 17, 299})
    for (int y : {0, 99, 179}) {
      EXPECT_EQ(Shown(seen[0], x, y), test::VgaLevels(ColourOf((x / 4 + y) % 256)));
    }
  EXPECT_TRUE(machine.journal.messages.empty());
  EXPECT_TRUE(machine.journal.sounds.empty());
  EXPECT_EQ(machine.display.Mode(), platform::kMode10);

  // 16 colours: 320 x 200, then M: 640 x 480, then M: 320 x 200 again.
  seen.clear();
  View("P16.GIF",
       std::string("wait 2000\n") + kLook + "key m\n" + kLook + "key M\n" + kLook + "key Esc\n");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].mode, platform::kMode13);
  EXPECT_EQ(seen[1].mode, platform::kMode12);
  EXPECT_EQ(seen[2].mode, platform::kMode13);
  for (const Seen& s : seen)
    for (int x : {0, 5, 63})
      for (int y : {0, 21, 39}) {
        EXPECT_EQ(Shown(s, x, y), test::VgaLevels(ColourOf((x / 4 + y) % 16))) << s.mode;
        EXPECT_EQ(s.At(100, 100), 0) << s.mode;  // beside the picture: the cleared screen
      }
  EXPECT_EQ(machine.display.Mode(), platform::kMode10);
  EXPECT_EQ(machine.display.Palette(), platform::Display::DefaultPalette());
}

// Without a VGA the 640 x 350 screen with the EGA palette serves; there is no 640 x 480 one.
TEST_F(GifViewerTest, WithoutVgaThe640x350ScreenServes) {
  machine.display.displayCombination = kEgaColourDisplay;
  EXPECT_FALSE(VgaPresent(machine.display));
  Picture("P16.GIF", Stripes(16));
  Picture("P256.GIF", Stripes(256));
  View("P16.GIF",
       std::string("wait 2000\n") + kLook + "key m\n" + kLook + "key m\n" + kLook + "key Esc\n");
  ASSERT_EQ(seen.size(), 3u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.mode, platform::kMode10);
    for (int x : {0, 7, 20, 63})
      for (int y : {0, 13, 39})
        EXPECT_EQ(Shown(s, x, y), test::EgaLevels(ColourOf((x / 4 + y) % 16))) << x << "," << y;
  }
  seen.clear();
  View("P256.GIF", "wait 2000\n");
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(ended);
  EXPECT_TRUE(machine.journal.messages.empty());
  for (int dcc : {6, 7, 8}) {
    machine.display.displayCombination = dcc;
    EXPECT_TRUE(VgaPresent(machine.display)) << dcc;
  }
  for (int dcc : {0, 1, 2, 4, 5, 10, 11, 12, 255}) {
    machine.display.displayCombination = dcc;
    EXPECT_FALSE(VgaPresent(machine.display)) << dcc;
  }
}

// Moves draw the picture again over what is there: the columns and rows it leaves keep the
// pixels drawn before.
TEST_F(GifViewerTest, MovesByKeysAndButtons) {
  Picture("P.GIF", Stripes(256, 320, 200));
  std::string script = std::string("wait 2000\n") + kLook;
  for (int i = 0; i < 5; ++i) script += "key Left\n";
  script += kLook;
  script += std::string("key Down\n") + kLook;
  script += std::string("click 100 100 left\n") + kLook;   // as Home: 50 to the right
  script += std::string("click 100 100 right\n") + kLook;  // as End: back
  script += std::string("key Ctrl+PgDn\n") + kLook;
  script += std::string("key Ctrl+PgDn\nkey Ctrl+PgDn\n") + kLook;  // wholly off
  script += "key x\nkey F1\n" + std::string(kLook);                 // not moves: nothing happens
  script += "click 5 5 middle\n";
  View("P.GIF", script);
  ASSERT_FALSE(ended);  // the middle button left the viewer
  ASSERT_EQ(seen.size(), 8u);
  const Seen& first = seen[0];
  const Seen& moved = seen[1];
  auto value = [](int x, int y) { return static_cast<uint8_t>((x / 4 + y) % 256); };
  for (int y : {0, 77, 199}) {
    // Each step of 10 drew the picture again 10 further right: column x last got the
    // picture's column x mod 10, and the first ten keep the first drawing.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(moved.At(x, y), first.At(x, y)) << x << "," << y;
    for (int x = 0; x < 50; ++x) EXPECT_EQ(moved.At(x, y), value(x % 10, y)) << x << "," << y;
    for (int x = 50; x < 320; x += 7) EXPECT_EQ(moved.At(x, y), value(x - 50, y)) << x << "," << y;
  }
  const Seen& up = seen[2];
  for (int x = 50; x < 320; x += 9) {
    EXPECT_EQ(up.At(x, 0), value(x - 50, 10));
    EXPECT_EQ(up.At(x, 189), value(x - 50, 199));
    EXPECT_EQ(up.At(x, 190), moved.At(x, 190));  // uncovered rows keep the old picture
  }
  EXPECT_EQ(seen[3].At(120, 50), value(20, 60));  // left button: x + 50 (100 in all)
  EXPECT_EQ(seen[4].At(120, 50), value(70, 60));  // right button: x - 50
  EXPECT_EQ(seen[5].At(120, 0), value(70, 110));  // 100 up
  EXPECT_EQ(seen[6].pixels, seen[5].pixels);      // moved wholly off: nothing drawn
  EXPECT_EQ(seen[7].pixels, seen[5].pixels);
}

TEST_F(GifViewerTest, EveryMoveKey) {
  const struct {
    const char* key;
    int dx, dy;
  } moves[] = {
      {"Left", 10, 0},       {"Right", -10, 0},      {"Ctrl+Left", 20, 0},  {"Ctrl+Right", -20, 0},
      {"Home", 50, 0},       {"End", -50, 0},        {"Ctrl+Home", 150, 0}, {"Ctrl+End", -150, 0},
      {"Up", 0, 10},         {"Down", 0, -10},       {"PgUp", 0, 50},       {"PgDn", 0, -50},
      {"Ctrl+PgUp", 0, 100}, {"Ctrl+PgDn", 0, -100},
  };
  // Pixel (x, y) of the picture has the value (x + 3y) mod 256: a point that the moved
  // picture covers tells where it went.
  GifPicture g;
  g.width = 320, g.height = 200;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) g.pixels.push_back(static_cast<uint8_t>((x + 3 * y) % 256));
  for (int i = 0; i < 256; ++i) g.colours.insert(g.colours.end(), {0, 0, 0});
  Picture("RAMP.GIF", g);
  for (const auto& m : moves) {
    seen.clear();
    View("RAMP.GIF", std::string("wait 2000\nkey ") + m.key + "\n" + kLook + "key Esc\n");
    ASSERT_EQ(seen.size(), 1u) << m.key;
    const int x = 160 + m.dx / 2, y = 100 + m.dy / 2;
    EXPECT_EQ(seen[0].At(x, y), ((x - m.dx) + 3 * (y - m.dy)) % 256) << m.key;
  }
}

// Each failure shows its message with the chime for three seconds (a key ends it early) and
// leaves the viewer.
TEST_F(GifViewerTest, ErrorMessagesWithTheirChime) {
  Picture("GOOD.GIF", Stripes(256, 100, 100));
  GifPicture local = Stripes(16);
  local.localTable = true;
  Picture("LOCAL.GIF", local);
  GifPicture wide = Stripes(4, 1600, 2);
  Picture("WIDE.GIF", wide);
  tree.File("C/TEXT.GIF", "just some text\n");
  const test::Bytes whole = test::ReadBytes(tree.Path("C/GOOD.GIF"));
  tree.File("C/CUT.GIF", std::string(whole.begin(), whole.begin() + whole.size() / 2));
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"TEXT.GIF", "NOT a GIF file!"},           {"LOCAL.GIF", "Bad image or GIF too big!"},
      {"WIDE.GIF", "Bad image or GIF too big!"}, {"CUT.GIF", "Error with file"},
      {"MISSING.GIF", "Error with file"},
  };
  for (const auto& c : cases) {
    machine.journal.Clear();
    backend->shots.clear();
    View(c.file, "");
    EXPECT_FALSE(ended) << c.file;
    EXPECT_EQ(machine.journal.messages, std::vector<std::string>{c.message}) << c.file;
    EXPECT_EQ(machine.journal.sounds, std::vector<int>{ui::kChimeSound}) << c.file;
    ASSERT_EQ(backend->shots.size(), 2u) << c.file;
    const auto& box = backend->shots[1];
    EXPECT_EQ(box.ms, 3000);
    EXPECT_EQ(box.mode, platform::kMode13);
    // On the 320 x 200 screen the box lies at (10,140)-(310,190); the message is yellow on
    // dark grey from x = 160 - 4 x its length on row 163.
    auto px = [&](int x, int y) { return box.pixels[y * 320 + x]; };
    EXPECT_EQ(px(10, 140), 15) << c.file;
    EXPECT_EQ(px(309, 189), 7) << c.file;
    const int len = static_cast<int>(std::string(c.message).size());
    int yellow = 0, outside = 0;
    for (int y = 163; y < 171; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool inText = x >= 160 - 4 * len && x < 160 + 4 * len;
        (inText ? yellow : outside) += px(x, y) == 14;
      }
    EXPECT_GT(yellow, 4 * len) << c.file;
    EXPECT_EQ(outside, 0) << c.file;
    EXPECT_EQ(machine.display.Mode(), platform::kMode10);
  }
  // A truncated picture shows its rows decoded so far under the message.
  machine.journal.Clear();
  backend->shots.clear();
  View("CUT.GIF", "");
  ASSERT_EQ(backend->shots.size(), 2u);
  EXPECT_EQ(backend->shots[1].pixels[1 * 320 + 12], (12 / 4 + 1) % 256);
  EXPECT_EQ(backend->shots[1].pixels[199 * 320 + 12], 0);

  // A key ends the help early, another the message; both are taken.
  const uint64_t t0 = machine.NowMs();
  View("TEXT.GIF", "key a\nkey b\n");
  EXPECT_LT(machine.NowMs() - t0, 1000u);  // the chime's tones only
  EXPECT_FALSE(machine.keyboard.Available());
}

// On the 640 x 480 and 640 x 350 screens the message box keeps its place.
TEST_F(GifViewerTest, MessageBoxOnTheWideScreens) {
  machine.display.displayCombination = kEgaColourDisplay;
  tree.File("C/TEXT.GIF", "GIX");
  View("TEXT.GIF", "");
  ASSERT_EQ(backend->shots.size(), 2u);
  const auto& box = backend->shots[1];
  EXPECT_EQ(box.mode, platform::kMode10);
  EXPECT_EQ(box.pixels[150 * 640 + 100], 15);
  EXPECT_EQ(box.pixels[199 * 640 + 399], 7);
  int yellow = 0;
  for (int y = 173; y < 181; ++y)
    for (int x = 250 - 60; x < 250 + 60; ++x) yellow += box.pixels[y * 640 + x] == 14;
  EXPECT_GT(yellow, 60);
}

// Open by type's call: the main screen comes back as it was, in its mode and font.
TEST_F(GifViewerTest, TheMainScreenComesBackAsItWas) {
  Picture("P.GIF", Stripes(256));
  ui::SetScreenMode(ui, 0, 0);
  uint32_t v = 1;
  uint8_t* p = machine.display.Page(0);
  for (int i = 0; i < 640 * 350; ++i) p[i] = static_cast<uint8_t>((v = v * 69069 + 1) >> 28);
  const std::vector<uint8_t> before(p, p + 640 * 350);
  ui::SelectFont8x8(ui);
  Script(std::string("wait 2000\n") + kLook + "key Esc\n");
  ShowGifPicture(ui, *dos, "C:\\P.GIF");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].mode, platform::kMode13);
  EXPECT_EQ(machine.display.Mode(), platform::kMode10);
  const uint8_t* after = machine.display.Page(0);
  EXPECT_EQ(std::vector<uint8_t>(after, after + 640 * 350), before);
  EXPECT_EQ(machine.display.CurrentFont(), platform::Font::k8x8);
  EXPECT_EQ(machine.display.Palette(), platform::Display::DefaultPalette());
  EXPECT_EQ(machine.display.ColourRegisters(), platform::Display::DefaultColourRegisters());
  EXPECT_EQ(ui.drawPageBase, 0);
}

}  // namespace
}  // namespace external
