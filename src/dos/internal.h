#pragma once
// What the DOS layer's source files share: directory snapshots, search states and the host
// file helpers. Not for use outside src/dos/.

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/dos.h"

namespace dos {

enum class EntryType : uint8_t { kFile, kDir };

// The names of one host directory: the listed entries in listing order (sorted host names)
// with their DOS names. Sizes and attributes are not part of it: they are read when asked for.
// The host names are views into one block of text owned by the snapshot, each followed by a
// NUL (HostCStr), so a listing costs a few allocations rather than some per entry; a
// snapshot is therefore neither copied nor moved.
struct DirSnapshot {
  DirSnapshot() = default;
  DirSnapshot(const DirSnapshot&) = delete;
  DirSnapshot& operator=(const DirSnapshot&) = delete;

  std::string hostDir;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  bool reusable = false;  // taken long enough after the last change to be trusted later
  std::string hostText;   // the host names, each NUL-terminated, in the order read
  std::vector<std::string_view> hostNames;
  std::vector<std::string> dosNames;  // at most 12 characters: kept inside each string
  std::vector<EntryType> types;

  size_t size() const { return hostNames.size(); }
  // The host name of entry `i` as a C string, for the host calls.
  const char* HostCStr(size_t i) const { return hostNames[i].data(); }
  // DOS name -> index, and upper-cased CP437 host name -> index.
  mutable std::unordered_map<std::string, uint32_t> byDos, byHost;
  mutable bool mapsBuilt = false;

  // Index of an entry by DOS name or (case-insensitively) host name; -1 when none.
  int Find(std::string_view dosName) const;
};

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
  std::vector<Candidate> candidates;

  std::string_view NameOf(const Candidate& c) const;
  bool IsDir(const Candidate& c) const;
  // Whether the candidate's hidden, system and directory bits are all in the mask.
  bool Passes(Candidate& c);
  void Stat(Candidate& c);
  uint8_t XattrBits(Candidate& c);
  uint8_t Attr(Candidate& c);
  DirEntry Entry(Candidate& c);
};

// Records the critical error of the outermost running operation (nested calls share it).
struct Dos::CriticalScope {
  explicit CriticalScope(Dos& d) : dos(d) {
    if (dos.criticalDepth_++ == 0) dos.critical_ = -1;
  }
  ~CriticalScope() { --dos.criticalDepth_; }
  Dos& dos;
};

// Hidden, system and archive bits kept in the host file's extended attribute (0 when it has
// none or the file system keeps none).
uint8_t ReadAttrXattr(const std::string& hostPath);
// Writes them (removes the attribute when the bits are 0); errors are ignored.
void WriteAttrXattr(const std::string& hostPath, uint8_t bits);
// Attribute byte of a host entry from its stat, name and extended-attribute bits.
uint8_t AttrFromHost(const struct stat& st, std::string_view hostName, uint8_t xattrBits);

}  // namespace dos
