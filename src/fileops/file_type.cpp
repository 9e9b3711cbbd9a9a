/*
 * Turns a path into a one-line description of the file's type. FileTypeText cuts a three-character
 * key from the name and offers it to ContentText, which for a few extensions judges by the file's
 * first bytes. The flag `tested` tells whether such a test applied: if so its answer is final,
 * even an empty one, and only otherwise is the key looked up in the table. The byte readers give
 * zeros past the end of a short file, so the tests can compare fixed offsets without checking the
 * length each time.
 */
#include "fileops/file_type.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace fileops {
namespace {

// Keys are compared whole, blanks included, so a key shorter than three characters must be padded
// or it will not be found.
struct TypeRow {
  const char* key;  // three characters, blank-padded
  const char* description;
};

// Shared by several table rows and by the ARC content test, so that they read the same.
constexpr const char* kArchive = "archive (library of compressed files)";

// Looked up in order; the first equal key wins.
constexpr std::array<TypeRow, kFileTypeCount> kTypes = {{
    {"@@@", "backup ID file"},
    {"$$$", "temporary file (or an incomplete one)"},
    {"ASC", "ASCII text file"},
    {"ASM", "assembly language source code"},
    {"BAK", "backup copy of a file"},
    {"BAT", "executable code (batch language)"},
    {"BI ", "partial source code for a compiled BASIC program"},
    {"BIN", "binary file (program code or data)"},
    {"C  ", "C source code"},
    {"CAL", "calendar file (Windows Calendar)"},
    {"CHK", "file recovered by CHKDSK /F"},
    {"CMD", "command file (OS/2 batch language or dBASE)"},
    {"COB", "COBOL source code"},
    {"CRD", "card file (Windows Cardfile)"},
    {"CRF", "cross-reference listing (Macro Assembler)"},
    {"DAT", "data file"},
    {"DEF", "definitions file (module definitions for a linker)"},
    {"DGI", "picture (digitized image)"},
    {"DOC", "documentation (perhaps a user manual)"},
    {"DTA", "data file"},
    {"DRV", "device driver"},
    {"ERR", "error messages or a log of errors"},
    {"FAC", "picture of a face (FaceSaver format)"},
    {"FON", "font file"},
    {"FOO", "scratch or test file"},
    {"FOR", "FORTRAN source code"},
    {"GRB", "screen grabber (Windows)"},
    {"H  ", "header file for C source code"},
    {"HLP", "help text"},
    {"IDX", "index file"},
    {"IMG", "picture (GEM Paint)"},
    {"INC", "include file for source code"},
    {"INI", "initialization file (settings of a program)"},
    {"KEY", "keyboard macros or key definitions"},
    {"LBR", "archive (library of files, LU format)"},
    {"LIB", "library of object code"},
    {"LST", "listing (printout of a program or compiler output)"},
    {"LZH", kArchive},
    {"MAC", "macro file, or picture (MacPaint)"},
    {"MAN", "manual page (documentation)"},
    {"MOD", "modifications list or Modula-2 source code"},
    {"MSP", "picture (Microsoft Paint)"},
    {"NEW", "new version of a file"},
    {"NOT", "notes"},
    {"O  ", "object file (nonstandard format)"},
    {"OBJ", "object file"},
    {"OVL", "program overlay (executable code)"},
    {"OVR", "program overlay (executable code)"},
    {"PAS", "Pascal source code"},
    {"PCC", "picture (PC Paintbrush cutout)"},
    {"PCX", "picture (PC Paintbrush)"},
    {"PIF", "program information file (Windows)"},
    {"QLB", "Microsoft 'Quick' language code library"},
    {"REF", "reference or cross-reference file"},
    {"SCR", "screen image, script language code, or high-scores file"},
    {"SYS", "device driver"},
    {"TMP", "temporary file"},
    {"TRM", "terminal settings (Windows Terminal)"},
    {"TXT", "text file"},
    {"XRF", "cross-reference listing"},
    {"ZIP", kArchive},
    {"ZOO", kArchive},
    {"ANS", "text with ANSI screen codes (perhaps a picture)"},
    {"CAP", "captured session of a communications program"},
    {"CDR", "drawing (CorelDRAW)"},
    {"CFG", "configuration, initialization or setup file"},
    {"CGM", "picture (Computer Graphics Metafile)"},
    {"CHP", "chapter file (Ventura Publisher)"},
    {"CIF", "chapter information file (Ventura Publisher)"},
    {"CPP", "C++ source code"},
    {"DB ", "database (Paradox)"},
    {"DBF", "database (dBASE)"},
    {"DBT", "memo text of a database (dBASE)"},
    {"DCA", "document (IBM DisplayWrite, DCA format)"},
    {"DOX", "documentation (perhaps a user manual)"},
    {"DRW", "drawing (Micrografx Designer)"},
    {"EPS", "picture (Encapsulated PostScript)"},
    {"FMT", "screen format (dBASE)"},
    {"FRM", "report form (dBASE)"},
    {"GEM", "picture (GEM metafile)"},
    {"GRF", "graph or chart (Harvard Graphics)"},
    {"HP ", "printer output (Hewlett-Packard PCL)"},
    {"HPP", "header file for C++ source code"},
    {"HXX", "header file for C++ source code"},
    {"KEX", "Kexx/Rexx source code (KEDIT)"},
    {"LBL", "label definitions (dBASE)"},
    {"NDX", "index file (dBASE)"},
    {"PAK", kArchive},
    {"PCT", "picture (Macintosh PICT)"},
    {"PDF", "printer definition file"},
    {"PDV", "printer driver (PC Paintbrush)"},
    {"PIC", "picture (Lotus 1-2-3 graph or PC Paint)"},
    {"PM ", "publication (Aldus PageMaker)"},
    {"PM3", "publication (Aldus PageMaker 3)"},
    {"PRD", "printer driver (Microsoft Word)"},
    {"PRG", "program source code (dBASE or Clipper)"},
    {"PRN", "printer output"},
    {"PRS", "printer resource (WordPerfect)"},
    {"PS ", "PostScript printer output"},
    {"REX", "Rexx source code"},
    {"SC ", "script (Paradox)"},
    {"SLD", "slide (AutoCAD)"},
    {"STY", "style sheet (Microsoft Word or Ventura Publisher)"},
    {"TIF", "picture"},
    {"VGR", "chart or drawing (Ventura Publisher)"},
    {"VUE", "view file (dBASE)"},
    {"WK1", "spreadsheet (Lotus 1-2-3)"},
    {"WKS", "spreadsheet (Lotus 1-2-3 or Works)"},
    {"WMF", "picture (Windows metafile)"},
    {"XLC", "chart (Excel)"},
    {"XLS", "spreadsheet (Excel)"},
}};

// Sized by the squeezed-file test: the name starts at offset 4 and an 8.3 name takes up to 12
// characters and a zero, so 4 + 13 = 17. The other tests look no further than offset 14.
constexpr size_t kHeaderSize = 17;

// The first bytes of the file (fewer when it is shorter); false when it cannot be read.
bool ReadHeader(dos::Dos& dos, std::string_view path, std::string& header) {
  int fd = -1;
  // The descriptor belongs to this function once the open succeeds, and is closed straight after
  // the single read, before the result is judged.
  if (dos.OpenFile(path, O_RDONLY, fd) != dos::kOk) return false;
  char buffer[kHeaderSize];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  if (n < 0) return false;
  // An empty file gives n = 0, an empty header and still true; callers that care must look at the
  // size.
  header.assign(buffer, static_cast<size_t>(n));
  return true;
}

// Past the end the answer is 0, which cannot be told from a real zero byte. The cast matters where
// char is signed: without it 0xFF would come out negative and match none of the tests.
uint8_t Byte(const std::string& header, size_t at) {
  return at < header.size() ? static_cast<uint8_t>(header[at]) : 0;
}

// Low byte first, as on the PC: the letters "MZ" (4D 5A) read as 0x5A4D, the value the EXE test
// looks for.
unsigned Word(const std::string& header, size_t at) {
  return Byte(header, at) | Byte(header, at + 1) << 8;
}

// A squeezed file keeps the original name, zero-terminated, from its fifth byte on.
std::string SqueezedText(dos::Dos& dos, std::string_view path) {
  std::string header;
  if (!ReadHeader(dos, path, header)) return "";
  // With "TEST.TXT" in bytes 4 to 11 the zero is at k = 12, and substr(4, 8) gives the name. If no
  // zero turns up within the bytes read, there is no description.
  for (size_t k = 4; k < header.size(); ++k)
    if (header[k] == '\0') return "squeezed version of " + header.substr(4, k - 4);
  return "";
}

std::string BasicText(const std::string& header, bool readable) {
  // An unreadable or empty file is still called BASIC source, on the strength of its extension
  // alone.
  if (!readable || header.empty()) return "BASIC source code";
  const uint8_t first = Byte(header, 0);
  if (first == 0xFF) return "BASIC source code (tokenized interpreted BASIC format)";
  if (first == 0xFE) return "BASIC source code ('protected' interpreted BASIC format)";
  // A BSAVE file stores its segment, low byte first, in bytes 1 and 2. Byte 2 is therefore the
  // high half: B8 for the CGA screen at B800, B0 for the MDA screen at B000.
  if (first == 0xFD) {
    if (Byte(header, 2) == 0xB8) return "picture in BASIC's BSAVE/BLOAD format for CGA";
    if (Byte(header, 2) == 0xB0) return "picture in BASIC's BSAVE/BLOAD format for MDA";
    return "memory image in BASIC's BSAVE/BLOAD format";
  }
  if (first == 0xFC) return "BASIC source code (tokenized QuickBASIC 4.0 format)";
  // Text may start with a tab (9), a line end or a printable character up to "~" (0x7E).
  if (first >= 9 && first <= 0x7E) return "BASIC source code (ASCII text format)";
  return "BASIC source code";
}

std::string ComText(const std::string& header) {
  // Each packer is known by fixed values at fixed offsets, and all of them must match. A short or
  // empty file reads as zeros there and falls through to the plain text at the end.
  const unsigned first = Word(header, 0);
  if (first == 0x0AE6 && Word(header, 12) == 0x26BE && Byte(header, 14) == 1)
    return "executable code (compressed and encoded by ICE)";
  if (first == 0x9C50 && Word(header, 2) == 0xBEFC) return "executable code (compressed by SHRINK)";
  if (first == 0x50FC && Word(header, 2) == 0x11BE) return "executable code (encoded by CRYPT)";
  return "executable code";
}

// The content-tested extensions; nullopt-like empty optional through `tested`.
std::string ContentText(dos::Dos& dos, std::string_view path, const std::string& key,
                        bool& tested) {
  // Set before the tests, so that every return among them counts as an answer; it is cleared only
  // when no test matched the key.
  tested = true;
  // Any key with Q in the middle is taken as squeezed, ahead of the other tests; QLB has its Q
  // first and goes on to the table. The index needs a key padded to three characters.
  if (key[1] == 'Q') return SqueezedText(dos, path);
  std::string header;
  if (key == "ARC") {
    const bool ok = ReadHeader(dos, path, header);
    // A file without the mark gets an empty text, and since `tested` stays true the table is not
    // asked.
    return ok && Byte(header, 0) == 0x1A && !header.empty() ? kArchive : "";
  }
  if (key == "BAS") {
    // The outcome is passed on rather than returned on, because BasicText has a text for an
    // unreadable file too.
    const bool ok = ReadHeader(dos, path, header);
    return BasicText(header, ok);
  }
  // Here only a failed read gives nothing; a readable file is at least "executable code", whatever
  // its bytes.
  if (key == "COM") return ReadHeader(dos, path, header) ? ComText(header) : "";
  if (key == "EXE")
    return ReadHeader(dos, path, header) && header.size() >= 2 && Word(header, 0) == 0x5A4D
               ? "executable code"
               : "";
  tested = false;
  return "";
}

}  // namespace

std::string_view TableDescription(std::string_view key) {
  for (const TypeRow& row : kTypes)
    if (key == row.key) return row.description;
  // An empty view means no row, which FileTypeText passes on as an empty description.
  return {};
}

std::string FileTypeText(dos::Dos& dos, std::string_view path) {
  // The extension belongs to the name: a dot in a directory of the path does not count.
  const size_t slash = path.find_last_of("\\:");
  // The colon counts as a separator as well, so "C:A.TXT" gives "A.TXT".
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find('.');
  if (name.empty() || dot == std::string_view::npos) return "";
  // Counted from the first dot, "A.TAR.GZ" gives "TAR". With the dot at the very end the key is
  // empty and becomes three blanks, which match no row.
  std::string key(name.substr(dot + 1, 3));
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Pads "C" to "C  " to match the table's keys, and makes key[1] valid for the squeezed test, so
  // it must come before ContentText.
  key.resize(3, ' ');
  bool tested = false;
  std::string text = ContentText(dos, path, key, tested);
  // Returned even when empty: an .EXE file that does not begin with "MZ" gets no description.
  if (tested) return text;
  return std::string(TableDescription(key));
}

}  // namespace fileops
