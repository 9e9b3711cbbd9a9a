#pragma once
// The program's data files: random-access files of fixed-length records with blank-padded
// text fields, opened through the DOS layer. Failures are run-time errors.

#include <string>
#include <string_view>

#include "dos/dos.h"

namespace app {

// How a record file is opened: on disk for reading and writing, or as a private copy read
// once, whose writes stay in memory and never reach the disk (the state files of a home that
// another running copy of the program keeps).
enum class RecordAccess { kOnDisk, kPrivateCopy };

class RecordFile {
 public:
  RecordFile() = default;
  // Opens a DOS file for reading and writing, creating it empty when it is missing; as a
  // private copy, a missing file reads as an empty one and nothing is created.
  RecordFile(dos::Dos& dos, const std::string& path, int recordLength,
             RecordAccess access = RecordAccess::kOnDisk);
  ~RecordFile();
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  bool IsOpen() const { return fd_ >= 0 || private_; }
  // Number of complete records.
  int RecordCount() const;
  // Record k (1-based); the part past the end of the file reads as blanks.
  std::string Read(int k) const;
  // Writes record k, blank-padded (or cut) to the record length.
  void Write(int k, std::string_view record);
  void Close();

 private:
  std::string path_;
  int fd_ = -1;
  int length_ = 0;
  bool private_ = false;  // a private copy: the records live in `copy_`
  std::string copy_;
};

// A field of `width` characters, left-justified and blank-padded (or cut).
std::string Field(std::string_view text, size_t width);
// Text with trailing blanks removed.
std::string TrimRight(std::string_view text);
// The numeric value of a text field as the program reads numbers: leading blanks skipped, an
// optional sign, then digits up to the first other character; 0 when there are none.
int ValueOf(std::string_view text);

}  // namespace app
