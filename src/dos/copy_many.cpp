// COPY of many files. Most of a small file's copy is spent in calls that need no order (opening
// the source, making the new file, copying the data, setting its time), so those run on a few
// threads ahead of the list, into files that have no name yet. Giving a copy its name, noting
// it in the listing and telling the user stay on this thread, at the file's turn in the list:
// a copy the list stops before (a full disk, a skipped file) never gets a name and goes with
// its descriptor, and nothing half-written ever stands under a name.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "dos/dos.h"
#include "dos/host_walk.h"
#include "dos/internal.h"
#include "platform/host_files.h"
#include "platform/work_pool.h"

namespace dos {

// One copy made ahead. The plan (on the calling thread) fills the first part; whoever claims
// the copy (state 0 -> 1) fills the second and sets state 2.
struct AheadCopy {
  bool ahead = false;                  // made ahead; else copied the ordinary way at its turn
  int sourceDir = -1, targetDir = -1;  // folders the batch holds open
  std::string sourceName, targetName, targetHost;

  std::atomic<int> state{0};
  Fd out;                 // the nameless copy, whole
  int sourceError = 0;    // the errno of opening the source
  int error = 0;          // the errno of making or filling the copy
  bool ordinary = false;  // this way is not to be had here: the ordinary copy is made instead
};

namespace {

// Fewer files than this are not worth a thread; no more copies than the second are made ahead
// of the one being named (each holds a descriptor).
constexpr size_t kAheadFrom = 16;
constexpr size_t kAheadMost = 128;

// Cleared when a nameless file cannot be given its name (no /proc, say): from then on every
// copy is made the ordinary way.
std::atomic<bool> namesByProc{true};

// The copy's data, time and mode, made without a name. Touches nothing but the job and the
// host, so that it can run on any thread.
void MakeAhead(AheadCopy& job) {
  // The guarded open of the ordinary copy: no link followed, a FIFO refused without waiting.
  struct stat st {};
  Fd in{OpenRegularAt(job.sourceDir, job.sourceName.c_str(), O_RDONLY, &st)};
  if (in.fd < 0) {
    // A link at the source is followed by the ordinary copy, beneath the drive only.
    job.ordinary = errno == ELOOP;
    job.sourceError = errno;
    return;
  }
  static const std::function<void(uint64_t)> kNoProgress;
  bool unsupported = false;
  if (int err = MakeNamelessCopy(in.fd, st, job.targetDir, kNoProgress, job.out, unsupported);
      err != 0) {
    job.ordinary = unsupported;
    job.error = err;
    job.out.Close();
  }
}

// Claims and makes the job unless another thread has; true when this thread made it.
bool Claim(AheadCopy& job) {
  int expected = 0;
  if (!job.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return false;
  MakeAhead(job);
  job.state.store(2, std::memory_order_release);
  job.state.notify_all();
  return true;
}

// The job as it is once no other thread works on it: made, or (when nobody had claimed it)
// left unmade for good.
void Settle(AheadCopy& job) {
  int expected = 0;
  if (job.state.compare_exchange_strong(expected, 2, std::memory_order_acquire)) return;
  for (int s; (s = job.state.load(std::memory_order_acquire)) != 2;) job.state.wait(s);
}

// A failure that the copies made ahead may have caused themselves: the space or the
// descriptors they hold.
bool ShortOfRoom(int err) {
  return IsDiskFull(err) || err == EMFILE || err == ENFILE;
}

// Gives the nameless file `fd` the name `name` in the folder `dirFd`; 0 or -1 (errno).
int Name(int fd, int dirFd, const char* name) {
  if (platform::LinkNameless(fd, dirFd, name) == 0) return 0;
  // Anything but a taken name or a full disk may be this way's own failure (no /proc, say):
  // from then on the files are copied the ordinary way.
  if (errno != EEXIST && !ShortOfRoom(errno)) namesByProc = false;
  return -1;
}

}  // namespace

bool Dos::PlanAhead(const std::string& source, const std::string& target, AheadCopy& job,
                    std::pair<int, int>& lastFolders, bool& apart) {
  // Only what the ordinary copy would make as a new file, in a folder other than the source's
  // (a copy in its own folder may replace a file a later one reads); anything else, and every
  // failure here, is left to the ordinary copy at its turn.
  CriticalScope scope(*this);
  const Resolved from = ResolveInternal(source);
  if (from.error != kOk || from.isDirectory) return false;
  const Resolved to = ResolveInternal(target);
  if (to.error != kFileNotFound || to.isDirectory) return false;
  HostAt ownedFrom, ownedTo;
  int fromDir = -1, toDir = -1;
  bool freshFrom = false, freshTo = false;
  if (FolderOf(from, ownedFrom, fromDir, freshFrom) != kOk || ownedFrom.dir.fd >= 0) return false;
  if (FolderOf(to, ownedTo, toDir, freshTo) != kOk || ownedTo.dir.fd >= 0) return false;
  if (freshTo) CleanStaleTemporaries(toDir);
  if (lastFolders != std::pair<int, int>(fromDir, toDir)) {
    struct stat a {
    }, b{};
    apart = fstat(fromDir, &a) == 0 && fstat(toDir, &b) == 0 &&
            (a.st_dev != b.st_dev || a.st_ino != b.st_ino);
    lastFolders = {fromDir, toDir};
  }
  if (!apart) return false;
  job.sourceDir = fromDir;
  job.targetDir = toDir;
  job.sourceName = std::move(ownedFrom.name);
  job.targetName = std::move(ownedTo.name);
  job.targetHost = to.hostPath;
  return true;
}

int Dos::NameAhead(AheadCopy& job) {
  if (!Claim(job)) Settle(job);
  if (job.ordinary) return 1;
  if (ShortOfRoom(job.sourceError) || ShortOfRoom(job.error)) return 2;
  CriticalScope scope(*this);
  if (job.sourceError != 0)
    return Finish(job.sourceError == EINVAL ? kAccessDenied : HostError(job.sourceError));
  auto fail = [this](int err) { return Finish(IsDiskFull(err) ? -1 : HostError(err)); };
  if (job.error != 0) return fail(job.error);
  if (Name(job.out.fd, job.targetDir, job.targetName.c_str()) != 0) {
    // Something stands at the name now (another program's file, a link), or the name could not
    // be given this way: the ordinary copy decides and tells, as for a listed file.
    return ShortOfRoom(errno) ? 2 : 1;
  }
  if (job.out.Close() != 0) {
    // The data may not all have reached the file: the name goes again.
    const int err = errno;
    unlinkat(job.targetDir, job.targetName.c_str(), 0);
    return fail(err);
  }
  const EntryType made = EntryType::kFile;
  NoteChange(job.targetHost, &made);
  return Finish(kOk);
}

void Dos::CopyFiles(const std::vector<std::pair<std::string, std::string>>& pairs,
                    const std::function<bool(size_t)>& before,
                    const std::function<bool(size_t, int)>& after) {
  const size_t n = pairs.size();
  bool ahead = batchDepth_ > 0 && !copyProgress && n >= kAheadFrom && namesByProc;
  std::unique_ptr<AheadCopy[]> jobs(ahead ? new AheadCopy[n] : nullptr);
  // Jobs [0, published) are planned and may be claimed; the helpers stop when told.
  std::atomic<size_t> published{0}, next{0};
  std::atomic<bool> stop{false};
  auto help = [&] {
    for (size_t i; (i = next++) < n;) {
      for (size_t p; (p = published.load(std::memory_order_acquire)) <= i;) {
        if (stop.load()) return;
        published.wait(p);
      }
      if (stop.load()) return;
      if (jobs[i].ahead) Claim(jobs[i]);
    }
  };
  std::vector<std::thread> helpers;
  auto finish = [&] {
    if (stop.exchange(true)) return;
    published.store(n + 1);
    published.notify_all();
    for (std::thread& t : helpers) t.join();
  };
  if (ahead) {
    const size_t count = std::min<size_t>(platform::WorkerCount(), 4);
    for (size_t i = 1; i < count; ++i) {
      try {
        helpers.emplace_back(help);
      } catch (const std::system_error&) {
        break;  // no more threads now: the ones there are do the rest
      }
    }
  }
  std::pair<int, int> lastFolders{-1, -1};
  bool apart = false;
  size_t planned = 0;
  try {
    for (size_t i = 0; i < n; ++i) {
      if (ahead) {
        // Planned in steps of half the window, so that the helpers are woken once a step.
        if (planned < n && planned <= i + kAheadMost / 2) {
          const size_t upTo = std::min(n, i + kAheadMost);
          for (; planned < upTo && namesByProc; ++planned) {
            const auto& [source, target] = pairs[planned];
            jobs[planned].ahead = PlanAhead(source, target, jobs[planned], lastFolders, apart);
          }
          published.store(planned, std::memory_order_release);
          published.notify_all();
        }
      }
      const bool madeAhead = ahead && i < planned && jobs[i].ahead;
      if (!before(i)) {
        if (madeAhead) Settle(jobs[i]);  // its copy goes with its descriptor
        continue;
      }
      int result = madeAhead ? NameAhead(jobs[i]) : 1;
      if (result == 2) {
        // Short of room, perhaps only for the copies made ahead: they all go, and this file
        // and the rest are copied one after the other, on the room a plain copy would find.
        finish();
        for (size_t j = i; j < planned; ++j) jobs[j].out.Close();
        ahead = false;
        result = 1;
      }
      if (result == 1) result = CopyFile(pairs[i].first, pairs[i].second);
      if (madeAhead) jobs[i].out.Close();
      if (!after(i, result)) break;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace dos
