#include "dos/read_ahead.h"

#include <new>

#include "dos/internal.h"

namespace dos {
namespace {

// Folders read and not yet taken, at most: past this the threads wait for the walk, until it
// has taken half of them (so that they are not woken for every folder it takes).
constexpr size_t kAhead = 512;
constexpr size_t kResume = kAhead / 2;

}  // namespace

FolderReadAhead::FolderReadAhead(ReadFn read, const std::string& root, size_t workers)
    : read_(std::move(read)) {
  keys_.emplace(root, Key{});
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
}

void FolderReadAhead::Work() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    if (ready_.size() >= kAhead) full_ = true;
    wake_.wait(lock, [this] { return stop_ || (!queued_.empty() && !full_); });
    if (stop_) return;
    auto next = queued_.begin();
    const Key key = next->first;
    const std::string dir = std::move(next->second);
    queued_.erase(next);
    reading_.insert(dir);
    lock.unlock();
    std::shared_ptr<DirSnapshot> listing;
    try {
      listing = read_(dir);
    } catch (const std::bad_alloc&) {
      listing = nullptr;  // the walk reads it itself, and says what went wrong
    }
    lock.lock();
    reading_.erase(dir);
    const size_t before = queued_.size();
    if (listing) AddChildren(dir, key, *listing);
    ready_.emplace(key, Done{dir, std::move(listing)});
    if (waitedFor_ == dir) done_.notify_one();
    if (queued_.size() > before + 1)
      wake_.notify_all();
    else if (queued_.size() > before)
      wake_.notify_one();
  }
}

void FolderReadAhead::AddChildren(const std::string& hostDir, const Key& key,
                                  const DirSnapshot& listing) {
  // In the order the walk takes a folder's subfolders: as they stand in its listing.
  Key child = key;
  child.push_back(0);
  for (uint32_t i = 0; i < listing.size(); ++i) {
    if (listing.types[i] != EntryType::kDir) continue;
    child.back() = i;
    std::string dir = hostDir == "/" ? "/" : hostDir + "/";
    dir += listing.hostNames[i];
    if (!keys_.emplace(dir, child).second) continue;  // met before (a second listing of it)
    if (!queued_.emplace(child, dir).second) keys_.erase(dir);
  }
}

void FolderReadAhead::DropBefore(const Key& key) {
  while (!ready_.empty() && ready_.begin()->first < key) ready_.erase(ready_.begin());
  while (!queued_.empty() && queued_.begin()->first < key) queued_.erase(queued_.begin());
}

std::shared_ptr<DirSnapshot> FolderReadAhead::Take(const std::string& hostDir) {
  std::unique_lock<std::mutex> lock(m_);
  auto known = keys_.find(hostDir);
  if (known == keys_.end() || threads_.empty()) return nullptr;
  const Key key = known->second;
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
  std::lock_guard<std::mutex> lock(m_);
  auto known = keys_.find(hostDir);
  if (known == keys_.end()) return;
  const Key key = known->second;
  AddChildren(hostDir, key, listing);
  wake_.notify_all();
}

}  // namespace dos
