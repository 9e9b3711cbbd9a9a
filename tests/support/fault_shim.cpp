// A preloaded library that makes one host call fail, for tests of what the programs do when a
// disk fails. It counts the calls of a chosen set that touch files under one folder, across
// every process of a run (the count lives in a shared file), and fails the k-th with a chosen
// errno. The environment sets it up:
//   TS_FAULT_STATE  a file of at least 4 kB, zeroed: the shared count (without it: inert)
//   TS_FAULT_UNDER  only calls on paths (or descriptors of files) beneath these folders count
//                   (separated by ':')
//   TS_FAULT_CALLS  the calls that count, "open,openat2,stat,flock,write,..." or "all"
//   TS_FAULT_AT     the number of the call that fails (0: none; the count is still kept)
//   TS_FAULT_ERRNO  the errno it fails with: EIO, ENOSPC, EACCES or EROFS
// After the run the state file holds the number of calls counted and whether one failed.

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Stands in front of the C library's file calls. The dynamic linker finds the functions with C
// names first; each looks up the next definition of its name through NEXT, works out whether its
// path or descriptor is beneath a watched folder, and asks Fail. Fail counts the call in the
// mapping that Get makes on first use, then either sets errno, so that the wrapper returns its
// failure value, or lets the real call go ahead. Processes of a run meet in this struct, so its
// counters are atomic, and it must fit the 4096 bytes mapped.
struct Shared {
  std::atomic<long> calls;
  std::atomic<long> fired;
  char failedCall[32];
};

// What the environment asks for. The strings point into the environment and are not copied. While
// shared is null, Fail counts nothing and fails nothing.
struct Setup {
  Shared* shared = nullptr;
  const char* under = nullptr;
  const char* calls = nullptr;
  long at = 0;
  int code = EIO;
};

// A missing or unknown name gives EIO, so the chosen call fails even then.
int CodeOf(const char* name) {
  if (!name) return EIO;
  if (!strcmp(name, "ENOSPC")) return ENOSPC;
  if (!strcmp(name, "EACCES")) return EACCES;
  if (!strcmp(name, "EROFS")) return EROFS;
  return EIO;
}

// Whichever wrapper runs first in a process builds the static; later calls return the same object,
// so a variable set after that goes unread.
Setup& Get() {
  static Setup setup = [] {
    Setup s;
    const char* state = getenv("TS_FAULT_STATE");
    s.under = getenv("TS_FAULT_UNDER");
    if (!state || !s.under) return s;
    // Opened through syscall, not open: the open wrapper calls Get, which would enter this
    // initialisation again while it is still running. The syscall wrapper asks Fail only about
    // openat2, so this call gets through without needing Get.
    const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, state, O_RDWR | O_CLOEXEC));
    if (fd < 0) return s;
    void* map = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping outlives its descriptor, and MAP_SHARED lets other processes that map the same
    // file see each addition.
    syscall(SYS_close, fd);
    if (map == MAP_FAILED) return s;
    s.shared = static_cast<Shared*>(map);
    s.calls = getenv("TS_FAULT_CALLS");
    const char* at = getenv("TS_FAULT_AT");
    // Text that is not a number also gives 0, which no call's number equals.
    s.at = at ? atol(at) : 0;
    s.code = CodeOf(getenv("TS_FAULT_ERRNO"));
    return s;
  }();
  return setup;
}

// Without a list every name counts, as with "all".
bool Chosen(const Setup& s, const char* name) {
  if (!s.calls || !strcmp(s.calls, "all")) return true;
  const size_t n = strlen(name);
  // A hit counts only as a whole word between commas or the ends of the list. For "open" in
  // "openat2,open" the hit at 0 is followed by 'a' and refused; the search goes on from 4 and
  // accepts the hit at 8. Testing p == s.calls first keeps p[-1] from reading before the list.
  for (const char* p = s.calls; (p = strstr(p, name)); p += n)
    if ((p == s.calls || p[-1] == ',') && (p[n] == ',' || p[n] == 0)) return true;
  return false;
}

// TS_FAULT_UNDER may name several folders, separated by ':'.
bool Beneath(const Setup& s, const char* path) {
  if (!path) return false;
  // Compares leading characters of the path as it is spelled. With "/a/:/b/" the path "/b/X" fails
  // against the first three characters, then matches the next three; "/b" itself does not match
  // "/b/".
  for (const char* p = s.under; *p;) {
    const char* end = strchr(p, ':');
    const size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
    // An empty piece, as in "/a/::/b/", is passed over: comparing zero characters would match any
    // path.
    if (n > 0 && strncmp(path, p, n) == 0) return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}

// Asks /proc for the path behind an open descriptor. A pipe or socket gives a name such as
// "pipe:[123]", which does not start like an absolute folder.
bool FdBeneath(const Setup& s, int fd) {
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  // A descriptor that is not open counts as outside, and the real call then reports its own error.
  if (n <= 0) return false;
  // readlink writes no terminator, hence the byte kept back above.
  target[n] = 0;
  return Beneath(s, target);
}

// A path relative to a folder's descriptor (or the working directory) counts by the whole
// path it names: a name beneath the drive's own folder ("D" + "/WORK") is beneath "D/".
bool AtBeneath(const Setup& s, int dirfd, const char* path) {
  if (!path) return false;
  // An absolute path makes the system ignore dirfd, so the folder is not looked up.
  if (path[0] == '/') return Beneath(s, path);
  // Half the buffer is for the folder and half for the path joined to it.
  char full[2 * PATH_MAX];
  if (dirfd == AT_FDCWD) {
    if (!getcwd(full, PATH_MAX)) return false;
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t n = readlink(link, full, PATH_MAX - 1);
    if (n <= 0) return false;
    full[n] = 0;
  }
  const size_t used = strlen(full);
  // A folder "/t/D" and a path "WORK/A.TXT" give "/t/D/WORK/A.TXT". The parts are only joined:
  // ".." and links in the path stay as they are.
  snprintf(full + used, sizeof full - used, "/%s", path);
  return Beneath(s, full);
}

// The file a stat call looks at: an empty path with AT_EMPTY_PATH is the descriptor itself.
bool StatBeneath(int dirfd, const char* path, int flags) {
  const char* name = path;  // declared never null, but compared all the same
  if (!name) return false;
  if ((flags & AT_EMPTY_PATH) && !name[0]) return FdBeneath(Get(), dirfd);
  return AtBeneath(Get(), dirfd, name);
}

// Whether this call fails (errno is then set).
bool Fail(const char* name, bool beneath) {
  const Setup& s = Get();
  // The filters come before the count, so a call outside the folders or the chosen set does not
  // shift the number of the one that fails.
  if (!s.shared || !beneath || !Chosen(s, name)) return false;
  // fetch_add returns the old value, so numbers start at 1, and no two threads or processes get
  // the same one. With at = 3, calls 1 and 2 pass, 3 fails, and 4 onwards pass again.
  const long n = s.shared->calls.fetch_add(1) + 1;
  if (n != s.at) return false;
  s.shared->fired = 1;
  // At most 31 characters are copied, so the last byte of the zeroed field still ends the string.
  strncpy(s.shared->failedCall, name, sizeof s.shared->failedCall - 1);
  errno = s.code;
  return true;
}

// RTLD_NEXT searches the libraries after this one. A plain call by name would come back to the
// wrapper itself.
template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// A caller passes a mode only when the open may create a file; with none of these bits set nothing
// is read and 0 is handed on.
mode_t ModeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

// The static makes the lookup once per wrapper. It stands before Fail in each of them, so dlsym
// cannot disturb the errno that Fail sets. Commas inside the type's parentheses do not split the
// macro argument.
#define NEXT(name, type) static const auto next = Next<type>(name)

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  NEXT("open", int (*)(const char*, int, ...));
  if (Fail("open", Beneath(Get(), path))) return -1;
  return next(path, flags, mode);
}

// Counted under "open" too, so one word in the list covers both symbols, but passed on to the real
// open64.
int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  NEXT("open64", int (*)(const char*, int, ...));
  if (Fail("open", Beneath(Get(), path))) return -1;
  return next(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  NEXT("openat", int (*)(int, const char*, int, ...));
  if (Fail("openat", AtBeneath(Get(), dirfd, path))) return -1;
  return next(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  NEXT("openat64", int (*)(int, const char*, int, ...));
  if (Fail("openat", AtBeneath(Get(), dirfd, path))) return -1;
  return next(dirfd, path, flags, mode);
}

// The kernel's open beneath a folder (openat2), which has no wrapper in the C library: the
// program calls it through syscall(2). Every other system call passes on untouched.
long syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  // The number of arguments depends on the call, so six, the most a Linux system call takes, are
  // fetched and handed on.
  long a[6];
  for (long& arg : a) arg = va_arg(args, long);
  va_end(args);
  NEXT("syscall", long (*)(long, ...));
#ifdef SYS_openat2
  // For openat2 the first argument is the folder's descriptor and the second the path. The number
  // is compared first, which keeps other calls, Get's own among them, away from Get.
  if (number == SYS_openat2 && Fail("openat2", AtBeneath(Get(), static_cast<int>(a[0]),
                                                         reinterpret_cast<const char*>(a[1]))))
    return -1;
#endif
  return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

int stat(const char* path, struct stat* out) {
  NEXT("stat", int (*)(const char*, struct stat*));
  if (Fail("stat", Beneath(Get(), path))) return -1;
  return next(path, out);
}

// Shares the name "stat" with the other calls that look up a file's attributes, so they advance
// one count.
int lstat(const char* path, struct stat* out) {
  NEXT("lstat", int (*)(const char*, struct stat*));
  if (Fail("stat", Beneath(Get(), path))) return -1;
  return next(path, out);
}

int fstatat(int dirfd, const char* path, struct stat* out, int flags) {
  NEXT("fstatat", int (*)(int, const char*, struct stat*, int));
  if (Fail("stat", StatBeneath(dirfd, path, flags))) return -1;
  return next(dirfd, path, out, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* out, int flags) {
  NEXT("fstatat64", int (*)(int, const char*, struct stat64*, int));
  if (Fail("stat", StatBeneath(dirfd, path, flags))) return -1;
  return next(dirfd, path, out, flags);
}

// Here the flags come before the mask, unlike fstatat, where they are last.
int statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* out) {
  NEXT("statx", int (*)(int, const char*, int, unsigned, struct statx*));
  if (Fail("stat", StatBeneath(dirfd, path, flags))) return -1;
  return next(dirfd, path, flags, mask, out);
}

int flock(int fd, int operation) {
  NEXT("flock", int (*)(int, int));
  if (Fail("flock", FdBeneath(Get(), fd))) return -1;
  return next(fd, operation);
}

// The template is judged before its X's are replaced; they stand at the end of the path, so the
// folder is already there to compare. A failed call leaves the template as it was.
int mkostemp(char* tmpl, int flags) {
  NEXT("mkostemp", int (*)(char*, int));
  if (Fail("mkostemp", Beneath(Get(), tmpl))) return -1;
  return next(tmpl, flags);
}

int mkstemp(char* tmpl) {
  NEXT("mkstemp", int (*)(char*));
  if (Fail("mkstemp", Beneath(Get(), tmpl))) return -1;
  return next(tmpl);
}

FILE* fopen(const char* path, const char* mode) {
  NEXT("fopen", FILE * (*)(const char*, const char*));
  if (Fail("fopen", Beneath(Get(), path))) return nullptr;
  return next(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  NEXT("fopen64", FILE * (*)(const char*, const char*));
  if (Fail("fopen", Beneath(Get(), path))) return nullptr;
  return next(path, mode);
}

// A failure comes before the real call, so neither the buffer nor the file position changes.
ssize_t read(int fd, void* buffer, size_t size) {
  NEXT("read", ssize_t(*)(int, void*, size_t));
  if (Fail("read", FdBeneath(Get(), fd))) return -1;
  return next(fd, buffer, size);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  NEXT("pread", ssize_t(*)(int, void*, size_t, off_t));
  if (Fail("read", FdBeneath(Get(), fd))) return -1;
  return next(fd, buffer, size, offset);
}

// A symbol of its own beside pread, so it needs its own wrapper; both count as "read".
ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  NEXT("pread64", ssize_t(*)(int, void*, size_t, off_t));
  if (Fail("read", FdBeneath(Get(), fd))) return -1;
  return next(fd, buffer, size, offset);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  NEXT("write", ssize_t(*)(int, const void*, size_t));
  if (Fail("write", FdBeneath(Get(), fd))) return -1;
  return next(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  NEXT("pwrite", ssize_t(*)(int, const void*, size_t, off_t));
  if (Fail("write", FdBeneath(Get(), fd))) return -1;
  return next(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
  NEXT("pwrite64", ssize_t(*)(int, const void*, size_t, off_t));
  if (Fail("write", FdBeneath(Get(), fd))) return -1;
  return next(fd, buffer, size, offset);
}

// Counts once for each fwrite, whether or not the stream's buffer is flushed then. Failure is 0
// items, since the result has no sign.
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* f) {
  NEXT("fwrite", size_t(*)(const void*, size_t, size_t, FILE*));
  if (Fail("write", FdBeneath(Get(), fileno(f)))) return 0;
  return next(buffer, size, count, f);
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size,
                        unsigned flags) {
  NEXT("copy_file_range", ssize_t(*)(int, off_t*, int, off_t*, size_t, unsigned));
  // Either end beneath a folder is enough, and a copy with both ends there still counts once.
  if (Fail("copy_file_range", FdBeneath(Get(), out) || FdBeneath(Get(), in))) return -1;
  return next(in, inOffset, out, outOffset, size, flags);
}

int close(int fd) {
  NEXT("close", int (*)(int));
  // Judged while the descriptor is still open, because its /proc link is gone after the real
  // close.
  const bool fail = Fail("close", FdBeneath(Get(), fd));
  const int result = next(fd);
  if (fail) return -1;  // closed all the same, as the kernel does
  return result;
}

int fsync(int fd) {
  NEXT("fsync", int (*)(int));
  if (Fail("fsync", FdBeneath(Get(), fd))) return -1;
  return next(fd);
}

int fdatasync(int fd) {
  NEXT("fdatasync", int (*)(int));
  if (Fail("fsync", FdBeneath(Get(), fd))) return -1;
  return next(fd);
}

// Flushes a whole file system, but is judged by the path of the descriptor it is given and counted
// as "fsync".
int syncfs(int fd) {
  NEXT("syncfs", int (*)(int));
  if (Fail("fsync", FdBeneath(Get(), fd))) return -1;
  return next(fd);
}

int ftruncate(int fd, off_t length) {
  NEXT("ftruncate", int (*)(int, off_t));
  if (Fail("ftruncate", FdBeneath(Get(), fd))) return -1;
  return next(fd, length);
}

int rename(const char* from, const char* to) {
  NEXT("rename", int (*)(const char*, const char*));
  // Judged by the old name alone: a move into a watched folder from outside does not count. On
  // failure both names stay as they were.
  if (Fail("rename", Beneath(Get(), from))) return -1;
  return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  NEXT("renameat", int (*)(int, const char*, int, const char*));
  if (Fail("rename", AtBeneath(Get(), fromDir, from))) return -1;
  return next(fromDir, from, toDir, to);
}

// The first name decides here too, also when the flags ask for an exchange of the two.
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  NEXT("renameat2", int (*)(int, const char*, int, const char*, unsigned));
  if (Fail("rename", AtBeneath(Get(), fromDir, from))) return -1;
  return next(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
  NEXT("link", int (*)(const char*, const char*));
  // Judged by the new name, the one about to appear, where rename goes by the old one.
  if (Fail("link", Beneath(Get(), to))) return -1;
  return next(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  NEXT("linkat", int (*)(int, const char*, int, const char*, int));
  if (Fail("link", AtBeneath(Get(), toDir, to))) return -1;
  return next(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
  NEXT("unlink", int (*)(const char*));
  if (Fail("unlink", Beneath(Get(), path))) return -1;
  return next(path);
}

// Counts as "unlink" whatever the flags, so a folder removed with AT_REMOVEDIR is not counted as
// "rmdir".
int unlinkat(int dirfd, const char* path, int flags) {
  NEXT("unlinkat", int (*)(int, const char*, int));
  if (Fail("unlink", AtBeneath(Get(), dirfd, path))) return -1;
  return next(dirfd, path, flags);
}

int rmdir(const char* path) {
  NEXT("rmdir", int (*)(const char*));
  if (Fail("rmdir", Beneath(Get(), path))) return -1;
  return next(path);
}

int mkdir(const char* path, mode_t mode) {
  NEXT("mkdir", int (*)(const char*, mode_t));
  if (Fail("mkdir", Beneath(Get(), path))) return -1;
  return next(path, mode);
}

// Shares "mkdir" with the plain call, but joins a relative path to its folder before judging it.
int mkdirat(int dirfd, const char* path, mode_t mode) {
  NEXT("mkdirat", int (*)(int, const char*, mode_t));
  if (Fail("mkdir", AtBeneath(Get(), dirfd, path))) return -1;
  return next(dirfd, path, mode);
}

int chmod(const char* path, mode_t mode) {
  NEXT("chmod", int (*)(const char*, mode_t));
  if (Fail("chmod", Beneath(Get(), path))) return -1;
  return next(path, mode);
}

// Judged by the descriptor's path and counted as "chmod", like the two calls that take a path.
int fchmod(int fd, mode_t mode) {
  NEXT("fchmod", int (*)(int, mode_t));
  if (Fail("chmod", FdBeneath(Get(), fd))) return -1;
  return next(fd, mode);
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
  NEXT("fchmodat", int (*)(int, const char*, mode_t, int));
  if (Fail("chmod", AtBeneath(Get(), dirfd, path))) return -1;
  return next(dirfd, path, mode, flags);
}

// Both calls that set times count as "utime", a name used in the list only and not that of a
// wrapped function.
int futimens(int fd, const struct timespec times[2]) {
  NEXT("futimens", int (*)(int, const struct timespec*));
  if (Fail("utime", FdBeneath(Get(), fd))) return -1;
  return next(fd, times);
}

int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags) {
  NEXT("utimensat", int (*)(int, const char*, const struct timespec*, int));
  if (Fail("utime", AtBeneath(Get(), dirfd, path))) return -1;
  return next(dirfd, path, times, flags);
}

int setxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
  NEXT("setxattr", int (*)(const char*, const char*, const void*, size_t, int));
  if (Fail("setxattr", Beneath(Get(), path))) return -1;
  return next(path, name, value, size, flags);
}

// Here name is the attribute's name; the file is judged through its descriptor.
int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  NEXT("fsetxattr", int (*)(int, const char*, const void*, size_t, int));
  if (Fail("setxattr", FdBeneath(Get(), fd))) return -1;
  return next(fd, name, value, size, flags);
}

}  // extern "C"
