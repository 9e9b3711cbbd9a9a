#include "app/window_title.h"

#include <filesystem>

#include "fileops/entry_marks.h"

namespace fs = std::filesystem;

namespace app {
namespace {

constexpr const char* kProgramName = "Tessaron";

// The length of the UTF-8 sequence at s[i], or 0 when it is not one (overlong forms,
// surrogates and code points past U+10FFFF included).
size_t Utf8Length(const std::string& s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  uint32_t cp = 0;
  if (c >= 0xC2 && c <= 0xDF)
    n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4, cp = c & 0x07;
  else
    return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return n;
}

std::string ValidUtf8(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8Length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

// The DOS folder an entry lies in: the listed one, or a found file's own.
std::string FolderOf(const filelist::FileTable& table, const filelist::FileEntry& entry) {
  if (!table.findResults) return table.location.fullPath;
  const size_t slash = entry.foundPath.rfind('\\');
  return table.location.drive +
         (slash == std::string::npos || slash == 0 ? "\\" : entry.foundPath.substr(0, slash));
}

// The host path of entry i: its folder's host path with the host name it was listed under
// (never its alias); "" when that cannot be told.
std::string HostPathOf(App& app, int i) {
  const filelist::FileTable& table = app.list.table;
  const filelist::FileEntry& entry = table.names[i];
  if (entry.host.name.empty()) {
    const dos::Resolved resolved = app.dos.Resolve(fileops::SourcePath(table, i));
    return resolved.error == 0 ? resolved.hostPath : "";
  }
  const dos::Resolved folder = app.dos.Resolve(FolderOf(table, entry));
  if (folder.error != 0 || folder.hostPath.empty()) return "";
  // "." and ".." name the folder and its parent.
  std::string path = (fs::path(folder.hostPath) / entry.host.name).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string WindowTitle(App& app) {
  const filelist::FileTable& table = app.list.table;
  const int i = app.list.pos.cursor;
  if (i < 1 || i > table.n || i >= static_cast<int>(table.names.size())) return kProgramName;
  if (table.names[i].Is(filelist::Mark::kGone)) return kProgramName;  // deleted or moved away
  const std::string path = HostPathOf(app, i);
  if (path.empty()) return kProgramName;
  return std::string(kProgramName) + " - " + ValidUtf8(path);
}

void ShowEntryInTitle(App& app) {
  app.machine.SetTitle(WindowTitle(app));
}

}  // namespace app
