/*
 * Finds a host program on PATH and runs it as a child process, waiting for its end. The parent
 * prepares descriptors and argument arrays, then forks; the child wires up 0 to 2, changes
 * directory and executes the program. A second, close-on-exec pipe tells a failed start from a
 * program that ran: it carries an errno or closes empty. Output for a console without descriptors
 * is copied through Write until the pipe closes, and only then is the child reaped.
 */
#include "dos/shell/host_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace shell {

// A Ctrl-C at the terminal reaches the whole foreground process group; while this object lives, it
// ends the program being run but not this process. The former handling is kept and put back by the
// destructor.
IgnoreInterrupts::IgnoreInterrupts() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt_);
  ::sigaction(SIGQUIT, &ignore, &oldQuit_);
}

IgnoreInterrupts::~IgnoreInterrupts() {
  ::sigaction(SIGINT, &oldInt_, nullptr);
  ::sigaction(SIGQUIT, &oldQuit_, nullptr);
}

namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

// The regular-file test matters because directories usually pass the X_OK check too.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// In the child between fork and execve: only async-signal-safe calls.
[[noreturn]] void ExecChild(const HostCommand& command, char* const* argv, char* const* envp,
                            int in, int out, int err, int reportFd) {
  // Ignored signals stay ignored across execve, so without this the program would inherit the
  // parent's IgnoreInterrupts.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGINT, &dfl, nullptr);
  ::sigaction(SIGQUIT, &dfl, nullptr);
  ::sigaction(SIGPIPE, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);  // a blocked signal would stay blocked in the program
  // Move the report pipe out of the way of 0..2 before the dup2s.
  int report = ::fcntl(reportFd, F_DUPFD_CLOEXEC, 10);
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
    int e = errno;
    (void)!::write(report, &e, sizeof e);
    ::_exit(127);
  }
  ::close_range(3, report - 1, 0);
  ::close_range(report + 1, ~0U, 0);
  // When execve succeeds, it closes the report pipe and nothing more runs here; a failed chdir or
  // execve falls through to send its errno.
  if (::chdir(command.workingDir.c_str()) == 0) ::execve(argv[0], argv, envp);
  int e = errno;
  (void)!::write(report, &e, sizeof e);
  ::_exit(127);
}

void CopyPipeToConsole(int fd, Console& console) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    console.Write(std::string_view(buffer, static_cast<size_t>(n)));
  }
}

// A program killed by a signal gives 128 plus its number, as shells do: SIGKILL, 9, gives 137.
int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The pointers lead into the given strings, which must outlive the result and stay unchanged. The
// closing null is what execve needs to find the end.
std::vector<char*> CStrings(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Owns one descriptor, with -1 for none. Copying is ruled out because both copies would close the
// same number.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace

// The '=' must stand right after the name, so "PATHEXT=x" is no match for "PATH". The first match
// wins, and an empty value looks the same as a missing one.
std::string EnvValue(const std::vector<std::string>& env, std::string_view name) {
  for (const std::string& entry : env) {
    if (entry.size() > name.size() && entry[name.size()] == '=' &&
        std::string_view(entry).substr(0, name.size()) == name)
      return entry.substr(name.size() + 1);
  }
  return "";
}

std::string FindOnHostPath(std::string_view name, const std::vector<std::string>& env) {
  if (name.empty()) return "";
  // A name with a slash is taken as a path and PATH is not searched.
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    return IsExecutableFile(path) ? path : "";
  }
  std::string path = EnvValue(env, "PATH");
  if (path.empty()) path = kDefaultPath;
  size_t begin = 0;
  for (;;) {
    size_t end = path.find(':', begin);
    std::string dir =
        path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // An empty PATH element would mean the working directory: a file that happens to lie in
    // the user's folder must never be taken for a program, so it is skipped.
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = dir + "/" + std::string(name);
      if (IsExecutableFile(candidate)) return candidate;
    }
    if (end == std::string::npos) return "";
    begin = end + 1;
  }
}

int RunHostProgram(const HostCommand& command, Console& console, int inFd, int outFd,
                   std::string& error) {
  error.clear();
  if (command.argv.empty()) {
    error = "no program";
    return -1;
  }
  Fd devNull;
  if (inFd < 0) inFd = console.InputFd();
  if (inFd < 0) {
    devNull.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    inFd = devNull.get();
  }
  // Whatever must reach a console without descriptors goes through one pipe.
  Fd pipeRead, pipeWrite;
  int consoleOut = console.OutputFd();
  if (consoleOut < 0) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      error = std::strerror(errno);
      return -1;
    }
    pipeRead.reset(fds[0]);
    pipeWrite.reset(fds[1]);
    consoleOut = fds[1];
  }
  // outFd redirects standard output alone; errors still go to the console.
  if (outFd < 0) outFd = consoleOut;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return -1;
  }
  Fd reportRead(report[0]), reportWrite(report[1]);

  // Built before the fork, since the child may not allocate memory.
  std::vector<char*> argv = CStrings(command.argv);
  std::vector<char*> envp = CStrings(command.env);
  IgnoreInterrupts quiet;
  pid_t pid = ::fork();
  if (pid < 0) {
    error = std::strerror(errno);
    return -1;
  }
  if (pid == 0) ExecChild(command, argv.data(), envp.data(), inFd, outFd, consoleOut, report[1]);

  // The parent's write ends must be closed before it reads, or neither pipe would ever reach its
  // end.
  reportWrite.reset();
  pipeWrite.reset();
  // Emptied before waiting: a program blocked on a full pipe would never exit.
  if (pipeRead.get() >= 0) CopyPipeToConsole(pipeRead.get(), console);
  int status = WaitFor(pid);
  int childErrno = 0;
  // A whole errno means the program never started, so the child's 127 is replaced by -1 and a
  // message.
  if (::read(reportRead.get(), &childErrno, sizeof childErrno) == sizeof childErrno) {
    error = std::strerror(childErrno);
    return -1;
  }
  return status;
}

}  // namespace shell
