#include "compress/lzw_dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "compress/lzw_codec.h"
#include "compress/lzw_fd_io.h"
#include "dos/dos.h"
#include "dos/errors.h"

namespace compress {

namespace {

constexpr int32_t kCompressWorkUnits = 25818;
// The source is read in pieces of many blocks: one call per 4096 bytes costs more than the
// copying. The target is still written block by block, so a failure leaves whole blocks.
constexpr size_t kReadAhead = 64 * 1024;
constexpr int32_t kExpandWorkUnits = 17320;
static_assert(sizeof(LzwCompressTables) <= kCompressWorkUnits * sizeof(uint32_t));
static_assert(sizeof(LzwExpandTables) <= kExpandWorkUnits * sizeof(uint32_t));
static_assert(alignof(LzwCompressTables) <= alignof(uint32_t));
static_assert(alignof(LzwExpandTables) <= alignof(uint32_t));

int DosErrno(int err) {
  return dos::ErrorFromErrno(err);
}

// The two open files of one operation; closes them source first, then target.
struct FilePair {
  int in = -1, out = -1;
  uint64_t size = 0;

  // Closes both; a failing close of the target means its last bytes may not have landed.
  int Close() {
    if (in >= 0) ::close(in);
    in = -1;
    int err = 0;
    if (out >= 0 && ::close(out) != 0) err = DosErrno(errno);
    out = -1;
    return err;
  }
  ~FilePair() { Close(); }
};

// Whether `target` names the file already open as `in` (creating it would truncate the source).
bool IsSameFile(dos::Dos& dos, std::string_view target, int in) {
  const dos::Resolved r = dos.Resolve(target);
  struct stat a, b;
  if (r.error != dos::kOk || ::stat(r.hostPath.c_str(), &b) != 0 || ::fstat(in, &a) != 0) {
    return false;
  }
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the source (measuring it) and creates the target. Returns the error number.
int OpenPair(dos::Dos& dos, std::string_view source, std::string_view target, FilePair& f) {
  if (source.empty() || target.empty()) return dos::kPathNotFound;
  if (int e = dos.OpenFile(source, O_RDONLY, f.in)) return e;
  if (int e = LzwMeasure(f.in, DosErrno, f.size)) return e;
  if (IsSameFile(dos, target, f.in)) return dos::kAccessDenied;
  return dos.OpenFile(target, O_WRONLY | O_CREAT | O_TRUNC, f.out);
}

// The source as the codec sees it, telling the progress hook what has been read.
class ProgressSource : public LzwSource {
 public:
  ProgressSource(LzwSource& inner, uint64_t total, const LzwProgress& progress)
      : inner_(inner), total_(total), progress_(progress) {}
  int Read(uint8_t* buf, size_t want, size_t& got) override {
    const int err = inner_.Read(buf, want, got);
    done_ += got;
    if (progress_) progress_(done_, total_);
    return err;
  }

 private:
  LzwSource& inner_;
  uint64_t total_, done_ = 0;
  const LzwProgress& progress_;
};

}  // namespace

int32_t LzwCompressWorkSize() {
  return kCompressWorkUnits;
}
int32_t LzwExpandWorkSize() {
  return kExpandWorkUnits;
}

void LzwCompress(dos::Dos& dos, std::string_view source, std::string_view target, uint32_t* work,
                 int16_t& figure, int16_t& result, const LzwProgress& progress) {
  figure = 0;
  FilePair f;
  int err = OpenPair(dos, source, target, f);
  uint64_t written = 0;
  if (err == 0) {
    auto* tables = new (work) LzwCompressTables;
    LzwFdSource file(f.in, DosErrno, kReadAhead);
    ProgressSource in(file, f.size, progress);
    LzwFdSink out(f.out, DosErrno);
    err = LzwCompressStream(*tables, in, f.size, out, written);
  }
  const int closeErr = f.Close();
  if (err == 0) err = closeErr;
  if (err == 0) figure = LzwFigure(f.size, written);
  result = static_cast<int16_t>(err);
}

void LzwExpand(dos::Dos& dos, std::string_view source, std::string_view target, uint32_t* work,
               int16_t& result, const LzwProgress& progress) {
  FilePair f;
  int err = OpenPair(dos, source, target, f);
  if (err == 0) {
    auto* tables = new (work) LzwExpandTables;
    LzwFdSource file(f.in, DosErrno, kReadAhead);
    ProgressSource in(file, f.size, progress);
    LzwFdSink out(f.out, DosErrno);
    err = LzwExpandStream(*tables, in, f.size, out);
  }
  const int closeErr = f.Close();
  if (err == 0) err = closeErr;
  result = static_cast<int16_t>(err);
}

}  // namespace compress
