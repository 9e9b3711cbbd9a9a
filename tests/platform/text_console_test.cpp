/*
 * Runs small programs on an 80 by 25 terminal and checks what they see, what reaches the screen
 * and how they end. A run starts from a headless machine in text mode, whose script supplies the
 * keys and hangs the program up when it ends. The program is a lambda in a process of its own, so
 * it reports through its status, the terminal or a pipe, and the expectations follow after Run
 * returns. The last tests call the key and environment translation directly.
 */
#include "platform/text_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/keys.h"

namespace platform {
namespace {

std::unique_ptr<Machine> TextMachine(const std::string& script = "") {
  auto m =
      std::make_unique<Machine>(std::make_unique<HeadlessBackend>(ParseScript(script, "test.txt")));
  m->display.SetMode(kModeText);
  return m;
}

// A terminal may take only part of a write, so the rest is sent from where it stopped. An error or
// a zero count gives up silently.
void Put(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(1, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

std::string RowText(const Display& d, int row, int from, int count) {
  std::string out;
  for (int c = from; c < from + count; ++c) out += static_cast<char>(d.Cell(c, row).ch);
  return out;
}

TEST(TextConsole, ShowsBoxDrawingAsCp437AndColoursAsTextAttributes) {
  auto m = TextMachine();
  TextConsole console(*m);
  const ConsoleRun run = console.Run([] {
    // Red, light box drawing, heavy lines (a look-alike), bold blue on white, a 256-colour
    // bright green, and reverse video of the defaults.
    Put("\x1b[31mR\x1b[0m \u250c\u2500\u2510 \u2501\x1b[1;34;47mB\x1b[0m\x1b[38;5;46mG\x1b[0m"
        "\x1b[7mV\x1b[0m \u00e9\u4e00");
    return 3;
  });
  EXPECT_EQ(run.status, 3);
  EXPECT_FALSE(run.hungUp);
  const Display& d = m->display;
  // The cells hold CP437 bytes: the heavy line has become the light C4h, and the last character,
  // which CP437 lacks, a question mark. The literal is split because a hex escape swallows the hex
  // digits after it, and B is one.
  EXPECT_EQ(RowText(d, 0, 0, 13), std::string("R \xDA\xC4\xBF \xC4") + "BGV \x82?");
  struct {
    int col;
    // The background is in the high four bits. ANSI red 1 is 4 here, and bold blue on white is 7 x
    // 16 + 1 + 8 = 121, or 79h.
    uint8_t attr;
  } const cells[] = {{0, 0x04}, {2, 0x07}, {7, 0x79}, {8, 0x0A}, {9, 0x70}};
  for (const auto& c : cells) EXPECT_EQ(d.Cell(c.col, 0).attr, c.attr) << "column " << c.col;
  EXPECT_EQ(d.cursorRow, 0);
}

TEST(TextConsole, TheProgramHasATerminalOf80By25AsItsControllingTerminal) {
  auto m = TextMachine();
  TextConsole console(*m);
  const ConsoleRun run = console.Run([] {
    winsize ws{};
    if (::ioctl(0, TIOCGWINSZ, &ws) != 0) return 1;
    if (ws.ws_row != 25 || ws.ws_col != 80) return 2;
    if (::tcgetpgrp(0) != ::getpgrp()) return 3;  // in the foreground
    return ::isatty(1) && ::getsid(0) == ::getpid() ? 0 : 4;
  });
  EXPECT_EQ(run.status, 0);
}

TEST(TextConsole, TypedKeysReachTheProgramThroughTheTerminal) {
  auto m = TextMachine("type hello\nkey Enter\n");
  TextConsole console(*m);
  const ConsoleRun run = console.Run([] {
    char line[64] = {};
    const ssize_t n = ::read(0, line, sizeof line);  // a whole line: the terminal edits it
    // Enter arrives as a carriage return and the terminal makes it a line feed: five letters and
    // the line end give 6 bytes.
    return n == 6 && std::string(line, 6) == "hello\n" ? 0 : 1;
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.keysTyped);
  EXPECT_EQ(RowText(m->display, 0, 0, 5), "hello");  // the terminal's echo
}

TEST(TextConsole, TheEndOfTheScriptHangsTheProgramUp) {
  auto m = TextMachine();
  TextConsole console(*m);
  const ConsoleRun run = console.Run([] {
    char c;
    (void)!::read(0, &c, 1);
    return 0;
  });
  EXPECT_TRUE(run.hungUp);
  // 129 and not 0: the signal ended the program in its read, before the return.
  EXPECT_EQ(run.status, 128 + SIGHUP);
}

// What is left of a process: its state letter, or 0 when it is gone.
char ProcessState(pid_t pid) {
  char buffer[512] = {};
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY);
  const ssize_t n = fd < 0 ? 0 : ::read(fd, buffer, sizeof buffer - 1);
  if (fd >= 0) ::close(fd);
  const std::string stat(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  // The process name stands in parentheses and may hold some itself, so the last one is sought;
  // the state follows after one blank.
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

TEST(TextConsole, AHangupLeavesNoProcessOfTheRunBehind) {
  // The stray's process id comes back through a pipe, since a variable set in the program's
  // process would not change here.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto m = TextMachine();
  TextConsole console(*m);
  const ConsoleRun run = console.Run([&fds] {
    // A program in a group of its own that ignores the hangup, and one that waits for input.
    const pid_t stray = ::fork();
    if (stray == 0) {
      ::signal(SIGHUP, SIG_IGN);
      ::setpgid(0, 0);
      for (;;) ::pause();
    }
    (void)!::write(fds[1], &stray, sizeof stray);
    char c;
    (void)!::read(0, &c, 1);
    return 0;
  });
  ::close(fds[1]);
  pid_t stray = 0;
  ASSERT_EQ(::read(fds[0], &stray, sizeof stray), static_cast<ssize_t>(sizeof stray));
  ::close(fds[0]);
  EXPECT_TRUE(run.hungUp);
  // The end may take a moment to show, so up to 100 checks 10 ms apart wait about a second. A
  // zombie has ended too and only awaits its parent.
  for (int i = 0; i < 100 && ProcessState(stray) != 0 && ProcessState(stray) != 'Z'; ++i)
    ::usleep(10000);
  const char state = ProcessState(stray);
  EXPECT_TRUE(state == 0 || state == 'Z') << state;
}

// The most memory the process has held since the last reset of the mark, in kB.
long PeakKb() {
  char buffer[4096] = {};
  const int fd = ::open("/proc/self/status", O_RDONLY);
  const ssize_t n = fd < 0 ? 0 : ::read(fd, buffer, sizeof buffer - 1);
  if (fd >= 0) ::close(fd);
  const char* at = n > 0 ? std::strstr(buffer, "VmHWM:") : nullptr;
  return at ? std::strtol(at + 6, nullptr, 10) : -1;
}

void ResetPeak() {
  const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
  // Linux lowers the mark to the present size on a 5; a higher peak from an earlier test would
  // otherwise hide the growth.
  if (fd >= 0) (void)!::write(fd, "5", 1);
  if (fd >= 0) ::close(fd);
}

TEST(TextConsole, AFloodOfQueriesNeverReadKeepsTheConsoleWithinAFixedMemory) {
  auto m = TextMachine();
  TextConsole console(*m);
  ResetPeak();
  const long before = PeakKb();
  ASSERT_GT(before, 0);
  const ConsoleRun run = console.Run([] {
    // Two million cursor-position queries (each answer is longer than its query); the answers
    // are never read.
    std::string chunk;
    // 16384 queries of 4 bytes, sent 128 times, make 2097152. An answer has at least 6 bytes, so
    // holding them all would take 12 MB, three times the limit below.
    for (int i = 0; i < 16384; ++i) chunk += "\x1b[6n";
    for (int i = 0; i < 128; ++i) Put(chunk);
    return 7;
  });
  EXPECT_EQ(run.status, 7);
  EXPECT_FALSE(run.hungUp);
  EXPECT_LT(PeakKb() - before, 4096) << "kB held for answers nobody read";
}

TEST(TextConsole, KeysAsATerminalSendsThem) {
  auto m = TextMachine();
  TextConsole console(*m);
  struct {
    std::string key, bytes;
  } const cases[] = {
      {"\r", "\r"},
      {"\b", "\x7f"},
      {"\t", "\t"},
      {"\x1b", "\x1b"},
      {"\x01", "\x01"},  // Ctrl+A
      {"a", "a"},
      {"\x82", "\u00e9"},  // CP437 e acute typed as UTF-8
      {ExtendedKey(scan::kUp), "\x1b[A"},
      {ExtendedKey(scan::kPgDn), "\x1b[6~"},
      {ExtendedKey(scan::kF1), "\x1bOP"},
      {ExtendedKey(scan::kCtrlLeft), "\x1b[1;5D"},
      {ExtendedKey(LetterScanCode('x')), "\x1bx"},  // Alt+X
      {ExtendedKey(0), "\x03"},                     // Ctrl+Break
  };
  for (const auto& c : cases) EXPECT_EQ(console.KeyBytes(c.key), c.bytes) << KeyName(c.key);
  // A program that asks for application cursor keys gets them.
  console.Show("\x1b[?1h");
  // The mode outlasts the Show that set it, so this follows the table, where Up has its normal
  // form.
  EXPECT_EQ(console.KeyBytes(ExtendedKey(scan::kUp)), "\x1bOA");
}

TEST(TextConsole, EnvironmentNamesTheTerminalAndAUtf8CharacterType) {
  const std::vector<std::string> env =
      ConsoleEnvironment({"HOME=/h", "TERM=dumb", "COLUMNS=132", "LINES=50", "LANG=C"});
  // The size variables go, as 132 x 50 would contradict the real 80 x 25; TERM is replaced, and
  // LANG=C gets a UTF-8 character type beside it.
  EXPECT_EQ(env, (std::vector<std::string>{"HOME=/h", "LANG=C", "LC_CTYPE=C.UTF-8",
                                           std::string("TERM=") + kConsoleTerm}));
  const std::vector<std::string> utf8 = ConsoleEnvironment({"LANG=de_DE.UTF-8"});
  EXPECT_EQ(utf8[1], "LC_CTYPE=de_DE.UTF-8");
}

}  // namespace
}  // namespace platform
