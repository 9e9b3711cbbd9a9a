#include "dos/read_ahead.h"

#include <new>

#include "dos/internal.h"

namespace dos {
namespace {

// Folders read and not yet taken, at most: past this the threads wait for the walk, until it
// has taken half of them (so that they are not woken for every folder it takes).
constexpr size_t kAhead = 512;
constexpr size_t kResume = kAhead / 2;

// The lock is held for a few map updates at a time: a thread that finds it taken tries again
// for a while before it sleeps, since being woken costs more than the wait (the walk takes
// one folder after the other and would sleep at most of them).
void LockSoon(std::unique_lock<std::mutex>& lock) {
  for (int i = 0; i < 2000; ++i) {
    if (lock.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  lock.lock();
}

}  // namespace

FolderReadAhead::FolderReadAhead(ReadFn read, const std::string& root, size_t workers)
    : read_(std::move(read)) {
  keys_.emplace(root, Place{Key{}, "\\"});
  queued_.emplace(Key{}, root);
  try {
    for (size_t i = 0; i < workers; ++i) threads_.emplace_back(&FolderReadAhead::Work, this);
  } catch (const std::system_error&) {
    // Fewer threads, or none: the walk reads what they do not.
  }
}

FolderReadAhead::~FolderReadAhead() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
  std::vector<std::shared_ptr<DirSnapshot>> left;
  {
    std::lock_guard<std::mutex> lock(spent_->m);
    spent_->open = false;
    left.swap(spent_->listings);
  }
}

std::shared_ptr<DirSnapshot> FolderReadAhead::HandedOut(std::shared_ptr<DirSnapshot> listing) {
  if (!listing) return listing;
  DirSnapshot* raw = listing.get();
  return std::shared_ptr<DirSnapshot>(
      raw, [held = std::move(listing), spent = spent_](DirSnapshot*) mutable {
        std::unique_lock<std::mutex> lock(spent->m);
        if (spent->open) spent->listings.push_back(std::move(held));
        lock.unlock();
        held.reset();  // no thread left to free it: freed here
      });
}

void FolderReadAhead::FreeSpent() {
  std::vector<std::shared_ptr<DirSnapshot>> spent;
  {
    std::lock_guard<std::mutex> lock(spent_->m);
    spent.swap(spent_->listings);
  }
}

void FolderReadAhead::Work() {
  std::unique_lock<std::mutex> lock(m_, std::defer_lock);
  LockSoon(lock);
  for (;;) {
    if (ready_.size() >= kAhead) full_ = true;
    wake_.wait(lock, [this] { return stop_ || (!queued_.empty() && !full_); });
    if (stop_) return;
    auto next = queued_.extract(queued_.begin());
    reading_.insert(next.mapped());
    const auto place = keys_.find(next.mapped());  // there for every folder queued
    const std::string dosDir = place != keys_.end() ? place->second.dosDir : std::string();
    lock.unlock();
    FreeSpent();
    const std::string& dir = next.mapped();
    std::shared_ptr<DirSnapshot> listing;
    std::vector<Child> children;
    try {
      listing = HandedOut(read_(dir, dosDir));
      if (listing) children = ChildrenOf({next.key(), dir, dosDir}, *listing);
    } catch (const std::bad_alloc&) {
      listing = nullptr;  // the walk reads it itself, and says what went wrong
      children.clear();
    }
    LockSoon(lock);
    reading_.erase(dir);
    const size_t before = queued_.size();
    AddChildren(children);
    if (waitedFor_ == dir) done_.notify_one();
    ready_.emplace(std::move(next.key()), Done{std::move(next.mapped()), std::move(listing)});
    if (queued_.size() > before + 1)
      wake_.notify_all();
    else if (queued_.size() > before)
      wake_.notify_one();
  }
}

std::vector<FolderReadAhead::Child> FolderReadAhead::ChildrenOf(const Child& folder,
                                                                const DirSnapshot& listing) {
  std::vector<Child> children;
  const std::string base = folder.host == "/" ? "/" : folder.host + "/";
  for (uint32_t i = 0; i < listing.size(); ++i) {
    if (listing.types[i] != EntryType::kDir) continue;
    Child& child = children.emplace_back(Child{folder.key, base, folder.dos});
    child.key.push_back(i);
    child.host += listing.hostNames[i];
    child.dos += listing.dosNames[i];
    child.dos += '\\';
  }
  return children;
}

void FolderReadAhead::AddChildren(std::vector<Child>& children) {
  for (Child& child : children) {
    // Met before (a second listing of it): left where it was.
    if (!keys_.try_emplace(child.host, Place{child.key, std::move(child.dos)}).second) continue;
    if (!queued_.try_emplace(child.key, child.host).second) keys_.erase(child.host);
  }
}

void FolderReadAhead::DropBefore(const Key& key) {
  while (!ready_.empty() && ready_.begin()->first < key) ready_.erase(ready_.begin());
  while (!queued_.empty() && queued_.begin()->first < key) queued_.erase(queued_.begin());
}

std::shared_ptr<DirSnapshot> FolderReadAhead::Take(const std::string& hostDir) {
  std::unique_lock<std::mutex> lock(m_, std::defer_lock);
  LockSoon(lock);
  auto known = keys_.find(hostDir);
  if (known == keys_.end() || threads_.empty()) return nullptr;
  const Key key = known->second.key;
  DropBefore(key);
  if (queued_.erase(key) != 0) return nullptr;  // not begun: quicker read by the walk itself
  if (reading_.count(hostDir) != 0) {
    waitedFor_ = hostDir;
    done_.wait(lock, [&] { return reading_.count(hostDir) == 0; });
    waitedFor_.clear();
  }
  auto found = ready_.find(key);
  std::shared_ptr<DirSnapshot> listing;
  if (found != ready_.end() && found->second.hostDir == hostDir) {
    listing = std::move(found->second.listing);
    ready_.erase(found);
  }
  if (full_ && ready_.size() <= kResume) {
    full_ = false;
    wake_.notify_all();
  }
  return listing;
}

void FolderReadAhead::Expand(const std::string& hostDir, const DirSnapshot& listing) {
  std::unique_lock<std::mutex> lock(m_);
  auto known = keys_.find(hostDir);
  if (known == keys_.end()) return;
  const Child folder{known->second.key, hostDir, known->second.dosDir};
  lock.unlock();
  std::vector<Child> children = ChildrenOf(folder, listing);
  lock.lock();
  AddChildren(children);
  wake_.notify_all();
}

}  // namespace dos
