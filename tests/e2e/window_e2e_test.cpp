// The real tsfile with a window: without a display it says so and ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/harness.h"

namespace e2e {
namespace {

// No display of any kind, and no driver asked for.
void NoDisplay(Harness& h) {
  h.timeLimitSeconds = 20;
  h.env["DISPLAY"] = "";
  h.env["WAYLAND_DISPLAY"] = "";
  h.env["SDL_VIDEODRIVER"] = "";
}

TEST(WindowE2E, WithoutADisplayItSaysSoInOneLineAndEndsBeforeTheFirstRun) {
  Harness h;
  h.passDrives = false;
  h.env = {{"HOME", h.Path("home")},
           {"XDG_DATA_HOME", h.Path("data")},
           {"XDG_CONFIG_HOME", h.Path("config")}};
  NoDisplay(h);
  const RunResult r = h.RunWindow();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no display found"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--headless --script FILE"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(h.Exists("config"));
  EXPECT_FALSE(h.Exists("data"));
}

TEST(WindowE2E, WithoutAHomeTheWindowIsNeverOpened) {
  Harness h;
  std::filesystem::remove_all(h.Path("C/TESSARON"));
  // A driver that shows nothing, asked for by name, stands in for a display here: the run
  // must end at the home search all the same, without waiting for anything.
  h.timeLimitSeconds = 20;
  h.env["SDL_VIDEODRIVER"] = "dummy";
  h.env["SDL_AUDIODRIVER"] = "dummy";
  const RunResult r = h.RunWindow({"--no-sound"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no home directory"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace e2e
