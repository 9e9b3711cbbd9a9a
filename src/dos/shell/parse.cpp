/*
 * Turns one command line into a name, arguments, redirections and a raw tail. Scanner walks the
 * line once, collecting unquoted words and, beside them, a copy of the text without its
 * redirections. ParseCommandLine then takes the name from the first word, splitting off an
 * attached path or dots where an internal command allows it, and cuts the tail out of that copy by
 * the offsets stored in each Word. The first syntax error ends the scan and leaves the name empty.
 */
#include "dos/shell/parse.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace shell {
namespace {

constexpr std::array<std::string_view, 19> kInternalNames = {
    "CD",     "CHDIR", "MD",    "MKDIR", "RD",  "RMDIR", "COPY", "DEL", "ERASE", "REN",
    "RENAME", "ECHO",  "LABEL", "EXIT",  "REM", "CALL",  "TYPE", "DIR", "PATH"};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsOperator(char c) {
  return c == '>' || c == '<' || c == '|';
}

struct Word {
  std::string value;      // quotes removed
  size_t cleanBegin = 0;  // position in the line with redirections cut out
  size_t cleanEnd = 0;
  bool quoted = false;
};

class Scanner {
 public:
  Scanner(std::string_view line, size_t pos) : line_(line), pos_(pos) {}

  // Reads the line into words, redirections and the cleaned text.
  void Run(ParsedLine& out, std::vector<Word>& words, std::string& clean) {
    // An error set by any branch stops the loop, but redirections read before it stay in `out`, so
    // callers must check `error` first.
    while (pos_ < line_.size() && out.error.empty()) {
      char c = line_[pos_];
      if (IsBlank(c)) {
        clean += c;
        ++pos_;
      } else if (c == '|') {
        out.error = "Pipes are not supported";
      } else if (c == '>' || c == '<') {
        ReadRedirection(out);
      } else {
        Word w;
        w.cleanBegin = clean.size();
        std::string raw = ReadWord(w.value, w.quoted);
        // The raw text goes in with its quotes, while w.value has them removed; the two can
        // therefore differ in length, which is why the offsets are measured on `clean`.
        clean += raw;
        w.cleanEnd = clean.size();
        words.push_back(std::move(w));
      }
    }
  }

 private:
  // Consumes the operator and its file name without touching `clean`: "TYPE A >B C" gives the
  // words TYPE, A and C, and the cleaned text keeps both blanks that stood around ">B".
  void ReadRedirection(ParsedLine& out) {
    Redirection r;
    if (line_[pos_] == '<') {
      r.kind = Redirection::Kind::kInput;
      ++pos_;
    } else if (pos_ + 1 < line_.size() && line_[pos_ + 1] == '>') {
      r.kind = Redirection::Kind::kAppend;
      pos_ += 2;
    } else {
      r.kind = Redirection::Kind::kOutput;
      ++pos_;
    }
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    bool quoted = false;
    // A second operator here is an error too, so "<<X" is refused: the first "<" is taken as input
    // and the next one stands where the path should be.
    if (pos_ >= line_.size() || IsOperator(line_[pos_])) {
      out.error = "Syntax error";
      return;
    }
    ReadWord(r.path, quoted);
    if (r.path.empty()) {
      out.error = "Syntax error";
      return;
    }
    out.redirections.push_back(std::move(r));
  }

  // Reads one word; returns its raw text and sets the unquoted value.
  std::string ReadWord(std::string& value, bool& quoted) {
    size_t begin = pos_;
    bool inQuote = false;
    while (pos_ < line_.size()) {
      char c = line_[pos_];
      if (c == '"') {
        quoted = true;
        // Doubling counts only inside quotes: "a""b" in quotes reads as a"b, whereas a bare ""
        // opens and closes, giving an empty word with `quoted` set. A quote left open runs to the
        // end of the line without an error.
        if (inQuote && pos_ + 1 < line_.size() && line_[pos_ + 1] == '"') {
          value += '"';
          pos_ += 2;
          continue;
        }
        inQuote = !inQuote;
        ++pos_;
        continue;
      }
      // The operator is left unread for Run, so "ECHO hi>X" needs no blank before the redirection.
      if (!inQuote && (IsBlank(c) || IsOperator(c))) break;
      value += c;
      ++pos_;
    }
    return std::string(line_.substr(begin, pos_ - begin));
  }

  std::string_view line_;
  size_t pos_;
};

// "cd\WORK" -> "cd" and "\WORK"; 0 when the word does not start that way. A dot splits only
// when nothing but dots follows ("cd..", "echo."): "DEL.BAT" is a batch file, and a file
// named like that must run as itself, not as DEL.
size_t InternalPrefixLength(std::string_view word) {
  for (std::string_view name : kInternalNames) {
    // Requiring a longer word guarantees that `rest` has a first character to test below. "CDROM"
    // leaves "ROM", which passes neither test, so it stays a whole name.
    if (word.size() <= name.size() || !SameName(word.substr(0, name.size()), name)) continue;
    std::string_view rest = word.substr(name.size());
    if (rest[0] == '\\' || rest[0] == '/') return name.size();
    if (rest.find_first_not_of('.') == std::string_view::npos) return name.size();
  }
  return 0;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  // The sizes must be compared first, because std::equal takes the length from `a` alone. The
  // casts keep bytes above 127 from reaching toupper as negative values, which is undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsInternalCommandName(std::string_view name) {
  return std::any_of(kInternalNames.begin(), kInternalNames.end(),
                     [&](std::string_view n) { return SameName(n, name); });
}

ParsedLine ParseCommandLine(std::string_view line) {
  ParsedLine out;
  size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
  };
  skipBlanks();
  // Repeated marks and the blanks between them are skipped, so "@ @ECHO" also yields the name
  // ECHO.
  while (pos < line.size() && line[pos] == '@') {
    out.quiet = true;
    ++pos;
    skipBlanks();
  }
  std::vector<Word> words;
  std::string clean;
  Scanner(line, pos).Run(out, words, clean);
  // A line holding only redirections returns here with an empty name but with its redirections
  // filled in.
  if (!out.error.empty() || words.empty()) return out;

  const Word& first = words.front();
  // Quoting the first word keeps it whole, so "cd.." in quotes is looked up under that full name.
  size_t split =
      first.quoted || IsInternalCommandName(first.value) ? 0 : InternalPrefixLength(first.value);
  if (split > 0) {
    out.name = first.value.substr(0, split);
    out.args.push_back(first.value.substr(split));
    // The split offset holds in `clean` because an unquoted word has the same raw text and value.
    // For "cd\WORK X" the split is 2: the first argument is "\WORK" and the tail "\WORK X".
    out.tail = clean.substr(first.cleanBegin + split);
  } else {
    out.name = first.value;
    // The tail begins right after the name, so the separating blank stays: "ECHO hi" gives " hi".
    out.tail = clean.substr(first.cleanEnd);
  }
  for (size_t i = 1; i < words.size(); ++i) out.args.push_back(words[i].value);
  return out;
}

// Quotes are added even when not needed, so empty text becomes "" and still reads back as one
// argument.
std::string QuoteArgument(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

}  // namespace shell
