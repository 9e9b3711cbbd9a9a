// COPY, DEL and REN: the internal commands that work on files, with DOS wildcards.

#include <cstdio>

#include "dos/names.h"
#include "dos/shell/commands.h"

namespace shell {
namespace {

// The words that are not switches (/B, /V, /Y, ...: accepted and ignored).
std::vector<std::string> Operands(const ParsedLine& p) {
  std::vector<std::string> out;
  for (const std::string& a : p.args)
    if (a.empty() || a[0] != '/') out.push_back(a);
  return out;
}

// Returns 0 when the count fits. Otherwise it prints the reason, naming the first word too many,
// and returns the status for the command to pass on.
int CheckCount(const std::vector<std::string>& words, size_t least, size_t most, Io& io) {
  if (words.size() < least) {
    io.Line("Required parameter missing");
    return kStatusFailed;
  }
  if (words.size() > most) {
    io.Line("Too many parameters - " + words[most]);
    return kStatusFailed;
  }
  return 0;
}

// A path ending in a backslash or colon counts as a directory without a look at the disk, so the
// answer can be true for one that does not exist.
bool NamesDirectory(dos::Dos& dos, std::string_view path) {
  if (!path.empty() && (path.back() == '\\' || path.back() == ':')) return true;
  dos::Resolved r = dos.Resolve(path);
  return r.error == 0 && r.isDirectory;
}

// Both paths name the same existing host file: copying would truncate the source.
bool SameFile(dos::Dos& dos, std::string_view a, std::string_view b) {
  // Host paths are compared, so two spellings of one file, such as a relative and a full path, are
  // recognized. A path that fails to resolve counts as a different file.
  dos::Resolved ra = dos.Resolve(a), rb = dos.Resolve(b);
  return ra.error == 0 && rb.error == 0 && ra.hostPath == rb.hostPath;
}

void CopiedCount(int copied, Io& io) {
  char line[48];
  std::snprintf(line, sizeof line, "%9d file(s) copied", copied);
  io.Line(line);
}

// For A.TXT, the directory "C:\OUT" gives "C:\OUT\A.TXT" and the mask "C:\OUT\*.BAK" gives
// "C:\OUT\A.BAK". Otherwise the target is used as it stands, which CopyCommand allows for a single
// match only.
std::string TargetFor(const Match& m, const std::string& target, bool toDir, bool masked) {
  if (toDir) return JoinDos(target, m.entry.dosName);
  if (masked) return JoinDos(DirPart(target), ApplyMask(m.entry.dosName, NamePart(target)));
  return target;
}

}  // namespace

// Finds all matches first, then works out every target, and only then copies, so files created by
// the copy can not join the list.
int CopyCommand(Interpreter& in, const ParsedLine& p, Io& io) {
  std::vector<std::string> words = Operands(p);
  if (int s = CheckCount(words, 1, 2, io)) return s;
  if (words[0].find('+') != std::string::npos) {
    io.Line("Combining files is not supported");
    return kStatusFailed;
  }
  const std::string& source = words[0];
  std::string target = words.size() > 1 ? words[1] : CurrentPath(in.dos);
  // The drives and folders are checked once for the whole command, not once per file.
  dos::Dos::Batch batch(in.dos);
  std::vector<Match> matches;
  int err = MatchFileNames(in.dos, source, matches);
  if (matches.empty()) {
    io.Line(err >= dos::kCriticalBase ? ErrorText(err) : "File not found - " + source);
    CopiedCount(0, io);
    return kStatusFailed;
  }
  // Names are echoed when the source could stand for several files, even if just one matched.
  bool several = dos::HasWildcards(NamePart(source)) || NamesDirectory(in.dos, source);
  // Decided once, before any file is written, so that all matches are treated alike.
  bool toDir = NamesDirectory(in.dos, target);
  bool masked = !toDir && dos::HasWildcards(NamePart(target));
  if (!toDir && !masked && matches.size() > 1) {
    // DOS would join the files into one; a user who meant a folder would lose the others.
    io.Line("Cannot copy several files onto one file - " + target);
    CopiedCount(0, io);
    return kStatusFailed;
  }
  // Kept in step with matches: the callbacks use the same index for both.
  std::vector<std::pair<std::string, std::string>> pairs;
  pairs.reserve(matches.size());
  for (const Match& m : matches) pairs.emplace_back(m.dosPath, TargetFor(m, target, toDir, masked));
  int copied = 0, status = 0;
  const auto before = [&](size_t i) {
    if (several) io.Line(matches[i].entry.dosName);
    if (!SameFile(in.dos, pairs[i].first, pairs[i].second)) return true;
    io.Line("File cannot be copied onto itself");
    status = kStatusFailed;
    return false;
  };
  // Counts the successes for the final line. An ordinary error is reported and the copying goes
  // on, but the command still ends with a failure status.
  const auto after = [&](size_t i, int e) {
    if (e == 0) {
      ++copied;
      return true;
    }
    io.Line(ErrorText(e) + " - " + pairs[i].second);
    status = kStatusFailed;
    return e != -1;  // the disk is full: the next files would not fit either
  };
  in.dos.CopyFiles(pairs, before, after);
  CopiedCount(copied, io);
  return status;
}

int DelCommand(Interpreter& in, const ParsedLine& p, Io& io) {
  std::vector<std::string> words = Operands(p);
  if (int s = CheckCount(words, 1, 1, io)) return s;
  const std::string& pattern = words[0];
  std::vector<Match> matches;
  // The list is complete before the first deletion, so the search does not run over a directory
  // that is changing.
  int err = MatchFiles(in.dos, pattern, matches);
  if (matches.empty()) {
    io.Line(err >= dos::kCriticalBase ? ErrorText(err) : "File not found");
    return kStatusFailed;
  }
  // Eleven question marks are the eight of the name and three of the extension, all wild: "*.*"
  // takes this form, while "*.TXT" does not and is deleted without a question.
  bool all = NamesDirectory(in.dos, pattern) || dos::FcbForm(NamePart(pattern)) == "???????????";
  if (all) {
    io.Print("All files in directory will be deleted!\r\nAre you sure (Y/N)?");
    std::string answer;
    // Only an answer whose first character after blanks is Y or y goes on. An empty line or the
    // end of input deletes nothing, and refusing is no failure: the status is 0.
    bool got = io.ReadLine(answer);
    io.Print(kEol);
    size_t first = answer.find_first_not_of(" \t");
    if (!got || first == std::string::npos || (answer[first] != 'y' && answer[first] != 'Y'))
      return 0;
  }
  int status = 0;
  // A file that can not be deleted does not stop the rest.
  for (const Match& m : matches) {
    int e = in.dos.DeleteFile(m.dosPath);
    if (e != 0) {
      io.Line(ErrorText(e) + " - " + m.entry.dosName);
      status = kStatusFailed;
    }
  }
  return status;
}

int RenCommand(Interpreter& in, const ParsedLine& p, Io& io) {
  std::vector<std::string> words = Operands(p);
  if (int s = CheckCount(words, 2, 2, io)) return s;
  const std::string& from = words[0];
  const std::string& to = words[1];
  // DOS renames in place: a new name with a drive or a directory (either slash) is refused.
  if (to.find_first_of("\\:/") != std::string::npos) {
    io.Line("Invalid parameter - " + to);
    return kStatusFailed;
  }
  const char* kDuplicate = "Duplicate file name or file not found";
  if (dos::HasWildcards(NamePart(from))) {
    std::vector<Match> matches;
    MatchFiles(in.dos, from, matches);
    if (matches.empty()) {
      io.Line("File not found");
      return kStatusFailed;
    }
    int status = 0;
    // The matches were collected beforehand, so a file already renamed is not met again under its
    // new name.
    for (const Match& m : matches) {
      // With from "C:\W\*.TXT" and to "*.BAK", A.TXT becomes "C:\W\A.BAK".
      std::string renamed = JoinDos(DirPart(from), ApplyMask(m.entry.dosName, to));
      if (in.dos.RenameFile(m.dosPath, renamed) != 0) {
        io.Line(kDuplicate);
        status = kStatusFailed;
      }
    }
    return status;
  }
  dos::Resolved r = in.dos.Resolve(from);
  // Stays as the error when neither branch below applies: from does not resolve, or it is a
  // directory given with a drive or path, since directories are renamed by bare name only.
  int err = dos::kFileNotFound;
  if (r.error == 0 && r.isDirectory && DirPart(from).empty())
    err = in.dos.RenameDirectory(from, to);
  else if (r.error == 0 && !r.isDirectory)
    err = in.dos.RenameFile(from, JoinDos(DirPart(from), to));
  if (err == 0) return 0;
  io.Line(err >= dos::kCriticalBase ? ErrorText(err) : kDuplicate);
  return kStatusFailed;
}

}  // namespace shell
