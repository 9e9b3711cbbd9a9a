#include "platform/headless/headless_backend.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/keys.h"
#include "platform/machine.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ts_headless_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A machine running the script; `@` in the script stands for the temporary folder.
  std::unique_ptr<Machine> Run(std::string script) {
    for (size_t at; (at = script.find('@')) != std::string::npos;) script.replace(at, 1, dir_);
    return std::make_unique<Machine>(
        std::make_unique<HeadlessBackend>(ParseScript(script, "test.txt")));
  }

  std::string dir_;
};

TEST_F(Headless, ClickHoldsTheButtonFor80MsOfVirtualTime) {
  auto m = Run("click 100 50\nkey a\n");
  ASSERT_TRUE(m->WaitInput(-1));
  EXPECT_EQ(m->mouse.State().buttons, MouseDriver::kLeft);
  EXPECT_EQ(m->mouse.State().x, 100);
  EXPECT_EQ(m->mouse.State().y, 50);
  EXPECT_EQ(m->NowMs(), 0u);

  // A shorter wait times out with the button still down.
  EXPECT_FALSE(m->WaitInput(30));
  EXPECT_EQ(m->mouse.State().buttons, MouseDriver::kLeft);
  EXPECT_EQ(m->NowMs(), 30u);

  // The release is an event of its own, before the next script line.
  ASSERT_TRUE(m->WaitInput(-1));
  EXPECT_EQ(m->mouse.State().buttons, 0);
  EXPECT_EQ(m->NowMs(), 80u);
  EXPECT_FALSE(m->keyboard.Available());
  ASSERT_TRUE(m->WaitInput(-1));
  EXPECT_EQ(m->keyboard.Read(), "a");
}

TEST_F(Headless, PauseLetsAHeldButtonGo) {
  auto m = Run("click 10 10 right\n");
  ASSERT_TRUE(m->WaitInput(-1));
  EXPECT_EQ(m->mouse.State().buttons, MouseDriver::kRight);
  m->Pause(40);
  EXPECT_EQ(m->mouse.State().buttons, MouseDriver::kRight);
  m->Pause(40);
  EXPECT_EQ(m->mouse.State().buttons, 0);
  EXPECT_EQ(m->NowMs(), 80u);
}

TEST_F(Headless, WaitIsSpentAcrossShorterInputWaits) {
  auto m = Run("wait 1000\nkey x\n");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FALSE(m->WaitInput(300));
    EXPECT_EQ(m->NowMs(), 300u * i);
  }
  // The last 100 ms of the wait pass, then the key comes at once.
  ASSERT_TRUE(m->WaitInput(300));
  EXPECT_EQ(m->NowMs(), 1000u);
  EXPECT_EQ(m->keyboard.Read(), "x");
}

TEST_F(Headless, KeyNextInTheScriptEndsAKeyPauseAndStaysBuffered) {
  auto m = Run("key Esc\n");
  m->Pause(1000, true);
  EXPECT_EQ(m->NowMs(), 0u);
  ASSERT_NE(m->keyboard.Peek(), nullptr);
  EXPECT_EQ(*m->keyboard.Peek(), "\x1b");
  // A key already waiting ends the next key pause too, and is not taken.
  m->Pause(1000, true);
  EXPECT_EQ(m->NowMs(), 0u);
  EXPECT_EQ(m->keyboard.Read(), "\x1b");
}

TEST_F(Headless, OtherPausesRunToTheirEnd) {
  // Without keyEnds the key waits in the script; a wait line is not consumed by a pause.
  auto m = Run("key Esc\n");
  m->Pause(1000, false);
  EXPECT_EQ(m->NowMs(), 1000u);
  EXPECT_FALSE(m->keyboard.Available());

  auto w = Run("wait 10\nkey a\n");
  w->Pause(500, true);
  EXPECT_EQ(w->NowMs(), 500u);
  EXPECT_FALSE(w->keyboard.Available());
  ASSERT_TRUE(w->WaitInput(-1));
  EXPECT_EQ(w->NowMs(), 510u);
  EXPECT_EQ(w->keyboard.Read(), "a");
}

TEST_F(Headless, TypeDeliversOneKeyPerWait) {
  auto m = Run("type a b\nkey Enter\n");
  const char* expected[] = {"a", " ", "b", "\r"};
  for (const char* key : expected) {
    ASSERT_TRUE(m->WaitInput(-1));
    ASSERT_EQ(m->keyboard.Read(), key);
    EXPECT_FALSE(m->keyboard.Available());
  }
  EXPECT_THROW(m->WaitInput(-1), QuitRequested);
}

TEST_F(Headless, EndOfScriptEndsTheRunButNotAPause) {
  auto m = Run("move 5 6\n");
  ASSERT_TRUE(m->WaitInput(0));
  EXPECT_EQ(m->mouse.State().x, 5);
  m->Pause(100, true);
  EXPECT_EQ(m->NowMs(), 100u);
  EXPECT_THROW(m->WaitInput(1000), QuitRequested);
  EXPECT_THROW(m->WaitInput(-1), QuitRequested);
}

struct PngInfo {
  png_uint_32 width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

PngInfo ReadPng(const std::string& path) {
  PngInfo info;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return info;
  image.format = PNG_FORMAT_RGB;
  info.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, info.rgb.data(), 0, nullptr)) {
    info.width = image.width, info.height = image.height;
  }
  png_image_free(&image);
  return info;
}

TEST_F(Headless, ScreenshotsShowTheVisibleScreenAtItsOwnSize) {
  auto m = Run("screenshot @/a.png\nkey a\nscreenshot @/b.png\nkey b\n");
  m->display.Page(0)[641] = 4;    // (1, 1) red
  ASSERT_TRUE(m->WaitInput(-1));  // the screenshot is taken, then the key comes
  m->display.SetMode(kMode13);
  m->display.Page(0)[0] = 14;
  ASSERT_TRUE(m->WaitInput(-1));

  const PngInfo a = ReadPng(dir_ + "/a.png");
  EXPECT_EQ(a.width, 640u);
  EXPECT_EQ(a.height, 350u);
  ASSERT_EQ(a.rgb.size(), 640u * 350u * 3u);
  EXPECT_EQ(a.rgb[(641) * 3], 0xAA);
  EXPECT_EQ(a.rgb[(641) * 3 + 1], 0x00);
  const PngInfo b = ReadPng(dir_ + "/b.png");
  EXPECT_EQ(b.width, 320u);
  EXPECT_EQ(b.height, 200u);
  ASSERT_FALSE(b.rgb.empty());
  EXPECT_EQ(b.rgb[0], 0xFF);
  EXPECT_EQ(b.rgb[2], 0x55);
}

TEST_F(Headless, StateFileHoldsTheJournalSinceTheLastDump) {
  auto m = Run("state @/1.json\nkey a\nstate @/2.json\nkey b\n");
  m->journal.messages.push_back("Error! Restarting!");
  m->journal.sounds.push_back(3);
  m->stateProvider = [] { return nlohmann::json{{"drive", "C:"}}; };
  ASSERT_TRUE(m->WaitInput(-1));
  ASSERT_TRUE(m->WaitInput(-1));

  std::ifstream in1(dir_ + "/1.json"), in2(dir_ + "/2.json");
  const auto s1 = nlohmann::json::parse(in1), s2 = nlohmann::json::parse(in2);
  EXPECT_EQ(s1["drive"], "C:");
  EXPECT_EQ(s1["screenMode"], 16);
  EXPECT_EQ(s1["messages"], nlohmann::json::array({"Error! Restarting!"}));
  EXPECT_EQ(s1["sounds"], nlohmann::json::array({3}));
  EXPECT_TRUE(s2["messages"].empty());
  EXPECT_TRUE(s2["sounds"].empty());
}

// Command lines and messages name files by their CP437 names: the state shows them as Unicode.
TEST_F(Headless, StateFileShowsCp437TextsOfTheJournalAsUnicode) {
  auto m = Run("state @/s.json\nkey a\n");
  m->journal.commands.push_back("LIST \x90T\x82.TXT");
  m->journal.messages.push_back("Copying File \xE1");
  ASSERT_TRUE(m->WaitInput(-1));
  std::ifstream in(dir_ + "/s.json");
  const auto s = nlohmann::json::parse(in);
  EXPECT_EQ(s["commands"], nlohmann::json::array({"LIST \u00c9T\u00e9.TXT"}));
  EXPECT_EQ(s["messages"], nlohmann::json::array({"Copying File \u00df"}));
}

TEST_F(Headless, OutputsThatCannotBeWrittenAreErrors) {
  for (const char* script : {"state @/missing/s.json\n", "screenshot @/missing/s.png\n"}) {
    auto m = Run(script);
    EXPECT_THROW(m->WaitInput(-1), OutputError) << script;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));
}

// A device node (one for /dev/full here) takes the bytes in place and is never removed or
// replaced by a picture; a read-only file stays as it is.
TEST_F(Headless, OutputsReplaceOnlyRegularFiles) {
  const bool node = ::mknod((dir_ + "/node").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  { std::ofstream(dir_ + "/ro.png") << "old"; }
  ::chmod((dir_ + "/ro.png").c_str(), 0444);
  for (const char* script :
       {"state @/node\n", "screenshot @/node\n", "screenshot @/ro.png\n", "state @/ro.png\n"}) {
    if (!node && std::string(script).find("node") != std::string::npos) continue;
    auto m = Run(script);
    EXPECT_THROW(m->WaitInput(-1), OutputError) << script;
  }
  if (node) {
    EXPECT_TRUE(fs::is_character_file(dir_ + "/node"));
  }
  std::ifstream in(dir_ + "/ro.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  auto m = Run("state /dev/null\nscreenshot /dev/null\n");
  EXPECT_THROW(m->WaitInput(-1), QuitRequested);  // both written, then the end of the script
}

}  // namespace
}  // namespace platform
