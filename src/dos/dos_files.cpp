// File and directory services: attributes, time stamps, create, delete, rename, copy.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "dos/dos.h"
#include "dos/host_walk.h"
#include "dos/internal.h"
#include "dos/names.h"
#include "platform/host_files.h"

namespace dos {
namespace {

constexpr const char* kAttrXattr = "user.DOSATTRIB";
// Read-only is left out because for files it lives in the host's mode bits; directories add it
// back where they use this mask.
constexpr uint8_t kXattrBits = kAttrHidden | kAttrSystem | kAttrArchive;

std::string BaseOf(const std::string& host) {
  size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

bool IsReadOnly(const struct stat& st) {
  return platform::IsReadOnlyMode(st.st_mode);
}

// The FCB name fields of a directory rename: 8 name and 3 extension characters, blank-padded.
// Returns false for a name the rename refuses.
bool FcbName(std::string_view name, std::string& out) {
  std::string base, ext;
  bool inExt = false;
  // Reads at most 12 characters, the length of a full 8.3 name, and drops what overflows a field:
  // "README.TEXT" becomes "README.TEX". The refused characters include the colon and both slashes,
  // so the result cannot name another drive or folder.
  for (size_t i = 0; i < name.size() && i < 12 && name[i] != '\0'; ++i) {
    char c = name[i];
    if (std::string_view(":\\/*?").find(c) != std::string_view::npos) return false;
    // Only the first dot separates; a later one is stored as a character of the extension.
    if (c == '.' && !inExt) {
      inExt = true;
      continue;
    }
    std::string& field = inExt ? ext : base;
    if (field.size() < (inExt ? 3u : 8u)) field += c;
  }
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  if (base.empty()) return false;
  out = ext.empty() ? base : base + "." + ext;
  return true;
}

}  // namespace

// ---- Time stamps ----

uint16_t PackDosDate(int year, int month, int day) {
  // Seven bits of year from 1980, four of month, five of day: 15 March 2024 is 44, 3, 15 and packs
  // to 0x586F. The year is not masked, so callers must keep it within 1980 to 2107.
  return static_cast<uint16_t>(((year - 1980) << 9) | ((month & 15) << 5) | (day & 31));
}

uint16_t PackDosTime(int hour, int minute, int second) {
  // Seconds are stored halved to fit five bits, so odd ones round down: 13:45:31 packs to 0x6DAF
  // and reads back as 13:45:30.
  return static_cast<uint16_t>(((hour & 31) << 11) | ((minute & 63) << 5) | ((second / 2) & 31));
}

// Converts to local time and clamps years the format cannot hold to its first or last stamp, so
// that an old or far-off host time does not wrap into a wrong year.
void DosStampFromTime(time_t t, uint16_t& date, uint16_t& time) {
  struct tm tm {};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) {
    date = PackDosDate(1980, 1, 1);
    time = 0;
  } else if (year > 2107) {
    date = PackDosDate(2107, 12, 31);
    time = PackDosTime(23, 59, 58);
  } else {
    date = PackDosDate(year, tm.tm_mon + 1, tm.tm_mday);
    time = PackDosTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
  }
}

// Leaves the seconds out; TimeFromDosStamp is the one that restores them.
DosDateTime UnpackDosStamp(uint16_t date, uint16_t time) {
  DosDateTime d;
  d.year = 1980 + (date >> 9);
  d.month = (date >> 5) & 15;
  d.day = date & 31;
  d.hour = time >> 11;
  d.minute = (time >> 5) & 63;
  return d;
}

time_t TimeFromDosStamp(uint16_t date, uint16_t time) {
  struct tm tm {};
  tm.tm_year = 80 + (date >> 9);
  // Months count from 0 here but from 1 in the stamp. mktime normalizes odd fields, so an all-zero
  // date becomes 30 November 1979 instead of failing.
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_sec = (time & 31) * 2;
  // Lets mktime work out whether summer time applied on that date, since the stamp does not record
  // it.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

// ---- Attributes ----

namespace {

uint8_t AttrXattrBits(char* buf, ssize_t n) {
  // Covers a failed read (-1) as well as a bare "0x", so callers can pass the call's result on
  // unchecked. Since the next step writes at buf[n], they must offer one byte less than the buffer
  // holds.
  if (n <= 2) return 0;
  buf[n] = '\0';  // newer writers append binary data after a NUL: the text comes first
  if (buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return 0;
  unsigned long v = std::strtoul(buf + 2, nullptr, 16);
  return static_cast<uint8_t>(v & (kXattrBits | kAttrReadOnly));
}

// The attribute of an entry named relative to an open folder, read without walking the
// folder's whole path again (kernels from 6.13 on); -1 with ENOSYS where the call is missing.
ssize_t GetXattrAt(int dirFd, const char* name, char* buf, size_t size) {
  constexpr long kGetXattrAt = 464;  // x86-64 and the architectures that share the new table
  struct {
    uint64_t value;
    uint32_t size, flags;
  } args{reinterpret_cast<uintptr_t>(buf), static_cast<uint32_t>(size), 0};
  // The zero after the name is the flags argument: links are followed, the same as with getxattr
  // in the fallback. The last argument gives the struct's size, by which the kernel knows its
  // layout.
  return syscall(kGetXattrAt, dirFd, name, 0, kAttrXattr, &args, sizeof args);
}

}  // namespace

// A missing or unreadable attribute gives 0, the same as one with no bits set.
uint8_t ReadAttrXattr(const std::string& hostPath) {
  char buf[64];
  return AttrXattrBits(buf, getxattr(hostPath.c_str(), kAttrXattr, buf, sizeof buf - 1));
}

uint8_t ReadAttrXattrAt(int dirFd, const char* name, const std::string& hostPath) {
  // Cleared by the first kernel that lacks the call; folders are read on several threads.
  static std::atomic<bool> haveAt{true};
  char buf[64];
  if (dirFd >= 0 && haveAt) {
    ssize_t n = GetXattrAt(dirFd, name, buf, sizeof buf - 1);
    // Any other error, such as an entry without the attribute, is a real answer and becomes 0.
    // ENOSYS and EPERM both count as a missing call and lead to the path-based read.
    if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return AttrXattrBits(buf, n);
    // Another thread that has already seen true merely makes one more failing call and then falls
    // back too.
    haveAt = false;
  }
  return ReadAttrXattr(hostPath);
}

// Without bits the attribute is removed rather than stored as zero. Errors are not reported, so a
// file system without extended attributes simply keeps none.
void WriteAttrXattrFd(int fd, uint8_t bits) {
  bits &= kXattrBits | kAttrReadOnly;
  if (bits == 0) {
    fremovexattr(fd, kAttrXattr);
    return;
  }
  char buf[8];
  // The longest text is "0xff", which fits easily; it is stored without its NUL, since
  // AttrXattrBits adds one after reading.
  int n = std::snprintf(buf, sizeof buf, "0x%x", bits);
  fsetxattr(fd, kAttrXattr, buf, static_cast<size_t>(n), 0);
}

uint8_t AttrFromHost(const struct stat& st, std::string_view hostName, uint8_t xattrBits) {
  // Host folders are often dot names (~/.config) and often not writable by their user: for a
  // directory only its own extended attribute counts.
  if (S_ISDIR(st.st_mode))
    return static_cast<uint8_t>((xattrBits & (kXattrBits | kAttrReadOnly)) | kAttrDirectory);
  // For a file, a read-only bit in the extended attribute is ignored and the mode decides. A dot
  // name is hidden whatever is stored, so clearing the hidden bit does not make it visible.
  uint8_t a = xattrBits & kXattrBits;
  if (IsReadOnly(st)) a |= kAttrReadOnly;
  if (!hostName.empty() && hostName[0] == '.') a |= kAttrHidden;
  return a;
}

// Returns 0 for a failure as well as for a file without attributes, and records no error code
// through Finish.
int Dos::GetAttributes(std::string_view path) {
  CriticalScope scope(*this);
  Resolved r = ResolveInternal(path);
  if (r.error) return 0;
  if (r.dosPath.size() == 3) return kAttrDirectory;  // a drive's root
  HostAt at;
  struct stat st {};
  if (At(r, true, at) != kOk || fstatat(at.dir.fd, at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return 0;
  // FIFOs, sockets, devices and links that At did not lead through have no DOS attribute.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return 0;
  // The hidden rule uses the name from the listing, while mode and extended attribute come from
  // the entry At arrived at, which may be a link's target.
  return AttrFromHost(st, BaseOf(r.hostPath),
                      ReadAttrXattrAt(at.dir.fd, at.name.c_str(), r.hostPath));
}

// Failures are silent; a caller that must know can read the attribute back.
void Dos::SetAttributes(std::string_view path, int attr) {
  CriticalScope scope(*this);
  Resolved r = ResolveInternal(path);
  HostAt at;
  if (r.error || r.dosPath.size() == 3 || At(r, true, at) != kOk) return;
  // Changed through a descriptor of the entry itself: a name swapped for a link meanwhile
  // is not followed.
  Fd entry{r.isDirectory
               ? openat(at.dir.fd, at.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
               : OpenRegularAt(at.dir.fd, at.name.c_str(), O_RDONLY)};
  struct stat st {};
  if (entry.fd < 0 || fstat(entry.fd, &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    WriteAttrXattrFd(entry.fd, static_cast<uint8_t>(attr & (kXattrBits | kAttrReadOnly)));
    return;
  }
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears all three write bits, but clearing it gives back the owner's alone:
  // 0664 goes to 0444 and then to 0644. A file that is already writable keeps its mode.
  mode_t wanted = (attr & kAttrReadOnly) ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)
                  : IsReadOnly(st)       ? mode | S_IWUSR
                                         : mode;
  if (wanted != mode) fchmod(entry.fd, wanted);
  WriteAttrXattrFd(entry.fd, static_cast<uint8_t>(attr & kXattrBits));
}

// ---- Files ----

int Dos::CheckWriteTarget(const Resolved& target) {
  CriticalScope scope(*this);
  if (target.error && target.error != kFileNotFound) return Finish(target.error);
  // An existing file is looked at where a link to it inside the drive leads.
  const bool missing = target.error == kFileNotFound;
  HostAt at;
  if (int err = At(target, !missing, at); err != kOk) return Finish(err);
  struct stat st {};
  if (fstatat(at.dir.fd, at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return Finish(missing && errno == ENOENT ? kOk : kAccessDenied);
  // Reached with missing set when the listing has no such name but the host does, for instance a
  // dangling link; creating there is refused.
  if (missing || !S_ISREG(st.st_mode) || IsReadOnly(st)) return Finish(kAccessDenied);
  return Finish(kOk);
}

// On kOk the caller owns fd and must close it; on any error fd is -1. A missing file is made with
// O_EXCL, while an existing one is opened first, checked next and truncated last.
int Dos::OpenFile(std::string_view path, int flags, int& fd) {
  CriticalScope scope(*this);
  fd = -1;
  Resolved r = ResolveInternal(path);
  bool create = (flags & O_CREAT) != 0;
  if (r.error == kFileNotFound && !create) return Finish(r.error);
  if (r.error && r.error != kFileNotFound) return Finish(r.error);
  if (r.isDirectory) return Finish(kAccessDenied);
  if (r.error == kFileNotFound) {
    // Only where nothing stands: a link (dangling, or leading out of the drive), a FIFO or a
    // device left out of the listing is neither followed nor opened.
    HostAt at;
    if (int err = At(r, false, at); err != kOk) return Finish(err);
    fd = openat(at.dir.fd, at.name.c_str(), flags | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                0666);
    if (fd >= 0) {
      // The folder's cached listing does not know the new file yet.
      Forget(r.hostPath);
      return Finish(kOk);
    }
    if (errno != EEXIST) return Finish(HostError(errno));
    // Perhaps a file another program made since the listing was read.
    cache_.erase(ParentHost(r.hostPath));
    r = ResolveInternal(path);
    if (r.error || r.isDirectory) return Finish(kAccessDenied);
  }
  // O_TRUNC counts as writing even with O_RDONLY, because it destroys content.
  const bool writing = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC);
  HostAt at;
  if (int err = At(r, true, at); err != kOk) return Finish(err);
  // Truncated only once it is known to be a writable regular file.
  Fd file{OpenRegularAt(at.dir.fd, at.name.c_str(), flags & ~(O_CREAT | O_TRUNC | O_EXCL))};
  if (file.fd < 0)
    return Finish(errno == EINVAL || errno == ELOOP ? kAccessDenied : HostError(errno));
  struct stat st {};
  if (fstat(file.fd, &st) != 0) return Finish(HostError(errno));
  // Checked here as well as by the kernel, because root may open a file whose write bits are off.
  if (writing && IsReadOnly(st)) return Finish(kAccessDenied);
  if ((flags & O_TRUNC) && ftruncate(file.fd, 0) != 0) return Finish(HostError(errno));
  fd = file.fd;
  // Takes the descriptor away from the guard, which would otherwise close it on return.
  file.fd = -1;
  return Finish(kOk);
}

// Opens the file to find out, so one that exists but cannot be read counts as absent.
bool Dos::FileExists(std::string_view path) {
  CriticalScope scope(*this);
  Resolved r = ResolveInternal(path);
  if (r.error || r.isDirectory) return false;
  HostAt at;
  if (At(r, true, at) != kOk) return false;
  Fd file{OpenRegularAt(at.dir.fd, at.name.c_str(), O_RDONLY)};
  return file.fd >= 0;
}

// ---- Batches ----

namespace {
// Folders a batch keeps open at most (a tagged Copy out of many folders still goes into few).
constexpr size_t kBatchFolders = 64;
}  // namespace

// Batches nest: only the outermost begin takes a new number, and only the matching end closes the
// held folders. Each call therefore needs its EndBatch.
void Dos::BeginBatch() {
  if (batchDepth_++ == 0) ++batchNumber_;
}

void Dos::EndBatch() {
  if (--batchDepth_ > 0) return;
  for (auto& [path, fd] : batchFolders_) close(fd);
  batchFolders_.clear();
}

// Gives the folder that holds an entry. A held descriptor is borrowed from the batch and stays
// open until its end; otherwise it belongs to owned and is valid only as long as owned lives.
// fresh tells whether the path was walked just now.
int Dos::FolderOf(const Resolved& r, HostAt& owned, int& dirFd, bool& fresh) {
  const std::string dir = ParentHost(r.hostPath);
  if (batchDepth_) {
    if (auto it = batchFolders_.find(dir); it != batchFolders_.end()) {
      dirFd = it->second;
      owned.name = BaseOf(r.hostPath);
      fresh = false;
      return kOk;
    }
  }
  if (int err = At(r, false, owned); err != kOk) return err;
  dirFd = owned.dir.fd;
  fresh = true;
  // Held only if the walk ended at the same name; a different one means the entry was reached
  // elsewhere, and the folder would be stored under the wrong path.
  if (batchDepth_ && batchFolders_.size() < kBatchFolders && owned.name == BaseOf(r.hostPath)) {
    batchFolders_.emplace(dir, owned.dir.fd);
    // The batch owns the descriptor from here; left in owned, it would be closed twice.
    owned.dir.fd = -1;
  }
  return kOk;
}

// Returns a descriptor only if the batch holds it, else -1, upon which the caller has to walk the
// path itself. The caller must not close it.
int Dos::BatchFolderOf(const Resolved& r, std::string& name) {
  if (!batchDepth_) return -1;
  const bool held = batchFolders_.count(ParentHost(r.hostPath)) != 0;
  if (!held && batchFolders_.size() >= kBatchFolders) return -1;
  HostAt owned;
  int dirFd = -1;
  bool fresh = false;
  // A descriptor still in owned was not taken into the batch and would be closed on return, so it
  // cannot be handed out.
  if (FolderOf(r, owned, dirFd, fresh) != kOk || owned.dir.fd >= 0) return -1;
  name = std::move(owned.name);
  return dirFd;
}

// Common start of the calls that act on an existing file. It returns the code without Finish,
// which is left to the caller along with the CriticalScope.
int Dos::FileAt(std::string_view path, bool followLast, Resolved& r, HostAt& at) {
  r = ResolveInternal(path);
  if (r.error) return r.error;
  if (r.isDirectory) return kAccessDenied;
  return At(r, followLast, at);
}

namespace {

// A delete leaves a read-only file and a folder where they are.
bool StaysInPlace(const HostAt& at) {
  struct stat st {};
  // Follows links, so a link to a read-only file or to a folder stays as well. A dangling link
  // fails the lookup and can be deleted.
  return fstatat(at.dir.fd, at.name.c_str(), &st, 0) == 0 &&
         (IsReadOnly(st) || S_ISDIR(st.st_mode));
}

}  // namespace

int Dos::DeleteFile(std::string_view path) {
  CriticalScope scope(*this);
  Resolved r;
  HostAt at;
  if (int err = FileAt(path, false, r, at); err != kOk) return Finish(err);
  // The entry itself goes (a link, not what it names); one that is read-only stays.
  if (StaysInPlace(at)) return Finish(kAccessDenied);
  if (unlinkat(at.dir.fd, at.name.c_str(), 0) != 0) return Finish(HostError(errno));
  Forget(r.hostPath);
  return Finish(kOk);
}

namespace {

// Renames within one folder, never over an entry that stands there.
bool RenameAside(int dirFd, const char* from, const char* to) {
  // EINVAL comes from file systems without the no-replace flag, ENOSYS from kernels without the
  // call. The fallback makes a hard link, which also fails if the new name is taken, and then
  // drops the old name.
  if (renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  return linkat(dirFd, from, dirFd, to, 0) == 0 && unlinkat(dirFd, from, 0) == 0;
}

}  // namespace

// Deletes a file only if it is still the one the caller listed, by device and inode. Moving it to
// a temporary name first means that the entry checked is the entry unlinked, even if another
// program puts a new file under the old name meanwhile.
int Dos::DeleteHostFile(std::string_view path, const HostFile& file) {
  CriticalScope scope(*this);
  Resolved r;
  HostAt at;
  if (int err = FileAt(path, false, r, at); err != kOk) return Finish(err);
  if (StaysInPlace(at)) return Finish(kAccessDenied);
  const std::string aside = NewTemporaryName();
  if (!RenameAside(at.dir.fd, at.name.c_str(), aside.c_str())) return Finish(HostError(errno));
  // What was set aside is looked at as the listing saw it (a link as the file it names).
  int err = kOk;
  struct stat st {};
  if (fstatat(at.dir.fd, aside.c_str(), &st, 0) != 0)
    err = HostError(errno);
  else if (static_cast<uint64_t>(st.st_dev) != file.dev ||
           static_cast<uint64_t>(st.st_ino) != file.ino)
    err = kFileChanged;
  else if (unlinkat(at.dir.fd, aside.c_str(), 0) != 0)
    err = HostError(errno);
  // Anything but the listed file goes back to its name.
  if (err != kOk) RenameAside(at.dir.fd, aside.c_str(), at.name.c_str());
  // Done on failure too, since the name was gone for a moment and a listing read then would lack
  // it.
  Forget(r.hostPath);
  return Finish(err);
}

// Foretells whether a delete would be allowed, without changing anything.
int Dos::CheckRemovable(std::string_view path) {
  CriticalScope scope(*this);
  Resolved r;
  HostAt at;
  if (int err = FileAt(path, false, r, at); err != kOk) return Finish(err);
  struct stat st {};
  if (fstatat(at.dir.fd, at.name.c_str(), &st, 0) == 0 && IsReadOnly(st))
    return Finish(kAccessDenied);
  struct statvfs vfs {};
  if (fstatvfs(at.dir.fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return Finish(kAccessDenied);
  // Removing a name needs write and search rights on the folder, not on the file. AT_EACCESS tests
  // the effective user, the one the delete itself would run as.
  if (faccessat(at.dir.fd, ".", W_OK | X_OK, AT_EACCESS) != 0) return Finish(kAccessDenied);
  return Finish(kOk);
}

// Shared by the rename calls. It neither records the result nor clears cached listings; each
// caller does both.
int Dos::RenameAt(const Resolved& from, const Resolved& to) {
  HostAt a, b;
  if (int err = At(from, false, a); err != kOk) return err;
  if (int err = At(to, false, b); err != kOk) return err;
  // Never replace an entry that appeared meanwhile.
  if (renameat2(a.dir.fd, a.name.c_str(), b.dir.fd, b.name.c_str(), RENAME_NOREPLACE) == 0)
    return kOk;
  // Other errors are final, among them EEXIST for a name already taken. These two mean the flag is
  // not supported, so the target is looked up by hand before a plain rename.
  if (errno != EINVAL && errno != ENOSYS) return HostError(errno);
  struct stat st {};
  if (fstatat(b.dir.fd, b.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return kAccessDenied;
  if (renameat(a.dir.fd, a.name.c_str(), b.dir.fd, b.name.c_str()) != 0) return HostError(errno);
  return kOk;
}

int Dos::RenameFile(std::string_view oldPath, std::string_view newPath) {
  CriticalScope scope(*this);
  Resolved from = ResolveInternal(oldPath);
  if (from.error) return Finish(from.error);
  if (from.isDirectory) return Finish(kAccessDenied);
  Resolved to = ResolveInternal(newPath);
  if (to.error == kOk) return Finish(kAccessDenied);
  // Only kFileNotFound means a free name in an existing folder; a missing folder on the way is
  // passed on as an error.
  if (to.error != kFileNotFound) return Finish(to.error);
  // DOS does not rename across drives, even where both lie on one host file system.
  if (to.drive != from.drive) return Finish(kNotSameDevice);
  if (int err = RenameAt(from, to); err != kOk) return Finish(err);
  // Both folders change: one loses a name, the other gains one.
  Forget(from.hostPath);
  Forget(to.hostPath);
  return Finish(kOk);
}

// Builds a target from a DOS folder and a full host name, which may not fit 8.3. kOk means the
// target is well formed; whether it exists is in out.error, either kOk or kFileNotFound.
int Dos::ResolveHostTarget(std::string_view dir, std::string_view hostName, Resolved& out) {
  out = ResolveInternal(dir);
  if (out.error) return out.error;
  if (!out.isDirectory) return kPathNotFound;
  // A name of one component that the listing could show, never a way elsewhere.
  if (hostName.empty() || hostName == "." || hostName == ".." ||
      hostName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos ||
      IsProgramTemporary(hostName))
    return kAccessDenied;
  int err = 0;
  auto snap = Snapshot(out.drive - 'A', out.hostPath, err);
  // Critical errors pass unchanged so the caller can tell a drive failure from a missing folder.
  if (!snap) return err >= kCriticalBase ? err : kPathNotFound;
  const int index = snap->FindHost(hostName);
  if (out.hostPath != "/") out.hostPath += '/';
  out.hostPath += hostName;
  if (out.dosPath.back() != '\\') out.dosPath += '\\';
  // For a missing file dosPath is left ending in the backslash, as no DOS name has been assigned
  // yet; hostPath is complete in both cases.
  if (index >= 0) out.dosPath += snap->dosNames[static_cast<size_t>(index)];
  out.isDirectory = false;
  out.error = index < 0 ? kFileNotFound : kOk;
  return kOk;
}

// Like RenameFile, but the new name is a host name in a given folder; a name already taken is
// refused.
int Dos::RenameFileAs(std::string_view oldPath, std::string_view dir, std::string_view hostName) {
  CriticalScope scope(*this);
  Resolved from = ResolveInternal(oldPath);
  if (from.error) return Finish(from.error);
  if (from.isDirectory) return Finish(kAccessDenied);
  Resolved to;
  if (int err = ResolveHostTarget(dir, hostName, to); err != kOk) return Finish(err);
  if (to.error == kOk) return Finish(kAccessDenied);
  if (to.drive != from.drive) return Finish(kNotSameDevice);
  if (int err = RenameAt(from, to); err != kOk) return Finish(err);
  Forget(from.hostPath);
  Forget(to.hostPath);
  return Finish(kOk);
}

// The counterpart of RenameFileAs that may overwrite. The rename swaps the new file in as one
// step, so other programs see the old content or the new, not a gap.
int Dos::ReplaceFileAs(std::string_view oldPath, std::string_view dir, std::string_view hostName) {
  CriticalScope scope(*this);
  Resolved from = ResolveInternal(oldPath);
  if (from.error) return Finish(from.error);
  if (from.isDirectory) return Finish(kAccessDenied);
  Resolved to;
  if (int err = ResolveHostTarget(dir, hostName, to); err != kOk) return Finish(err);
  if (to.drive != from.drive) return Finish(kNotSameDevice);
  HostAt a, b;
  if (int err = At(from, false, a); err != kOk) return Finish(err);
  if (int err = At(to, false, b); err != kOk) return Finish(err);
  // Only a plain file the user may change is replaced; a link there stays a link.
  struct stat st {};
  if (fstatat(b.dir.fd, b.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode) || IsReadOnly(st)) return Finish(kAccessDenied);
  } else if (errno != ENOENT) {
    return Finish(HostError(errno));
  }
  if (renameat(a.dir.fd, a.name.c_str(), b.dir.fd, b.name.c_str()) != 0)
    return Finish(HostError(errno));
  Forget(from.hostPath);
  Forget(to.hostPath);
  return Finish(kOk);
}

int Dos::RenameDirectory(std::string_view oldName, std::string_view newName) {
  std::string oldFcb, newFcb;
  // A refused name returns -1 before the scope is opened, and no error is recorded. Since FcbName
  // lets no drive or folder through, both names lie in the current directory.
  if (!FcbName(oldName, oldFcb) || !FcbName(newName, newFcb)) return -1;
  CriticalScope scope(*this);
  Resolved from = ResolveInternal(oldFcb);
  if (from.error) return Finish(from.error == kPathNotFound ? kFileNotFound : from.error);
  // The rename's attribute admits directories and plain files, not hidden or system ones.
  HostAt at;
  if (int err = At(from, true, at); err != kOk) return Finish(err);
  struct stat st {};
  if (fstatat(at.dir.fd, at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return Finish(HostError(errno));
  uint8_t attr = AttrFromHost(st, BaseOf(from.hostPath),
                              ReadAttrXattrAt(at.dir.fd, at.name.c_str(), from.hostPath));
  if (attr & (kAttrHidden | kAttrSystem)) return Finish(kFileNotFound);
  Resolved to = ResolveInternal(newFcb);
  if (to.error == kOk) return Finish(kAccessDenied);
  if (to.error != kFileNotFound) return Finish(to.error);
  if (int err = RenameAt(from, to); err != kOk) return Finish(err);
  Forget(from.hostPath);
  Forget(to.hostPath);
  return Finish(kOk);
}

int Dos::MakeDir(std::string_view path) {
  CriticalScope scope(*this);
  Resolved r = ResolveInternal(path);
  // Whatever already has the name, file or folder, refuses the new directory.
  if (r.error == kOk) return Finish(kAccessDenied);
  if (r.error != kFileNotFound) return Finish(r.error);
  HostAt at;
  if (int err = At(r, false, at); err != kOk) return Finish(err);
  if (mkdirat(at.dir.fd, at.name.c_str(), 0777) != 0) return Finish(HostError(errno, true));
  Forget(r.hostPath);
  return Finish(kOk);
}

int Dos::RemoveDir(std::string_view path) {
  CriticalScope scope(*this);
  Resolved r = ResolveInternal(path);
  if (r.error) return Finish(r.error == kFileNotFound ? kPathNotFound : r.error);
  if (!r.isDirectory) return Finish(kPathNotFound);
  std::string rel = r.dosPath.substr(3);  // without "X:\"
  // The root has an empty rel, and it is refused with the same code as the drive's current
  // directory. Removing that directory would leave currentDir pointing at nothing.
  if (rel.empty() || rel == drives_[r.drive - 'A'].currentDir) return Finish(kRemoveCurrentDir);
  HostAt at;
  if (int err = At(r, false, at); err != kOk) return Finish(err);
  if (unlinkat(at.dir.fd, at.name.c_str(), AT_REMOVEDIR) != 0)
    return Finish(HostError(errno, true));
  Forget(r.hostPath);
  return Finish(kOk);
}

int Dos::ChangeDirInternal(std::string_view path) {
  Resolved r = ResolveInternal(path);
  if (r.error == kFileNotFound) return kPathNotFound;
  if (r.error) return r.error;
  if (!r.isDirectory) return kPathNotFound;
  // Sets the directory of the drive in the path, not the current drive: "D:\WORK" given on C:
  // changes D: and stays on C:.
  drives_[r.drive - 'A'].currentDir = r.dosPath.substr(3);
  return kOk;
}

int Dos::ChangeDir(std::string_view path) {
  CriticalScope scope(*this);
  return Finish(ChangeDirInternal(path));
}

// Tests by really changing to the directory and then putting back the drive and all 26
// directories, so the outcome matches what ChangeDir would do. Any drive may be named in the path,
// hence the full copy.
bool Dos::DirExists(std::string_view path) {
  if (path.empty()) return false;
  CriticalScope scope(*this);
  int savedDrive = current_;
  std::array<std::string, 26> saved;
  for (int i = 0; i < 26; ++i) saved[i] = drives_[i].currentDir;
  bool ok = ChangeDirInternal(path) == kOk;
  for (int i = 0; i < 26; ++i) drives_[i].currentDir = std::move(saved[i]);
  current_ = savedDrive;
  return ok;
}

// month doubles as the result: -1 on failure, otherwise unchanged. Read-only files are refused.
void Dos::SetFileDateTime(std::string_view path, int& month, int day, int year, int hour,
                          int minute, int second) {
  CriticalScope scope(*this);
  Resolved r = ResolveInternal(path);
  HostAt at;
  Fd f;
  struct stat st {};
  if (r.error || r.isDirectory || At(r, true, at) != kOk ||
      (f.fd = OpenRegularAt(at.dir.fd, at.name.c_str(), O_RDONLY)) < 0 || fstat(f.fd, &st) != 0 ||
      IsReadOnly(st)) {
    month = -1;
    return;
  }
  // Two-digit years 80..99 stand for 1980..1999.
  int fullYear = year >= 1980 ? year : 1900 + year;
  uint16_t date = PackDosDate(fullYear, month, day);
  uint16_t time = PackDosTime(hour, minute, second);
  // The access time is left alone. Going through the DOS stamp rounds the seconds down to an even
  // number, so the host time equals what a later DOS listing shows.
  timespec times[2] = {{0, UTIME_OMIT}, {TimeFromDosStamp(date, time), 0}};
  if (futimens(f.fd, times) != 0 || f.Close() != 0) month = -1;
}

}  // namespace dos

namespace dos {

int Dos::FlushFile(std::string_view path) {
  CriticalScope scope(*this);
  Resolved r;
  HostAt at;
  if (int err = FileAt(path, true, r, at); err != kOk) return Finish(err);
  Fd file{OpenRegularAt(at.dir.fd, at.name.c_str(), O_RDONLY)};
  if (file.fd < 0) return Finish(errno == EINVAL ? kAccessDenied : HostError(errno));
  // Contents go out first and the folder second; the second sync is what makes a newly created or
  // renamed entry last through a power failure.
  if (fdatasync(file.fd) != 0) return Finish(HostError(errno));
  Fd dir{openat(at.dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0 || fsync(dir.fd) != 0) return Finish(HostError(errno));
  return Finish(kOk);
}

int Dos::FlushDir(std::string_view path) {
  CriticalScope scope(*this);
  Resolved r = ResolveInternal(path);
  if (r.error) return Finish(r.error == kFileNotFound ? kPathNotFound : r.error);
  if (!r.isDirectory) return Finish(kPathNotFound);
  HostAt at;
  if (int err = At(r, true, at); err != kOk) return Finish(err);
  Fd dir{openat(at.dir.fd, at.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (dir.fd < 0 || fsync(dir.fd) != 0) return Finish(HostError(errno));
  // The directory's own name is stored in its parent, so syncing the directory alone could still
  // lose it.
  Fd parent{openat(at.dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (parent.fd < 0 || fsync(parent.fd) != 0) return Finish(HostError(errno));
  return Finish(kOk);
}

int Dos::FlushDrive(std::string_view drive) {
  CriticalScope scope(*this);
  int i = DriveIndex(drive.substr(0, std::min<size_t>(drive.size(), 1)));
  if (int err = CheckDrive(i); err != kOk) return Finish(err);
  const int rootFd = RootFd(i);
  if (rootFd < 0) return Finish(Critical(kCritNotReady));
  Fd root{openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  // Flushes the whole host file system under the drive's root, including other drives and programs
  // that share it.
  if (root.fd < 0 || syncfs(root.fd) != 0) return Finish(HostError(errno));
  return Finish(kOk);
}

}  // namespace dos
