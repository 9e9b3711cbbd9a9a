// Writes a manual page from a template and the tables of README.md, so that the options and
// commands a page lists are the ones the README documents.
//
//   ts_mangen README.md TEMPLATE VERSION OUTPUT
//
// In the template, a line "@TABLE Heading@" becomes the first table that follows the README's
// heading "Heading" (any level), one tagged paragraph a row (the first cell the tag, the second
// its text); "@VERSION@" anywhere becomes VERSION. Everything else is copied as it is.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& why) {
  std::cerr << "ts_mangen: " << why << "\n";
  std::exit(1);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot read " + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The cells of a table row "| a | b |"; "\|" is a bar inside a cell.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (row[i] == '|') {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  return cells;
}

// Markdown text as roff: `code` in bold, backslashes and hyphens escaped, no line that starts
// with a control character.
std::string Roff(const std::string& text) {
  std::string out;
  bool code = false;
  for (char c : text) {
    if (c == '`') {
      out += code ? "\\fR" : "\\fB";
      code = !code;
    } else if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && code) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (code) out += "\\fR";
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

bool IsHeading(const std::string& line, const std::string& title) {
  const size_t hashes = line.find_first_not_of('#');
  return hashes > 0 && hashes != std::string::npos && Trim(line.substr(hashes)) == title;
}

// The rows of the first table after the heading, header and rule left out.
std::string Table(const std::vector<std::string>& readme, const std::string& heading) {
  size_t i = 0;
  while (i < readme.size() && !IsHeading(readme[i], heading)) ++i;
  if (i == readme.size()) Fail("README.md has no heading \"" + heading + "\"");
  while (i < readme.size() && readme[i].rfind("|", 0) != 0) {
    if (i > 0 && readme[i].rfind("#", 0) == 0 && !IsHeading(readme[i], heading))
      Fail("the section \"" + heading + "\" of README.md has no table");
    ++i;
  }
  std::ostringstream out;
  for (i += 2; i < readme.size() && readme[i].rfind("|", 0) == 0; ++i) {
    const std::vector<std::string> cells = Cells(readme[i]);
    if (cells.size() != 2) Fail("a row of \"" + heading + "\" has not two cells: " + readme[i]);
    out << ".TP\n" << Roff(cells[0]) << "\n" << Roff(cells[1]) << "\n";
  }
  return out.str();
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) Fail("usage: ts_mangen README.md TEMPLATE VERSION OUTPUT");
  const std::vector<std::string> readme = ReadLines(argv[1]);
  std::string page;
  for (std::string line : ReadLines(argv[2])) {
    if (line.rfind("@TABLE ", 0) == 0 && line.size() > 8 && line.back() == '@') {
      page += Table(readme, line.substr(7, line.size() - 8));
      continue;
    }
    ReplaceAll(line, "@VERSION@", argv[3]);
    page += line + "\n";
  }
  std::ofstream out(argv[4]);
  out << page;
  out.close();
  if (!out) Fail(std::string("cannot write ") + argv[4]);
  return 0;
}
