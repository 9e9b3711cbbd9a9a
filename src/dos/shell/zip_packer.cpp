#include "dos/shell/zip_packer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

#include "dos/shell/zip_sources.h"
#include "dos/shell/zip_support.h"

namespace shell {

struct Packer::Entry {
  Packer* packer = nullptr;
  std::string dosPath;
  zip_uint64_t size = 0, index = 0;
  time_t mtime = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  size_t position = SIZE_MAX;                          // in the packer's order, once started
  bool taken = false, done = false, released = false;  // under the packer's lock
  // What the packing left: the deflated data, the size read and its CRC, or the failure.
  // Room for the most deflate can make of the file, uninitialized: only the pages it writes
  // are ever touched.
  std::unique_ptr<char[]> packed;
  zip_uint64_t packedSize = 0;
  zip_uint64_t read = 0, offset = 0;
  uLong crc = 0;
  int zipError = 0, sysError = 0;
  zip_error_t error;
};

namespace {

// The files packed here are read whole into memory; larger ones the library reads in pieces.
constexpr zip_uint64_t kLargestPacked = 16 << 20;
// How far the workers may go past the entry the library is writing: in entries, and in bytes
// of files being packed or waiting packed.
constexpr size_t kAhead = 64;
constexpr zip_uint64_t kBytesAhead = 64 << 20;
// A worker's read buffer larger than this is given back once used.
constexpr size_t kKeptBuffer = 4 << 20;
// As the library deflates (so the archive's bytes are the ones it would write itself).
constexpr int kMemLevel = MAX_MEM_LEVEL;

bool StartDeflate(z_stream& z, int level) {
  z = z_stream{};
  return deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
}

// Reads up to `size` bytes of `fd` from its start; the count, or -1 with errno set.
ssize_t ReadWhole(int fd, char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

zip_int64_t StatPacked(Packer::Entry& e, void* data, zip_uint64_t len) {
  if (len < sizeof(zip_stat_t)) {
    zip_error_set(&e.error, ZIP_ER_INVAL, 0);
    return -1;
  }
  auto* st = static_cast<zip_stat_t*>(data);
  zip_stat_init(st);
  st->size = e.read;
  st->comp_size = e.packedSize;
  st->crc = static_cast<zip_uint32_t>(e.crc);
  st->comp_method = ZIP_CM_DEFLATE;
  st->encryption_method = ZIP_EM_NONE;
  st->mtime = e.mtime;
  st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
               ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
  return sizeof(zip_stat_t);
}

// What the library's own deflating tells of an entry: the version needed to extract it and
// the level bits of its flags (none at the normal levels).
zip_int64_t AttributesOfDeflated(Packer::Entry& e, void* data, zip_uint64_t len, int level) {
  if (len < sizeof(zip_file_attributes_t)) {
    zip_error_set(&e.error, ZIP_ER_INVAL, 0);
    return -1;
  }
  auto* a = static_cast<zip_file_attributes_t*>(data);
  a->valid |= ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
  a->version_needed = 20;
  a->general_purpose_bit_mask = 0x0006;
  a->general_purpose_bit_flags = level < 3 ? 2 << 1 : level > 7 ? 1 << 1 : 0;
  return sizeof(zip_file_attributes_t);
}

zip_int64_t PackedCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd);

}  // namespace

Packer::Packer(dos::Dos& dos, int level) : dos_(dos), level_(level) {
  askingReady_ = StartDeflate(asking_, level_);
}

Packer::~Packer() {
  Stop();
  if (askingReady_) deflateEnd(&asking_);
}

bool Packer::Takes(zip_uint64_t size) {
  return size <= kLargestPacked;
}

zip_source_t* Packer::Source(const std::string& dosPath, zip_error_t* error, time_t* mtime,
                             Entry** entry) {
  int fd = -1;
  if (const int e = dos_.OpenFile(dosPath, O_RDONLY, fd); e != 0) {
    zip_error_set(error, ZIP_ER_OPEN, ErrnoOfDos(e));
    return nullptr;
  }
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  const int e = errno;
  ::close(fd);
  *entry = nullptr;
  if (!known) {
    zip_error_set(error, ZIP_ER_OPEN, e);
    return nullptr;
  }
  if (!Takes(static_cast<zip_uint64_t>(st.st_size))) return nullptr;  // error left unset
  Entry& added = entries_.emplace_back();
  added.packer = this;
  added.dosPath = dosPath;
  added.size = static_cast<zip_uint64_t>(st.st_size);
  added.mtime = st.st_mtime;
  added.dev = st.st_dev;
  added.ino = st.st_ino;
  zip_error_init(&added.error);
  zip_source_t* source = zip_source_function_create(PackedCallback, &added, error);
  if (!source) {
    zip_error_fini(&added.error);
    entries_.pop_back();
    return nullptr;
  }
  if (mtime) *mtime = added.mtime;
  *entry = &added;
  return source;
}

void Packer::Place(Entry* entry, zip_uint64_t index) {
  entry->index = index;
  order_.push_back(entry);
}

void Packer::Start() {
  std::sort(order_.begin(), order_.end(),
            [](const Entry* a, const Entry* b) { return a->index < b->index; });
  for (size_t i = 0; i < order_.size(); ++i) order_[i]->position = i;
  const unsigned count = ZipWorkerCount();
  for (unsigned i = 0; i < count && order_.size() > 1; ++i) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // the thread that writes packs what no worker takes
    }
  }
}

void Packer::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void Packer::Work() {
  z_stream z;
  if (!StartDeflate(z, level_)) return;
  std::vector<char> data;
  for (;;) {
    Entry* e = nullptr;
    {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [this] {
        while (next_ < order_.size() && order_[next_]->taken) ++next_;
        if (stopping_ || next_ >= order_.size()) return true;
        const bool room = next_ == writing_ || pending_ + order_[next_]->size <= kBytesAhead;
        return next_ < writing_ + kAhead && room;
      });
      if (stopping_ || next_ >= order_.size()) break;
      e = order_[next_++];
      e->taken = true;
      pending_ += e->size;
    }
    Pack(*e, z, data);
    if (data.capacity() > kKeptBuffer) std::vector<char>().swap(data);
    {
      std::lock_guard<std::mutex> hold(lock_);
      e->done = true;
    }
    changed_.notify_all();
  }
  deflateEnd(&z);
}

void Packer::Await(Entry& e) {
  std::unique_lock<std::mutex> hold(lock_);
  if (e.position != SIZE_MAX && e.position > writing_) {
    writing_ = e.position;
    changed_.notify_all();
  }
  if (!e.taken) {
    e.taken = true;
    pending_ += e.size;
    hold.unlock();
    if (askingReady_) {
      Pack(e, asking_, askingData_);
      if (askingData_.capacity() > kKeptBuffer) std::vector<char>().swap(askingData_);
    } else {
      e.zipError = ZIP_ER_MEMORY;
    }
    hold.lock();
    e.done = true;
    changed_.notify_all();
    return;
  }
  changed_.wait(hold, [&e] { return e.done; });
}

void Packer::Release(Entry& e) {
  {
    std::unique_lock<std::mutex> hold(lock_);
    // The library also frees entries it never wrote (a write that failed before them): one a
    // worker is packing keeps its buffer until the worker is done, and no worker takes one
    // after.
    changed_.wait(hold, [&e] { return !e.taken || e.done; });
    if (e.taken && !e.released) pending_ -= e.size;
    e.taken = true;
    e.released = true;
    e.packed.reset();  // written: its memory goes
  }
  changed_.notify_all();
}

void Packer::Pack(Entry& e, z_stream& z, std::vector<char>& data) {
  int fd = -1;
  int dosError = 0;
  {
    std::lock_guard<std::mutex> hold(dosLock_);
    dosError = dos_.OpenFile(e.dosPath, O_RDONLY, fd);
  }
  if (dosError != 0) {
    e.zipError = ZIP_ER_OPEN;
    e.sysError = ErrnoOfDos(dosError);
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_dev != e.dev || st.st_ino != e.ino) {
    // Another file now stands under the name.
    e.zipError = ZIP_ER_CHANGED;
    e.sysError = ESTALE;
    ::close(fd);
    return;
  }
  data.resize(static_cast<size_t>(e.size));
  const ssize_t n = ReadWhole(fd, data.data(), data.size());
  const int readError = errno;
  ::close(fd);
  if (n < 0) {
    e.zipError = ZIP_ER_READ;
    e.sysError = readError;
    return;
  }
  const auto size = static_cast<uInt>(n);
  e.read = size;
  e.crc = crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), size);
  deflateReset(&z);
  const uLong room = deflateBound(&z, size);
  e.packed.reset(new (std::nothrow) char[room]);
  if (!e.packed) {
    e.zipError = ZIP_ER_MEMORY;
    return;
  }
  z.next_in = reinterpret_cast<Bytef*>(data.data());
  z.avail_in = size;
  z.next_out = reinterpret_cast<Bytef*>(e.packed.get());
  z.avail_out = static_cast<uInt>(room);
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
    e.zipError = ZIP_ER_INTERNAL;
    e.packed.reset();
    return;
  }
  e.packedSize = z.total_out;
}

namespace {

zip_int64_t PackedCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& e = *static_cast<Packer::Entry*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_STAT:
      e.packer->Await(e);
      if (e.zipError != 0) {
        zip_error_set(&e.error, e.zipError, e.sysError);
        return -1;
      }
      if (cmd == ZIP_SOURCE_STAT) return StatPacked(e, data, len);
      e.offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const zip_uint64_t n = std::min<zip_uint64_t>(len, e.packedSize - e.offset);
      std::memcpy(data, e.packed.get() + e.offset, n);
      e.offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES:
      return AttributesOfDeflated(e, data, len, e.packer->Level());
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&e.error, data, len);
    case ZIP_SOURCE_FREE:
      e.packer->Release(e);
      zip_error_fini(&e.error);
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE |
             ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_GET_FILE_ATTRIBUTES);
    default:
      zip_error_set(&e.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

}  // namespace shell
