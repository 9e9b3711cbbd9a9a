// Browsing: the directory entries of the list lead to the root, the parent and the
// subdirectories.

#include <string>

#include "filelist/file_table.h"

namespace filelist {

void EnterDirectory(ListContext ctx, std::string_view stored) {
  if (stored.empty() || stored[0] != kDirMark) return;
  if (stored == "...") {
    ctx.dos.ChangeDir("\\");
  } else if (stored == "..") {
    ctx.dos.ChangeDir("..");
  } else {
    std::string dir;
    ctx.dos.GetCurrentDir(dir);
    std::string drive;
    ctx.dos.GetDrive(drive);
    const std::string path =
        drive + ":\\" + (dir.empty() ? "" : dir + "\\") + std::string(stored.substr(1));
    if (ctx.dos.DirExists(path)) ctx.dos.ChangeDir(path);
  }
  Relist(ctx);
}

}  // namespace filelist
