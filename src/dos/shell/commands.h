#pragma once
// The interpreter's own commands and companion programs, and the DOS path helpers they share.
// Each returns its exit status.

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/io.h"
#include "dos/shell/parse.h"

namespace shell {

using InternalCommand = int (*)(Interpreter&, const ParsedLine&, Io&);
// The internal command of that name (CD, COPY, ...), or nullptr.
InternalCommand FindInternalCommand(std::string_view name);

using Companion = int (*)(dos::Dos&, const std::vector<std::string>& args, Io&);
// The companion program of that base name (PKZIP, PKUNZIP, DSHOW, DHIDE), or nullptr.
Companion FindCompanion(std::string_view baseName);

int Pkzip(dos::Dos& dos, const std::vector<std::string>& args, Io& io);
int Pkunzip(dos::Dos& dos, const std::vector<std::string>& args, Io& io);
int Dshow(dos::Dos& dos, const std::vector<std::string>& args, Io& io);
int Dhide(dos::Dos& dos, const std::vector<std::string>& args, Io& io);

// ---- DOS path helpers ----
// "C:\A\B.TXT" -> "C:\A\"; "C:B" -> "C:"; "B" -> "".
std::string DirPart(std::string_view path);
// "C:\A\B.TXT" -> "B.TXT".
std::string NamePart(std::string_view path);
// Joins a directory and a name with one backslash ("C:" and "C:\" take none).
std::string JoinDos(std::string_view dir, std::string_view name);
// The extension of a name in upper case, without the dot ("" when none).
std::string ExtensionOf(std::string_view name);
// The name without its extension.
std::string StemOf(std::string_view name);
// Applies a DOS rename mask ("*.BAK", "A?C.*") to a name.
std::string ApplyMask(std::string_view name, std::string_view mask);
// The DOS message for an error number ("File not found", "Access denied", ...).
std::string ErrorText(int error);
// The current directory of the current drive as "C:\WORK".
std::string CurrentPath(dos::Dos& dos);

// A file matched by a pattern: its DOS path and directory entry.
struct Match {
  std::string dosPath;
  dos::DirEntry entry;
};
// The files (not directories, hidden or system files) matching a DOS pattern such as
// "C:\WORK\*.TXT"; a pattern naming a directory means every file in it. Returns the error
// number of the search (18 when nothing matched).
int MatchFiles(dos::Dos& dos, std::string_view pattern, std::vector<Match>& out);
// The same with only the names of the matches (entry.dosName) filled in: no file is looked at
// one by one, for a command that needs nothing else.
int MatchFileNames(dos::Dos& dos, std::string_view pattern, std::vector<Match>& out);

}  // namespace shell
