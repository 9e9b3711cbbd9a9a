#pragma once
// Error numbers of the DOS services: 0 success, 1..18 the operating system's codes,
// 19 + critical-error code for drive-level failures, negative values per operation.

namespace dos {

enum DosError : int {
  kOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidDrive = 15,
  kRemoveCurrentDir = 16,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kCriticalBase = 19,  // 19 + critical-error code
};

// Critical-error codes (the value added to kCriticalBase).
enum CriticalCode : int {
  kCritWriteProtect = 0,  // 19
  kCritUnknownUnit = 1,   // 20
  kCritNotReady = 2,      // 21
  kCritDataError = 4,     // 23
  kCritWriteFault = 10,   // 29
  kCritReadFault = 11,    // 30
  kCritGeneral = 12,      // 31
};

constexpr int kWriteProtected = 19;
constexpr int kDriveNotReady = 21;
constexpr int kGeneralFailure = 31;

// The DOS error number for a host errno. `missingIsPath` picks 3 rather than 2 for ENOENT.
// Drive-level conditions (EROFS, EIO, ENXIO, ...) give 19 + their critical-error code.
int ErrorFromErrno(int err, bool missingIsPath = false);

}  // namespace dos
