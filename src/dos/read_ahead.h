#pragma once
// Folders of a tree walk read ahead on other threads: while the walk (on the program's own
// thread) lists one folder, the ones it will come to next are being read, their DOS names
// given and the entries it looks for looked at. Not for use outside src/dos/.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace dos {

struct DirSnapshot;

class FolderReadAhead {
 public:
  // Reads one folder by its host path (its DOS path from the drive's root, ending with "\",
  // beside): its listing, or null when it is not to be read here (the walk then reads it
  // itself). Called on the worker threads, one folder each.
  using ReadFn = std::function<std::shared_ptr<DirSnapshot>(const std::string& hostDir,
                                                            const std::string& dosDir)>;

  // Starts `workers` threads on the folders below `root` (root itself first).
  FolderReadAhead(ReadFn read, const std::string& root, size_t workers);
  ~FolderReadAhead();  // stops the threads; what they read and no one took is dropped
  FolderReadAhead(const FolderReadAhead&) = delete;
  FolderReadAhead& operator=(const FolderReadAhead&) = delete;

  // The listing of a folder the walk has come to: read ahead (waiting while a thread is at
  // it), or null when no thread has it (the walk reads it and hands it to Expand). The walk
  // goes through the folders in order: the ones before this one that it passed by are dropped.
  std::shared_ptr<DirSnapshot> Take(const std::string& hostDir);
  // The folders of a listing the walk read itself are read ahead from here on.
  void Expand(const std::string& hostDir, const DirSnapshot& listing);

 private:
  // A folder's place in the walk: the indexes of the folders on its way from the root. Keys
  // compare as the walk meets the folders (a folder before what lies inside it).
  using Key = std::vector<uint32_t>;
  struct Done {
    std::string hostDir;
    std::shared_ptr<DirSnapshot> listing;
  };

  // Listings the walk is done with, freed by the threads between two folders rather than by
  // the walk (most of their memory was taken on the threads, and freeing it elsewhere waits on
  // them). Outlives the read-ahead in what it handed out: after that, a listing is freed where
  // it is let go.
  struct Spent {
    std::mutex m;
    bool open = true;
    std::vector<std::shared_ptr<DirSnapshot>> listings;
  };
  // A folder met in a listing: its place, host path and DOS path.
  struct Child {
    Key key;
    std::string host, dos;
  };
  struct Place {
    Key key;
    std::string dosDir;
  };

  void Work();
  // A listing whose last user hands it to `spent_`.
  std::shared_ptr<DirSnapshot> HandedOut(std::shared_ptr<DirSnapshot> listing);
  void FreeSpent();
  // The subfolders of a listing, in the order the walk takes them: as they stand in it.
  static std::vector<Child> ChildrenOf(const Child& folder, const DirSnapshot& listing);
  void AddChildren(std::vector<Child>& children);
  void DropBefore(const Key& key);

  ReadFn read_;
  std::mutex m_;
  std::condition_variable wake_, done_;
  bool stop_ = false;
  bool full_ = false;      // as many read ahead as are kept: the threads wait for the walk
  std::string waitedFor_;  // the folder the walk waits for, if any
  std::map<Key, std::string> queued_;            // by place: the next to read first
  std::unordered_map<std::string, Place> keys_;  // every folder queued, read or being read
  std::set<std::string> reading_;                // taken by a thread, not yet done
  std::map<Key, Done> ready_;                    // read, not yet taken by the walk
  std::shared_ptr<Spent> spent_ = std::make_shared<Spent>();
  std::vector<std::thread> threads_;
};

}  // namespace dos
