/*
 * Composes the batch text in memory, then puts it on disk as T6.BAT. The two functions share only
 * the finished string: the first does no file access, and the second writes whatever text it is
 * given.
 */
#include "external/hand_over_batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace external {

std::string HandOverBatchText(HandOverKind kind, std::string_view fullPath, char homeDrive,
                              std::string_view commandLine) {
  const std::string drive(fullPath.substr(0, 2));
  // Drops the drive, colon and backslash: "D:\WORK" gives "CD\WORK" and the root "C:\" gives plain
  // "CD\". The size test matters because substr(3) throws on a path shorter than three characters.
  const std::string cdLine =
      "CD\\" + std::string(fullPath.size() > 3 ? fullPath.substr(3) : std::string_view());
  const std::string home = std::string(1, homeDrive) + ":";
  const std::string k(commandLine);
  std::vector<std::string> lines;
  switch (kind) {
    case HandOverKind::kDropToDos:
      lines = {"ECHO Type EXIT to return to Tessaron ", "@ECHO OFF", drive, cdLine, "Command.Com"};
      break;
    case HandOverKind::kEditor:
      lines = {"@ECHO OFF", k};
      break;
    case HandOverKind::kArchiver:
    case HandOverKind::kProgram:
      lines = {"@ECHO OFF", drive, cdLine, k};
      break;
  }
  // The drive line comes before its CD line because in DOS a CD does not switch drives.
  lines.push_back(home);
  lines.push_back("CD\\TESSARON");
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

int WriteHandOverBatch(dos::Dos& dos, std::string_view homeDir, std::string_view text) {
  const std::string path = std::string(homeDir) + "\\T6.BAT";
  // Written whole under a work name first: a batch cut short must never be run.
  const std::string work = std::string(homeDir) + "\\T6$$$.TMP";
  // Once the old batch is gone, a failure further down leaves no T6.BAT instead of a stale one.
  if (dos.FileExists(path)) dos.DeleteFile(path);
  int fd = -1;
  if (const int err = dos.OpenFile(work, O_WRONLY | O_CREAT | O_TRUNC, fd); err != 0) return err;
  bool ok = true;
  while (!text.empty()) {
    // A write may take only part of the text, so the loop goes on with what remains.
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) {
      ok = false;
      break;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  if (::close(fd) != 0) ok = false;
  const int err = ok ? dos.RenameFile(work, path) : 29;  // 29: write fault
  if (err != 0) dos.DeleteFile(work);
  return err;
}

}  // namespace external
