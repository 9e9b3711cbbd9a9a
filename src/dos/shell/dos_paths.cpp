/*
 * Splits, joins and renames DOS paths as plain text, words error numbers, and lists the files a
 * pattern matches. The splitting and mask functions never touch the disk; only the current path
 * and the searches go through dos::Dos. Both searches share one loop, which turns a directory into
 * a "*.*" pattern and puts the pattern's own directory part back in front of each name found.
 */
#include <cstdio>

#include "dos/names.h"
#include "dos/shell/commands.h"

namespace shell {

std::string DirPart(std::string_view path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? "" : std::string(path.substr(0, cut + 1));
}

std::string NamePart(std::string_view path) {
  size_t cut = path.find_last_of("\\:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string JoinDos(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // An empty dir gets no backslash, or a bare name would turn into a path from the root.
  if (!out.empty() && out.back() != '\\' && out.back() != ':') out += '\\';
  out += name;
  return out;
}

std::string ExtensionOf(std::string_view name) {
  size_t dot = name.rfind('.');
  // A leading dot does not start an extension: ".ABC" has none, and StemOf returns it whole.
  if (dot == std::string_view::npos || dot == 0) return "";
  return dos::UpperDos(name.substr(dot + 1));
}

std::string StemOf(std::string_view name) {
  size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

namespace {

// One part (name or extension) of a rename mask.
std::string ApplyPartMask(std::string_view part, std::string_view mask) {
  // Mask and part are walked by the same index. '*' copies the part from that position and ends
  // the mask, so "X*" on "ABCD" gives "XBCD"; '?' copies one character, or nothing past the end of
  // the part.
  std::string out;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == '*') {
      if (i < part.size()) out += part.substr(i);
      break;
    }
    if (mask[i] == '?') {
      if (i < part.size()) out += part[i];
    } else {
      out += mask[i];
    }
  }
  return out;
}

}  // namespace

std::string ApplyMask(std::string_view name, std::string_view mask) {
  // The name is split at its last dot, the mask at its first. "A?C.*" on "XYZ.TXT" gives "AYC" and
  // "TXT", so "AYC.TXT"; a mask without a dot, such as "NEW", drops the extension.
  size_t nameDot = name.rfind('.');
  std::string_view stem = nameDot == std::string_view::npos ? name : name.substr(0, nameDot);
  std::string_view ext =
      nameDot == std::string_view::npos ? std::string_view() : name.substr(nameDot + 1);
  size_t maskDot = mask.find('.');
  std::string_view maskStem = maskDot == std::string_view::npos ? mask : mask.substr(0, maskDot);
  std::string_view maskExt =
      maskDot == std::string_view::npos ? std::string_view() : mask.substr(maskDot + 1);
  // "*" alone keeps the whole name, extension included.
  if (maskDot == std::string_view::npos && mask == "*") return std::string(name);
  std::string out = ApplyPartMask(stem, maskStem);
  std::string outExt = ApplyPartMask(ext, maskExt);
  if (!outExt.empty()) out += "." + outExt;
  return out;
}

std::string ErrorText(int error) {
  switch (error) {
    case dos::kFileNotFound:
    case dos::kNoMoreFiles:
      return "File not found";
    case dos::kPathNotFound:
      return "Path not found";
    case dos::kTooManyOpenFiles:
      return "Too many open files";
    case dos::kAccessDenied:
      return "Access denied";
    case dos::kInvalidDrive:
      return "Invalid drive specification";
    case dos::kRemoveCurrentDir:
      return "Attempt to remove current directory";
    case dos::kNotSameDevice:
      return "Not same device";
    case dos::kWriteProtected:
      return "Write protect error";
    case dos::kDriveNotReady:
      return "Drive not ready";
    // Not a DOS error number: the value CopyCommand gets when the disk is full.
    case -1:
      return "Insufficient disk space";
    default:
      break;
  }
  if (error > dos::kCriticalBase) return "General failure";
  char text[32];
  std::snprintf(text, sizeof text, "Error %d", error);
  return text;
}

std::string CurrentPath(dos::Dos& dos) {
  std::string dir;
  dos.GetCurrentDir(dir);
  return std::string(1, dos.CurrentDrive()) + ":\\" + dir;
}

namespace {

// Matches keep the form of the pattern: "*.TXT" yields bare names, "C:\WORK" is searched as
// "C:\WORK\*.*" and yields "C:\WORK\A.TXT". New matches are appended to out.
int CollectMatches(dos::Dos& dos, std::string_view pattern, bool whole, std::vector<Match>& out) {
  std::string full(pattern);
  dos::Resolved r = dos.Resolve(pattern);
  if (r.error == 0 && r.isDirectory) full = JoinDos(pattern, "*.*");
  std::string dir = DirPart(full);
  dos::FileSearch search;
  // Attribute 0: plain files only, neither folders nor the label nor hidden or system files.
  int err = dos.FindFirstIn(search, full, 0);
  while (err == 0) {
    dos::DirEntry e;
    if (whole)
      e = dos::Dos::EntryOf(search);
    else
      e.dosName = dos::Dos::NameOf(search);
    // Only a whole entry has its attributes filled in; for names alone, the search attribute 0
    // does the filtering.
    if (!(e.attr & (dos::kAttrDirectory | dos::kAttrVolume)))
      out.push_back({JoinDos(dir, e.dosName), e});
    err = dos.FindNextIn(search);
  }
  // Running out of files is the normal end of a search, so it is an error only when out is empty.
  // Any other error is returned even if some matches were collected before it.
  if (err == dos::kNoMoreFiles && !out.empty()) return 0;
  return err;
}

}  // namespace

int MatchFiles(dos::Dos& dos, std::string_view pattern, std::vector<Match>& out) {
  return CollectMatches(dos, pattern, true, out);
}

int MatchFileNames(dos::Dos& dos, std::string_view pattern, std::vector<Match>& out) {
  return CollectMatches(dos, pattern, false, out);
}

}  // namespace shell
