// Browsing in the real program: Enter and the right button on directory entries, and a
// directory that vanished on the host after it was listed.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e/harness.h"
#include "e2e/screen_text.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using nlohmann::json;

// D:\WORK\SUB with a file at each level.
void Tree(Harness& h) {
  h.File("D/ROOT.TXT", "r");
  h.File("D/WORK/A.TXT", "a");
  h.File("D/WORK/SUB/X.TXT", "x");
}

TEST(OpenEntryE2E, EnterBrowsesIntoSubdirectoriesUpAndToTheRoot) {
  Harness h;
  Tree(h);
  h.cwd = h.Path("D/WORK/SUB");
  // In a subdirectory the "." entry is listed as ".." and the ".." entry as "...".
  RunOk(h,
        "state @start.json\n"
        "key Enter\nscreenshot @up.png\nstate @up.json\n"                // "." : the parent
        "key Down\nkey Down\nkey Enter\nstate @sub.json\n"               // ".SUB": into it
        "key Down\nkey Enter\nscreenshot @root.png\nstate @root.json\n"  // "..": the root
        "key Enter\nstate @work.json\n");                                // ".WORK"
  const json start = h.State("start.json");
  EXPECT_EQ(start["path"], "D:\\WORK\\SUB");
  EXPECT_EQ(start["entries"], (Names{"..", "...", "X.TXT"}));

  const json up = h.State("up.json");
  EXPECT_EQ(up["path"], "D:\\WORK");
  EXPECT_EQ(up["entries"], (Names{"..", "...", ".SUB", "A.TXT"}));
  EXPECT_EQ(up["cursor"], 1);
  EXPECT_EQ(up["hiliteBox"], (std::vector<int>{18, 69}));
  EXPECT_EQ(up["messages"], Names{"Updateing & Sorting"});
  EXPECT_EQ(up["sounds"], std::vector<int>{3});  // the status chimes; no press, no question
  // The list, the path field and the drive panel show the new directory.
  const Image upShot = h.Screenshot("up.png");
  EXPECT_EQ(ReadText(upShot, 238, 326, 8, 3, platform::Font::k8x8), "D:\\WORK ");
  EXPECT_EQ(ReadText(upShot, 527, 107, 5, 3, platform::Font::k8x8), "WORK ");
  EXPECT_EQ(ReadText(upShot, 527, 134, 2, 3, platform::Font::k8x8), "4 ");
  EXPECT_EQ(ReadText(upShot, 43, 111, 5, 8), "A.TXT");

  const json sub = h.State("sub.json");
  EXPECT_EQ(sub["path"], "D:\\WORK\\SUB");
  EXPECT_EQ(sub["entries"], (Names{"..", "...", "X.TXT"}));
  EXPECT_EQ(sub["cursor"], 1);

  // ".." goes to the root at once, not one level up.
  const json root = h.State("root.json");
  EXPECT_EQ(root["path"], "D:\\");
  EXPECT_EQ(root["entries"], (Names{".WORK", "ROOT.TXT"}));
  EXPECT_EQ(ReadText(h.Screenshot("root.png"), 527, 107, 5, 3, platform::Font::k8x8), "ROOT ");

  EXPECT_EQ(h.State("work.json")["path"], "D:\\WORK");
}

TEST(OpenEntryE2E, TheRightButtonOpensTheEntryUnderTheCursor) {
  Harness h;
  Tree(h);
  h.cwd = h.Path("D/WORK");
  // Entries: "..", "...", ".SUB", "A.TXT". The pointer lies over A.TXT; the cursor decides.
  RunOk(h,
        "key Down\nkey Down\nclick 60 111 right\nstate @sub.json\n"
        "click 300 200 right\nstate @up.json\n");
  const json sub = h.State("sub.json");
  EXPECT_EQ(sub["path"], "D:\\WORK\\SUB");
  EXPECT_EQ(sub["cursor"], 1);
  EXPECT_EQ(h.State("up.json")["path"], "D:\\WORK");
}

TEST(OpenEntryE2E, EnterOnAFileOfAnotherTypeChangesNothing) {
  Harness h;
  h.File("D/GAME.XYZ", "g");
  h.File("D/DATA.BIN", "r");
  h.cwd = h.Path("D");
  RunOk(h,
        "screenshot @before.png\nkey Enter\nscreenshot @after.png\nkey Down\nkey Enter\n"
        "state @s.json\n");
  EXPECT_EQ(h.Screenshot("before.png").rgb, h.Screenshot("after.png").rgb);
  const json s = h.State("s.json");
  EXPECT_EQ(s["path"], "D:\\");
  EXPECT_EQ(s["cursor"], 2);
  EXPECT_EQ(s["messages"], Names{});  // never read again
  EXPECT_EQ(s["sounds"], std::vector<int>{});
}

// The data a writer puts into the named pipe at `path`, read until it closes it; empty when
// no writer comes within the time limit.
std::string ReadPipe(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return "";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string data;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      if (!data.empty()) break;                                    // the writer has closed it
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // none has opened it yet
    } else if (errno != EAGAIN && errno != EINTR) {
      break;
    }
  }
  close(fd);
  return data;
}

TEST(OpenEntryE2E, ADirectoryRemovedOnTheHostIsNotEntered) {
  Harness h;
  h.File("D/GONE/OLD.TXT", "o");
  h.File("D/KEEP/K.TXT", "k");
  h.cwd = h.Path("D");
  // The program writes its state into two named pipes in turn: it is held at the second
  // while the directory is removed behind its back.
  const std::string listed = h.Path("listed.json"), held = h.Path("held.json");
  ASSERT_EQ(mkfifo(listed.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(held.c_str(), 0600), 0);
  RunResult r;
  std::thread run([&] {
    r = h.Run("state " + listed + "\nstate " + held + "\nkey Enter\nstate " + h.Path("s.json") +
              "\n");
  });
  const std::string before = ReadPipe(listed);
  fs::remove_all(h.Path("D/GONE"));
  ReadPipe(held);
  run.join();
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(json::parse(before)["entries"], (Names{".GONE", ".KEEP"}));

  const json s = h.State("s.json");
  EXPECT_EQ(s["path"], "D:\\");
  EXPECT_EQ(s["entries"], Names{".KEEP"});  // listed again without it
  EXPECT_EQ(s["cursor"], 1);
  EXPECT_EQ(s["errorCount"], 0);
  EXPECT_EQ(s["messages"], Names{"Updateing & Sorting"});
}

}  // namespace
}  // namespace e2e
