// The picture viewer in the real program: Enter on a GIF made by another program shows it
// with its pixels and colours, Esc brings the main screen back as it was; a file that is no
// GIF gets its message and chime.

#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"
#include "e2e/screen_text.h"
#include "external/gif_support.h"

namespace e2e {
namespace {

using nlohmann::json;
namespace gif = external::test;

// A 6-bit colour register level as the screenshot shows it.
uint8_t Shown8(uint8_t six) {
  return static_cast<uint8_t>(six * 255 / 63);
}

class GifViewerE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gif::HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    h.Dir("D");
    h.cwd = h.Path("D");
  }
  // Every pixel of ImageMagick's decode against the screenshot, through `levels`.
  template <typename Levels>
  void ExpectPicture(const Image& shot, const gif::Decoded& ref, Levels levels) {
    int wrong = 0;
    for (int y = 0; y < ref.height; ++y)
      for (int x = 0; x < ref.width; ++x) {
        const gif::Rgb6 six = levels(ref.rgb[static_cast<size_t>(y) * ref.width + x]);
        const Rgb want{Shown8(six[0]), Shown8(six[1]), Shown8(six[2])};
        if (shot.At(x, y) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
  Harness h;
};

TEST_F(GifViewerE2E, EnterShowsAPictureAndEscBringsTheMainScreenBack) {
  const std::string pic = h.Path("D/SUNRISE.GIF");
  gif::Shell("convert -size 200x150 -seed 5 plasma:fractal -colors 256 -interlace GIF " + pic);
  const gif::Decoded ref = gif::DecodeWithImageMagick(pic, h.Path("ref.rgb"));
  RunOk(h,
        "screenshot @before.png\n"
        "key Enter\nwait 2000\nscreenshot @view.png\nstate @view.json\n"
        "key Esc\nscreenshot @after.png\nstate @after.json\n");
  const Image view = h.Screenshot("view.png");
  ASSERT_EQ(view.width, 320);
  ASSERT_EQ(view.height, 200);
  EXPECT_EQ(h.State("view.json")["screenMode"], 0x13);
  ExpectPicture(view, ref, gif::VgaLevels);

  const Image before = h.Screenshot("before.png"), after = h.Screenshot("after.png");
  ASSERT_EQ(after.width, 640);
  ASSERT_EQ(after.height, 350);
  EXPECT_EQ(after.rgb, before.rgb);
  const json state = h.State("after.json");
  EXPECT_EQ(state["screenMode"], 0x10);
  EXPECT_EQ(state["messages"], json::array());
  EXPECT_EQ(state["entries"], (std::vector<std::string>{"SUNRISE.GIF"}));
}

// Without a VGA a 16-colour picture shows on the 640 x 350 screen through the EGA palette.
TEST_F(GifViewerE2E, OnAnEgaThePictureUsesThe640x350Screen) {
  h.File("tessaron.ini", "[screen]\nvga = no\n");
  const std::string pic = h.Path("D/TILES.GIF");
  gif::Shell("convert -size 400x300 -seed 6 plasma:fractal -colors 16 " + pic);
  const gif::Decoded ref = gif::DecodeWithImageMagick(pic, h.Path("ref.rgb"));
  RunOk(h, "key Enter\nwait 2000\nscreenshot @view.png\nkey m\nscreenshot @m.png\nkey Esc\n");
  for (const char* shot : {"view.png", "m.png"}) {
    const Image view = h.Screenshot(shot);
    ASSERT_EQ(view.width, 640) << shot;
    ASSERT_EQ(view.height, 350) << shot;
    ExpectPicture(view, ref, gif::EgaLevels);
  }
}

TEST_F(GifViewerE2E, AFileThatIsNoGifGetsItsMessage) {
  h.File("D/NOTES.GIF", "not a picture\n");
  RunOk(h, "screenshot @before.png\nkey Enter\nstate @after.json\nscreenshot @after.png\n");
  const json state = h.State("after.json");
  EXPECT_EQ(state["messages"], (std::vector<std::string>{"NOT a GIF file!"}));
  EXPECT_EQ(state["sounds"], std::vector<int>{3});
  EXPECT_EQ(h.Screenshot("after.png").rgb, h.Screenshot("before.png").rgb);
}

// The sample picture of the first run's drive C: shows as ImageMagick decodes it.
TEST_F(GifViewerE2E, TheFirstRunsSamplePicture) {
  h.passDrives = false;
  h.env = {{"HOME", h.Path("home")},
           {"XDG_DATA_HOME", h.Path("data")},
           {"XDG_CONFIG_HOME", h.Path("config")}};
  h.Dir("home");
  ASSERT_EQ(h.Run("").status, 0);
  h.cwd = h.Path("data/tessaron/C/PICTURES");
  RunOk(h, "state @list.json\nkey Down\nkey Down\nkey Enter\nwait 2000\nscreenshot @view.png\n");
  ASSERT_EQ(h.State("list.json")["entries"][2], "SUNSET.GIF");
  const gif::Decoded ref =
      gif::DecodeWithImageMagick(h.Path("data/tessaron/C/PICTURES/SUNSET.GIF"), h.Path("ref.rgb"));
  const Image view = h.Screenshot("view.png");
  ASSERT_EQ(view.width, 320);
  ExpectPicture(view, ref, gif::VgaLevels);
}

}  // namespace
}  // namespace e2e
