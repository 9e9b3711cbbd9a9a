// The walk from a drive's folder descriptor: the kernel's own confined lookup where it has one,
// else one folder at a time without following links, the links read and checked here.

#include "dos/host_walk.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>

namespace dos {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own lookup allows

void SplitInto(std::string_view path, std::deque<std::string>& todo, bool front) {
  std::deque<std::string> parts;
  for (size_t b = 0; b <= path.size();) {
    size_t e = path.find('/', b);
    if (e == std::string_view::npos) e = path.size();
    if (e > b) parts.emplace_back(path.substr(b, e - b));
    b = e + 1;
  }
  if (front)
    todo.insert(todo.begin(), parts.begin(), parts.end());
  else
    todo.insert(todo.end(), parts.begin(), parts.end());
}

// The folders walked so far, the last one being where the walk stands.
class FolderStack {
 public:
  explicit FolderStack(int rootFd) : rootFd_(rootFd) {}
  ~FolderStack() { Clear(); }
  FolderStack(const FolderStack&) = delete;
  FolderStack& operator=(const FolderStack&) = delete;

  int Top() const { return fds_.empty() ? rootFd_ : fds_.back(); }
  bool AtRoot() const { return fds_.empty(); }
  void Push(int fd) { fds_.push_back(fd); }
  void Pop() {
    close(fds_.back());
    fds_.pop_back();
  }
  void Clear() {
    while (!fds_.empty()) Pop();
  }
  // A descriptor of its own for where the walk stands.
  int TakeTop() {
    if (fds_.empty()) return fcntl(rootFd_, F_DUPFD_CLOEXEC, 0);
    int fd = fds_.back();
    fds_.pop_back();
    return fd;
  }

 private:
  int rootFd_;
  std::vector<int> fds_;
};

// The rest of an absolute link's target below one of the jails; false when it lies under none.
bool BelowJail(const std::string& target, const WalkRules& rules, std::string& rest) {
  for (const std::string& jail : rules.jails) {
    if (jail == "/") {
      rest = target;
      return true;
    }
    if (target.compare(0, jail.size(), jail) == 0 &&
        (target.size() == jail.size() || target[jail.size()] == '/')) {
      rest = target.substr(jail.size());
      return true;
    }
  }
  return false;
}

int ReadLink(int dirFd, const std::string& name, std::string& target) {
  char buf[4096];
  ssize_t n = readlinkat(dirFd, name.c_str(), buf, sizeof buf);
  if (n < 0) return errno;
  if (static_cast<size_t>(n) >= sizeof buf) return ENAMETOOLONG;
  target.assign(buf, static_cast<size_t>(n));
  return 0;
}

// The walk one folder at a time.
int WalkByHand(int rootFd, const WalkRules& rules, std::string_view rel, bool followLast,
               HostAt& out) {
  const bool confined = !rules.jails.empty();
  FolderStack stack(rootFd);
  std::deque<std::string> todo;
  SplitInto(rel, todo, false);
  if (todo.empty()) todo.emplace_back(".");
  int links = 0;
  bool lastFromLink = false;  // the last component came from a link's target
  while (!todo.empty()) {
    std::string part = std::move(todo.front());
    todo.pop_front();
    const bool last = todo.empty();
    if (part == "." && !last) continue;
    if (part == "..") {
      if (!stack.AtRoot()) {
        stack.Pop();
      } else if (confined) {
        return EXDEV;
      } else {
        int up = openat(stack.Top(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (up < 0) return errno;
        stack.Push(up);
      }
      if (last) todo.emplace_back(".");
      continue;
    }
    struct stat st {};
    if (fstatat(stack.Top(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !last) return errno;
      // A missing last entry: what a create would make, unless a link named it.
      if (lastFromLink) return ELOOP;
      out.dir.fd = stack.TakeTop();
      out.name = std::move(part);
      return out.dir.fd < 0 ? errno : 0;
    }
    if (S_ISLNK(st.st_mode) && (!last || followLast)) {
      if (++links > kMaxLinks) return ELOOP;
      std::string target;
      if (int err = ReadLink(stack.Top(), part, target)) return err;
      if (!target.empty() && target[0] == '/') {
        std::string rest;
        if (confined && !BelowJail(target, rules, rest)) return EXDEV;
        stack.Clear();
        if (!confined) {
          int top = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
          if (top < 0) return errno;
          stack.Push(top);
          rest = target;
        }
        target = rest;
      }
      const size_t before = todo.size();
      SplitInto(target, todo, true);
      if (todo.size() == before) todo.emplace_front(".");
      lastFromLink = last || lastFromLink;
      continue;
    }
    if (last) {
      out.dir.fd = stack.TakeTop();
      out.name = std::move(part);
      return out.dir.fd < 0 ? errno : 0;
    }
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // Not followed should the name have become a link since it was looked at.
    int fd = openat(stack.Top(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? EXDEV : errno;
    stack.Push(fd);
  }
  return ENOENT;
}

// The folder part through the kernel's confined lookup: -1 when it cannot tell (no such call,
// an absolute link on the way, a rename racing the lookup), for the walk by hand to decide.
int OpenFolderConfined(int rootFd, const std::string& folder) {
  static std::atomic<bool> have{true};  // cleared by the first kernel without the call
  if (!have) return -1;
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = syscall(SYS_openat2, rootFd, folder.empty() ? "." : folder.c_str(), &how, sizeof how);
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) have = false;
  return fd < 0 ? -1 : static_cast<int>(fd);
}

}  // namespace

int WalkBeneath(int rootFd, const WalkRules& rules, std::string_view rel, bool followLast,
                HostAt& out) {
  out = {};
  while (!rel.empty() && rel.back() == '/') rel.remove_suffix(1);
  while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
  const size_t slash = rel.rfind('/');
  const std::string name(slash == std::string_view::npos ? rel : rel.substr(slash + 1));
  if (!rules.jails.empty() && !name.empty() && name != "..") {
    const std::string folder(slash == std::string_view::npos ? "" : rel.substr(0, slash));
    int fd = OpenFolderConfined(rootFd, folder);
    if (fd >= 0) {
      // Only a link that is to be followed needs the walk by hand.
      struct stat st {};
      const bool link = followLast && fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(st.st_mode);
      if (!link) {
        out.dir.fd = fd;
        out.name = name;
        return 0;
      }
      close(fd);
    }
  }
  return WalkByHand(rootFd, rules, rel, followLast, out);
}

int OpenRegularAt(int dirFd, const char* name, int flags, struct stat* st, int64_t* born) {
  int fd = openat(dirFd, name, flags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat own {};
  if (!st) st = &own;
  const bool looked = born ? StatBorn(fd, "", *st, *born, AT_EMPTY_PATH) : fstat(fd, st) == 0;
  if (!looked || !S_ISREG(st->st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  // The status flags are the ones asked for: setting them clears O_NONBLOCK without reading
  // them first.
  fcntl(fd, F_SETFL, flags & (O_APPEND | O_ASYNC | O_DIRECT | O_NOATIME));
  return fd;
}

}  // namespace dos
