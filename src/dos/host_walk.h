#pragma once
// The way from a drive's folder to one of its host entries, walked from the folder's open
// descriptor rather than by path, so that another program that swaps a name on the way for a
// link cannot steer a read, a write or a removal out of the drive. Not for use outside
// src/dos/.

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "dos/internal.h"

namespace dos {

// Where an entry lives: an open descriptor of its folder (O_PATH) and its name there.
struct HostAt {
  Fd dir;
  std::string name;
};

// How links are treated on the way: with `jails` (the drive's folder as configured and with
// its links resolved) a link is followed only while it stays beneath the drive's folder (an
// absolute one must name a place under one of them); without, links lead anywhere.
struct WalkRules {
  std::vector<std::string> jails;
};

// Walks the host path `rel` (components separated by "/", relative to the drive's folder
// `rootFd`; "" is the folder itself, named "."). Each folder on the way is opened without
// following a link standing at its name; a link is read and walked in its place. With
// `followLast` a link standing at the last component is followed as well (to the file it
// names; one that names nothing there is refused). Returns 0, or the errno: ENOENT/ENOTDIR for
// a missing way, EXDEV for a way out of the drive, ELOOP for too many links or a link that
// names nothing.
int WalkBeneath(int rootFd, const WalkRules& rules, std::string_view rel, bool followLast,
                HostAt& out);

// The one open of a file the user named, relative to its folder: never through a link standing
// at the name, without waiting on a FIFO or a device, and only a regular file is kept (EINVAL
// otherwise). `flags` are open(2) access flags (O_CREAT and O_TRUNC are the caller's). Returns
// the descriptor (blocking again), or -1 with errno; `st`, when given, gets the file's stat,
// and `born`, when given, its birth time from the same look (see StatBorn).
int OpenRegularAt(int dirFd, const char* name, int flags, struct stat* st = nullptr,
                  int64_t* born = nullptr);

}  // namespace dos
