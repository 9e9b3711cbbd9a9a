#pragma once
// The DOS services layer: every file, directory, drive, disk and printer service the program
// uses, over host directories mapped to drive letters.
//
// Conventions of every operation:
// - Strings are code page 437 byte strings. Success is 0; failure a positive DOS error number
//   (errors.h) or a negative number the operation itself detects.
// - Drive-level failures (a floppy that is not mapped, a drive whose folder is missing, a
//   read-only or failing file system) are critical errors: they are recorded while the
//   operation runs and reported as 19 + the critical-error code, whatever else went wrong.
// - Paths: an empty path is error 3 before anything is touched; a path longer than 79
//   characters is refused with error 3 rather than cut (a cut path would name another file).
// - A path never leaves its drive: ".." at the root stays at the root.
// - Drive arguments: only the first character counts, its value AND 31 is the drive number
//   (1 = A:), so "c", "C:" and "C:\X" all name C:; an empty string (or "@") is the current
//   drive where the operation allows it.

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/config.h"
#include "dos/errors.h"

struct stat;

namespace dos {

class Printer;

// Attribute byte.
enum Attr : uint8_t {
  kAttrReadOnly = 1,
  kAttrHidden = 2,
  kAttrSystem = 4,
  kAttrVolume = 8,
  kAttrDirectory = 16,
  kAttrArchive = 32,
};

constexpr int kMaxPath = 79;

// Packed DOS date and time: date = (year - 1980) << 9 | month << 5 | day,
// time = hour << 11 | minute << 5 | seconds / 2.
uint16_t PackDosDate(int year, int month, int day);
uint16_t PackDosTime(int hour, int minute, int second);
// The packed local date and time of a host time stamp (years before 1980 give 1980-01-01).
void DosStampFromTime(time_t t, uint16_t& date, uint16_t& time);
// The host time stamp of a packed local date and time.
time_t TimeFromDosStamp(uint16_t date, uint16_t time);

struct DosDateTime {
  int month = 0, day = 0, year = 0, hour = 0, minute = 0;  // full four-digit year
};
DosDateTime UnpackDosStamp(uint16_t date, uint16_t time);

// The host file a listed entry stands for: its name in its folder, and the device and inode
// of what that name showed when it was listed (a link is known by what it points to).
struct HostFile {
  std::string name;
  uint64_t dev = 0, ino = 0;
  // When the file was made (nanoseconds; 0 where the file system does not say): an inode
  // number freed by a removal is soon given to the next new file.
  int64_t born = 0;
  bool operator==(const HostFile&) const = default;
};

// A file a search over a whole drive found.
struct FoundFile {
  std::string name;  // the DOS name, as the list shows it
  std::string path;  // from the drive's root, "\DOCS\README.TXT"
  uint64_t size = 0;
  HostFile host;
};

// One listed directory entry.
struct DirEntry {
  std::string dosName;        // CP437: the 8.3 name or its alias ("." and ".." as themselves)
  std::string hostName;       // the host file name, as stored on the host
  uint64_t dev = 0, ino = 0;  // 0 when the entry could not be looked at
  int64_t born = 0;           // the file's birth time in nanoseconds, 0 when not known
  uint8_t attr = 0;
  uint64_t size = 0;            // 0 for directories
  int64_t mtime = 0;            // host seconds since the epoch
  uint16_t date = 0, time = 0;  // packed DOS date and time (local)
};

// A directory search record. Copyable: copying one (SaveSearch) and putting the copy back
// (RestoreSearch) resumes the search where it stood, which recursive walks rely on.
struct SearchState;
struct DirSnapshot;
struct FolderNames;
struct HostAt;
enum class EntryType : uint8_t;
class FolderReadAhead;
struct LinkPlace;
class FileSearch {
 public:
  // Whether the record holds a current match.
  bool Positioned() const;

 private:
  friend class Dos;
  std::shared_ptr<SearchState> state_;
  size_t index_ = 0;
};

// A DOS path resolved to the host.
struct Resolved {
  // 0: the entry exists. 2: the last component does not exist but its directory does (hostPath
  // then names the file that a create would make: the directory's host path + the name as
  // given). 3: a directory on the way is missing (or the path is malformed or too long).
  // 15: no such drive. 21: the drive is not ready.
  int error = kPathNotFound;
  char drive = 0;        // 'A'..'Z'
  std::string hostPath;  // absolute host path
  std::string dosPath;   // canonical DOS form "C:\DIR\NAME" (DOS names of the listing)
  bool isDirectory = false;
};

struct DiskSpaceInfo {
  // Cluster counts are scaled to fit in 31 bits; bytes = clusters x sectors x bytes/sector.
  int64_t freeClusters = -1, totalClusters = -1;
  int64_t bytesPerSector = -1, sectorsPerCluster = -1;
  int64_t FreeBytes() const { return freeClusters * sectorsPerCluster * bytesPerSector; }
  int64_t TotalBytes() const { return totalClusters * sectorsPerCluster * bytesPerSector; }
};

struct SplitPathResult {
  char drive = 0;    // the drive letter as written (0 when none)
  int hasDrive = 0;  // 1 when a drive letter was found
  std::string dir;   // directory part ("\" for the root, "" when none)
  std::string name;  // name part
};
// Splits a DOS path: the name is what follows the last "\" or ":", the drive the letter before
// a ":", the directory what lies between the ":" (or the start) and the last "\" ("\" when
// that is the root; "" without a "\"). "C:\DOS\X.TXT" gives C, "\DOS", "X.TXT".
SplitPathResult SplitPath(std::string_view path);

// Whether a host name is one this program and its companions give the temporary files they
// write a new file under (a dot name, a prefix of their own, six random characters): never a
// user's file, so never listed.
bool IsProgramTemporary(std::string_view hostName);

struct AheadCopy;  // a file of CopyFiles copied ahead (copy_many.cpp)

class Dos {
 public:
  // The drive table, labels, floppy count and printer setting come from the configuration;
  // `config.path` is where labels are saved back ("" keeps them in memory only). The current
  // drive starts as the first hard drive (C: when mapped), each drive at its root.
  explicit Dos(const Config& config);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // ---- Searches: the list search ----
  int FindFirst(std::string_view pattern, int attrMask);
  int FindNext();
  // Like FindFirst with the directory bit, but only the directories (and "." and "..") come
  // back: what a tree walk needs, without reading the attributes of every file it passes.
  // FindNext continues it.
  int FindFirstDir(std::string_view pattern, int attrMask);
  // The subdirectories of the folder the list search reads (as FindFirstDir of "*.*" with
  // attribute 16 finds them there, without "." and ".."), without resolving its path again:
  // the second half of a tree walk's step. FindNext continues it; 18 when the list search
  // reads no folder.
  int FindSubdirectories();
  std::string FoundName() const;
  uint8_t FoundAttr() const;
  uint64_t FoundSize() const;  // 64 bits: a modern file can pass 4 GiB
  DosDateTime FoundDateTime() const;
  // The host file of the current match (empty when the search is not positioned).
  HostFile FoundHost() const;
  // The whole current match (empty entry when the search is not positioned).
  DirEntry FoundEntry() const;
  // Whether the current match is a folder ("." and ".." too), from the listing alone.
  bool FoundIsDir() const;
  // Looks at every match of the list search from the current one on (size, time and host
  // identity) at once, spread over several threads when there are many: a listing of a large
  // folder waits for a fraction of its stats. FoundSize, FoundHost and FoundEntry then cost no
  // host call. Attributes are still read one by one, when asked for.
  void LookAhead();
  // The host identity (device and inode) of the folder the list search reads, so that a tree
  // walk can tell a folder it reaches a second time through a link; false when it reads none.
  bool SearchedFolder(uint64_t& device, uint64_t& inode) const;
  // The matches of the list search just begun, when it is one for files of every attribute
  // (mask 7) in the folder whose DOS path is `dir` (ending with "\") during a tree walk that
  // reads ahead: put in `out` (empty before) as the search would give them one by one, made
  // ready by the thread that read the folder. False, with `out` left empty, when they are not to
  // be had so: the caller then goes through the search itself.
  bool TakeFoundAhead(const std::string& dir, std::vector<FoundFile>& out);
  void SaveSearch(FileSearch& out) const { out = listSearch_; }
  void RestoreSearch(const FileSearch& in) { listSearch_ = in; }
  // Number of matches, 0 when none, or the negated error number when the search fails with
  // anything other than 18. Uses a private record: the list search is untouched.
  int CountFiles(std::string_view pattern, int attrMask);

  // ---- The copy search (for the copy engine, independent of the list search) ----
  int FindFirst2(std::string_view pattern, int attrMask);
  int FindNext2();
  // Fills `name` with the current match's name and returns its length.
  int Found2Name(std::string& name) const;
  uint64_t Found2Size() const;

  // ---- Searches on a caller's own record (private records) ----
  int FindFirstIn(FileSearch& search, std::string_view pattern, int attrMask);
  int FindNextIn(FileSearch& search);
  static DirEntry EntryOf(const FileSearch& search);
  // The DOS name of the current match alone, without the look at the file that EntryOf takes.
  static std::string NameOf(const FileSearch& search);

  // ---- Files and directories ----
  // True when the file can be opened for reading (false for directories).
  bool FileExists(std::string_view path);
  int DeleteFile(std::string_view path);
  // DeleteFile of the host file `file` that `path` named when it was listed: kFileChanged (and
  // nothing removed) when the file standing there now is another. The file is set aside under
  // a name of the program's own and looked at there before it goes, so that another program
  // swapping another file in at that moment never has that one removed.
  int DeleteHostFile(std::string_view path, const HostFile& file);
  // Whether DeleteFile could remove the file now: 0, or 5 for a read-only file, a folder the
  // user may not change or a file system mounted read-only (and the error of a path that
  // names no file). Changes nothing.
  int CheckRemovable(std::string_view path);
  // Files only, also across directories of one drive (17 across drives, 5 when the target
  // exists).
  int RenameFile(std::string_view oldPath, std::string_view newPath);
  // The same into the DOS directory `dir` under the exact host name `hostName` (a move that
  // keeps a file's own long name): 5 when an entry of that host name is already there.
  int RenameFileAs(std::string_view oldPath, std::string_view dir, std::string_view hostName);
  // The same, but a regular file of that host name there (not read-only) is replaced in one
  // step, so that it stays whole until the new one stands in its place.
  int ReplaceFileAs(std::string_view oldPath, std::string_view dir, std::string_view hostName);
  // Plain names in the current directory, FCB name rules: -1 for a bad name.
  int RenameDirectory(std::string_view oldName, std::string_view newName);
  int MakeDir(std::string_view path);
  int RemoveDir(std::string_view path);
  int ChangeDir(std::string_view path);
  // True when the directory can be entered; the current drive and every directory are as they
  // were afterwards.
  bool DirExists(std::string_view path);
  // The attribute word, 0 when the call fails.
  int GetAttributes(std::string_view path);
  // Read-only, hidden, system and archive; failures are not reported.
  void SetAttributes(std::string_view path, int attr);
  // On any failure `month` is set to -1. Years 80..99 mean 1980..1999.
  void SetFileDateTime(std::string_view path, int& month, int day, int year, int hour, int minute,
                       int second);
  // Copies a file, time stamp kept, default attributes. The copy is written beside the target
  // and put in its place only when complete, so a failure (-1 disk full, a read error) leaves
  // neither a partial file nor a damaged old target. -2 empty source, -3 empty target, else 0
  // or the error number. copyProgress, when set, hears the bytes copied so far.
  int CopyFile(std::string_view source, std::string_view target);
  std::function<void(uint64_t bytesDone)> copyProgress;
  // CopyFile into the DOS directory `dir` under the exact host name `hostName` (a copy that
  // keeps a file's own long name); a file of that host name there is replaced as CopyFile
  // replaces one.
  int CopyFileAs(std::string_view source, std::string_view dir, std::string_view hostName);
  // CopyFileAs of the host file `file` that `source` named when it was listed: -4 when the
  // file standing there now is another or none (removed, renamed or replaced by another
  // program since it was last checked), told by the open file itself (its identity and birth),
  // so that no other file's bytes arrive. `copied`, when given, gets the size of what arrived.
  int CopyHostFileAs(std::string_view source, const HostFile& file, std::string_view dir,
                     std::string_view hostName, uint64_t* copied = nullptr);
  // COPY of a list of files: each pairs[i].first copied to pairs[i].second as CopyFile copies
  // it, with the same results in the same order. `before(i)` is heard at each pair's turn
  // (false skips the pair), `after(i, result)` once it is done (false stops the list). In a
  // Batch the data of new files in another folder is copied ahead on several threads into
  // nameless files; each is given its name only at its turn, so what stands under a name and
  // what is told come as if the files were copied one after the other.
  void CopyFiles(const std::vector<std::pair<std::string, std::string>>& pairs,
                 const std::function<bool(size_t)>& before,
                 const std::function<bool(size_t, int)>& after);
  static constexpr int kSourceChanged = -4;
  static constexpr int kFileChanged = kSourceChanged;
  // Puts a file on disk before the only other copy of it goes (the source of a move to
  // another drive, the file behind a safety copy, the files zapped after an archive was
  // made): its data and its entry in its folder (fdatasync of the file, fsync of the folder).
  // 0 when both are on disk, else the error number: the caller then keeps the other copy.
  int FlushFile(std::string_view path);
  // The same for everything written to a drive's file system (one syncfs), so that a batch
  // of many files pays for one flush rather than one per file.
  int FlushDrive(std::string_view drive);
  // Puts a folder's own entry in its parent on disk (and the folder's entries): a folder the
  // program has just made, before a file that must survive is kept in it.
  int FlushDir(std::string_view path);

  // One command over many files (COPY *.*, a tagged Copy or Move). While a Batch lives, what
  // the layer checked once stands for the rest of the command: each drive's folder is checked
  // once, a remembered listing once, and the folders its copies read and write stay open. Every
  // check that keeps a file safe is still made on each host call (the guarded open, links
  // followed only beneath the drive, a new file never put over one that appeared meanwhile);
  // what another program changes in a folder meanwhile is seen by the next command. Batches
  // nest: the outermost one counts.
  class Batch {
   public:
    explicit Batch(Dos& dos) : dos_(dos) { dos_.BeginBatch(); }
    ~Batch() { dos_.EndBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Dos& dos_;
  };

  // ---- Drives, directories and disks ----
  // Sets `out` to the current drive letter ("C").
  void GetDrive(std::string& out) const;
  char CurrentDrive() const { return static_cast<char>('A' + current_); }
  // Does nothing for an empty string or a drive that does not exist.
  void SetDrive(std::string_view drive);
  // The current directory of the current drive without drive and leading backslash ("" for
  // the root); returns its length.
  int GetCurrentDir(std::string& out);
  // The current directory of a drive with a leading backslash ("\" for the root); `length`
  // gets its length. Returns the error number.
  int GetDriveDir(std::string_view drive, std::string& out, int& length);
  // 0 ready, 1 a critical error other than not ready, 2 not ready, 3 no such drive.
  int DriveStatus(std::string_view drive);
  // Free bytes (64 bits), -1 for an invalid or unready drive.
  int64_t DiskFree(std::string_view drive);
  DiskSpaceInfo DiskSpace(std::string_view drive);
  // The label without the dot after its eighth character; 18 when the disk has none.
  int GetVolumeLabel(std::string_view drive, std::string& label, int& length);
  // Sets (or, when empty, removes) a drive's label and saves it into the configuration file.
  // Returns "" on success, else the reason.
  std::string SetVolumeLabel(std::string_view drive, std::string_view label);
  int FloppyCount() const;

  // ---- Printer ----
  // Sends the file to LPT1 byte for byte up to the first Ctrl-Z: 0 when all went out, -1 when
  // stopped by Ctrl-Break or a printer that stays busy, the negated status byte on a printer
  // error; a file that cannot be opened or read gives its error number.
  int PrintFile(std::string_view path);
  // The printer's status register: 223 when ready.
  int PrinterPortStatus();
  // Polled while printing: true when Ctrl-Break was pressed (set by the application).
  std::function<bool()> breakPressed;
  Printer& printer() { return *printer_; }
  void SetPrinter(std::unique_ptr<Printer> printer);

  // ---- Helpers for the command interpreter and the start-up ----
  // DOS path -> host path through the DOS names of the listings (in any case; a host name
  // that is not its own DOS name names nothing), jailed in the drive root.
  Resolved Resolve(std::string_view path);
  // Every listed entry of a directory ("." and ".." included below the root), in listing
  // order. Returns the error number.
  int ListDirectory(std::string_view dir, std::vector<DirEntry>& out);
  // Opens a DOS file with open(2) flags (O_CREAT creates it with the DOS name as given,
  // refused for a read-only file when writing). Returns the error number; `fd` gets the
  // descriptor.
  int OpenFile(std::string_view path, int flags, int& fd);
  // Whether the DOS path still names the host file `file`: the entry that holds its DOS name
  // has that host name, with the device and inode it had when listed. A file that another
  // program removed, renamed or replaced since is not the one listed. When it is, `size`
  // (when given) gets the file's size now, from the same look.
  bool IsHostFile(std::string_view path, const HostFile& file, uint64_t* size = nullptr);
  // The DOS path of a host path inside a mapped drive ("" when it lies on none).
  std::string DosPathOfHost(const std::string& hostPath);
  // The DOS name of the entry with the exact host name `hostName` in the DOS directory `dir`
  // ("" when there is none): cheaper than DosPathOfHost where the directory is known.
  std::string DosNameOf(std::string_view dir, std::string_view hostName);
  // The host folder of a drive letter ("" when unmapped).
  std::string DriveRoot(char drive) const;
  // Whether a drive letter exists in the table (mapped, or a floppy).
  bool DriveExists(char drive) const;
  // Sets the current drive and its directory from a DOS path "X:\DIR"; returns the error.
  int SetLocation(std::string_view path);
  // Forgets every remembered directory listing (after changes made behind the layer's back).
  void InvalidateCache();
  // A walk over a tree reads each folder once, and finds its way down through the same few
  // folders again and again. While it runs (on, then off when it ends): a folder read afresh
  // that holds no folders is not remembered (the walk never comes back to it), so the listings
  // of a whole drive do not pile up in memory; a remembered listing checked against its folder
  // once is trusted for the rest of the walk rather than checked at every step through it.
  // The listings that carry sizes looked at ahead are forgotten when the walk ends.
  void SetTreeWalk(bool on);
  // For the running tree walk of the current drive: the folders it will come to are read
  // ahead on other threads, with the sizes and identities of the files whose names match
  // `pattern` (what the walk searches each folder for). Ends with the walk.
  void ReadAhead(std::string_view pattern);
  // The run is over: what the layer remembers (listings, the names given in every folder
  // met) is left to the end of the process rather than freed entry by entry. The layer is not
  // to be used after it, only destroyed.
  void EndOfRun();
  // Tells the layer that the program itself created, replaced, renamed or removed the host
  // entry at `hostPath` (a companion that writes host files directly, say): the remembered
  // listing of its folder is brought up to date instead of being read again, and the DOS
  // names of the other entries stay as they were.
  void NoteHostChange(const std::string& hostPath);
  // The same for a regular file the program has just written at `hostPath` and given its
  // name: in a Batch whose listing of the folder was checked, it is noted without a look.
  void NoteHostFileWritten(const std::string& hostPath);
  // Whether a file may be written at a resolved path: 0 for a missing entry with nothing at
  // all standing at its host path (no link that names nothing or leaves the drive, no device
  // or FIFO left out of the listing) and for a regular file that is not read-only (the one
  // rule for every writer, also as root); else 5 (access denied), or the error of a way to it
  // that is missing or leaves the drive. Looks from the drive's folder, never by host path.
  int CheckWriteTarget(const Resolved& target);

 private:
  struct Drive {
    std::string root;           // host directory, "" when unmapped
    std::string label;          // CP437
    std::string currentDir;     // DOS names joined with "\", no leading backslash
    bool linksOutside = false;  // links to places outside the root are followed
    std::string realRoot;       // the root with its links resolved, found when first needed
    int rootFd = -1;            // the root's folder, every host call's starting point
    uint64_t rootDev = 0, rootIno = 0;
    uint32_t checkedInBatch = 0, rootInBatch = 0;  // the batch that last checked the folder
  };
  struct CriticalScope;
  // A DOS path taken apart: drive index and the absolute list of DOS components.
  struct Parsed {
    int drive = 0;
    std::vector<std::string> parts;
  };

  int DriveIndex(std::string_view drive) const;  // 0..25, or -1 when not a letter
  int CheckDrive(int index, bool probe = true);  // 0, 15, or 19 + code (recorded)
  int Critical(int code);                        // records a critical error: 19 + code
  int HostError(int err, bool missingIsPath = false);
  int Finish(int err) const;
  int Parse(std::string_view path, Parsed& out, bool lastIsPattern = false);
  int ResolveParsed(const Parsed& p, size_t depth, std::string& host, std::string& dosPath);
  Resolved ResolveInternal(std::string_view path);
  int Search(FileSearch& search, std::string_view pattern, int attrMask, bool dirsOnly = false);
  static uint64_t SizeOf(const FileSearch& search);
  int Next(FileSearch& search);
  // The listing of a host folder of a drive, remembered or read now. `keepFd` (when given
  // and not yet open) receives the descriptor of a folder read now instead of its being
  // closed.
  std::shared_ptr<const DirSnapshot> Snapshot(int drive, const std::string& hostDir, int& err,
                                              int* keepFd = nullptr);
  std::shared_ptr<DirSnapshot> ReadSnapshot(int drive, const std::string& hostDir,
                                            const std::string& jail, int& err, int* keepFd);
  // Where a folder of a drive lies below the drive's folder, and how links there are followed;
  // false when it lies outside it or the drive is not there.
  bool PlaceOf(int drive, const std::string& hostDir, LinkPlace& place);
  // Opens a folder of a drive (open(2) `flags`), walked to from the drive's folder as every
  // changing call walks: -1 with the DOS error in `err` when it is not there or not to be had.
  int OpenFolder(int drive, const std::string& hostDir, int flags, LinkPlace& place, int& err);
  // The DOS names given out in a host folder so far (made on first use).
  std::shared_ptr<FolderNames> NamesOf(const std::string& hostDir);
  // The listing itself, or when the program's own changes were noted in it, the folder read
  // once more with the DOS names kept (for searches that list it whole).
  std::shared_ptr<const DirSnapshot> Verified(std::shared_ptr<const DirSnapshot> snap, int* keepFd);
  // The real root that links of a drive must stay inside; "" when they may leave it.
  std::string Jail(int drive);
  void Forget(const std::string& hostPath);  // NoteHostChange
  // The descriptor of a drive's folder (opened again when the folder was replaced); -1 with
  // the error recorded when the drive is not ready.
  int RootFd(int drive);
  // The folder and name of a resolved path's host entry, walked from the drive's folder (see
  // WalkBeneath); 0 or the DOS error (5 for a way out of the drive or through a link that
  // names nothing).
  int At(const Resolved& r, bool followLast, HostAt& out);
  // A path that must name a file (not a folder), resolved into `r` and walked into `at`:
  // 0, the error of resolving or walking it, or 5 for a folder.
  int FileAt(std::string_view path, bool followLast, Resolved& r, HostAt& at);
  // Renames one entry to a missing one, both walked from the drive's folder.
  int RenameAt(const Resolved& from, const Resolved& to);
  // The entry of the exact host name `hostName` in the DOS directory `dir`, resolved as a
  // file path would be (error 0 when it is listed there, 2 when not); returns 0 or the error.
  int ResolveHostTarget(std::string_view dir, std::string_view hostName, Resolved& out);
  int CopyInto(std::string_view source, const Resolved& to, const HostFile* expected = nullptr,
               uint64_t* copied = nullptr);
  // The source of a copy opened (the guarded open) into `in` with its stat (and its birth
  // time, when `born` is given).
  int OpenSource(const Resolved& from, int& in, struct stat& st, int64_t* born = nullptr);
  // The copy of the open file `in` to the missing entry `to`, made without a name and given
  // one only when whole; sets `retry` (and returns 0) when this way is not to be had and the
  // copy is to be made as a replacement is.
  int CopyToNew(int in, const struct stat& st, const Resolved& to, bool& retry);
  // A copy of CopyFiles that is made ahead (copy_many.cpp): planned here, its data copied on
  // any thread, named here at its turn (0, the error, or 1 to copy it the ordinary way).
  bool PlanAhead(const std::string& source, const std::string& target, AheadCopy& job,
                 std::pair<int, int>& lastFolders, bool& apart);
  int NameAhead(AheadCopy& job);
  // The copy that replaces what stands at `to` (or that goes where the way above is missing).
  int CopyReplacing(int in, const struct stat& st, const Resolved& to);
  // The folder that holds the entry `r` (not following a link standing at it) and the entry's
  // name there: `dirFd` is `owned`'s or, in a batch, one the batch keeps open. `fresh` tells
  // whether the folder was opened now rather than kept.
  int FolderOf(const Resolved& r, HostAt& owned, int& dirFd, bool& fresh);
  // In a batch, the folder of `r` that the batch keeps open (opened and kept now when there is
  // room) and the entry's name there; -1 outside a batch or when the folder is not kept.
  int BatchFolderOf(const Resolved& r, std::string& name);
  void BeginBatch();
  void EndBatch();
  // The program's own change at `hostPath`: `made`, when given, is what now stands there (a
  // file it has just written), which need not be looked at again.
  void NoteChange(const std::string& hostPath, const EntryType* made);
  // Clears a folder of copies left half-made by a run that was killed (once per folder and
  // run): what this program names its temporaries, older than this run and held by no one.
  void CleanStaleTemporaries(int dirFd);
  int ChangeDirInternal(std::string_view path);

  std::array<Drive, 26> drives_;
  int current_ = 2;
  int floppyCount_ = 2;
  std::string configPath_;
  FileSearch listSearch_, copySearch_;
  int critical_ = -1;  // the recorded critical-error code of the running operation
  int criticalDepth_ = 0;
  bool treeWalk_ = false;
  uint32_t walkNumber_ = 0;  // the running walk, or the last one
  bool noAtime_ = true;      // folders are read without noting access times while the host allows
  std::unordered_map<std::string, std::shared_ptr<DirSnapshot>> cache_;
  // The DOS names given out in each host folder during the run, by host path.
  std::unordered_map<std::string, std::shared_ptr<FolderNames>> names_;
  std::unique_ptr<std::mutex> namesLock_ = std::make_unique<std::mutex>();  // for the read-ahead
  std::shared_ptr<FolderReadAhead> readAhead_;  // while a tree walk reads ahead
  timespec startedAt_{};  // when this run began: older temporaries are not its own
  std::unordered_map<uint64_t, std::vector<uint64_t>> cleanedFolders_;  // device -> inodes
  int batchDepth_ = 0;
  uint32_t batchNumber_ = 0;  // the running batch, or the last one
  // The folders written into during the running batch: host path -> descriptor (O_PATH).
  std::unordered_map<std::string, int> batchFolders_;
  std::unique_ptr<Printer> printer_;
};

}  // namespace dos
