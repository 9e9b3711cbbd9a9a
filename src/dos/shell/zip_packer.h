#pragma once
// Deflating the small files of one PKZIP run on several threads ahead of the zip library. The
// library still writes the archive, entry after entry in index order; each of these entries
// reaches it already deflated (with its CRC and sizes), and it copies the data as it is. The
// workers keep only a bounded number of packed entries ahead of the one being written.

#include <zip.h>
#include <zlib.h>

#include <condition_variable>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos.h"

namespace shell {

class Packer {
 public:
  // `level` is the deflate level of every entry packed here.
  Packer(dos::Dos& dos, int level);
  ~Packer();
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  // Whether a file of `size` bytes is packed here rather than by the library as it writes.
  static bool Takes(zip_uint64_t size);

  struct Entry;
  // A source of the DOS file `dosPath`, opened through the guarded open now and again when it
  // is packed (the same file, and no more of it than its size now); `entry` is what Place
  // takes. Null with `error` set when it can not be opened, and null with no error set when it
  // is too large to be packed here.
  zip_source_t* Source(const std::string& dosPath, zip_error_t* error, time_t* mtime,
                       Entry** entry);

  // Gives an added entry its index in the archive: the workers pack in the order the library
  // writes.
  void Place(Entry* entry, zip_uint64_t index);

  // Starts the workers; entries the library reaches before a worker does are packed by the
  // thread that asks.
  void Start();

  // Waits for the workers to end (they end once every entry is packed or on Stop).
  void Stop();

  int Level() const { return level_; }

  // The lock every use of the DOS layer takes while the workers run.
  std::mutex& DosLock() { return dosLock_; }

  // For the sources: packs `e` on this thread unless a worker took it, then waits until it is
  // packed; the workers may go on up to a bounded number of entries past it.
  void Await(Entry& e);
  // For the sources: the library is done with `e`, whose packed data goes.
  void Release(Entry& e);

 private:
  void Work();
  void Pack(Entry& e, z_stream& z, std::vector<char>& data);

  dos::Dos& dos_;
  const int level_;
  std::mutex dosLock_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Entry> entries_;  // stable addresses for the sources
  std::vector<Entry*> order_;  // in archive order once started
  size_t next_ = 0;            // the next in order_ a worker takes
  size_t writing_ = 0;         // the position in order_ the library has reached
  zip_uint64_t pending_ = 0;   // bytes of the files taken and not yet written
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  z_stream asking_{};  // for the entries packed by the asking thread
  bool askingReady_ = false;
  std::vector<char> askingData_;
};

}  // namespace shell
