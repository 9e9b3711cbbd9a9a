// The real tsfile with a window: without a display it says so and ends; under a virtual X
// server, driven by xdotool, its window shows the headless screens and holds the pointer in a
// dialog's mouse window.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "platform/sdl/sharp_scaler.h"
#include "platform/sdl/viewport.h"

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

// ---- Under a virtual X server ----

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

// Starts a program in the background with extra environment and its output into files.
pid_t Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& outPath, const std::string& errPath) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    setpgid(0, 0);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    alarm(60);  // whatever goes wrong, nothing outlives the test for long
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits up to `seconds` for `done`; true when it came.
bool Within(double seconds, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The exit status of a child, waiting at most `seconds`; -1 when it is still running.
int ExitStatus(pid_t pid, double seconds) {
  int status = 0, result = -1;
  Within(seconds, [&] {
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  });
  return result;
}

// An Xvfb of 800 x 600 whose screen is also a file (XWD) to look at.
class VirtualScreen {
 public:
  explicit VirtualScreen(const std::string& dir) : dir_(dir) {
    std::filesystem::create_directories(dir);
    pid_ = Start({"Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-fbdir", dir,
                  "-nolisten", "tcp"},
                 {}, dir + "/display", dir + "/xvfb.err");
    Within(10, [&] {
      std::ifstream in(dir + "/display");
      return static_cast<bool>(in >> number_);
    });
  }
  ~VirtualScreen() {
    if (pid_ > 0) kill(pid_, SIGTERM), ExitStatus(pid_, 5);
  }
  bool Up() const { return number_ >= 0; }
  std::string Display() const { return ":" + std::to_string(number_); }

  // The screen's pixels in the rectangle, RGB.
  std::vector<platform::Rgb> Pixels(int x0, int y0, int w, int h) const {
    std::ifstream in(dir_ + "/Xvfb_screen0", std::ios::binary);
    std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto word = [&d](int i) {
      const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + 4 * i;
      return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    };
    std::vector<platform::Rgb> out;
    if (d.size() < 100) return out;
    const size_t start = word(0) + 12 * word(19), bytesPerLine = word(12);
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        const size_t at = start + y * bytesPerLine + 4 * x;
        if (at + 3 > d.size()) return {};
        out.push_back({static_cast<uint8_t>(d[at + 2]), static_cast<uint8_t>(d[at + 1]),
                       static_cast<uint8_t>(d[at])});
      }
    return out;
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int number_ = -1;
};

// A headless screenshot as the window shows it in a picture of w x h.
std::vector<platform::Rgb> AsWindowShowsIt(const Image& shot, int w, int h) {
  std::vector<platform::Rgb> screen;
  for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
    screen.push_back({shot.rgb[i], shot.rgb[i + 1], shot.rgb[i + 2]});
  platform::SharpScaler scaler;
  scaler.Configure(shot.width, shot.height, w, h);
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  scaler.Draw(screen.data(), std::vector<uint8_t>(shot.height, 1), out.data(), w);
  std::vector<platform::Rgb> rgb;
  for (uint32_t p : out)
    rgb.push_back(
        {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
  return rgb;
}

// How many pixels differ, leaving out the drive panel (its free space follows the disk) and
// the pointer's square (the server draws it into the screen).
int Differences(const std::vector<platform::Rgb>& got, const std::vector<platform::Rgb>& want,
                int w, int h, platform::Point pointer) {
  if (got.size() != want.size()) return w * h;
  const platform::Viewport v{0, 0, w, h};
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const platform::Point s = platform::OutputToScreen(v, 640, 350, {x, y});
      if (s.x >= 510 && s.y >= 50 && s.y <= 270) continue;
      if (x >= pointer.x - 2 && x < pointer.x + 24 && y >= pointer.y - 2 && y < pointer.y + 24)
        continue;
      if (!(got[y * w + x] == want[y * w + x])) ++n;
    }
  return n;
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "openbox", "xwininfo", "xprop"})
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
    screen_ = std::make_unique<VirtualScreen>(h_.Path("x"));
    if (!screen_->Up()) GTEST_SKIP() << "Xvfb did not start: " << h_.Read("x/xvfb.err");
    // A window manager, as on a desktop: full screen is its to grant.
    wm_ = Start({"openbox", "--sm-disable", "--config-file", h_.File("openbox.xml", kOpenbox)},
                {{"DISPLAY", screen_->Display()}, {"HOME", h_.Dir("wmhome")}}, h_.Path("wm.out"),
                h_.Path("wm.err"));
    Within(5, [&] {
      return Xdo("-root _NET_SUPPORTING_WM_CHECK", "xprop").find("window id") != std::string::npos;
    });
  }
  void TearDown() override {
    if (wm_ > 0) kill(wm_, SIGTERM), ExitStatus(wm_, 5);
  }

  // Starts tsfile in a window on the virtual screen; its window's id, or "" when none came.
  std::string StartWindow(pid_t& pid, std::map<std::string, std::string> env = {}) {
    env.insert({{"DISPLAY", screen_->Display()},
                {"WAYLAND_DISPLAY", ""},
                {"SDL_VIDEODRIVER", ""},
                {"HOME", h_.Dir("home")},
                {"XDG_RUNTIME_DIR", ""},
                // The desktop's D-Bus library, which SDL opens, keeps a buffer to the end;
                // the sanitizer build would call that a leak.
                {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" +
                                     h_.File("lsan.supp", "leak:libdbus-1.so\n")}});
    pid = Start(h_.Arguments(), env, h_.Path("window.out"), h_.Path("window.err"));
    const std::string window = Xdo("search --sync --onlyvisible --name Tessaron");
    const std::string win = window.substr(0, window.find('\n'));
    if (!win.empty()) Xdo("windowfocus --sync " + win);
    return win;
  }

  // The program in the window ends within 10 s, with status 0; one that does not is killed.
  void ExpectEndedWell(pid_t pid) {
    const int status = ExitStatus(pid, 10);
    if (status < 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    EXPECT_EQ(status, 0) << h_.Read("window.err");
  }

  // The output of an X client (xdotool, xwininfo, xprop) with its arguments.
  std::string Xdo(const std::string& args, const std::string& tool = "xdotool") {
    const std::string command =
        "DISPLAY=" + screen_->Display() + " timeout 10 " + tool + " " + args;
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[256];
      while (fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return out;
  }
  std::map<std::string, int> Shell(const std::string& args) {
    std::map<std::string, int> values;
    std::stringstream lines(Xdo(args));
    for (std::string line; std::getline(lines, line);)
      if (const size_t eq = line.find('='); eq != std::string::npos)
        values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    return values;
  }
  // The window's place on the screen, as the window system has it (under the manager's
  // frame, so xdotool's own geometry is not it).
  platform::Viewport Geometry(const std::string& window) {
    std::map<std::string, int> v;
    std::stringstream lines(Xdo("-id " + window, "xwininfo"));
    for (std::string line; std::getline(lines, line);)
      if (const size_t colon = line.find(':'); colon != std::string::npos)
        v[line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' '))] =
            std::atoi(line.c_str() + colon + 1);
    return {v["Absolute upper-left X"], v["Absolute upper-left Y"], v["Width"], v["Height"]};
  }
  platform::Point Pointer() {
    const auto at = Shell("getmouselocation --shell");
    return {at.count("X") ? at.at("X") : -1, at.count("Y") ? at.at("Y") : -1};
  }
  // Waits until the window's picture is the screenshot's (at the window's size).
  ::testing::AssertionResult Shows(const std::string& window, const std::string& shot) {
    const Image image = h_.Screenshot(shot);
    int diff = -1, w = 0, hgt = 0;
    Within(10, [&] {
      const platform::Viewport g = Geometry(window);
      if (g.w <= 0 || g.h <= 0) return false;
      w = g.w, hgt = g.h;
      const platform::Point p = Pointer();
      diff = Differences(screen_->Pixels(g.x, g.y, w, hgt), AsWindowShowsIt(image, w, hgt), w, hgt,
                         {p.x - g.x, p.y - g.y});
      return diff == 0;
    });
    if (diff == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << diff << " pixels differ from " << shot << " at " << w << " x " << hgt;
  }

  // No decorations to move the window, and no key bindings but Alt+F4, which closes the
  // focused window as its close button would (the window is asked to close, not destroyed).
  static constexpr const char* kOpenbox =
      "<?xml version=\"1.0\"?><openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
      "<keyboard><keybind key=\"A-F4\"><action name=\"Close\"/></keybind></keyboard>"
      "<mouse></mouse>"
      "<applications><application class=\"*\"><decor>no</decor></application></applications>"
      "</openbox_config>";

  Harness h_;
  std::unique_ptr<VirtualScreen> screen_;
  pid_t wm_ = -1;
};

TEST_F(RealWindow, StartWheelAClickThroughAHeldMouseWindowFullScreenAndLeave) {
  h_.File("D/DOCS/NOTE.TXT", "d");
  h_.File("E/ONLY-E.TXT", "e");
  // The headless screens to compare with: the start, the cursor a row down, the drive list,
  // and drive E: chosen from it by a click below it (the driver's window takes the pointer to
  // E:, the last bar).
  ASSERT_EQ(h_.Run("screenshot start.png\nkey Down\nscreenshot down.png\nkey F1\n"
                   "screenshot list.png\nclick 100 330\nscreenshot e.png\n")
                .status,
            0);

  pid_t pid = -1;
  const std::string win = StartWindow(pid);
  ASSERT_FALSE(win.empty()) << h_.Read("window.err");
  EXPECT_TRUE(Shows(win, "start.png"));
  // A notch of the wheel towards the user moves the list cursor down a row.
  Xdo("mousemove --window " + win + " 300 200 click 5");
  EXPECT_TRUE(Shows(win, "down.png"));

  // The drive list holds the pointer: sent over the file list, it comes back onto the list's
  // last bar, and the click there is taken there.
  Xdo("key F1");
  EXPECT_TRUE(Shows(win, "list.png"));
  Xdo("mousemove --window " + win + " 100 460");
  const platform::Viewport v = Geometry(win);
  const platform::Viewport held = platform::HeldArea(v, {461, 147, 539, 212}, 640, 350);
  const auto inside = [&] {
    const platform::Point p = Pointer();
    return p.x >= held.x && p.x < held.x + held.w && p.y >= held.y && p.y < held.y + held.h;
  };
  EXPECT_TRUE(Within(5, inside)) << Pointer().x << "," << Pointer().y;
  Xdo("click 1");
  EXPECT_TRUE(Shows(win, "e.png"));
  // The list has let the pointer go: it leaves the window again.
  Xdo("mousemove 0 0");
  EXPECT_TRUE(Within(5,
                     [&] {
                       return Pointer() == platform::Point{0, 0};
                     }))
      << Pointer().x << "," << Pointer().y;

  // Alt+Enter: the whole screen, the picture as large as fits; again: the window as it was.
  Xdo("key alt+Return");
  EXPECT_TRUE(Within(5, [&] { return Geometry(win).w == 800; }));
  EXPECT_TRUE(Shows(win, "e.png"));
  Xdo("key alt+Return");
  EXPECT_TRUE(Within(5, [&] { return Geometry(win).w == 640; }));
  EXPECT_TRUE(Shows(win, "e.png"));

  // Leaving: Esc, then Continue; the normal exit.
  Xdo("key Escape");
  Xdo("key c");
  ExpectEndedWell(pid);
  // Nothing on standard error but, without a sound card, the one line that says so.
  const std::string err = h_.Read("window.err");
  EXPECT_TRUE(err.empty() || err == "tsfile: sound is off: no audio device found\n") << err;
  EXPECT_TRUE(std::filesystem::is_empty(h_.Path("home")));
}

// The desktop's pointer is moved by the program only while a dialog holds it: after a key on
// the main screen, and after a dialog lets it go, it stays where it was.
TEST_F(RealWindow, AKeyLeavesThePointerWhereTheUserPutIt) {
  h_.File("D/A.TXT", "a");
  h_.File("D/B.TXT", "b");
  ASSERT_EQ(h_.Run("screenshot start.png\nkey Down\nscreenshot down.png\nkey F1\n"
                   "screenshot list.png\nkey Esc\nscreenshot back.png\n")
                .status,
            0);
  pid_t pid = -1;
  const std::string win = StartWindow(pid);
  ASSERT_FALSE(win.empty()) << h_.Read("window.err");
  EXPECT_TRUE(Shows(win, "start.png"));
  // Far from where the program last put it (the middle of the list).
  Xdo("mousemove --window " + win + " 420 60");
  const platform::Point put = Pointer();
  const auto staysAt = [&](platform::Point p) {
    // Long enough for a warp to come; it would come before the next picture.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return Pointer() == p;
  };
  Xdo("key Down");
  EXPECT_TRUE(Shows(win, "down.png"));
  EXPECT_TRUE(staysAt(put)) << Pointer().x << "," << Pointer().y;
  // The drive list holds the pointer on its bars; Esc lets it go where it is.
  Xdo("key F1");
  EXPECT_TRUE(Shows(win, "list.png"));
  const platform::Viewport held = platform::HeldArea(Geometry(win), {461, 147, 539, 212}, 640, 350);
  EXPECT_TRUE(Within(5, [&] {
    const platform::Point p = Pointer();
    return p.x >= held.x && p.x < held.x + held.w && p.y >= held.y && p.y < held.y + held.h;
  }));
  const platform::Point inList = Pointer();
  Xdo("key Escape");
  EXPECT_TRUE(Shows(win, "back.png"));
  EXPECT_TRUE(staysAt(inList)) << Pointer().x << "," << Pointer().y;
  Xdo("key Escape");
  Xdo("key c");
  ExpectEndedWell(pid);
}

// The title bar names the host file under the cursor, and follows it; the picture is the
// headless one all the while.
TEST_F(RealWindow, TitleNamesTheHostFileUnderTheCursor) {
  h_.File("C/TESSARON/My Long Report.txt", "a long name the list shows as MYLONG~1.TXT");
  ASSERT_EQ(h_.Run("key Down\nkey Down\nkey Down\nscreenshot down.png\nstate s.json\n").status, 0);
  ASSERT_EQ(h_.State("s.json")["entries"][3], "MYLONG~1.TXT");
  pid_t pid = -1;
  const std::string win = StartWindow(pid);
  ASSERT_FALSE(win.empty()) << h_.Read("window.err");
  const auto titled = [&](const std::string& title) {
    std::string name;
    const bool same = Within(5, [&] {
      name = Xdo("getwindowname " + win);
      return name == title + "\n";
    });
    return same ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << name;
  };
  // The first entry is "." itself: the folder listed.
  EXPECT_TRUE(titled("Tessaron - " + h_.Path("C/TESSARON")));
  Xdo("key Down key Down key Down");
  EXPECT_TRUE(titled("Tessaron - " + h_.Path("C/TESSARON/My Long Report.txt")));
  EXPECT_TRUE(Shows(win, "down.png"));
  Xdo("key Escape");
  Xdo("key c");
  ExpectEndedWell(pid);
}

// A second copy started on the home of one running in a window says so and leaves the state
// record alone; once the first has ended, a new start is the home's own again.
TEST_F(RealWindow, SecondCopyOnTheSameHomeSaysSo) {
  pid_t pid = -1;
  const std::string win = StartWindow(pid);
  ASSERT_FALSE(win.empty()) << h_.Read("window.err");
  // The state record is opened once the home is the first copy's.
  ASSERT_TRUE(Within(5, [&] { return h_.Exists("C/TESSARON/TSMP.FHW"); }));
  const std::string record = h_.Read("C/TESSARON/TSMP.FHW");
  RunResult second = h_.Run("state s.json\n");
  EXPECT_EQ(second.status, 0) << second.err;
  const std::vector<std::string> messages = h_.State("s.json")["messages"];
  EXPECT_EQ(messages,
            std::vector<std::string>{"Tessaron is already running on this home directory"});
  EXPECT_EQ(h_.Read("C/TESSARON/TSMP.FHW"), record);
  Xdo("key Escape");
  Xdo("key c");
  ExpectEndedWell(pid);
  second = h_.Run("state s.json\n");
  EXPECT_EQ(h_.State("s.json")["messages"], nlohmann::json::array());
}

// Whether a process is gone (a zombie no parent has reaped yet counts as gone).
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close == std::string::npos || text.compare(close, 4, ") Z ") == 0;
}

TEST_F(RealWindow, DropToDosTypesToTheShellAndExitRestoresTheScreenClosingEndsTheShell) {
  h_.File("C/DOCS/NOTE.TXT", "d");
  ASSERT_EQ(h_.Run("screenshot start.png\n").status, 0);
  pid_t pid = -1;
  const std::string win = StartWindow(pid, {{"SHELL", "/bin/sh"}});
  ASSERT_FALSE(win.empty()) << h_.Read("window.err");
  EXPECT_TRUE(Shows(win, "start.png"));

  // A command typed in the console runs; EXIT brings the file manager's screen back as it was.
  const std::string typed = h_.Path("typed.txt");
  // The console shows white on blue.
  const std::function<bool()> console = [&] {
    const platform::Viewport g = Geometry(win);
    const std::vector<platform::Rgb> corner = screen_->Pixels(g.x + 1, g.y + 1, 1, 1);
    const Rgb blue = Ega(1);
    return !corner.empty() && corner[0] == platform::Rgb{blue[0], blue[1], blue[2]};
  };
  // The command is typed ahead, while the console is only starting, and is longer than the
  // keyboard buffer holds: none of it may be lost.
  Xdo("key alt+d Return");
  Xdo("type --delay 5 'echo typed >" + typed + "'");
  Xdo("key Return");
  EXPECT_TRUE(Within(10, [&] { return h_.Read("typed.txt") == "typed\n"; }));
  Xdo("type --delay 5 exit");
  Xdo("key Return");
  EXPECT_TRUE(Shows(win, "start.png"));

  // The close button while the shell runs a program: the shell and what it started end with
  // the file manager, which ends as a close ends it anywhere.
  const std::string pids = h_.Path("pids.txt");
  Xdo("key alt+d Return");
  ASSERT_TRUE(Within(10, console));
  Xdo("type --delay 5 'sleep 50 & echo $$ $! >" + pids + "'");
  Xdo("key Return");
  pid_t shell = 0, background = 0;
  EXPECT_TRUE(Within(10, [&] {
    std::istringstream(h_.Read("pids.txt")) >> shell >> background;
    return background > 0;
  }));
  Xdo("key alt+F4");
  ExpectEndedWell(pid);
  ASSERT_GT(background, 0);
  EXPECT_TRUE(Within(5, [&] { return Gone(shell) && Gone(background); }));
  if (!Gone(background)) kill(background, SIGKILL);
}

// A tagged copy of many files shows its progress in the window a few tens of times a second
// rather than after every file, and Esc still stops it at once: the files copied by then are
// whole and the rest are not begun.
TEST_F(RealWindow, EscStopsALongTaggedCopyAtOnce) {
  constexpr int kFiles = 2000;
  std::map<std::string, std::string> files;
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    files[name] = "file " + std::to_string(i) + "\n";
    h_.File(std::string("C/TESSARON/") + name, files[name]);
  }
  h_.Drive('D');
  const std::string into = h_.Drive('E');
  pid_t pid = -1;
  const std::string win = StartWindow(pid);
  ASSERT_FALSE(win.empty()) << h_.Read("window.err");
  // From the folder's own entries down to a file; Tag +, Copy, Continue, drive E: (the sixth
  // in the list), Automatic; the root is the picker's first row, and Enter there starts the
  // run.
  for (const char* key : {"Down", "Down", "plus", "c", "Return", "Down", "Down", "Down", "Down",
                          "Down", "Return", "x"}) {
    Xdo(std::string("key ") + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const auto copied = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(into)) n += e.is_regular_file();
    return n;
  };
  Xdo("key Return");
  // Esc once the first files are there (an Esc before the first file stops the run before it).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (copied() == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Xdo("key Escape");
  // The run has ended once nothing more arrives.
  int before = -1;
  ASSERT_TRUE(Within(20, [&] {
    const int now = copied();
    const bool still = now == before;
    before = now;
    return still;
  }));
  const int n = copied();
  EXPECT_GT(n, 0);
  EXPECT_LT(n, kFiles) << "the run went on after Esc";
  for (const auto& e : std::filesystem::directory_iterator(into)) {
    // The home folder's own files are tagged and copied too.
    const std::string name = e.path().filename();
    if (files.count(name)) {
      EXPECT_EQ(h_.Read("E/" + name), files[name]) << name;
    }
  }
  Xdo("key x");
  Xdo("key Escape");
  Xdo("key c");
  ExpectEndedWell(pid);
}

// Through the window as at the keyboard: three long names listed LONGNA~1..~3, the cursor on
// the second, and another program (here the shell of Drop to DOS) removes the first. Delete
// then removes "longname b.txt", the file the entry showed, and keeps its safety copy.
TEST_F(RealWindow, DeleteAfterAnotherProgramRemovedAFileRemovesTheFileTheEntryShowed) {
  for (const char* n : {"a", "b", "c"})
    h_.File(std::string("C/TESSARON/longname ") + n + ".txt", std::string("text ") + n);
  h_.Dir("C/THIDE");
  pid_t pid = -1;
  const std::string win = StartWindow(pid, {{"SHELL", "/bin/sh"}});
  ASSERT_FALSE(win.empty()) << h_.Read("window.err");
  const std::string title = "Tessaron - " + h_.Path("C/TESSARON/longname b.txt") + "\n";
  bool onB = false;
  for (int i = 0; i < 12 && !onB; ++i) {
    Xdo("key Down");
    onB = Within(2, [&] { return Xdo("getwindowname " + win) == title; });
  }
  ASSERT_TRUE(onB) << Xdo("getwindowname " + win);
  Xdo("key alt+d Return");
  Xdo("type --delay 5 \"rm '" + h_.Path("C/TESSARON/longname a.txt") + "'\"");
  Xdo("key Return");
  ASSERT_TRUE(
      Within(10, [&] { return !std::filesystem::exists(h_.Path("C/TESSARON/longname a.txt")); }));
  Xdo("type --delay 5 exit");
  Xdo("key Return");
  // Back in the list, the cursor still on the entry the title names.
  ASSERT_TRUE(Within(10, [&] { return Xdo("getwindowname " + win) == title; }));
  // Return only once the Delete dialog is up: the list's picture where it stands, once it has
  // settled, changes.
  const platform::Viewport box = platform::HeldArea(Geometry(win), {163, 150, 408, 240}, 640, 350);
  const auto picture = [&] { return screen_->Pixels(box.x, box.y, box.w, box.h); };
  std::vector<platform::Rgb> listed = picture();
  ASSERT_TRUE(Within(10, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<platform::Rgb> now = picture();
    const bool settled = now == listed && !now.empty();
    listed = std::move(now);
    return settled;
  }));
  Xdo("key d");
  ASSERT_TRUE(Within(10, [&] { return picture() != listed; }));
  Xdo("key Return");
  EXPECT_TRUE(
      Within(10, [&] { return !std::filesystem::exists(h_.Path("C/TESSARON/longname b.txt")); }));
  EXPECT_EQ(h_.Read("C/TESSARON/longname c.txt"), "text c");
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(h_.Path("C/THIDE")))
    kept.push_back(h_.Read("C/THIDE/" + e.path().filename().string()));
  EXPECT_EQ(kept, std::vector<std::string>{"text b"});
  Xdo("key Escape");
  Xdo("key c");
  ExpectEndedWell(pid);
}

}  // namespace
}  // namespace e2e
