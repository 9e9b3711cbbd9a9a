/*
 * Copies one archive entry at a time into a sink and reports damage as text, with "" for success.
 * Read opens the entry and picks one of three loops by its compression method. Each loop pulls
 * pieces through Fetch until the data ends, an error occurs or the sink fails. The buffers, the
 * inflate state and error_ are reused from entry to entry, so one reader serves one thread at a
 * time; readers on different threads share just the archive and its lock.
 */
#include "dos/shell/zip_entry_reader.h"

#include <cstring>

namespace shell {
namespace {

constexpr size_t kPiece = 64 * 1024;

// The library's own text for one of its error codes.
std::string LibraryText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string WriteError(int e) {
  return std::string("write error: ") + std::strerror(e);
}

// Stored and Inflated compare against these fields, so an entry lacking one goes to Decoded, as
// does an encrypted one. An encryption method that is not given counts as none.
bool KnownWhole(const zip_stat_t& st) {
  constexpr zip_uint64_t kNeeded =
      ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
  return (st.valid & kNeeded) == kNeeded &&
         (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE);
}

}  // namespace

EntryReader::EntryReader(SharedArchive& archive) : archive_(archive), in_(kPiece), out_(kPiece) {
  // Negative window bits mean raw deflate data without a zlib header, as ZIP holds it. If this
  // fails, Read leaves deflated entries to the library.
  inflating_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
}

EntryReader::~EntryReader() {
  if (inflating_) inflateEnd(&z_);
}

std::string EntryReader::Read(zip_uint64_t index, const zip_stat_t& st, const Sink& sink) {
  // Stored and deflated data is read as it is stored and checked here; any other method is
  // left to the library, under the lock.
  const bool stored = KnownWhole(st) && st.comp_method == ZIP_CM_STORE;
  const bool deflated = KnownWhole(st) && st.comp_method == ZIP_CM_DEFLATE && inflating_;
  zip_file_t* file = nullptr;
  {
    std::lock_guard<std::mutex> hold(archive_.lock);
    file = zip_fopen_index(archive_.zip, index, stored || deflated ? ZIP_FL_COMPRESSED : 0);
    // The text belongs to the shared handle, so it is copied into the result while the lock is
    // still held.
    if (!file) return zip_strerror(archive_.zip);
  }
  std::string error = stored     ? Stored(file, st, sink)
                      : deflated ? Inflated(file, st, sink)
                                 : Decoded(file, sink);
  std::lock_guard<std::mutex> hold(archive_.lock);
  zip_fclose(file);
  return error;
}

zip_int64_t EntryReader::Fetch(zip_file_t* file) {
  std::lock_guard<std::mutex> hold(archive_.lock);
  const zip_int64_t n = zip_fread(file, in_.data(), in_.size());
  if (n < 0) error_ = zip_file_strerror(file);
  return n;
}

std::string EntryReader::Stored(zip_file_t* file, const zip_stat_t& st, const Sink& sink) {
  uLong crc = crc32(0, nullptr, 0);
  zip_uint64_t total = 0;
  for (;;) {
    const zip_int64_t n = Fetch(file);
    if (n < 0) return error_;
    if (n == 0) break;
    const auto size = static_cast<size_t>(n);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(in_.data()), size);
    total += size;
    if (const int e = sink(in_.data(), size); e != 0) return WriteError(e);
  }
  // A mismatch shows only here, after the sink has taken all the data.
  return total == st.size && crc == st.crc ? "" : LibraryText(ZIP_ER_CRC);
}

std::string EntryReader::Inflated(zip_file_t* file, const zip_stat_t& st, const Sink& sink) {
  // Clears what the previous entry left, even one that stopped halfway.
  inflateReset(&z_);
  uLong crc = crc32(0, nullptr, 0);
  zip_uint64_t total = 0;
  bool ended = false;
  while (!ended) {
    const zip_int64_t n = Fetch(file);
    if (n < 0) return error_;
    if (n == 0) break;
    z_.next_in = reinterpret_cast<Bytef*>(in_.data());
    z_.avail_in = static_cast<uInt>(n);
    do {
      z_.next_out = reinterpret_cast<Bytef*>(out_.data());
      z_.avail_out = static_cast<uInt>(out_.size());
      const int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        return LibraryText(ZIP_ER_COMPRESSED_DATA);
      ended = rc == Z_STREAM_END;
      // Keeping total within st.size stops the subtraction below from wrapping. With a size of
      // 100000, a first full buffer of 65536 leaves 34464, and a larger second one is refused
      // before the sink sees it.
      const size_t produced = out_.size() - z_.avail_out;
      // Never more than the size the archive gives: a damaged entry fills no disk.
      if (produced > st.size - total) return LibraryText(ZIP_ER_CRC);
      if (produced == 0) {
        if (rc == Z_BUF_ERROR) break;  // nothing more to do with this piece
        continue;
      }
      crc = crc32_z(crc, reinterpret_cast<const Bytef*>(out_.data()), produced);
      total += produced;
      // A full output buffer can mean more output is pending even with all input used, so inflate
      // is asked again.
      if (const int e = sink(out_.data(), produced); e != 0) return WriteError(e);
    } while (!ended && (z_.avail_in > 0 || z_.avail_out == 0));
  }
  // An empty file may be stored as no deflated data at all.
  if (!ended && !(st.size == 0 && st.comp_size == 0)) return LibraryText(ZIP_ER_COMPRESSED_DATA);
  return total == st.size && crc == st.crc ? "" : LibraryText(ZIP_ER_CRC);
}

std::string EntryReader::Decoded(zip_file_t* file, const Sink& sink) {
  for (;;) {
    const zip_int64_t n = Fetch(file);
    if (n < 0) return error_;
    if (n == 0) return "";
    if (const int e = sink(in_.data(), static_cast<size_t>(n)); e != 0) return WriteError(e);
  }
}

}  // namespace shell
