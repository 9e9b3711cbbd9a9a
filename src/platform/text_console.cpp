#include "platform/text_console.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace platform {

// What the console keeps for the program at most. A program that asks the terminal questions
// (where the cursor is, say) and never reads the answers would otherwise make the console
// grow until the machine runs out: answers beyond these are dropped, as a terminal whose
// line is full drops them.
constexpr size_t kMaxAnswerBytes = 4096;    // answers made from one read of its output
constexpr size_t kMaxPendingBytes = 65536;  // keys and answers waiting for its input
constexpr int kMaxReadsPerPump = 64;        // reads of its output before the console goes round

struct TextConsole::Emulation {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  std::string out;  // bytes the emulation sends to the program (keys, answers to queries)
  bool dirty = true;
  int cursorRow = 0, cursorColumn = 0;
  bool cursorVisible = true;
  bool bell = false;
  ~Emulation() {
    if (vt) vterm_free(vt);
  }
};

namespace {

uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The 16 text colours in attribute order, as the display shows them.
constexpr uint8_t kTextRgb[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// The terminal's eight colours (black, red, green, yellow, blue, magenta, cyan, white) as
// text colours.
constexpr uint8_t kAnsiToText[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct LookAlike {
  char32_t from;
  uint8_t to;
};
// Sorted by code point.
constexpr LookAlike kLookAlikes[] = {
    {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'},  {0x2013, '-'},  {0x2014, '-'},  {0x2015, 0xC4},
    {0x2018, '\''}, {0x2019, '\''}, {0x201A, ','},  {0x201C, '"'},  {0x201D, '"'},  {0x201E, '"'},
    {0x2026, '.'},  {0x2039, '<'},  {0x203A, '>'},  {0x2212, '-'},  {0x2501, 0xC4}, {0x2503, 0xB3},
    {0x250F, 0xDA}, {0x2513, 0xBF}, {0x2517, 0xC0}, {0x251B, 0xD9}, {0x2523, 0xC3}, {0x252B, 0xB4},
    {0x2533, 0xC2}, {0x253B, 0xC1}, {0x254B, 0xC5}, {0x256D, 0xDA}, {0x256E, 0xBF}, {0x256F, 0xD9},
    {0x2570, 0xC0}, {0x2574, 0xC4}, {0x2576, 0xC4}, {0x2578, 0xC4}, {0x257A, 0xC4}, {0x25C6, 0x04},
    {0x2713, 0xFB}, {0x2714, 0xFB},
};

void OutputCallback(const char* s, size_t len, void* user) {
  std::string& out = static_cast<TextConsole::Emulation*>(user)->out;
  if (out.size() + len <= kMaxAnswerBytes) out.append(s, len);
}

int OnDamage(VTermRect, void* user) {
  static_cast<TextConsole::Emulation*>(user)->dirty = true;
  return 1;
}

int OnMoveCursor(VTermPos pos, VTermPos, int visible, void* user) {
  auto* e = static_cast<TextConsole::Emulation*>(user);
  e->cursorRow = pos.row, e->cursorColumn = pos.col;
  e->cursorVisible = visible != 0;
  e->dirty = true;
  return 1;
}

int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* e = static_cast<TextConsole::Emulation*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    e->cursorVisible = value->boolean != 0;
    e->dirty = true;
  }
  return 1;
}

int OnBell(void* user) {
  static_cast<TextConsole::Emulation*>(user)->bell = true;
  return 1;
}

const VTermScreenCallbacks kScreenCallbacks = {
    OnDamage, nullptr, OnMoveCursor, OnTermProp, OnBell, nullptr, nullptr, nullptr,
};

uint8_t ColourOf(const VTermColor& colour, const VTermScreen* screen, bool foreground,
                 uint8_t fallback) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return fallback;
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
    const int i = colour.indexed.idx;
    return static_cast<uint8_t>(kAnsiToText[i & 7] + (i >= 8 ? 8 : 0));
  }
  VTermColor rgb = colour;
  vterm_screen_convert_color_to_rgb(screen, &rgb);
  return NearestTextColour(rgb.rgb.red, rgb.rgb.green, rgb.rgb.blue);
}

// A small file of /proc ("" when the process is gone: a read can fail half-way then).
std::string ProcFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// The processes of a session (the console's body leads one), from /proc.
struct Member {
  pid_t pid;
  char state;
};
std::vector<Member> SessionMembers(pid_t session) {
  std::vector<Member> members;
  DIR* proc = ::opendir("/proc");
  if (!proc) return members;
  while (dirent* d = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(d->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    const std::string stat = ProcFile(std::string("/proc/") + d->d_name + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    long ppid = 0, pgrp = 0, sid = 0;
    if (fields >> state >> ppid >> pgrp >> sid && sid == session)
      members.push_back({static_cast<pid_t>(pid), state});
  }
  ::closedir(proc);
  return members;
}

// How a process sleeps: in a call that waits for input or for a child for as long as it
// takes, in one that gives up after a time (which may still be a wait for input), or not in
// such a call at all.
enum class Sleep { kNotWaiting, kTimed, kUntimed };

Sleep HowItSleeps(pid_t pid) {
#if defined(__x86_64__)
  const std::string text = ProcFile("/proc/" + std::to_string(pid) + "/syscall");
  // Where the system keeps this from us, only the quiet time tells.
  if (text.empty()) return Sleep::kTimed;
  std::istringstream in(text);
  long number = -1;
  if (!(in >> number)) return Sleep::kNotWaiting;  // "running"
  unsigned long long args[6] = {};
  for (unsigned long long& a : args) {
    std::string word;
    if (!(in >> word)) break;
    a = std::strtoull(word.c_str(), nullptr, 16);
  }
  auto forever = [](unsigned long long v) { return v == 0xFFFFFFFFull || v == ~0ull; };
  switch (number) {
    case 0:    // read
    case 34:   // pause
    case 61:   // wait4
    case 130:  // rt_sigsuspend
    case 247:  // waitid
      return Sleep::kUntimed;
    case 35:   // nanosleep
    case 128:  // rt_sigtimedwait
    case 202:  // futex: a thread waits for another
    case 230:  // clock_nanosleep
      return Sleep::kTimed;
    case 7:    // poll: timeout in milliseconds
    case 232:  // epoll_wait
    case 281:  // epoll_pwait
      return forever(args[number == 7 ? 2 : 3]) ? Sleep::kUntimed : Sleep::kTimed;
    case 23:   // select: pointer to the timeout
    case 270:  // pselect6
      return args[4] == 0 ? Sleep::kUntimed : Sleep::kTimed;
    case 271:  // ppoll
      return args[2] == 0 ? Sleep::kUntimed : Sleep::kTimed;
    default:
      return Sleep::kNotWaiting;
  }
#else
  (void)pid;
  return Sleep::kTimed;  // only the quiet time tells
#endif
}

[[noreturn]] void StartBody(int master, int slave, const std::function<int()>& body) {
  ::close(master);
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
  if (slave > 2) ::close(slave);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGCHLD, SIGTERM, SIGTTOU, SIGTTIN, SIGTSTP})
    ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int status = 1;
  try {
    status = body();
  } catch (...) {
    status = 1;
  }
  // The parent's objects (its window, its files) are not ours to tear down.
  ::_exit(status & 0xFF);
}

int StatusOf(int wstatus) {
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return 1;
}

}  // namespace

std::vector<std::string> ConsoleEnvironment(std::vector<std::string> env) {
  std::vector<std::string> out;
  auto isVar = [](const std::string& entry, std::string_view name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
  };
  std::string ctype;
  for (std::string& entry : env) {
    if (isVar(entry, "TERM") || isVar(entry, "COLUMNS") || isVar(entry, "LINES")) continue;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
      if (ctype.empty() && isVar(entry, name) && entry.size() > std::strlen(name) + 1)
        ctype = entry.substr(std::strlen(name) + 1);
    if (isVar(entry, "LC_ALL") || isVar(entry, "LC_CTYPE")) continue;
    out.push_back(std::move(entry));
  }
  // Kept as it was when it is UTF-8; the emulation reads nothing else.
  auto utf8 = [](std::string v) {
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
  };
  for (const std::string& entry : env) {
    if (!entry.empty() && isVar(entry, "LC_ALL") && utf8(entry)) out.push_back(entry);
  }
  out.push_back("LC_CTYPE=" + (utf8(ctype) ? ctype : std::string("C.UTF-8")));
  out.push_back(std::string("TERM=") + kConsoleTerm);
  return out;
}

uint8_t ConsoleGlyph(char32_t c) {
  if (c == 0) return ' ';
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  if (c >= 0x80 || c == 0x7F) {
    if (auto b = UnicodeToCp437(c); b && (*b >= 0x20 || c >= 0x80)) return *b;
  }
  size_t lo = 0, hi = std::size(kLookAlikes);
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (kLookAlikes[mid].from == c) return kLookAlikes[mid].to;
    if (kLookAlikes[mid].from < c)
      lo = mid + 1;
    else
      hi = mid;
  }
  return '?';
}

uint8_t NearestTextColour(uint8_t r, uint8_t g, uint8_t b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    const long dr = r - kTextRgb[i][0], dg = g - kTextRgb[i][1], db = b - kTextRgb[i][2];
    // Weighted as the eye sees brightness: green counts most.
    const long distance = 3 * dr * dr + 6 * dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
  }
  return static_cast<uint8_t>(best);
}

TextConsole::TextConsole(Machine& machine, uint8_t defaultAttribute)
    : machine_(machine), defaultAttribute_(defaultAttribute), emu_(std::make_unique<Emulation>()) {
  emu_->vt = vterm_new(Display::kTextRows, Display::kTextColumns);
  vterm_set_utf8(emu_->vt, 1);
  vterm_output_set_callback(emu_->vt, OutputCallback, emu_.get());
  emu_->screen = vterm_obtain_screen(emu_->vt);
  vterm_screen_set_callbacks(emu_->screen, &kScreenCallbacks, emu_.get());
  vterm_screen_enable_altscreen(emu_->screen, 1);
  VTermState* state = vterm_obtain_state(emu_->vt);
  vterm_state_set_bold_highbright(state, 1);
  vterm_screen_reset(emu_->screen, 1);
  machine_.display.brightBackgrounds = true;
  Sync();
}

TextConsole::~TextConsole() = default;

void TextConsole::Show(std::string_view text) {
  vterm_input_write(emu_->vt, text.data(), text.size());
  vterm_screen_flush_damage(emu_->screen);
  emu_->out.clear();  // nobody to answer
  Sync();
}

void TextConsole::Sync() {
  if (!emu_->dirty) return;
  emu_->dirty = false;
  Display& d = machine_.display;
  const uint8_t defFg = defaultAttribute_ & 15, defBg = (defaultAttribute_ >> 4) & 15;
  for (int row = 0; row < Display::kTextRows; ++row)
    for (int col = 0; col < Display::kTextColumns; ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(emu_->screen, VTermPos{row, col}, &cell);
      const uint32_t ch = cell.chars[0];
      uint8_t fg = ColourOf(cell.fg, emu_->screen, true, defFg);
      uint8_t bg = ColourOf(cell.bg, emu_->screen, false, defBg);
      if (cell.attrs.reverse) std::swap(fg, bg);
      TextCell& out = d.Cell(col, row);
      out.ch = ch == 0xFFFFFFFFu ? ' ' : ConsoleGlyph(ch);
      out.attr = static_cast<uint8_t>(fg | (bg << 4));
    }
  d.cursorRow = emu_->cursorRow;
  d.cursorColumn = emu_->cursorColumn;
  Blink();
}

void TextConsole::Blink() {
  // The hardware cursor blinks about four times a second.
  const bool on = (machine_.NowMs() / 267) % 2 == 0;
  machine_.display.cursorVisible = emu_->cursorVisible && on;
}

bool TextConsole::Pump(int master) {
  char buffer[16384];
  bool got = false;
  // A program that writes without end still lets the console show, type and close.
  for (int reads = 0; reads < kMaxReadsPerPump; ++reads) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    vterm_input_write(emu_->vt, buffer, static_cast<size_t>(n));
    got = true;
  }
  vterm_screen_flush_damage(emu_->screen);
  if (emu_->bell) {
    emu_->bell = false;
    machine_.Tone(800, 60);
  }
  Sync();
  return got;
}

std::string TextConsole::KeyBytes(std::string_view key) {
  std::string saved = std::move(emu_->out);
  emu_->out.clear();
  VTerm* vt = emu_->vt;
  auto press = [vt](VTermKey k, int mod = VTERM_MOD_NONE) {
    vterm_keyboard_key(vt, k, static_cast<VTermModifier>(mod));
  };
  auto typeChar = [vt](char32_t c, int mod = VTERM_MOD_NONE) {
    vterm_keyboard_unichar(vt, c, static_cast<VTermModifier>(mod));
  };
  std::string raw;
  if (IsExtendedKey(key)) {
    const auto sc = static_cast<unsigned char>(key[1]);
    switch (sc) {
      case 0x00:
        raw = "\x03";
        break;  // Ctrl+Break interrupts, as Ctrl+C does
      case 0x0F:
        press(VTERM_KEY_TAB, VTERM_MOD_SHIFT);
        break;
      case scan::kUp:
        press(VTERM_KEY_UP);
        break;
      case scan::kDown:
        press(VTERM_KEY_DOWN);
        break;
      case scan::kLeft:
        press(VTERM_KEY_LEFT);
        break;
      case scan::kRight:
        press(VTERM_KEY_RIGHT);
        break;
      case scan::kHome:
        press(VTERM_KEY_HOME);
        break;
      case scan::kEnd:
        press(VTERM_KEY_END);
        break;
      case scan::kPgUp:
        press(VTERM_KEY_PAGEUP);
        break;
      case scan::kPgDn:
        press(VTERM_KEY_PAGEDOWN);
        break;
      case scan::kIns:
        press(VTERM_KEY_INS);
        break;
      case scan::kDel:
        press(VTERM_KEY_DEL);
        break;
      case scan::kCtrlLeft:
        press(VTERM_KEY_LEFT, VTERM_MOD_CTRL);
        break;
      case scan::kCtrlRight:
        press(VTERM_KEY_RIGHT, VTERM_MOD_CTRL);
        break;
      case scan::kCtrlHome:
        press(VTERM_KEY_HOME, VTERM_MOD_CTRL);
        break;
      case scan::kCtrlEnd:
        press(VTERM_KEY_END, VTERM_MOD_CTRL);
        break;
      case scan::kCtrlPgUp:
        press(VTERM_KEY_PAGEUP, VTERM_MOD_CTRL);
        break;
      case scan::kCtrlPgDn:
        press(VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL);
        break;
      default:
        if (sc >= 0x3B && sc <= 0x44) {
          press(static_cast<VTermKey>(VTERM_KEY_FUNCTION(sc - 0x3B + 1)));
        } else if (sc >= 0x54 && sc <= 0x71) {
          // Shift, Ctrl and Alt with F1..F10: runs of ten.
          const int run = (sc - 0x54) / 10, n = (sc - 0x54) % 10 + 1;
          const int mod = run == 0 ? VTERM_MOD_SHIFT : run == 1 ? VTERM_MOD_CTRL : VTERM_MOD_ALT;
          press(static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), mod);
        } else if (sc == 0x85 || sc == 0x86) {
          press(static_cast<VTermKey>(VTERM_KEY_FUNCTION(sc - 0x85 + 11)));
        } else if (sc >= 0x78 && sc <= 0x83) {
          constexpr char kTopRow[] = "1234567890-=";
          typeChar(static_cast<unsigned char>(kTopRow[sc - 0x78]), VTERM_MOD_ALT);
        } else {
          for (char c = 'a'; c <= 'z'; ++c)
            if (LetterScanCode(c) == sc) typeChar(static_cast<unsigned char>(c), VTERM_MOD_ALT);
        }
        break;
    }
  } else if (key.size() == 1) {
    const auto c = static_cast<unsigned char>(key[0]);
    switch (c) {
      case '\r':
        press(VTERM_KEY_ENTER);
        break;
      case '\t':
        press(VTERM_KEY_TAB);
        break;
      case '\b':
        press(VTERM_KEY_BACKSPACE);
        break;
      case 0x1B:
        press(VTERM_KEY_ESCAPE);
        break;
      case 0x7F:
        raw = "\x08";
        break;  // Ctrl+Backspace
      default:
        if (c < 0x20)
          raw.assign(1, static_cast<char>(c));
        else
          typeChar(Cp437ToUnicode(c));
        break;
    }
  }
  std::string bytes = raw.empty() ? std::move(emu_->out) : raw;
  emu_->out = std::move(saved);
  return bytes;
}

void TextConsole::SendKeys(int master, std::string& pending, bool& typed) {
  while (pending.size() < kMaxPendingBytes && machine_.keyboard.Available()) {
    const std::string bytes = KeyBytes(machine_.keyboard.Read());
    if (bytes.empty()) continue;
    pending += bytes;
    typed = true;
  }
  while (!pending.empty()) {
    const ssize_t n = ::write(master, pending.data(), pending.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the terminal's input is full: the rest goes next time round
    pending.erase(0, static_cast<size_t>(n));
  }
}

// Whether the program has done all it can without more input: nothing written for a while,
// none of its input unread, and every process of its session waiting on input or a child.
static bool Settled(int slave, pid_t session, uint64_t quietSinceMs) {
  const uint64_t quiet = SteadyMs() - quietSinceMs;
  if (quiet < 40) return false;
  // Keys written to the master may still be on their way to the terminal's input queue;
  // polling the slave hands them over first, so that the count below sees them.
  pollfd p{slave, POLLIN, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) return false;
  int queued = 0;
  if (::ioctl(slave, TIOCINQ, &queued) == 0 && queued > 0) return false;
  // A process that has ended is about to be reaped (the run may be over), and one that is
  // stopped waits for nobody the script can reach.
  bool leader = false;
  for (const Member& m : SessionMembers(session)) {
    if (m.state == 'Z' || m.state == 'X') return false;
    if (m.state == 'T' || m.state == 't') continue;
    if (m.state == 'R') return false;
    const Sleep sleep = HowItSleeps(m.pid);
    // A wait with a time limit may be a program's pause before it goes on by itself (an
    // answer from the terminal it waits for, say): it counts once nothing has come for a while.
    if (sleep == Sleep::kNotWaiting || (sleep == Sleep::kTimed && quiet < 300)) return false;
    leader = leader || m.pid == session;
  }
  return leader;
}

// Hangs up the whole session, as closing a terminal would.
static void HangUp(pid_t child) {
  for (const Member& m : SessionMembers(child)) {
    ::kill(m.pid, SIGHUP);
    ::kill(m.pid, SIGCONT);  // a stopped program must wake to take its hangup
  }
  ::kill(-child, SIGHUP);
}

ConsoleRun TextConsole::Run(const std::function<int()>& body) {
  ConsoleRun result;
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = Display::kTextRows;
  size.ws_col = Display::kTextColumns;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    result.startFailed = true;
    result.status = -1;
    return result;
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(master);
    ::close(slave);
    result.startFailed = true;
    result.status = -1;
    return result;
  }
  if (child == 0) StartBody(master, slave, body);

  std::string pending;
  uint64_t lastActivity = SteadyMs(), waitingSince = lastActivity, hungUpAt = 0;
  bool killed = false;
  for (;;) {
    if (Pump(master)) lastActivity = SteadyMs();
    if (!emu_->out.empty()) {
      // Answers to the program's queries, while its input has room for them.
      if (pending.size() + emu_->out.size() <= kMaxPendingBytes) pending += emu_->out;
      emu_->out.clear();
    }
    int wstatus = 0;
    if (::waitpid(child, &wstatus, WNOHANG) == child) {
      result.status = StatusOf(wstatus);
      // Whatever it left behind in its group goes with it; after a hangup, whatever is left
      // of its session too.
      ::kill(-child, SIGHUP);
      if (result.hungUp)
        for (const Member& m : SessionMembers(child)) ::kill(m.pid, SIGKILL);
      Pump(master);
      break;
    }
    if (result.hungUp) {
      // The program had its hangup; one that ignores it is killed after a second.
      if (!killed && SteadyMs() - hungUpAt > 1000) {
        for (const Member& m : SessionMembers(child)) ::kill(m.pid, SIGKILL);
        ::kill(-child, SIGKILL);
        killed = true;
      }
      pollfd p{master, POLLIN, 0};
      ::poll(&p, 1, 20);
      continue;
    }
    try {
      if (machine_.IsHeadless()) {
        // A script's next event waits until the program has done everything it can do
        // without it (or ten seconds have gone by).
        if (Settled(slave, child, lastActivity) || SteadyMs() - waitingSince > 10000) {
          machine_.WaitInput(-1);
          waitingSince = SteadyMs();
        } else {
          pollfd p{master, POLLIN, 0};
          ::poll(&p, 1, 5);
        }
      } else {
        machine_.WaitInput(pending.empty() ? 20 : 2);
      }
    } catch (const QuitRequested&) {
      HangUp(child);
      result.hungUp = true;
      hungUpAt = SteadyMs();
    }
    const size_t before = pending.size();
    const bool typedBefore = result.keysTyped;
    SendKeys(master, pending, result.keysTyped);
    if (pending.size() != before || result.keysTyped != typedBefore) lastActivity = SteadyMs();
    Blink();
  }
  ::close(slave);
  ::close(master);
  return result;
}

bool TextConsole::AtLineStart() const {
  return emu_->cursorColumn == 0;
}

bool TextConsole::WaitKey() {
  machine_.keyboard.Clear();
  try {
    for (;;) {
      Blink();
      machine_.WaitInput(machine_.IsHeadless() ? -1 : 250);
      if (machine_.keyboard.Available()) {
        machine_.keyboard.Read();
        return true;
      }
      if (machine_.mouse.State().buttons != 0) {
        // The release belongs to this wait, not to the screen that comes back.
        while (machine_.mouse.State().buttons != 0) machine_.WaitInput(250);
        return true;
      }
    }
  } catch (const QuitRequested&) {
    return false;
  }
}

}  // namespace platform
