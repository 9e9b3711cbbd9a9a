// Drive, disk, volume label and printer services, and path splitting.

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "dos/dos.h"
#include "dos/internal.h"
#include "dos/names.h"
#include "dos/printer.h"

namespace dos {
namespace {

constexpr int kBiosTickMs = 55;
constexpr int kBusyTicks = 540;  // about 30 seconds
constexpr size_t kPrintPiece = 80;
constexpr uint8_t kCtrlZ = 26;

}  // namespace

// Cuts at the last backslash or colon; what follows is the name, and a path with neither is all
// name. "C:\DOS\EDIT.COM" gives drive C, dir "\DOS" and name "EDIT.COM"; "C:EDIT.COM" gives a
// drive but an empty dir, which keeps "current directory" apart from the root.
SplitPathResult SplitPath(std::string_view path) {
  SplitPathResult r;
  size_t sep = path.find_last_of("\\:");
  if (sep == std::string_view::npos) {
    r.name = std::string(path);
    return r;
  }
  r.name = std::string(path.substr(sep + 1));
  size_t colon = path[sep] == ':' ? sep : path.substr(0, sep).rfind(':');
  // A colon at position 0 has no letter before it, so no drive is reported for it.
  if (colon != std::string_view::npos && colon >= 1) {
    r.drive = path[colon - 1];
    r.hasDrive = 1;
  }
  if (path[sep] == '\\') {
    size_t from = colon == std::string_view::npos ? 0 : colon + 1;
    r.dir = std::string(path.substr(from, sep - from));
    // For "C:\X" or "\X" nothing lies between the drive and the last backslash; the root is then
    // written out so that it does not look like a missing dir.
    if (r.dir.empty()) r.dir.push_back('\\');
  }
  return r;
}

void Dos::GetDrive(std::string& out) const {
  out.assign(1, CurrentDrive());
}

// An empty, invalid or absent drive leaves the current one as it was, with no error; a caller that
// needs to know must compare GetDrive afterwards.
void Dos::SetDrive(std::string_view drive) {
  if (drive.empty()) return;
  int i = DriveIndex(drive.substr(0, 1));
  if (i >= 0 && DriveExists(static_cast<char>('A' + i))) current_ = i;
}

// Switches drive and directory together, unlike ChangeDir, which leaves the current drive alone.
// Nothing is changed until the path has proved to be a directory.
int Dos::SetLocation(std::string_view path) {
  CriticalScope scope(*this);
  Resolved r = ResolveInternal(path);
  if (r.error == kFileNotFound) return Finish(kPathNotFound);
  if (r.error) return Finish(r.error);
  if (!r.isDirectory) return Finish(kPathNotFound);
  current_ = r.drive - 'A';
  // currentDir is kept without the "X:\" prefix, so a drive's root is the empty string.
  drives_[current_].currentDir = r.dosPath.substr(3);
  return Finish(kOk);
}

// Gives the directory without a leading backslash. A result of 0 means either the root or a drive
// that failed its check.
int Dos::GetCurrentDir(std::string& out) {
  CriticalScope scope(*this);
  out.clear();
  if (CheckDrive(current_)) return 0;
  out = drives_[current_].currentDir;
  return static_cast<int>(out.size());
}

// Unlike GetCurrentDir, this puts the backslash in front, so the root comes back as "\" with
// length 1, and a drive that fails its check gives an error code.
int Dos::GetDriveDir(std::string_view drive, std::string& out, int& length) {
  CriticalScope scope(*this);
  out.clear();
  length = 0;
  int i = DriveIndex(drive.substr(0, std::min<size_t>(drive.size(), 1)));
  int err = CheckDrive(i);
  if (err) return Finish(err);
  out = "\\" + drives_[i].currentDir;
  length = static_cast<int>(out.size());
  return Finish(kOk);
}

// Answers 0 for a readable drive, 3 for an invalid one, 2 for one that is not ready and 1 for
// other failures. critical_ is looked at straight after CheckDrive, while it still describes this
// drive.
int Dos::DriveStatus(std::string_view drive) {
  CriticalScope scope(*this);
  int i = DriveIndex(drive.substr(0, std::min<size_t>(drive.size(), 1)));
  int err = CheckDrive(i);
  if (err == kInvalidDrive) return 3;
  if (err) return critical_ == kCritNotReady ? 2 : 1;
  // A folder that cannot be read is a disk that cannot be read.
  int fd = open(drives_[i].root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 1;
  close(fd);
  return 0;
}

DiskSpaceInfo Dos::DiskSpace(std::string_view drive) {
  CriticalScope scope(*this);
  DiskSpaceInfo info;
  int i = DriveIndex(drive.substr(0, std::min<size_t>(drive.size(), 1)));
  struct statvfs vfs {};
  if (CheckDrive(i) || statvfs(drives_[i].root.c_str(), &vfs) != 0) return info;
  // 512-byte sectors; clusters as large as needed for the counts to fit in 31 bits.
  const int64_t unit = vfs.f_frsize ? static_cast<int64_t>(vfs.f_frsize) : 512;
  int64_t totalBytes = static_cast<int64_t>(vfs.f_blocks) * unit;
  int64_t freeBytes = static_cast<int64_t>(vfs.f_bavail) * unit;
  int64_t sectors = std::max<int64_t>(1, unit / 512);
  while (totalBytes / (512 * sectors) > INT32_MAX) sectors *= 2;
  info.bytesPerSector = 512;
  info.sectorsPerCluster = sectors;
  info.totalClusters = totalBytes / (512 * sectors);
  info.freeClusters = freeBytes / (512 * sectors);
  return info;
}

// Counts the bytes open to ordinary users, without the blocks reserved for root; -1 means failure,
// so that a full disk can still answer 0.
int64_t Dos::DiskFree(std::string_view drive) {
  CriticalScope scope(*this);
  int i = DriveIndex(drive.substr(0, std::min<size_t>(drive.size(), 1)));
  struct statvfs vfs {};
  if (CheckDrive(i) || statvfs(drives_[i].root.c_str(), &vfs) != 0) return -1;
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

int Dos::GetVolumeLabel(std::string_view drive, std::string& label, int& length) {
  label.clear();
  length = 0;
  std::string pattern = "\\*.*";
  if (!drive.empty() && drive[0] != '@') pattern = std::string(1, drive[0]) + ":" + pattern;
  FileSearch search;
  int err = Search(search, pattern, kAttrVolume);
  if (err) return err;
  std::string name = NameOf(search);
  // The search returns a label in 8.3 form, so a dot after the eighth character is taken out:
  // "BACKUPS1.A01" becomes "BACKUPS1A01".
  if (name.size() > 8 && name[8] == '.') name.erase(8, 1);
  label = name.substr(0, 11);
  length = static_cast<int>(label.size());
  return kOk;
}

// Returns an empty string on success and otherwise the reason as text.
std::string Dos::SetVolumeLabel(std::string_view drive, std::string_view label) {
  int i = DriveIndex(drive.substr(0, std::min<size_t>(drive.size(), 1)));
  if (i < 0 || !DriveExists(static_cast<char>('A' + i))) return "Invalid drive specification";
  std::string upper = UpperDos(label);
  if (upper.size() > 11) return "a volume label has at most 11 characters";
  // A label lives in the configuration file; without one it would be gone at the end of the
  // run, so it is refused rather than shown as set.
  if (configPath_.empty()) return "there is no configuration file to keep it in";
  std::string why = SaveLabel(configPath_, static_cast<char>('A' + i), upper);
  if (!why.empty()) return why;
  // Set after the save has succeeded, so a failed write leaves the old label showing.
  drives_[i].label = upper;
  return "";
}

int Dos::FloppyCount() const {
  return floppyCount_ <= 0 ? 0 : std::min(floppyCount_, 4);
}

int Dos::PrinterPortStatus() {
  return printer_->PortStatus();
}

// Returns a positive or zero code from opening, reading or ending the job, -1 for a break or a
// timeout, and the negated status byte for a printer error. Leaving the loops by flag and break,
// not by return, lets every path after the open reach close and End.
int Dos::PrintFile(std::string_view path) {
  int fd = -1;
  int err = OpenFile(path, O_RDONLY, fd);
  if (err) return err;
  auto broken = [this] { return breakPressed && breakPressed(); };
  Printer& prn = *printer_;
  prn.Begin(Cp437ToUtf8(SplitPath(path).name));
  int result = 0;
  bool done = false;
  uint8_t piece[kPrintPiece];
  while (!done) {
    ssize_t n = read(fd, piece, sizeof piece);
    if (n < 0) {
      result = HostError(errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t k = 0; k < n && !done; ++k) {
      if (broken()) {
        result = -1;
        done = true;
        break;
      }
      uint8_t status = prn.Status();
      if (status & kPrnErrorBits) {
        result = -status;
        done = true;
        break;
      }
      // Busy: wait tick by tick for the printer to take the byte.
      for (int tick = 0; !(status & 0xF0); ++tick) {
        if (tick >= kBusyTicks || broken()) {
          result = -1;
          done = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kBiosTickMs));
        status = prn.Status();
      }
      if (done) break;
      // Ctrl-Z ends a DOS text: it and what follows are not printed, and the job still counts as
      // successful.
      if (piece[k] == kCtrlZ) {
        done = true;
        break;
      }
      prn.Put(piece[k]);
    }
  }
  close(fd);
  int end = prn.End(result == 0);
  return result != 0 ? result : end;
}

}  // namespace dos
