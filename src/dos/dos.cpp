// The drive table, DOS paths and their host counterparts, directory listings and searches.

#include "dos/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dos/host_walk.h"
#include "dos/internal.h"
#include "dos/names.h"
#include "dos/printer.h"
#include "dos/read_ahead.h"
#include "platform/kept_until_exit.h"
#include "platform/work_pool.h"

namespace dos {
namespace {

// A listing taken less than this long after its directory last changed is not reused: a
// change in the same tick of the file system's clock would go unnoticed. Stamps in whole
// seconds (or FAT's two) call for the long wait; nanosecond stamps tick with the kernel's
// coarse clock, a few milliseconds.
constexpr int64_t kRacyNs = 2'000'000'000;
constexpr int64_t kRacyFineNs = 50'000'000;

int64_t RacyWindow(const timespec& mtime, const timespec& ctime) {
  return mtime.tv_nsec == 0 && ctime.tv_nsec == 0 ? kRacyNs : kRacyFineNs;
}
// Listings kept for reuse; past this the memory is given back.
constexpr size_t kCacheLimit = 4096;

int64_t Ns(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return Ns(t);
}

bool SameStamp(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// A name that can be given to a new host entry: no wildcards, separators or characters DOS
// forbids in any file name.
bool CreatableName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    auto c = static_cast<uint8_t>(ch);
    if (c < 0x20 || std::string_view("*?\"<>|:\\/").find(ch) != std::string_view::npos)
      return false;
  }
  return true;
}

// One listed entry as read, before sorting: where its name lies in the listing's text, and
// its first eight bytes as a number that sorts as they do (most comparisons end there).
struct ReadEntry {
  uint64_t prefix = 0;
  uint32_t offset = 0, length = 0;
  EntryType type = EntryType::kFile;
};

uint64_t SortPrefix(const char* name, size_t length) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) key = key << 8 | (i < length ? static_cast<uint8_t>(name[i]) : 0);
  return key;
}

}  // namespace

// How the links of a folder being listed are followed: from the drive's folder `rootFd`, the
// folder being `rel` below it, by the drive's walk rules (no jails: wherever they lead). With
// jails but no descriptor (-1), a link is not looked at (EAGAIN).
struct LinkPlace {
  int rootFd = -1;
  std::string rel;
  WalkRules rules;
};

namespace {

// Whether an entry of a folder is listed, and as what: regular files and folders are; a link
// is listed as what it points to, unless it points nowhere or (with the drive's walk rules) out
// of the drive; special files are not. `dtype` is the entry's type as the folder read gave it
// (DT_UNKNOWN to look). A link is followed from the drive's folder, as every other call walks.
// False with errno 0 or ENOENT for an entry that is not listed, another errno when it could not
// be looked at.
bool ClassifyAt(int dirFd, const LinkPlace& place, const char* name, unsigned char dtype,
                EntryType& type) {
  struct stat st {};
  if (dtype == DT_UNKNOWN) {
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    dtype = S_ISLNK(st.st_mode)   ? DT_LNK
            : S_ISDIR(st.st_mode) ? DT_DIR
            : S_ISREG(st.st_mode) ? DT_REG
                                  : DT_UNKNOWN;
  }
  if (dtype == DT_LNK) {
    if (place.rules.jails.empty()) {
      if (fstatat(dirFd, name, &st, 0) != 0) return false;
    } else if (place.rootFd < 0) {
      errno = EAGAIN;
      return false;
    } else {
      HostAt at;
      const int err = WalkBeneath(place.rootFd, place.rules,
                                  place.rel.empty() ? name : place.rel + "/" + name, true, at);
      if (err != 0) {
        errno = err == EXDEV || err == ELOOP ? 0 : err;  // out of the drive, or nowhere
        return false;
      }
      if (fstatat(at.dir.fd, at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    }
    dtype = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
  }
  if (dtype != DT_REG && dtype != DT_DIR) return false;
  type = dtype == DT_DIR ? EntryType::kDir : EntryType::kFile;
  return true;
}

// Reads the entries of an open folder: each listed name (ClassifyAt) is appended to `text`
// with its NUL, its place to `out`; "." and ".." are left out. Returns 0, or the errno of a
// failed read.
int ReadEntries(int fd, const LinkPlace& place, std::string& text, std::vector<ReadEntry>& out) {
  alignas(dirent64) char buf[32768];
  for (;;) {
    ssize_t n = getdents64(fd, buf, sizeof buf);
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t off = 0; off < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buf + off);
      off += e->d_reclen;
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      if (name[0] == '.' && IsProgramTemporary(name)) continue;
      EntryType type = EntryType::kFile;
      if (e->d_type == DT_REG)
        type = EntryType::kFile;
      else if (e->d_type == DT_DIR)
        type = EntryType::kDir;
      else if (!ClassifyAt(fd, place, name, e->d_type, type))
        continue;
      size_t length = std::strlen(name);
      out.push_back({SortPrefix(name, length), static_cast<uint32_t>(text.size()),
                     static_cast<uint32_t>(length), type});
      text.append(name, length + 1);
    }
  }
}

}  // namespace

// ---- Snapshots ----

// However small a folder, this many names of files that went are held before the older
// ones are forgotten.
constexpr size_t kHeldAtLeast = 256;

void FolderNames::Back(std::string_view hostName) {
  for (GivenNames* held : {&gone, &goneBefore})
    if (auto it = held->find(hostName); it != held->end()) held->erase(it);
}

void FolderNames::Keep(std::string_view hostName, const std::string& dosName) {
  // A host name that is its own DOS name gets it again from any listing.
  if (hostName == dosName) return;
  Back(hostName);
  auto [it, added] = byHost.try_emplace(std::string(hostName), dosName);
  if (added || it->second != dosName) {
    it->second = dosName;
    given.insert(dosName);
  }
}

std::vector<std::string> FolderNames::NameListing(const std::vector<std::string_view>& hostNames) {
  std::vector<std::string> names = MakeDosNames(hostNames, byHost, {&gone, &goneBefore});
  GivenNames present;
  present.reserve(byHost.size());
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (hostNames[i] == names[i]) continue;
    // The names of files still there move over without being copied.
    if (auto it = byHost.find(hostNames[i]); it != byHost.end()) {
      auto node = byHost.extract(it);
      if (node.mapped() != names[i]) given.insert(names[i]);
      node.mapped() = names[i];
      present.insert(std::move(node));
    } else {
      Back(hostNames[i]);
      present.try_emplace(std::string(hostNames[i]), names[i]);
      given.insert(names[i]);
    }
  }
  // What this reading missed has gone.
  gone.merge(byHost);
  for (auto& [host, dos] : byHost) gone[host] = std::move(dos);  // gone once before as well
  byHost = std::move(present);
  if (gone.size() >= std::max(kHeldAtLeast, byHost.size())) {
    goneBefore = std::move(gone);
    gone = GivenNames{};
    given.clear();
    for (const GivenNames* kept : {&byHost, &goneBefore})
      for (const auto& [host, dos] : *kept) given.insert(dos);
  }
  return names;
}

void DirSnapshot::BuildMaps() const {
  if (mapsBuilt) return;
  // The maps are built by the first lookup: a listing that is only searched with wildcards
  // never needs them.
  byDos.reserve(dosNames.size());
  for (uint32_t i = 0; i < dosNames.size(); ++i)
    if (types[i] != EntryType::kGone) byDos.emplace(dosNames[i], i);
  mapsBuilt = true;
}

void DirSnapshot::BuildExact() const {
  if (exactBuilt) return;
  byExact.reserve(hostNames.size());
  for (uint32_t i = 0; i < hostNames.size(); ++i)
    if (types[i] != EntryType::kGone) byExact.emplace(hostNames[i], i);
  exactBuilt = true;
}

int DirSnapshot::Find(std::string_view dosName) const {
  BuildMaps();
  // "XYZ." is the name XYZ without an extension, as DOS reads it.
  if (dosName.size() > 1 && dosName.back() == '.' && dosName != "..") dosName.remove_suffix(1);
  std::string key = UpperDos(dosName);
  if (auto it = byDos.find(key); it != byDos.end()) return static_cast<int>(it->second);
  return -1;
}

int DirSnapshot::FindHost(std::string_view hostName) const {
  BuildExact();
  auto it = byExact.find(hostName);
  return it == byExact.end() ? -1 : static_cast<int>(it->second);
}

std::vector<uint32_t> DirSnapshot::AppendedInOrder() const {
  std::vector<uint32_t> added;
  for (auto i = sortedCount; i < hostNames.size(); ++i) added.push_back(i);
  std::sort(added.begin(), added.end(),
            [this](uint32_t a, uint32_t b) { return hostNames[a] < hostNames[b]; });
  return added;
}

uint32_t DirSnapshot::Append(std::string_view hostName, EntryType type) {
  BuildMaps();
  BuildExact();
  const std::string& text = addedText.emplace_back(hostName);
  auto index = static_cast<uint32_t>(hostNames.size());
  std::string dos;
  if (names) {
    // A file that is back takes the name it had again.
    for (const GivenNames* before : {&names->byHost, &names->gone, &names->goneBefore}) {
      auto it = before->find(text);
      if (dos.empty() && it != before->end() && !byDos.count(it->second)) dos = it->second;
    }
  }
  if (dos.empty()) {
    // Its own name when free; else an alias no entry holds and none was given before.
    std::string own = NewDosName(
        text, [this](const std::string& n) { return byDos.count(n) != 0; }, nextAlias);
    const bool alias = own != UpperDos(Utf8ToCp437(text)) || !IsValid83(own);
    if (alias && names && names->given.count(own)) {
      dos = NewDosName(
          text,
          [this](const std::string& n) { return byDos.count(n) != 0 || names->given.count(n); },
          nextAlias);
    } else {
      dos = std::move(own);
    }
  }
  if (names) names->Keep(text, dos);
  hostNames.push_back(text);
  types.push_back(type);
  byDos.emplace(dos, index);
  dosNames.push_back(std::move(dos));
  byExact.emplace(hostNames.back(), index);
  return index;
}

void DirSnapshot::Remove(uint32_t index) {
  BuildMaps();
  BuildExact();
  auto drop = [index](auto& map, const auto& key) {
    auto it = map.find(key);
    if (it != map.end() && it->second == index) map.erase(it);
  };
  drop(byDos, dosNames[index]);
  drop(byExact, hostNames[index]);
  types[index] = EntryType::kGone;
  anyGone = true;
}

std::string Dos::Jail(int drive) {
  Drive& d = drives_[drive];
  if (d.linksOutside || d.root.empty()) return "";
  if (d.realRoot.empty()) {
    char* real = realpath(d.root.c_str(), nullptr);
    if (real) d.realRoot = real;
    free(real);
  }
  // A root that cannot be resolved now admits no link at all.
  return d.realRoot.empty() ? d.root : d.realRoot;
}

std::shared_ptr<FolderNames> Dos::NamesOf(const std::string& hostDir) {
  std::lock_guard<std::mutex> lock(*namesLock_);
  std::shared_ptr<FolderNames>& names = names_[hostDir];
  if (!names) names = std::make_shared<FolderNames>();
  return names;
}

namespace {

// A folder's listing read from its open descriptor: its entries sorted, with DOS names given
// by `names` (what was given in it before). It touches only what it is handed, so that folders
// can be read on several threads. Null, with the errno in `readErr`, when it cannot be read.
std::shared_ptr<DirSnapshot> ListFolder(int fd, const std::string& hostDir, const std::string& jail,
                                        const LinkPlace& place, std::shared_ptr<FolderNames> names,
                                        int& readErr) {
  struct stat st {};
  fstat(fd, &st);
  int64_t takenAt = NowNs();
  auto snap = std::make_shared<DirSnapshot>();
  std::vector<ReadEntry> found;
  if ((readErr = ReadEntries(fd, place, snap->hostText, found)) != 0) return nullptr;

  const std::string& text = snap->hostText;
  auto nameOf = [&text](const ReadEntry& e) {
    return std::string_view(text.data() + e.offset, e.length);
  };
  // Listing order is byte order of the host names.
  std::sort(found.begin(), found.end(), [&](const ReadEntry& a, const ReadEntry& b) {
    return a.prefix != b.prefix ? a.prefix < b.prefix : nameOf(a) < nameOf(b);
  });
  snap->hostDir = hostDir;
  snap->jail = jail;
  snap->dev = st.st_dev;
  snap->ino = st.st_ino;
  snap->mtime = st.st_mtim;
  snap->ctime = st.st_ctim;
  snap->reusable =
      takenAt - std::max(Ns(st.st_mtim), Ns(st.st_ctim)) > RacyWindow(st.st_mtim, st.st_ctim);
  snap->hostNames.reserve(found.size());
  snap->types.reserve(found.size());
  for (const ReadEntry& e : found) {
    snap->hostNames.push_back(nameOf(e));
    snap->types.push_back(e.type);
  }
  snap->sortedCount = static_cast<uint32_t>(found.size());
  snap->names = std::move(names);
  snap->dosNames = snap->names->NameListing(snap->hostNames);
  return snap;
}

EntryStat LookAt(int dirFd, const char* name) {
  EntryStat e;
  e.have = true;
  struct stat st {};
  e.ok = StatBorn(dirFd, name, st, e.born);
  if (!e.ok) return e;
  e.mode = st.st_mode;
  e.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  e.mtime = st.st_mtim.tv_sec;
  e.dev = static_cast<uint64_t>(st.st_dev);
  e.ino = static_cast<uint64_t>(st.st_ino);
  return e;
}

// Where the host folder `hostDir` lies below a drive's folder `root`, as a path relative to it
// ("" for the drive's folder itself); false when it lies outside it.
bool RelativeToRoot(const std::string& root, const std::string& hostDir, std::string& rel) {
  if (hostDir.compare(0, root.size(), root) != 0 ||
      (hostDir.size() > root.size() && root != "/" && hostDir[root.size()] != '/'))
    return false;
  rel = hostDir.substr(root.size());
  while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
  return true;
}

// A folder below a drive's folder `rootFd` opened for reading only where no link stands on the
// way (RESOLVE_NO_SYMLINKS): a folder reached through a link is left to the walk, which checks
// where the link leads. -1 when it cannot be opened so, or the kernel lacks the call.
int OpenBelowWithoutLinks(int rootFd, const std::string& rel) {
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOATIME;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const char* path = rel.empty() ? "." : rel.c_str();
  long fd = syscall(SYS_openat2, rootFd, path, &how, sizeof how);
  if (fd < 0 && errno == EPERM) {  // a folder of another owner: its access time is noted
    how.flags &= ~static_cast<uint64_t>(O_NOATIME);
    fd = syscall(SYS_openat2, rootFd, path, &how, sizeof how);
  }
  return fd < 0 ? -1 : static_cast<int>(fd);
}

}  // namespace

bool Dos::PlaceOf(int drive, const std::string& hostDir, LinkPlace& place) {
  const Drive& d = drives_[drive];
  if (!RelativeToRoot(d.root, hostDir, place.rel)) return false;
  place.rootFd = RootFd(drive);
  if (place.rootFd < 0) return false;
  place.rules = WalkRules{};
  if (!d.linksOutside) {
    place.rules.jails.push_back(Jail(drive));
    if (place.rules.jails.back() != d.root) place.rules.jails.push_back(d.root);
  }
  return true;
}

int Dos::OpenFolder(int drive, const std::string& hostDir, int flags, LinkPlace& place, int& err) {
  err = 0;
  if (drive < 0 || drive >= 26 || !PlaceOf(drive, hostDir, place)) {
    err = critical_ >= 0 ? kCriticalBase + critical_ : kPathNotFound;
    return -1;
  }
  HostAt at;
  if (const int walk = WalkBeneath(place.rootFd, place.rules, place.rel, true, at); walk != 0) {
    const bool absent = walk == ENOENT || walk == ENOTDIR || walk == EXDEV || walk == ELOOP;
    err = absent ? kPathNotFound : HostError(walk, true);
    return -1;
  }
  // The folder is opened where the walk found it, never through a link put in its place
  // since. A search reads every folder of a drive: where the owner may, without noting an
  // access time in each (the first folder that refuses it ends the try).
  flags |= O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = -1;
  if (noAtime_ && !(flags & O_PATH)) {
    fd = openat(at.dir.fd, at.name.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) noAtime_ = false;
  }
  if (fd < 0 && (!noAtime_ || (flags & O_PATH))) fd = openat(at.dir.fd, at.name.c_str(), flags);
  if (fd < 0) err = errno == ENOTDIR || errno == ELOOP ? kPathNotFound : HostError(errno, true);
  return fd;
}

std::shared_ptr<DirSnapshot> Dos::ReadSnapshot(int drive, const std::string& hostDir,
                                               const std::string& jail, int& err, int* keepFd) {
  err = 0;
  // A folder read ahead is taken as it was read; one no thread has is read here, and the
  // folders in it are read ahead from then on.
  if (readAhead_) {
    std::shared_ptr<DirSnapshot> ahead = readAhead_->Take(hostDir);
    if (ahead && ahead->jail == jail && ahead->drive == drive) return ahead;
  }
  LinkPlace place;
  int fd = OpenFolder(drive, hostDir, O_RDONLY, place, err);
  if (fd < 0) return nullptr;
  int readErr = 0;
  std::shared_ptr<DirSnapshot> snap =
      ListFolder(fd, hostDir, jail, place, NamesOf(hostDir), readErr);
  if (!snap) {
    close(fd);
    err = HostError(readErr, true);
    return nullptr;
  }
  snap->drive = drive;
  if (keepFd && *keepFd < 0)
    *keepFd = fd;
  else
    close(fd);
  if (readAhead_) readAhead_->Expand(hostDir, *snap);
  return snap;
}

void Dos::ReadAhead(std::string_view pattern) {
  readAhead_.reset();
  if (!treeWalk_) return;
  const int drive = current_;
  const int rootFd = RootFd(drive);
  if (rootFd < 0) return;
  // The threads keep a descriptor of their own: the drive's may be replaced meanwhile.
  auto root = std::make_shared<Fd>();
  root->fd = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
  if (root->fd < 0) return;
  const std::string rootDir = drives_[drive].root;
  const std::string jail = Jail(drive);
  const std::string fcb = FcbForm(pattern);
  LinkPlace rootPlace;
  if (!PlaceOf(drive, rootDir, rootPlace)) return;
  rootPlace.rootFd = root->fd;
  auto read = [this, root, rootDir, rootPlace, jail, fcb, drive](const std::string& hostDir,
                                                                 const std::string& dosDir) {
    std::shared_ptr<DirSnapshot> snap;
    LinkPlace place = rootPlace;
    if (!RelativeToRoot(rootDir, hostDir, place.rel)) return snap;
    Fd dir{OpenBelowWithoutLinks(root->fd, place.rel)};
    if (dir.fd < 0) return snap;
    int readErr = 0;
    snap = ListFolder(dir.fd, hostDir, jail, place, NamesOf(hostDir), readErr);
    if (!snap) return snap;
    snap->drive = drive;
    snap->looked.resize(snap->size());
    for (uint32_t i = 0; i < snap->size(); ++i) {
      EntryStat& e = snap->looked[i];
      if (snap->types[i] == EntryType::kFile && MatchFcb(fcb, snap->dosNames[i])) {
        e = LookAt(dir.fd, snap->HostCStr(i));
        // What the walk's search of the folder will give, made here rather than there.
        const std::string& name = snap->dosNames[i];
        snap->aheadFound.push_back(
            FoundFile{name, dosDir + name, e.size,
                      HostFile{std::string(snap->hostNames[i]), e.dev, e.ino, e.born}});
      } else if (snap->types[i] == EntryType::kDir) {
        // The walk goes into the folders that are neither hidden nor system ones.
        e.haveXattr = true;
        e.xattrBits = ReadAttrXattrAt(dir.fd, snap->HostCStr(i), hostDir + "/" + snap->HostCStr(i));
      }
    }
    snap->aheadFcb = fcb;
    snap->aheadDir = dosDir;
    snap->aheadReady = true;
    return snap;
  };
  readAhead_ = std::make_shared<FolderReadAhead>(read, rootDir, platform::WorkerCount());
}

std::shared_ptr<const DirSnapshot> Dos::Snapshot(int drive, const std::string& hostDir, int& err,
                                                 int* keepFd) {
  err = 0;
  const std::string jail = Jail(drive);
  // A remembered listing costs one stat to check; a new one is read from an open folder. A
  // listing taken too soon after a change is kept too, but only for the program's own changes
  // to find (NoteHostChange): it is read again before it is used.
  if (auto it = cache_.find(hostDir); it != cache_.end()) {
    DirSnapshot& s = *it->second;
    if (treeWalk_ && s.checkedInWalk == walkNumber_ && s.reusable && s.jail == jail)
      return it->second;
    if (batchDepth_ && s.checkedInBatch == batchNumber_ && s.reusable && s.jail == jail)
      return it->second;
    struct stat st {};
    if (s.reusable && s.jail == jail && stat(hostDir.c_str(), &st) == 0 && s.dev == st.st_dev &&
        s.ino == st.st_ino && SameStamp(s.mtime, st.st_mtim) && SameStamp(s.ctime, st.st_ctim)) {
      if (treeWalk_) s.checkedInWalk = walkNumber_;
      if (batchDepth_) s.checkedInBatch = batchNumber_;
      return it->second;
    }
  }
  std::shared_ptr<DirSnapshot> snap = ReadSnapshot(drive, hostDir, jail, err, keepFd);
  if (!snap) {
    cache_.erase(hostDir);
    return nullptr;
  }
  if (batchDepth_) snap->checkedInBatch = batchNumber_;
  if (treeWalk_) {
    if (std::find(snap->types.begin(), snap->types.end(), EntryType::kDir) == snap->types.end()) {
      cache_.erase(hostDir);
      return snap;
    }
    snap->checkedInWalk = walkNumber_;
  }
  if (cache_.size() >= kCacheLimit) cache_.clear();
  cache_[hostDir] = snap;
  return snap;
}

void Dos::NoteHostChange(const std::string& hostPath) {
  NoteChange(hostPath, nullptr);
}

void Dos::NoteHostFileWritten(const std::string& hostPath) {
  const EntryType made = EntryType::kFile;
  NoteChange(hostPath, &made);
}

void Dos::NoteChange(const std::string& hostPath, const EntryType* made) {
  cache_.erase(hostPath);  // its own listing, when it is (or was) a folder
  const std::string dir = ParentHost(hostPath);
  auto it = cache_.find(dir);
  if (it == cache_.end()) return;
  std::shared_ptr<DirSnapshot> snap = it->second;
  if (!snap->reusable) {
    // Read too soon after a change to be trusted: read it once more now, with this change in
    // it; from here on the program's own changes keep it up to date. A read that fails only
    // drops the listing: the change itself was made, and is not to be reported as failed.
    int err = 0;
    const int critical = critical_;
    std::shared_ptr<DirSnapshot> fresh = ReadSnapshot(snap->drive, dir, snap->jail, err, nullptr);
    critical_ = critical;
    if (fresh) {
      fresh->unverified = !fresh->reusable;
      fresh->reusable = true;
      if (batchDepth_) fresh->checkedInBatch = batchNumber_;
      it->second = fresh;
    } else {
      cache_.erase(it);
    }
    return;
  }
  const std::string name = hostPath.substr(dir == "/" ? 1 : dir.size() + 1);
  if (made && batchDepth_ && snap->checkedInBatch == batchNumber_) {
    // A file this batch has just written, in a listing the batch trusts: noted as it is. The
    // folder's stamps are left as they were, so the first look after the batch reads it again.
    const bool listed = !IsProgramTemporary(name);
    int index = snap->FindHost(name);
    if (index >= 0 && (!listed || snap->types[index] != *made)) {
      snap->Remove(static_cast<uint32_t>(index));
      index = -1;
    }
    if (listed && index < 0) snap->Append(name, *made);
    snap->unverified = true;
    return;
  }
  // The folder's identity is checked against the listing's below. A link the change left
  // there is not followed: the listing is read afresh instead.
  int fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  LinkPlace place;
  if (!snap->jail.empty()) place.rules.jails.push_back(snap->jail);
  EntryType type = EntryType::kFile;
  errno = 0;
  bool listed = fd >= 0 && ClassifyAt(fd, place, name.c_str(), DT_UNKNOWN, type);
  // An entry that could not be looked at (rather than one that is gone or is no file) leaves
  // the listing unknown: edited, it would lose a file that is there.
  const bool unseen = fd >= 0 && !listed && errno != 0 && errno != ENOENT;
  struct stat st {};
  bool same = fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == snap->dev && st.st_ino == snap->ino;
  if (fd >= 0) close(fd);
  if (!same || unseen) {
    cache_.erase(it);
    return;
  }
  int index = snap->FindHost(name);
  if (index >= 0 && (!listed || snap->types[index] != type)) {
    snap->Remove(static_cast<uint32_t>(index));
    index = -1;
  }
  if (listed && index < 0) snap->Append(name, type);
  snap->mtime = st.st_mtim;
  snap->ctime = st.st_ctim;
  // Another program's change in the same tick of the clock would leave these stamps as they
  // are: a listing shown whole is read once more first (Verified).
  snap->unverified = true;
}

std::shared_ptr<const DirSnapshot> Dos::Verified(std::shared_ptr<const DirSnapshot> snap,
                                                 int* keepFd) {
  if (!snap || !snap->unverified) return snap;
  int err = 0;
  std::shared_ptr<DirSnapshot> fresh =
      ReadSnapshot(snap->drive, snap->hostDir, snap->jail, err, keepFd);
  if (!fresh) return snap;
  fresh->unverified = !fresh->reusable;
  fresh->reusable = true;
  cache_[snap->hostDir] = fresh;
  return fresh;
}

void Dos::Forget(const std::string& hostPath) {
  NoteHostChange(hostPath);
}

void Dos::SetTreeWalk(bool on) {
  if (on && !treeWalk_) ++walkNumber_;
  treeWalk_ = on;
  if (on) return;
  readAhead_.reset();
  // The sizes and identities looked at ahead were right for the walk; a file rewritten in
  // place since leaves its folder's stamps as they were, so a listing that carries them is not
  // kept past the walk.
  std::erase_if(cache_, [](const auto& entry) { return !entry.second->looked.empty(); });
}

void Dos::EndOfRun() {
  readAhead_.reset();  // its threads use the folder names
  platform::KeepUntilExit(std::move(cache_));
  platform::KeepUntilExit(std::move(names_));
  cache_.clear();
  names_.clear();
}

void Dos::InvalidateCache() {
  cache_.clear();
}

// ---- Construction and the drive table ----

Dos::Dos(const Config& config) {
  clock_gettime(CLOCK_REALTIME, &startedAt_);
  for (const auto& [letter, dir] : config.drives)
    if (letter >= 'A' && letter <= 'Z') {
      std::string root = dir;
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      drives_[letter - 'A'].root = root;
    }
  for (const auto& [letter, outside] : config.linksOutside)
    if (letter >= 'A' && letter <= 'Z') drives_[letter - 'A'].linksOutside = outside;
  for (const auto& [letter, label] : config.labels)
    if (letter >= 'A' && letter <= 'Z') drives_[letter - 'A'].label = UpperDos(label);
  floppyCount_ = config.floppyCount;
  configPath_ = config.path;
  for (int i = 2; i < 26; ++i)
    if (!drives_[i].root.empty()) {
      current_ = i;
      break;
    }
  printer_ = MakePrinter(config.lpt1);
  if (!printer_) printer_ = MakePrinter("none");
}

Dos::~Dos() {
  readAhead_.reset();  // its threads use the folder names
  for (Drive& d : drives_)
    if (d.rootFd >= 0) close(d.rootFd);
}

void Dos::SetPrinter(std::unique_ptr<Printer> printer) {
  printer_ = std::move(printer);
}

bool Dos::DriveExists(char drive) const {
  int i = DriveIndex(std::string_view(&drive, 1));
  if (i < 0) return false;
  if (!drives_[i].root.empty()) return true;
  return i < 2 && i < std::max(floppyCount_, 0);
}

std::string Dos::DriveRoot(char drive) const {
  int i = DriveIndex(std::string_view(&drive, 1));
  return i < 0 ? "" : drives_[i].root;
}

int Dos::DriveIndex(std::string_view drive) const {
  if (drive.empty()) return current_;
  int n = static_cast<uint8_t>(drive[0]) & 31;
  auto c = static_cast<uint8_t>(drive[0]);
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@';
  if (!letter) return -1;
  if (n == 0) return current_;
  return n <= 26 ? n - 1 : -1;
}

// ---- Critical errors ----

int Dos::Critical(int code) {
  if (critical_ < 0) critical_ = code;
  return kCriticalBase + code;
}

int Dos::HostError(int err, bool missingIsPath) {
  int e = ErrorFromErrno(err, missingIsPath);
  if (e >= kCriticalBase) Critical(e - kCriticalBase);
  return e;
}

int Dos::Finish(int err) const {
  if (criticalDepth_ <= 1 && critical_ >= 0) return kCriticalBase + critical_;
  return err;
}

int Dos::CheckDrive(int index, bool probe) {
  if (index < 0 || index >= 26) return kInvalidDrive;
  const std::string& root = drives_[index].root;
  if (root.empty())
    return index < 2 && DriveExists(static_cast<char>('A' + index)) ? Critical(kCritNotReady)
                                                                    : kInvalidDrive;
  if (!probe) return kOk;
  Drive& d = drives_[index];
  if (batchDepth_ && d.checkedInBatch == batchNumber_) return kOk;
  struct stat st {};
  if (stat(root.c_str(), &st) != 0) return Critical(kCritNotReady);
  // Something that is not a folder stands for a disk that cannot be read.
  if (!S_ISDIR(st.st_mode)) return Critical(kCritGeneral);
  if (batchDepth_) d.checkedInBatch = batchNumber_;
  return kOk;
}

// ---- Host entries from the drive's folder ----

int Dos::RootFd(int drive) {
  Drive& d = drives_[drive];
  if (batchDepth_ && d.rootInBatch == batchNumber_ && d.rootFd >= 0) return d.rootFd;
  struct stat st {};
  if (d.root.empty() || stat(d.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Critical(kCritNotReady);
    return -1;
  }
  if (batchDepth_) d.rootInBatch = batchNumber_;
  if (d.rootFd >= 0 && d.rootDev == st.st_dev && d.rootIno == st.st_ino) return d.rootFd;
  if (d.rootFd >= 0) close(d.rootFd);
  d.rootFd = open(d.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (d.rootFd < 0 || fstat(d.rootFd, &st) != 0) {
    if (d.rootFd >= 0) close(d.rootFd);
    d.rootFd = -1;
    Critical(kCritNotReady);
    return -1;
  }
  d.rootDev = st.st_dev;
  d.rootIno = st.st_ino;
  return d.rootFd;
}

int Dos::At(const Resolved& r, bool followLast, HostAt& out) {
  const int drive = r.drive - 'A';
  const int rootFd = RootFd(drive);
  if (rootFd < 0) return Critical(kCritNotReady);
  const std::string& root = drives_[drive].root;
  std::string_view rel = r.hostPath;
  if (rel.compare(0, root.size(), root) != 0) return kPathNotFound;
  rel.remove_prefix(root.size());
  WalkRules rules;
  if (!drives_[drive].linksOutside) {
    rules.jails.push_back(Jail(drive));
    if (rules.jails.back() != root) rules.jails.push_back(root);
  }
  int err = WalkBeneath(rootFd, rules, rel, followLast, out);
  if (err == 0) return kOk;
  if (err == EXDEV || err == ELOOP) return kAccessDenied;
  if (err == ENOENT || err == ENOTDIR)
    return r.error == kFileNotFound ? kPathNotFound : kFileNotFound;
  return HostError(err);
}

// ---- Paths ----

int Dos::Parse(std::string_view path, Parsed& out, bool lastIsPattern) {
  if (path.empty() || path.size() > static_cast<size_t>(kMaxPath)) return kPathNotFound;
  if (path.find('\0') != std::string_view::npos) return kPathNotFound;
  out.drive = current_;
  if (path.size() >= 2 && path[1] == ':') {
    out.drive = DriveIndex(path.substr(0, 1));
    if (out.drive < 0 || path[0] == '@') return kInvalidDrive;
    path.remove_prefix(2);
  }
  out.parts.clear();
  if (path.empty() || !IsSeparator(path[0])) {
    // Relative to the drive's current directory.
    std::string_view cur = drives_[out.drive].currentDir;
    for (size_t b = 0; b < cur.size();) {
      size_t e = cur.find('\\', b);
      if (e == std::string_view::npos) e = cur.size();
      if (e > b) out.parts.emplace_back(cur.substr(b, e - b));
      b = e + 1;
    }
  }
  std::string_view last;
  for (size_t b = 0; b <= path.size();) {
    size_t e = b;
    while (e < path.size() && !IsSeparator(path[e])) ++e;
    std::string_view part = path.substr(b, e - b);
    bool isLast = e >= path.size();
    b = e + 1;
    if (isLast && lastIsPattern) {
      last = part;
      break;
    }
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.parts.empty()) out.parts.pop_back();  // at the root ".." stays at the root
      continue;
    }
    out.parts.emplace_back(part);
  }
  if (lastIsPattern) out.parts.emplace_back(last);
  return kOk;
}

// Walks the first `depth` components; `host` and `dosPath` get the directory reached.
int Dos::ResolveParsed(const Parsed& p, size_t depth, std::string& host, std::string& dosPath) {
  // Below the root, reading the root's listing checks the drive as well.
  int err = CheckDrive(p.drive, depth == 0);
  if (err) return err;
  host = drives_[p.drive].root;
  dosPath = std::string(1, static_cast<char>('A' + p.drive)) + ":";
  for (size_t i = 0; i < depth; ++i) {
    auto snap = Snapshot(p.drive, host, err);
    if (!snap && i == 0) {
      int drive = CheckDrive(p.drive, true);
      if (drive) return drive;
    }
    if (!snap) return err >= kCriticalBase ? err : kPathNotFound;
    int idx = snap->Find(p.parts[i]);
    if (idx < 0 || snap->types[idx] != EntryType::kDir) return kPathNotFound;
    if (host != "/") host += "/";
    host += snap->hostNames[idx];
    dosPath += "\\" + snap->dosNames[idx];
  }
  return kOk;
}

Resolved Dos::ResolveInternal(std::string_view path) {
  Resolved r;
  Parsed p;
  r.error = Parse(path, p);
  if (r.error) return r;
  r.drive = static_cast<char>('A' + p.drive);
  size_t n = p.parts.size();
  std::string host, dosPath;
  r.error = ResolveParsed(p, n == 0 ? 0 : n - 1, host, dosPath);
  if (r.error) return r;
  if (n == 0) {
    r.hostPath = host;
    r.dosPath = dosPath + "\\";
    r.isDirectory = true;
    return r;
  }
  int err = 0;
  auto snap = Snapshot(p.drive, host, err);
  if (!snap) {
    r.error = err >= kCriticalBase ? err : kPathNotFound;
    return r;
  }
  std::string name = p.parts.back();
  int idx = HasWildcards(name) ? -1 : snap->Find(name);
  std::string sep = host == "/" ? "" : "/";
  if (idx < 0) {
    // "XYZ." is XYZ, as DOS makes it.
    while (name.size() > 1 && name.back() == '.' &&
           name.find_first_not_of('.') != std::string::npos)
      name.pop_back();
    r.error = CreatableName(name) ? kFileNotFound : kPathNotFound;
    r.hostPath = host + sep + Cp437ToUtf8(name);
    r.dosPath = dosPath + "\\" + name;
    return r;
  }
  r.error = kOk;
  r.hostPath = host + sep;
  r.hostPath += snap->hostNames[idx];
  r.dosPath = dosPath + "\\" + snap->dosNames[idx];
  r.isDirectory = snap->types[idx] == EntryType::kDir;
  return r;
}

Resolved Dos::Resolve(std::string_view path) {
  CriticalScope scope(*this);
  Resolved r = ResolveInternal(path);
  r.error = Finish(r.error);
  return r;
}

bool Dos::IsHostFile(std::string_view path, const HostFile& file, uint64_t* size) {
  const Resolved r = Resolve(path);
  if (r.error != kOk || file.name.empty()) return false;
  const size_t slash = r.hostPath.rfind('/');
  if (r.hostPath.compare(slash + 1, std::string::npos, file.name) != 0) return false;
  struct stat st {};
  int64_t born = 0;
  // In a batch the look starts at the folder the batch keeps open rather than walking the
  // whole host path again.
  std::string name;
  const int dirFd = BatchFolderOf(r, name);
  if (!(dirFd >= 0 ? StatBorn(dirFd, name.c_str(), st, born)
                   : StatBorn(AT_FDCWD, r.hostPath.c_str(), st, born)))
    return false;
  const bool same = static_cast<uint64_t>(st.st_dev) == file.dev &&
                    static_cast<uint64_t>(st.st_ino) == file.ino &&
                    (born == 0 || file.born == 0 || born == file.born);
  if (same && size) *size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  return same;
}

namespace {

// A folder met on the way up from a host folder to the file system's root: its identity and
// its name in the folder above it ("" for the root).
struct Ancestor {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;
};

// The name under which the folder `parentFd` holds the folder `child` ("" when it holds none).
// Beneath a mount point the entry's inode number is not the folder's, so only there is every
// folder looked at.
std::string NameIn(int parentFd, dev_t parentDev, const struct stat& child) {
  const int fd = openat(parentFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return "";
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return "";
  }
  const bool mountPoint = child.st_dev != parentDev;
  std::string name;
  while (const dirent* e = readdir(dir)) {
    if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
    if (!mountPoint && e->d_ino != child.st_ino) continue;
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        st.st_dev == child.st_dev && st.st_ino == child.st_ino) {
      name = e->d_name;
      break;
    }
  }
  closedir(dir);
  return name;
}

// The folders from `hostDir` up towards the file system's root, `hostDir` first, each found
// from the descriptor of the one below it. The way up ends early at a folder that may not be
// read: the names are only needed below a drive's folder, which the user can list.
std::vector<Ancestor> AncestorsOf(const std::string& hostDir) {
  Fd here;
  here.fd = open(hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (here.fd < 0 || fstat(here.fd, &st) != 0) return {};
  std::vector<Ancestor> chain;
  for (int depth = 0; depth < PATH_MAX / 2; ++depth) {
    chain.push_back({st.st_dev, st.st_ino, ""});
    Fd up;
    up.fd = openat(here.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat upSt {};
    if (up.fd < 0 || fstat(up.fd, &upSt) != 0) break;
    if (upSt.st_dev == st.st_dev && upSt.st_ino == st.st_ino) break;  // the root
    chain.back().name = NameIn(up.fd, upSt.st_dev, st);
    if (chain.back().name.empty()) break;
    std::swap(here.fd, up.fd);
    st = upSt;
  }
  return chain;
}

}  // namespace

std::string Dos::DosPathOfHost(const std::string& hostPath) {
  const std::vector<Ancestor> chain = AncestorsOf(hostPath);
  for (int i = 0; i < 26; ++i) {
    if (drives_[i].root.empty()) continue;
    struct stat st {};
    if (stat(drives_[i].root.c_str(), &st) != 0) continue;
    size_t depth = 0;
    while (depth < chain.size() && (chain[depth].dev != st.st_dev || chain[depth].ino != st.st_ino))
      ++depth;
    if (depth == chain.size()) continue;
    // Down from the drive's folder, each host name through the listing of its folder.
    std::string host = drives_[i].root, dos = std::string(1, static_cast<char>('A' + i)) + ":";
    bool ok = true;
    while (ok && depth-- > 0) {
      const std::string& part = chain[depth].name;
      int err = 0;
      const auto snap = Snapshot(i, host, err);
      const int found = snap ? snap->FindHost(part) : -1;
      ok = found >= 0;
      if (!ok) break;
      host += (host == "/" ? "" : "/") + part;
      dos += "\\" + snap->dosNames[static_cast<size_t>(found)];
    }
    if (ok) return dos.size() == 2 ? dos + "\\" : dos;
  }
  return "";
}

std::string Dos::DosNameOf(std::string_view dir, std::string_view hostName) {
  CriticalScope scope(*this);
  Parsed p;
  std::string host, dosPath;
  if (Parse(dir, p) || ResolveParsed(p, p.parts.size(), host, dosPath)) return "";
  int err = 0;
  auto snap = Snapshot(p.drive, host, err);
  int index = snap ? snap->FindHost(hostName) : -1;
  return index < 0 ? "" : snap->dosNames[static_cast<size_t>(index)];
}

// ---- Searches ----

SearchState::~SearchState() {
  if (dirFd >= 0) close(dirFd);
}

bool FileSearch::Positioned() const {
  return state_ && index_ < state_->candidates.size();
}

std::string_view SearchState::NameOf(const Candidate& c) const {
  if (c.index >= 0) return dir->dosNames[c.index];
  if (c.index == kDot) return ".";
  if (c.index == kDotDot) return "..";
  return labelName;
}

bool SearchState::IsDir(const Candidate& c) const {
  return c.index == kDot || c.index == kDotDot ||
         (c.index >= 0 && dir->types[c.index] == EntryType::kDir);
}

uint8_t SearchState::XattrBits(Candidate& c) {
  if (!c.haveXattr) {
    c.haveXattr = true;
    if (c.index >= 0 && static_cast<size_t>(c.index) < dir->looked.size() &&
        dir->looked[c.index].haveXattr) {
      c.xattrBits = dir->looked[c.index].xattrBits;
    } else if (c.index >= 0) {
      // Read relative to the folder, which a search asked only for names has not opened yet.
      if (dirFd < 0) dirFd = open(hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      std::string path = hostDir + "/";
      path += dir->hostNames[c.index];
      c.xattrBits = ReadAttrXattrAt(dirFd, dir->HostCStr(c.index), path);
    }
  }
  return c.xattrBits;
}

bool SearchState::Passes(Candidate& c) {
  if (c.index == kLabel) return true;
  if (c.index >= 0 && dir->types[c.index] == EntryType::kGone) return false;
  auto need = static_cast<uint8_t>(~attrMask & (kAttrHidden | kAttrSystem | kAttrDirectory));
  if ((need & kAttrDirectory) && IsDir(c)) return false;
  if (!(need & (kAttrHidden | kAttrSystem)) || c.index < 0) return true;
  if ((need & kAttrHidden) && !IsDir(c) && dir->hostNames[c.index][0] == '.') return false;
  return (XattrBits(c) & need) == 0;
}

void SearchState::Stat(Candidate& c) {
  if (c.haveStat) return;
  c.haveStat = true;
  if (c.index >= 0 && static_cast<size_t>(c.index) < dir->looked.size() &&
      dir->looked[c.index].have) {
    const EntryStat& e = dir->looked[c.index];
    c.statOk = e.ok;
    c.born = e.born;
    c.mode = e.mode;
    c.size = e.size;
    c.mtime = e.mtime;
    c.dev = e.dev;
    c.ino = e.ino;
    return;
  }
  struct stat st {};
  if (c.index >= 0) {
    if (dirFd < 0) dirFd = open(hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    c.statOk = StatBorn(dirFd, dir->HostCStr(c.index), st, c.born);
  } else {
    const std::string& path = c.index == kDotDot ? dotDotHost : hostDir;
    c.statOk = stat(path.c_str(), &st) == 0;
  }
  if (!c.statOk) return;
  c.mode = st.st_mode;
  c.size = S_ISREG(st.st_mode) && c.index >= 0 ? static_cast<uint64_t>(st.st_size) : 0;
  c.mtime = st.st_mtim.tv_sec;
  c.dev = static_cast<uint64_t>(st.st_dev);
  c.ino = static_cast<uint64_t>(st.st_ino);
}

void SearchState::StatFrom(size_t first) {
  // Fewer than this are looked at one by one, as they are asked for.
  constexpr size_t kPart = 2048;
  if (first >= candidates.size() || candidates.size() - first < 2 * kPart || !dir) return;
  if (dirFd < 0) dirFd = open(hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  // Each thread fills in the candidates of its own range; "." and ".." are left to Stat.
  platform::ForRanges(candidates.size() - first, kPart, [this, first](size_t b, size_t e) {
    for (size_t i = first + b; i < first + e; ++i) {
      Candidate& c = candidates[i];
      if (c.index >= 0 && !c.haveStat && dir->types[c.index] != EntryType::kGone) Stat(c);
    }
  });
}

bool StatBorn(int dirFd, const char* name, struct stat& st, int64_t& born, int flags) {
  born = 0;
  struct statx sx {};
  if (statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    if (errno != ENOSYS) return false;
    return fstatat(dirFd, name, &st, flags) == 0;
  }
  // All of a stat, so that the one look serves a copy as well (its blocks tell a file with
  // holes, its owner and times go to the copy).
  st = {};
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = sx.stx_ino;
  st.st_mode = sx.stx_mode;
  st.st_nlink = sx.stx_nlink;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
  st.st_size = static_cast<off_t>(sx.stx_size);
  st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
  st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
  st.st_atim = {static_cast<time_t>(sx.stx_atime.tv_sec), sx.stx_atime.tv_nsec};
  st.st_mtim = {static_cast<time_t>(sx.stx_mtime.tv_sec), sx.stx_mtime.tv_nsec};
  st.st_ctim = {static_cast<time_t>(sx.stx_ctime.tv_sec), sx.stx_ctime.tv_nsec};
  if (sx.stx_mask & STATX_BTIME) born = sx.stx_btime.tv_sec * 1000000000LL + sx.stx_btime.tv_nsec;
  return true;
}

uint8_t SearchState::Attr(Candidate& c) {
  if (c.index == kLabel) return kAttrVolume;
  if (c.index < 0) return kAttrDirectory;  // "." and ".." are plain directory entries
  Stat(c);
  if (!c.statOk) return IsDir(c) ? kAttrDirectory : 0;
  struct stat st {};
  st.st_mode = c.mode;
  return AttrFromHost(st, dir->hostNames[c.index], XattrBits(c));
}

DirEntry SearchState::Entry(Candidate& c) {
  DirEntry e;
  e.dosName = std::string(NameOf(c));
  if (c.index >= 0)
    e.hostName = dir->hostNames[c.index];
  else if (c.index != kLabel)
    e.hostName = e.dosName;
  e.attr = Attr(c);
  Stat(c);
  e.size = c.size;
  e.mtime = c.mtime;
  e.dev = c.dev;
  e.ino = c.ino;
  e.born = c.born;
  DosStampFromTime(static_cast<time_t>(c.mtime), e.date, e.time);
  return e;
}

HostFile SearchState::Host(Candidate& c) {
  HostFile h;
  if (c.index < 0) return h;
  Stat(c);
  h.name = dir->hostNames[c.index];
  h.dev = c.dev;
  h.ino = c.ino;
  h.born = c.born;
  return h;
}

int Dos::Search(FileSearch& search, std::string_view pattern, int attrMask, bool dirsOnly) {
  CriticalScope scope(*this);
  search = FileSearch{};
  Parsed p;
  int err = Parse(pattern.empty() ? std::string_view("*.*") : pattern, p, true);
  if (err) return Finish(err);
  std::string name = p.parts.back();
  p.parts.pop_back();
  if (name.empty()) return Finish(kPathNotFound);
  auto state = std::make_shared<SearchState>();
  err = ResolveParsed(p, p.parts.size(), state->hostDir, state->dosDir);
  if (err) return Finish(err);
  state->attrMask = attrMask;
  bool root = p.parts.empty();
  auto add = [&](int32_t index) { state->candidates.push_back(SearchState::Candidate(index)); };

  if (attrMask & kAttrVolume) {
    // The volume label lives in the root directory; a label search finds nothing else.
    const std::string& label = drives_[p.drive].label;
    if (root && !label.empty()) {
      state->labelName = label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label;
      if (MatchDos(name, state->labelName)) add(SearchState::kLabel);
    }
  } else {
    // A folder read now stays open for the sizes and times the search may be asked for.
    state->dir = Snapshot(p.drive, state->hostDir, err, &state->dirFd);
    if (!state->dir) return Finish(err >= kCriticalBase ? err : kPathNotFound);
    if (HasWildcards(name)) state->dir = Verified(state->dir, &state->dirFd);
    if (!root) {
      state->dotDotHost = p.parts.size() == 1 ? drives_[p.drive].root : ParentHost(state->hostDir);
      if (MatchDos(name, ".")) add(SearchState::kDot);
      if (MatchDos(name, "..")) add(SearchState::kDotDot);
    }
    const DirSnapshot& d = *state->dir;
    auto wanted = [&](uint32_t i) { return !dirsOnly || d.types[i] == EntryType::kDir; };
    if (HasWildcards(name)) {
      state->candidates.reserve(d.dosNames.size() + 2);
      state->fcb = FcbForm(name);
      const std::string& fcb = state->fcb;
      d.ForEachInOrder([&](uint32_t i) {
        if (wanted(i) && MatchFcb(fcb, d.dosNames[i])) add(static_cast<int32_t>(i));
      });
    } else if (name != "." && name != "..") {
      int idx = d.Find(name);
      if (idx >= 0 && wanted(static_cast<uint32_t>(idx))) add(idx);
    }
  }
  search.state_ = std::move(state);
  search.index_ = static_cast<size_t>(-1);
  return Finish(Next(search));
}

int Dos::Next(FileSearch& search) {
  if (!search.state_) return kNoMoreFiles;
  SearchState& s = *search.state_;
  size_t i = search.index_ + 1;  // from -1 after the start
  while (i < s.candidates.size() && !s.Passes(s.candidates[i])) ++i;
  search.index_ = std::min(i, s.candidates.size());
  return i < s.candidates.size() ? kOk : kNoMoreFiles;
}

bool Dos::SearchedFolder(uint64_t& device, uint64_t& inode) const {
  const SearchState* s = listSearch_.state_.get();
  if (!s || !s->dir) return false;
  device = static_cast<uint64_t>(s->dir->dev);
  inode = static_cast<uint64_t>(s->dir->ino);
  return true;
}

bool Dos::TakeFoundAhead(const std::string& dir, std::vector<FoundFile>& out) {
  const SearchState* s = listSearch_.state_.get();
  constexpr int kEvery = kAttrReadOnly | kAttrHidden | kAttrSystem;
  if (!s || !s->dir || (s->attrMask & ~kAttrArchive) != kEvery) return false;
  const DirSnapshot& d = *s->dir;
  if (!d.aheadReady || d.aheadFcb != s->fcb || d.aheadDir != dir || d.anyGone ||
      d.sortedCount != d.size())
    return false;
  d.aheadReady = false;
  out = std::move(d.aheadFound);
  d.aheadFound = {};
  return true;
}

int Dos::FindFirst(std::string_view pattern, int attrMask) {
  return Search(listSearch_, pattern, attrMask & 0x3F);
}
int Dos::FindNext() {
  return Next(listSearch_);
}
int Dos::FindFirstDir(std::string_view pattern, int attrMask) {
  return Search(listSearch_, pattern, (attrMask & 0x3F) | kAttrDirectory, true);
}

int Dos::FindSubdirectories() {
  const std::shared_ptr<SearchState> from = listSearch_.state_;
  if (!from || !from->dir) return kNoMoreFiles;
  auto state = std::make_shared<SearchState>();
  state->dir = from->dir;
  state->hostDir = from->hostDir;
  state->dosDir = from->dosDir;
  state->dotDotHost = from->dotDotHost;
  // The folder's open descriptor goes along (the file search reopens one should it need it).
  std::swap(state->dirFd, from->dirFd);
  state->attrMask = kAttrDirectory;
  const DirSnapshot& d = *state->dir;
  for (uint32_t i = 0; i < d.dosNames.size(); ++i)
    if (d.types[i] == EntryType::kDir) state->candidates.emplace_back(static_cast<int32_t>(i));
  listSearch_ = FileSearch{};
  listSearch_.state_ = std::move(state);
  listSearch_.index_ = static_cast<size_t>(-1);
  return Next(listSearch_);
}

DirEntry Dos::EntryOf(const FileSearch& search) {
  if (!search.Positioned()) return DirEntry{};
  SearchState& s = *search.state_;
  return s.Entry(s.candidates[search.index_]);
}

std::string Dos::NameOf(const FileSearch& search) {
  if (!search.Positioned()) return "";
  const SearchState& s = *search.state_;
  return std::string(s.NameOf(s.candidates[search.index_]));
}

std::string Dos::FoundName() const {
  return NameOf(listSearch_);
}
uint8_t Dos::FoundAttr() const {
  if (!listSearch_.Positioned()) return 0;
  SearchState& s = *listSearch_.state_;
  return s.Attr(s.candidates[listSearch_.index_]);
}
uint64_t Dos::FoundSize() const {
  return SizeOf(listSearch_);
}
uint64_t Dos::SizeOf(const FileSearch& search) {
  if (!search.Positioned()) return 0;
  SearchState& s = *search.state_;
  SearchState::Candidate& c = s.candidates[search.index_];
  s.Stat(c);
  return c.size;
}
DosDateTime Dos::FoundDateTime() const {
  if (!listSearch_.Positioned()) return DosDateTime{};
  SearchState& s = *listSearch_.state_;
  SearchState::Candidate& c = s.candidates[listSearch_.index_];
  s.Stat(c);
  uint16_t date = 0, time = 0;
  DosStampFromTime(static_cast<time_t>(c.mtime), date, time);
  return UnpackDosStamp(date, time);
}
HostFile Dos::FoundHost() const {
  if (!listSearch_.Positioned()) return HostFile{};
  SearchState& s = *listSearch_.state_;
  return s.Host(s.candidates[listSearch_.index_]);
}
DirEntry Dos::FoundEntry() const {
  return EntryOf(listSearch_);
}
bool Dos::FoundIsDir() const {
  if (!listSearch_.Positioned()) return false;
  const SearchState& s = *listSearch_.state_;
  return s.IsDir(s.candidates[listSearch_.index_]);
}
void Dos::LookAhead() {
  if (listSearch_.Positioned()) listSearch_.state_->StatFrom(listSearch_.index_);
}

int Dos::CountFiles(std::string_view pattern, int attrMask) {
  FileSearch s;
  int err = Search(s, pattern, attrMask & 0x3F);
  if (err == kNoMoreFiles) return 0;
  if (err) return -err;
  int count = 1;
  while (Next(s) == kOk) ++count;
  return count;
}

int Dos::FindFirst2(std::string_view pattern, int attrMask) {
  return Search(copySearch_, pattern, attrMask);
}
int Dos::FindNext2() {
  return Next(copySearch_);
}
int Dos::Found2Name(std::string& name) const {
  name.clear();
  if (copySearch_.Positioned()) {
    const SearchState& s = *copySearch_.state_;
    name = std::string(s.NameOf(s.candidates[copySearch_.index_]));
  }
  return static_cast<int>(name.size());
}
uint64_t Dos::Found2Size() const {
  return SizeOf(copySearch_);
}

int Dos::FindFirstIn(FileSearch& search, std::string_view pattern, int attrMask) {
  return Search(search, pattern, attrMask & 0x3F);
}
int Dos::FindNextIn(FileSearch& search) {
  return Next(search);
}

int Dos::ListDirectory(std::string_view dir, std::vector<DirEntry>& out) {
  CriticalScope scope(*this);
  out.clear();
  Parsed p;
  int err = Parse(dir, p);
  if (err) return Finish(err);
  FileSearch search;
  auto state = std::make_shared<SearchState>();
  err = ResolveParsed(p, p.parts.size(), state->hostDir, state->dosDir);
  if (err) return Finish(err);
  state->dir = Verified(Snapshot(p.drive, state->hostDir, err, &state->dirFd), &state->dirFd);
  if (!state->dir) return Finish(err >= kCriticalBase ? err : kPathNotFound);
  state->attrMask = 0x37;
  if (!p.parts.empty()) {
    state->dotDotHost = p.parts.size() == 1 ? drives_[p.drive].root : ParentHost(state->hostDir);
    state->candidates.emplace_back(SearchState::kDot);
    state->candidates.emplace_back(SearchState::kDotDot);
  }
  state->dir->ForEachInOrder(
      [&](uint32_t i) { state->candidates.emplace_back(static_cast<int32_t>(i)); });
  out.reserve(state->candidates.size());
  for (auto& c : state->candidates) out.push_back(state->Entry(c));
  return Finish(kOk);
}

}  // namespace dos
