#include "compress/zip_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <map>

#include "dos/names.h"
#include "dos/shell/zip_sources.h"
#include "dos/shell/zip_support.h"
#include "filelist/drive_panel.h"

namespace compress {
namespace {

std::string Joined(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + std::string(name);
}

bool SameDosName(std::string_view a, std::string_view b) {
  return dos::UpperDos(a) == dos::UpperDos(b);
}

// The size of a DOS file, or false when it is not a regular file.
bool FileSize(dos::Dos& dos, const std::string& path, uint64_t& size) {
  const dos::Resolved r = dos.Resolve(path);
  struct stat st;
  if (r.error != dos::kOk || r.isDirectory || ::stat(r.hostPath.c_str(), &st) != 0) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool WriteCaptureFile(dos::Dos& dos, const std::string& path) {
  int fd = -1;
  if (dos.OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, fd) != 0) return false;
  static constexpr char kFirstLine[] = "ZipCompress\r\n";
  const ssize_t n = ::write(fd, kFirstLine, sizeof kFirstLine - 1);
  const bool closed = ::close(fd) == 0;
  return closed && n == static_cast<ssize_t>(sizeof kFirstLine - 1);
}

// One tagged run: where it works, what it moved, and how to undo it.
class TaggedRun {
 public:
  TaggedRun(const external::ProgramHost& host, std::string_view zipBase)
      : host_(host), dos_(host.dos), zipBase_(zipBase) {
    const filelist::Location here = filelist::CurrentLocation(dos_);
    fullPath_ = here.fullPath;
    dir_ = here.dir;
    work_ = Joined(fullPath_, kWorkDirName);
    archiveName_ = dos::UpperDos(zipBase_) + ".ZIP";
  }
  // An exception on the way (none is expected) still puts the files back.
  ~TaggedRun() {
    if (!finished_) Undo();
  }

  std::string Run(filelist::FileTable& table, bool zap, const std::function<void()>& before) {
    if (dos_.Resolve(Joined(fullPath_, archiveName_)).error != dos::kFileNotFound)
      return Done(archiveName_ + " Already Exists!");
    if (external::RunQuietly(host_, "md tmp#") != 0 || !dos_.DirExists(work_))
      return Done("Can't Make tmp#!");
    madeWorkDir_ = true;
    if (std::string failed = MoveTagged(table); !failed.empty())
      return Fail(failed + " Can't be Moved!");
    const std::string enter = dir_.empty() ? "cd\\tmp#" : "cd\\" + dir_ + "\\tmp#";
    if (external::RunQuietly(host_, enter) != 0 || !InWorkDir()) return Fail("Can't Enter tmp#!");
    if (!WriteCaptureFile(dos_, Joined(work_, kCaptureName))) return Fail("Can't Write in tmp#!");
    if (before) before();
    const std::string pack =
        "PKZIP -a -x" + std::string(kCaptureName) + " " + zipBase_ + " *.* >> " + kCaptureName;
    if (external::RunQuietly(host_, pack) != 0) return Fail("PKZIP Failed! Files Kept.");
    const std::string copyOut =
        "COPY " + zipBase_ + ".zip " + fullPath_ + " >> " + std::string(kCaptureName);
    if (external::RunQuietly(host_, copyOut) != 0) return Fail("ZIP Copy Failed! Files Kept.");
    if (!ArchiveHoldsMoved()) {
      // The archive is this run's own (none was there before): an incomplete one goes.
      dos_.DeleteFile(Joined(fullPath_, archiveName_));
      return Fail("ZIP Check Failed! Files Kept.");
    }
    // Zapped files have only the archive left: it is on disk before they go.
    if (zap && dos_.FlushFile(Joined(fullPath_, archiveName_)) != dos::kOk)
      return Fail("ZIP Not on Disk! Files Kept.");
    return Finish(zap);
  }

 private:
  // Moves the tagged entries into tmp#, taking off their marks. Returns the name that could
  // not be moved, "" when all were.
  std::string MoveTagged(filelist::FileTable& table) {
    for (int i = 1; i <= table.n; ++i) {
      filelist::FileEntry& entry = table.names[i];
      if (!entry.Is(filelist::Mark::kTag)) continue;
      entry.mark = filelist::Mark::kNone;
      const std::string& name = entry.dosName;
      if (SameDosName(name, kCaptureName)) return name;  // the capture file would replace it
      if (dos_.RenameFile(Joined(fullPath_, name), Joined(work_, name)) != 0) return name;
      moved_.push_back(name);
    }
    return "";
  }

  bool InWorkDir() { return SameDosName(filelist::CurrentLocation(dos_).fullPath, work_); }

  // Whether the archive that arrived in the current directory lists every moved file with the
  // size it has in tmp#.
  bool ArchiveHoldsMoved() {
    const dos::Resolved arrived = dos_.Resolve(Joined(fullPath_, archiveName_));
    std::vector<ArchivedFile> listed;
    if (arrived.error != dos::kOk || !ReadArchiveList(arrived.hostPath, listed)) return false;
    std::map<std::string, uint64_t> sizes;
    for (const ArchivedFile& f : listed) sizes[dos::UpperDos(f.name)] = f.size;
    for (const std::string& name : moved_) {
      uint64_t size = 0;
      auto it = sizes.find(dos::UpperDos(name));
      if (!FileSize(dos_, Joined(work_, name), size) || it == sizes.end() || it->second != size)
        return false;
    }
    return true;
  }

  // The archive is out and complete: the files go back (or, with Zap, away), tmp# is emptied
  // of what the run put there and removed.
  std::string Finish(bool zap) {
    std::string message;
    if (!zap && !MoveBack()) message = "Files Left in tmp#!";
    if (message.empty()) {
      if (zap) {
        for (const std::string& name : moved_) dos_.DeleteFile(Joined(work_, name));
        moved_.clear();
      }
      ClearWorkDir();
    }
    Leave();
    if (message.empty() && dos_.DirExists(work_)) message = "tmp# Not Removed!";
    finished_ = true;
    return message;
  }

  // Stops the run; a file that could not go back matters more than why the run stopped.
  std::string Fail(const std::string& message) {
    Undo();
    return Done(moved_.empty() ? message : "Files Left in tmp#!");
  }
  std::string Done(const std::string& message) {
    finished_ = true;
    return message;
  }

  // Back to where the run started: the moved files in place, tmp# emptied of the run's own
  // files and removed (it stays when anything else is left in it).
  void Undo() {
    finished_ = true;
    const bool allBack = MoveBack();
    if (allBack && madeWorkDir_) ClearWorkDir();
    Leave();
  }

  // Moves every moved file back; false when one stayed in tmp#.
  bool MoveBack() {
    std::vector<std::string> stayed;
    for (const std::string& name : moved_)
      if (dos_.RenameFile(Joined(work_, name), Joined(fullPath_, name)) != 0)
        stayed.push_back(name);
    moved_ = std::move(stayed);
    return moved_.empty();
  }

  // The capture file and the archive: the only files the run makes in tmp#.
  void ClearWorkDir() {
    dos_.DeleteFile(Joined(work_, kCaptureName));
    dos_.DeleteFile(Joined(work_, archiveName_));
  }

  void Leave() {
    if (InWorkDir()) external::RunQuietly(host_, "cd\\" + dir_);
    if (!SameDosName(filelist::CurrentLocation(dos_).fullPath, fullPath_))
      dos_.SetLocation(fullPath_);
    if (madeWorkDir_ && moved_.empty()) external::RunQuietly(host_, "rd tmp#");
    madeWorkDir_ = madeWorkDir_ && dos_.DirExists(work_);
  }

  const external::ProgramHost& host_;
  dos::Dos& dos_;
  std::string zipBase_;
  std::string fullPath_, dir_, work_, archiveName_;
  std::vector<std::string> moved_;  // no fixed limit: every tagged file is taken
  bool madeWorkDir_ = false;
  bool finished_ = false;
};

}  // namespace

bool IsZipBaseName(std::string_view name) {
  if (name.empty() || name.size() > 8 || name[0] == '-') return false;
  for (char c : name)
    if (!dos::IsDosNameChar(static_cast<uint8_t>(c))) return false;
  return true;
}

std::string ArchiverArgument(std::string_view name) {
  if (!name.empty() && name[0] == '-') return ".\\" + std::string(name);
  return std::string(name);
}

bool ReadArchiveList(const std::string& hostPath, std::vector<ArchivedFile>& out) {
  out.clear();
  zip_error_t error;
  zip_error_init(&error);
  shell::ZipHandle zip(shell::OpenArchiveFile(hostPath, false, &error));
  zip_error_fini(&error);
  if (!zip) return false;
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    const auto index = static_cast<zip_uint64_t>(i);
    if (zip_stat_index(zip.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    out.push_back({shell::EntryName(zip.get(), index), st.size});
  }
  return true;
}

std::string ZipTaggedFiles(const external::ProgramHost& host, filelist::FileTable& table,
                           std::string_view zipBase, bool zap,
                           const std::function<void()>& beforePacking) {
  TaggedRun run(host, zipBase);
  return run.Run(table, zap, beforePacking);
}

std::string ZipOneFile(const external::ProgramHost& host, std::string_view name,
                       std::string_view zipBase) {
  // The capture file would be written over the file before the archiver read it.
  if (SameDosName(name, kCaptureName)) return std::string(name) + " Can't be Zipped!";
  const std::string line =
      "PKZIP -a " + std::string(zipBase) + " " + ArchiverArgument(name) + " > " + kCaptureName;
  const int status = external::RunQuietly(host, line);
  host.dos.DeleteFile(kCaptureName);
  return status == 0 ? "" : "PKZIP Failed!";
}

}  // namespace compress
