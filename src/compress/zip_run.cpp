#include "compress/zip_run.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <map>

#include "dos/names.h"
#include "dos/shell/zip_sources.h"
#include "dos/shell/zip_support.h"
#include "filelist/drive_panel.h"
#include "fileops/entry_marks.h"

namespace compress {
namespace {

// A step of the way back (a move, a removal) that failed is tried this often in all.
constexpr int kAttempts = 2;

std::string Joined(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + std::string(name);
}

bool SameDosName(std::string_view a, std::string_view b) {
  return dos::UpperDos(a) == dos::UpperDos(b);
}

bool WriteCaptureFile(dos::Dos& dos, const std::string& path) {
  int fd = -1;
  if (dos.OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, fd) != 0) return false;
  static constexpr char kFirstLine[] = "ZipCompress\r\n";
  const ssize_t n = ::write(fd, kFirstLine, sizeof kFirstLine - 1);
  const bool closed = ::close(fd) == 0;
  return closed && n == static_cast<ssize_t>(sizeof kFirstLine - 1);
}

// Deletes a file the run made; true when it is gone (or was never made).
bool RemoveOwnFile(dos::Dos& dos, const std::string& path) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int err = dos.DeleteFile(path);
    if (err == dos::kOk || err == dos::kFileNotFound) return true;
  }
  return false;
}

// The files of a directory by host name; false when it can not be read.
using HostListing = std::map<std::string, dos::DirEntry>;
bool ListByHost(dos::Dos& dos, const std::string& dir, HostListing& out) {
  out.clear();
  std::vector<dos::DirEntry> entries;
  if (dos.ListDirectory(dir, entries) != dos::kOk) return false;
  for (dos::DirEntry& e : entries)
    if (!(e.attr & dos::kAttrDirectory)) out.emplace(e.hostName, std::move(e));
  return true;
}

// The host name of a listed entry: the one it was listed with, or for an entry not read from
// the disk, the one its DOS path leads to ("" when it leads nowhere).
std::string HostNameOf(dos::Dos& dos, const filelist::FileEntry& entry, const std::string& path) {
  if (!entry.host.name.empty()) return entry.host.name;
  const dos::Resolved r = dos.Resolve(path);
  if (r.error != dos::kOk || r.isDirectory) return "";
  return r.hostPath.substr(r.hostPath.rfind('/') + 1);
}

// A file the run moved into tmp#: its host name, the same in both folders, and the DOS name
// the list showed, under which the archive holds it.
struct MovedFile {
  std::string host, listed;
};

// "A.TXT Left in tmp#!" for one file, "3 Files Left in tmp#!" for more.
std::string AboutFiles(const std::vector<MovedFile>& files, const std::string& what) {
  return (files.size() == 1 ? files[0].listed : std::to_string(files.size()) + " Files") + what;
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

  std::vector<std::string> Run(filelist::FileTable& table, bool zap,
                               const std::function<void()>& before) {
    if (dos_.Resolve(Joined(fullPath_, archiveName_)).error != dos::kFileNotFound)
      return Stop(archiveName_ + " Already Exists!");
    if (!fileops::TaggedStillListed(dos_, table)) return Stop(fileops::kChangedMessage);
    madeWorkDir_ = external::RunQuietly(host_, "md tmp#") == 0;
    if (!madeWorkDir_ || !dos_.DirExists(work_)) return Fail("Can't Make tmp#!");
    if (std::string failed = MoveTagged(table); !failed.empty()) return Fail(failed);
    if (std::string failed = Pack(before); !failed.empty()) return Fail(failed);
    if (!ArchiveHoldsMoved()) {
      // The archive is this run's own (none was there before): an incomplete one goes.
      const bool removed = RemoveOwnFile(dos_, Joined(fullPath_, archiveName_));
      std::vector<std::string> messages = Fail("ZIP Check Failed! Files Kept.");
      if (!removed) messages.push_back(archiveName_ + " Not Removed!");
      return messages;
    }
    // Zapped files have only the archive left: it is on disk before they go.
    if (zap && dos_.FlushFile(Joined(fullPath_, archiveName_)) != dos::kOk)
      return Fail("ZIP Not on Disk! Files Kept.");
    return Finish(zap);
  }

 private:
  // Moves the tagged entries into tmp# under their host names, taking off their marks.
  // Returns what stopped the moves, "" when all were moved.
  std::string MoveTagged(filelist::FileTable& table) {
    for (int i = 1; i <= table.n; ++i) {
      filelist::FileEntry& entry = table.names[i];
      if (!entry.Is(filelist::Mark::kTag)) continue;
      entry.mark = filelist::Mark::kNone;
      const std::string& name = entry.dosName;
      // The capture file would replace it.
      if (SameDosName(name, kCaptureName)) return name + " Can't be Moved!";
      if (!fileops::StillListed(dos_, table, i)) return fileops::kChangedMessage;
      const std::string path = Joined(fullPath_, name);
      const std::string hostName = HostNameOf(dos_, entry, path);
      if (hostName.empty()) return name + " Can't be Moved!";
      if (dos_.RenameFileAs(path, work_, hostName) != dos::kOk) {
        // A move that went through though the call failed goes back with the others.
        if (!dos_.DosNameOf(work_, hostName).empty()) moved_.push_back({hostName, name});
        return name + " Can't be Moved!";
      }
      moved_.push_back({hostName, name});
    }
    return "";
  }

  // Packs tmp# from inside it and copies the archive out. Returns what failed, "" when the
  // archive was copied.
  std::string Pack(const std::function<void()>& before) {
    const std::string enter = dir_.empty() ? "cd\\tmp#" : "cd\\" + dir_ + "\\tmp#";
    if (external::RunQuietly(host_, enter) != 0 || !InWorkDir()) return "Can't Enter tmp#!";
    if (!WriteCaptureFile(dos_, Joined(work_, kCaptureName))) return "Can't Write in tmp#!";
    if (before) before();
    const std::string pack =
        "PKZIP -a -x" + std::string(kCaptureName) + " " + zipBase_ + " *.* >> " + kCaptureName;
    if (external::RunQuietly(host_, pack) != 0) return "PKZIP Failed! Files Kept.";
    if (!NameEntriesAsListed()) return "ZIP Names Not Set! Files Kept.";
    const std::string copyOut =
        "COPY " + zipBase_ + ".zip " + fullPath_ + " >> " + std::string(kCaptureName);
    if (external::RunQuietly(host_, copyOut) != 0) return "ZIP Copy Failed! Files Kept.";
    return "";
  }

  bool InWorkDir() { return SameDosName(filelist::CurrentLocation(dos_).fullPath, work_); }

  // The archiver stores each file under the DOS name tmp# gives it. Where that is not the
  // name the list shows (a case twin that came alone, an alias numbered around a file that
  // stayed behind, a name tmp# remembers from an earlier run), the entry is given the listed
  // name, in the archive still inside tmp#. False when that fails.
  bool NameEntriesAsListed() {
    HostListing inWork;
    if (!ListByHost(dos_, work_, inWork)) return false;
    std::vector<std::pair<std::string, std::string>> renames;  // the archiver's name, the list's
    for (const MovedFile& m : moved_) {
      auto it = inWork.find(m.host);
      if (it == inWork.end()) return false;
      if (it->second.dosName != m.listed) renames.emplace_back(it->second.dosName, m.listed);
    }
    if (renames.empty()) return true;
    const dos::Resolved archive = dos_.Resolve(Joined(work_, archiveName_));
    if (archive.error != dos::kOk) return false;
    zip_error_t error;
    zip_error_init(&error);
    shell::ZipHandle zip(shell::OpenArchiveFile(archive.hostPath, true, &error));
    zip_error_fini(&error);
    if (!zip) return false;
    // In two steps, through names longer than any DOS name, so that no new name meets an old
    // one still in place.
    std::vector<zip_uint64_t> indices;
    for (size_t i = 0; i < renames.size(); ++i) {
      const zip_int64_t index =
          zip_name_locate(zip.get(), renames[i].first.c_str(), ZIP_FL_ENC_RAW);
      const std::string between = "tagged-run-entry-" + std::to_string(i);
      if (index < 0 || zip_file_rename(zip.get(), static_cast<zip_uint64_t>(index), between.c_str(),
                                       ZIP_FL_ENC_UTF_8) != 0)
        return false;
      indices.push_back(static_cast<zip_uint64_t>(index));
    }
    for (size_t i = 0; i < renames.size(); ++i)
      if (zip_file_rename(zip.get(), indices[i], renames[i].second.c_str(), ZIP_FL_ENC_CP437) != 0)
        return false;
    if (zip_close(zip.get()) != 0) return false;
    zip.release();
    dos_.NoteHostChange(archive.hostPath);
    return true;
  }

  // Whether the archive that arrived in the current directory lists every moved file, under
  // the name the list shows, with the size it has in tmp#.
  bool ArchiveHoldsMoved() {
    const dos::Resolved arrived = dos_.Resolve(Joined(fullPath_, archiveName_));
    std::vector<ArchivedFile> listed;
    HostListing inWork;
    if (arrived.error != dos::kOk || !ReadArchiveList(arrived.hostPath, listed) ||
        !ListByHost(dos_, work_, inWork))
      return false;
    std::map<std::string, uint64_t> sizes;
    for (const ArchivedFile& f : listed) sizes[dos::UpperDos(f.name)] = f.size;
    for (const MovedFile& m : moved_) {
      auto file = inWork.find(m.host);
      auto packed = sizes.find(dos::UpperDos(m.listed));
      if (file == inWork.end() || packed == sizes.end() || packed->second != file->second.size)
        return false;
    }
    return true;
  }

  // The archive is out and complete: the files go back (or, with Zap, away), tmp# is emptied
  // of what the run put there and removed.
  std::vector<std::string> Finish(bool zap) {
    std::vector<std::string> messages;
    if (zap) {
      Zap();
      // What could not be deleted goes back to its place, as without Zap.
      if (!moved_.empty()) messages.push_back(AboutFiles(moved_, " Not Zapped!"));
    }
    MoveBack();
    ClearWorkDir();
    Leave();
    AddLeftovers(messages);
    finished_ = true;
    return messages;
  }

  // Deletes the packed files from tmp#; those that stay there are left in `moved_`.
  void Zap() {
    ForEachInWork([&](const MovedFile&, const Listed* listed) {
      return !listed || dos_.DeleteFile(Joined(work_, listed->dosName)) == dos::kOk;
    });
  }

  using Listed = HostListing::mapped_type;
  // Calls `done(file, its entry in tmp# or null when it is not there)` for each file in
  // `moved_`, keeps those it says are not done, and tries them again, kAttempts times in all.
  template <typename Done>
  void ForEachInWork(Done done) {
    for (int attempt = 0; attempt < kAttempts && !moved_.empty(); ++attempt) {
      HostListing inWork;
      if (!ListByHost(dos_, work_, inWork)) continue;
      std::vector<MovedFile> stayed;
      for (MovedFile& m : moved_) {
        const auto it = inWork.find(m.host);
        if (!done(m, it == inWork.end() ? nullptr : &it->second)) stayed.push_back(std::move(m));
      }
      moved_ = std::move(stayed);
    }
  }

  // Stops the run, saying why and where any file was left.
  std::vector<std::string> Fail(const std::string& message) {
    Undo();
    std::vector<std::string> messages{message};
    AddLeftovers(messages);
    return messages;
  }
  std::vector<std::string> Stop(const std::string& message) {
    finished_ = true;
    return {message};
  }
  void AddLeftovers(std::vector<std::string>& messages) const {
    if (!moved_.empty())
      messages.push_back(AboutFiles(moved_, " Left in tmp#!"));
    else if (madeWorkDir_)
      messages.push_back("tmp# Not Removed!");
  }

  // Back to where the run started: the moved files in place, tmp# emptied of the run's own
  // files and removed (it stays when anything else is left in it).
  void Undo() {
    finished_ = true;
    MoveBack();
    if (madeWorkDir_) ClearWorkDir();
    Leave();
  }

  // Moves every moved file back under its host name; those that stay in tmp# are left in
  // `moved_`. A file no longer in tmp# that stands in its place went back already (a move
  // whose call failed after it was made).
  void MoveBack() {
    ForEachInWork([&](const MovedFile& m, const Listed* listed) {
      return listed
                 ? dos_.RenameFileAs(Joined(work_, listed->dosName), fullPath_, m.host) == dos::kOk
                 : !dos_.DosNameOf(fullPath_, m.host).empty();
    });
  }

  // The capture file and the archive: the only files the run makes in tmp#, removed also
  // when a user's file stays there.
  void ClearWorkDir() {
    RemoveOwnFile(dos_, Joined(work_, kCaptureName));
    RemoveOwnFile(dos_, Joined(work_, archiveName_));
  }

  void Leave() {
    if (InWorkDir()) external::RunQuietly(host_, "cd\\" + dir_);
    if (!SameDosName(filelist::CurrentLocation(dos_).fullPath, fullPath_))
      dos_.SetLocation(fullPath_);
    if (!moved_.empty()) return;
    for (int attempt = 0; attempt < kAttempts && madeWorkDir_; ++attempt)
      madeWorkDir_ = external::RunQuietly(host_, "rd tmp#") != 0 && dos_.DirExists(work_);
  }

  const external::ProgramHost& host_;
  dos::Dos& dos_;
  std::string zipBase_;
  std::string fullPath_, dir_, work_, archiveName_;
  std::vector<MovedFile> moved_;  // no fixed limit: every tagged file is taken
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

std::vector<std::string> ZipTaggedFiles(const external::ProgramHost& host,
                                        filelist::FileTable& table, std::string_view zipBase,
                                        bool zap, const std::function<void()>& beforePacking) {
  TaggedRun run(host, zipBase);
  return run.Run(table, zap, beforePacking);
}

std::vector<std::string> ZipOneFile(const external::ProgramHost& host, std::string_view name,
                                    std::string_view zipBase) {
  // The capture file would be written over the file before the archiver read it.
  if (SameDosName(name, kCaptureName)) return {std::string(name) + " Can't be Zipped!"};
  const std::string line =
      "PKZIP -a " + std::string(zipBase) + " " + ArchiverArgument(name) + " > " + kCaptureName;
  std::vector<std::string> messages;
  if (external::RunQuietly(host, line) != 0) messages.push_back("PKZIP Failed!");
  if (!RemoveOwnFile(host.dos, kCaptureName))
    messages.push_back(std::string(kCaptureName) + " Not Removed!");
  return messages;
}

}  // namespace compress
