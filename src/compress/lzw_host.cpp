#include "compress/lzw_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "compress/lzw_codec.h"
#include "compress/lzw_fd_io.h"
#include "platform/host_files.h"

namespace compress {

namespace {

// Host files are read and written in large pieces: fewer calls than one per 4096-byte block.
constexpr size_t kHostBuffer = 256 * 1024;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    Close();
    fd_ = fd;
  }
  // Returns 0 or the errno of a failing close.
  int Close() {
    if (fd_ < 0) return 0;
    const int r = ::close(fd_);
    fd_ = -1;
    return r == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// The file a write to `path` lands in: through a symbolic link to its target, so that the
// link itself is kept.
std::string WritePath(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
  }
  return path;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file beside `target`, created with the default permissions; returns the errno.
int CreateTemporary(const std::string& target, Fd& fd, std::string& name) {
  const std::string base =
      FolderOf(target) + "/." + NameOf(target) + ".tslzw-" + std::to_string(::getpid()) + "-";
  for (int i = 0; i < 100; ++i) {
    name = base + std::to_string(i);
    const int f = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (f >= 0) {
      fd.reset(f);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

using Stream = int (*)(LzwSource&, uint64_t, LzwSink&, uint64_t&);

// The wide table: the same code stream as the work area's, with fewer probes.
int CompressStream(LzwSource& in, uint64_t size, LzwSink& out, uint64_t& written) {
  auto tables = std::make_unique<LzwWideCompressTables>();
  return LzwCompressStream(*tables, in, size, out, written);
}

int ExpandStream(LzwSource& in, uint64_t size, LzwSink& out, uint64_t&) {
  auto tables = std::make_unique<LzwExpandTables>();
  return LzwExpandStream(*tables, in, size, out);
}

LzwHostOutcome Fail(LzwHostOutcome o, int error, const std::string& file) {
  o.error = error;
  o.file = file;
  return o;
}

// Checks that the target may be replaced; fills `mode` with the permissions to keep (-1: new).
// Only a missing target or a regular file that is not read-only (whoever runs this) is
// replaced: a device or FIFO is never turned into a regular file.
int CheckTarget(const std::string& path, const struct stat& source, int& mode) {
  struct stat st;
  mode = -1;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno;
    return ::lstat(path.c_str(), &st) == 0 ? kLzwHostNotRegular : 0;  // a link to nothing
  }
  if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) return kLzwHostSameFile;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return kLzwHostNotRegular;
  if (platform::IsReadOnlyMode(st.st_mode)) return EACCES;
  mode = static_cast<int>(st.st_mode & 07777);
  return 0;
}

LzwHostOutcome Run(const std::string& source, const std::string& target, Stream stream) {
  LzwHostOutcome o;
  // Opened without blocking, so that a FIFO or a device is refused rather than waited on.
  Fd in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.get() < 0) return Fail(o, errno, source);
  struct stat st;
  if (::fstat(in.get(), &st) != 0) return Fail(o, errno, source);
  if (!S_ISREG(st.st_mode)) return Fail(o, kLzwHostNotRegular, source);
  ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
  if (int e = LzwMeasure(in.get(), KeepErrno, o.sourceBytes)) return Fail(o, e, source);

  const std::string dest = WritePath(target);
  int mode = -1;
  if (int e = CheckTarget(dest, st, mode)) return Fail(o, e, target);
  Fd out;
  std::string temp;
  if (int e = CreateTemporary(dest, out, temp)) return Fail(o, e, target);

  LzwFdSource reader(in.get(), KeepErrno, kHostBuffer);
  LzwFdSink writer(out.get(), KeepErrno, kHostBuffer);
  uint64_t written = 0;
  int err = stream(reader, o.sourceBytes, writer, written);
  if (err == 0) err = writer.Flush();
  // Reading and the stream's contents concern the source; everything else the target.
  const bool sourceFault =
      reader.failed() || err == kLzwSourceShrank || err == kLzwCorrupt || err == kLzwTruncated;
  if (err == 0 && mode >= 0 && ::fchmod(out.get(), static_cast<mode_t>(mode)) != 0) err = errno;
  if (int e = out.Close(); err == 0 && e != 0) err = e;
  if (err == 0 && ::rename(temp.c_str(), dest.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return Fail(o, err, sourceFault ? source : target);
  }
  o.targetBytes = writer.bytes();
  o.figure = LzwFigure(o.sourceBytes, written);
  return o;
}

}  // namespace

LzwHostOutcome LzwCompressHostFile(const std::string& source, const std::string& target) {
  return Run(source, target, CompressStream);
}

LzwHostOutcome LzwExpandHostFile(const std::string& source, const std::string& target) {
  LzwHostOutcome o = Run(source, target, ExpandStream);
  o.figure = 0;
  return o;
}

std::string LzwHostMessage(const LzwHostOutcome& o) {
  std::string why;
  switch (o.error) {
    case kLzwCorrupt:
      why = "corrupt compressed data";
      break;
    case kLzwTruncated:
      why = "compressed data cut short (no end code)";
      break;
    case kLzwSourceShrank:
      why = "the file shrank while it was read";
      break;
    case kLzwHostSameFile:
      why = "is the source file itself";
      break;
    case kLzwHostNotRegular:
      why = "not a regular file";
      break;
    default:
      why = std::strerror(o.error);
  }
  return o.file + ": " + why;
}

}  // namespace compress
