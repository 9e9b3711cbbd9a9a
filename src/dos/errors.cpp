/*
 * Folds host errno values into the smaller set of DOS error numbers with one stateless switch;
 * many errnos share a number, so the original cannot be recovered from the result.
 */
#include "dos/errors.h"

#include <cerrno>

namespace dos {

int ErrorFromErrno(int err, bool missingIsPath) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return missingIsPath ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    // WalkBeneath also gives ELOOP for a followed link that names nothing, so that case becomes 3
    // even when missingIsPath is false.
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
    case ENOSPC:
    case EDQUOT:
    case EINVAL:
    case ETXTBSY:
    case EBUSY:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    // Besides a rename across devices, WalkBeneath returns this for a way out of the drive.
    case EXDEV:
      return kNotSameDevice;
    // Drive-level failures are what DOS reported through its critical-error handler.
    case EROFS:
      return kWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
    case ENOTCONN:
      return kDriveNotReady;
    case EIO:
    // An errno not listed above gives 31 too, which is 19 + 12 (kCritGeneral), never kOk.
    default:
      return kGeneralFailure;
  }
}

}  // namespace dos
