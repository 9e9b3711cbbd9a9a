#pragma once
// What the DOS layer's source files share: directory snapshots, search states and the host
// file helpers. Not for use outside src/dos/.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dos/dos.h"
#include "dos/names.h"

namespace dos {

// kGone: an entry the program itself removed since the listing was read.
enum class EntryType : uint8_t { kFile, kDir, kGone };

// The DOS names one host folder's entries were given during this run, kept apart from its
// listings (which are read again and forgotten): a name stays with its host name for the whole
// run while the file is there. The name of a file that has gone is held, given to no other
// alias (a list read before may still show it, and the file may come back under it), in two
// generations: when the newer has grown as large as the folder (and past a floor), the older
// is forgotten. So the memory stays about the size of the folder's own entries however many
// files come and go in a run.
struct FolderNames {
  GivenNames byHost;                      // host name -> DOS name, where the two differ
  GivenNames gone, goneBefore;            // the same for files that have gone, newer and older
  std::unordered_set<std::string> given;  // every DOS name of the three
  // Remembers the name of an entry added to a listing.
  void Keep(std::string_view hostName, const std::string& dosName);
  // The DOS names of the folder read afresh (host names in listing order), remembered.
  std::vector<std::string> NameListing(const std::vector<std::string_view>& hostNames);

 private:
  void Back(std::string_view hostName);
};

// The names of one host directory: the listed entries in listing order (sorted host names)
// with their DOS names. Sizes and attributes are not part of it: they are read when asked for.
// The host names are views into one block of text owned by the snapshot, each followed by a
// NUL (HostCStr), so a listing costs a few allocations rather than some per entry; a
// snapshot is therefore neither copied nor moved.
//
// What the program itself creates, renames and removes in the directory is noted in its
// snapshot rather than read again: a new entry is appended (with a DOS name that no entry has,
// so the names of the others stay as they were), a removed one is marked kGone. Indices stay
// valid, so searches that hold the snapshot go on; ForEachInOrder gives the listing order.
// What a stat of an entry tells a search, taken ahead of the search (FolderReadAhead).
struct EntryStat {
  bool have = false, ok = false;
  mode_t mode = 0;
  uint64_t size = 0;  // 0 for a folder
  int64_t mtime = 0;
  uint64_t dev = 0, ino = 0;
  int64_t born = 0;
  bool haveXattr = false;  // and the bits of its extended attribute (a folder's)
  uint8_t xattrBits = 0;
};

struct DirSnapshot {
  DirSnapshot() = default;
  DirSnapshot(const DirSnapshot&) = delete;
  DirSnapshot& operator=(const DirSnapshot&) = delete;

  std::string hostDir;
  int drive = -1;    // of the drive table
  std::string jail;  // the real drive root links must stay inside ("" when they may leave it)
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  bool reusable = false;  // taken long enough after the last change to be trusted later
  // Kept up to date by the program's own changes (or read right after one): trusted for
  // lookups, read once more before it is listed whole.
  bool unverified = false;
  uint32_t checkedInWalk = 0;         // the tree walk that last checked it against its folder
  uint32_t checkedInBatch = 0;        // the same for a batch (Dos::Batch)
  std::string hostText;               // the host names, each NUL-terminated, in the order read
  std::deque<std::string> addedText;  // the names of appended entries (they never move)
  std::vector<std::string_view> hostNames;
  std::vector<std::string> dosNames;  // at most 12 characters: kept inside each string
  std::vector<EntryType> types;
  uint32_t sortedCount = 0;  // entries [0, sortedCount) are in listing order; later ones appended
  std::vector<EntryStat> looked;  // by entry, when some were looked at as the folder was read
  // Made by a thread reading ahead for a tree walk: the files matching `aheadFcb` as a search
  // for files of every attribute gives them, each named with `aheadDir` (the folder's DOS path)
  // before its name. Handed over once, to the walk's search of the folder.
  std::string aheadFcb, aheadDir;
  mutable std::vector<FoundFile> aheadFound;
  mutable bool aheadReady = false;
  bool anyGone = false;

  size_t size() const { return hostNames.size(); }
  // The host name of entry `i` as a C string, for the host calls.
  const char* HostCStr(size_t i) const { return hostNames[i].data(); }
  // DOS name -> index.
  mutable std::unordered_map<std::string, uint32_t> byDos;
  mutable bool mapsBuilt = false;
  // Exact host name -> index, built when first needed.
  mutable std::unordered_map<std::string_view, uint32_t> byExact;
  mutable bool exactBuilt = false;
  // The next alias number to try for a base and extension (appended entries).
  std::unordered_map<std::string, int> nextAlias;
  // The names given out in this folder during the run (shared by its listings).
  std::shared_ptr<FolderNames> names;

  // Index of the live entry holding a DOS name (in any case); -1 when none: a host name is
  // no DOS name, and a name no entry holds names nothing. A trailing dot ("XYZ.") names the
  // entry without an extension.
  int Find(std::string_view dosName) const;
  // Index of a live entry by its exact host name; -1 when none.
  int FindHost(std::string_view hostName) const;
  // Calls f(index) for every live entry in listing order.
  template <typename F>
  void ForEachInOrder(F&& f) const;

  // Appends a new entry (its DOS name chosen among the free ones) and returns its index.
  uint32_t Append(std::string_view hostName, EntryType type);
  // Marks an entry removed.
  void Remove(uint32_t index);

 private:
  void BuildMaps() const;
  void BuildExact() const;
  std::vector<uint32_t> AppendedInOrder() const;
};

template <typename F>
void DirSnapshot::ForEachInOrder(F&& f) const {
  auto live = [&](uint32_t i) {
    if (types[i] != EntryType::kGone) f(i);
  };
  if (sortedCount == hostNames.size()) {
    for (uint32_t i = 0; i < sortedCount; ++i) live(i);
    return;
  }
  const std::vector<uint32_t> added = AppendedInOrder();
  uint32_t i = 0;
  for (uint32_t a : added) {
    for (; i < sortedCount && hostNames[i] < hostNames[a]; ++i) live(i);
    live(a);
  }
  for (; i < sortedCount; ++i) live(i);
}

// One directory search: the candidates whose names match, filtered by attributes as the search
// moves on. Shared by the copies of a FileSearch, so details read lazily are read once. Sizes
// and times cost one stat of the entry, attributes also a read of its extended attribute; a
// search that is only asked for names costs neither.
struct SearchState {
  static constexpr int32_t kDot = -1, kDotDot = -2, kLabel = -3;
  struct Candidate {
    explicit Candidate(int32_t i) : index(i) {}
    int32_t index = 0;  // into the snapshot, or kDot, kDotDot, kLabel
    bool haveXattr = false, haveStat = false, statOk = false;
    uint8_t xattrBits = 0;
    mode_t mode = 0;
    uint64_t size = 0;
    int64_t mtime = 0;
    uint64_t dev = 0, ino = 0;
    int64_t born = 0;
  };
  SearchState() = default;
  SearchState(const SearchState&) = delete;
  SearchState& operator=(const SearchState&) = delete;
  ~SearchState();

  std::shared_ptr<const DirSnapshot> dir;  // null for a label search
  std::string hostDir, dosDir, dotDotHost;
  std::string labelName;  // the label as a search returns it (dot after the eighth character)
  int dirFd = -1;         // opened on the first stat
  int attrMask = 0;
  std::string fcb;  // the pattern of a search with wildcards, in its 11-character form
  std::vector<Candidate> candidates;

  std::string_view NameOf(const Candidate& c) const;
  bool IsDir(const Candidate& c) const;
  // Whether the candidate's hidden, system and directory bits are all in the mask.
  bool Passes(Candidate& c);
  void Stat(Candidate& c);
  // Stat of the candidates from `first` on, on several threads when there are many.
  void StatFrom(size_t first);
  uint8_t XattrBits(Candidate& c);
  uint8_t Attr(Candidate& c);
  DirEntry Entry(Candidate& c);
  HostFile Host(Candidate& c);
};

// Records the critical error of the outermost running operation (nested calls share it).
struct Dos::CriticalScope {
  explicit CriticalScope(Dos& d) : dos(d) {
    if (dos.criticalDepth_++ == 0) dos.critical_ = -1;
  }
  ~CriticalScope() { --dos.criticalDepth_; }
  Dos& dos;
};

// The folder of a host path ("/" for an entry of the root).
// A fresh name of the program's own temporary pattern (never listed; a stale one is cleaned
// up when its folder is next written).
std::string NewTemporaryName();

inline std::string ParentHost(const std::string& host) {
  size_t slash = host.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

// Hidden, system and archive bits kept in the host file's extended attribute (0 when it has
// none or the file system keeps none); for a directory also its read-only bit.
uint8_t ReadAttrXattr(const std::string& hostPath);
// The same for the entry `name` of the open folder `dirFd` (the host path for where the
// relative read is not to be had).
uint8_t ReadAttrXattrAt(int dirFd, const char* name, const std::string& hostPath);
// Writes them through a descriptor of the entry (removes the attribute when the bits are 0);
// errors are ignored.
void WriteAttrXattrFd(int fd, uint8_t bits);
// Attribute byte of a host entry from its stat, name and extended-attribute bits. A
// directory's attributes come from its extended attribute alone: neither a dot name nor its
// mode bits make it hidden or read-only.
uint8_t AttrFromHost(const struct stat& st, std::string_view hostName, uint8_t xattrBits);

// The stat of `name` in the folder `dirFd` (links followed) with the file's birth time in
// nanoseconds (0 where the file system keeps none). False when the file cannot be looked at.
// `flags` are statx's (AT_EMPTY_PATH with "" for the open file `dirFd` itself).
bool StatBorn(int dirFd, const char* name, struct stat& st, int64_t& born, int flags = 0);

// The file copy's pieces (copy_file.cpp). Whether an errno says the disk is full.
bool IsDiskFull(int err);
// Whether a failed mode or time change says only that the file system keeps no such thing.
bool CannotHoldMetadata(int err);
// Copies the open file `in` (of stat `st`) to `out`, holes kept; 0 or the errno.
int CopyData(int in, int out, const struct stat& st, const std::function<void(uint64_t)>& progress);

// Closes a descriptor at the end of a scope.
struct Fd {
  int fd = -1;
  ~Fd() { Close(); }
  int Close() {
    int rc = fd >= 0 ? close(fd) : 0;
    fd = -1;
    return rc;
  }
};

// Copies the open file `in` (of stat `st`) into a new file without a name in the folder
// `dirFd`, left open in `out`: its data, its time and its permission bits through the umask.
// 0 or the errno; `unsupported` tells that the folder's file system makes no such files.
int MakeNamelessCopy(int in, const struct stat& st, int dirFd,
                     const std::function<void(uint64_t)>& progress, Fd& out, bool& unsupported);

}  // namespace dos
