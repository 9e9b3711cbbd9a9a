// Turns the console fonts of Debian's console-data package into the three ROM fonts of the
// display adapter (8x8, 8x14, 8x16, 256 glyphs each in code page 437 order), written as a C++
// source file together with the character each glyph stands for. Usage:
// ts_fontgen FONTDIR OUTPUT.CPP
//
// Every size comes from the same family of VGA shapes, the code page 865 fonts, so that a code
// looks alike in the list (8x14), the panels (8x8) and the messages (8x16). Glyphs are chosen
// by character: code k gets the glyph whose own code page gives it code page 437's character
// k, from the code page 865 font or, for the three characters it lacks, the code page 850 one.
#include <iconv.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "ts_fontgen: %s\n", message.c_str());
  std::exit(1);
}

// Reads a PSF1 font (gzip-compressed) and returns its first 256 glyphs.
std::vector<unsigned char> ReadPsf1(const std::string& path, int height) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) Fail("cannot open " + path + " (is console-data installed?)");
  std::vector<unsigned char> data;
  unsigned char buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  gzclose(f);
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04 || data[3] != height ||
      data.size() < 4 + 256u * height) {
    Fail(path + " is not a PSF1 font with " + std::to_string(height) + "-row glyphs");
  }
  return std::vector<unsigned char>(data.begin() + 4, data.begin() + 4 + 256 * height);
}

bool IsControl(int code) {
  return code < 0x20 || code == 0x7F;
}

// The character of each byte of a code page, by the C library's converter. The control
// positions, where every IBM code page's font draws the same symbols (smileys, arrows, the
// house), stand for themselves.
std::vector<char32_t> CodePageCharacters(const char* codePage) {
  iconv_t cd = iconv_open("UTF-32LE", codePage);
  if (cd == reinterpret_cast<iconv_t>(-1)) Fail(std::string("no converter for ") + codePage);
  std::vector<char32_t> chars(256);
  for (int code = 0; code < 256; ++code) {
    char in = static_cast<char>(code);
    unsigned char out[4] = {};
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = 4;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || outLeft != 0)
      Fail(std::string(codePage) + " has no character for byte " + std::to_string(code));
    chars[code] = IsControl(code) ? static_cast<char32_t>(code)
                                  : static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 |
                                                          static_cast<char32_t>(out[3]) << 24);
  }
  iconv_close(cd);
  return chars;
}

// A console font and the code page its glyphs are in.
struct SourceFont {
  std::vector<unsigned char> glyphs;
  std::vector<char32_t> chars;
};

SourceFont LoadSource(const std::string& dir, const char* name, const char* codePage, int height) {
  return {ReadPsf1(dir + "/" + name + "-8x" + std::to_string(height) + ".psf.gz", height),
          CodePageCharacters(codePage)};
}

// The position of `ch` in a source font: the same code when it is there, else the first one.
int FindCharacter(const SourceFont& font, int code, char32_t ch) {
  if (font.chars[code] == ch) return code;
  for (int p = 0; p < 256; ++p)
    if (!IsControl(p) && font.chars[p] == ch) return p;
  return -1;
}

// One ROM font: for each code its glyph and the character that glyph stands for.
struct RomFont {
  std::vector<unsigned char> glyphs;
  std::vector<char32_t> chars;
};

RomFont BuildRomFont(const std::vector<SourceFont>& sources, const std::vector<char32_t>& want,
                     int height) {
  RomFont rom{std::vector<unsigned char>(256u * height), std::vector<char32_t>(256)};
  for (int code = 0; code < 256; ++code) {
    bool found = false;
    for (const SourceFont& src : sources) {
      const int p = FindCharacter(src, code, want[code]);
      if (p < 0) continue;
      for (int row = 0; row < height; ++row)
        rom.glyphs[code * height + row] = src.glyphs[p * height + row];
      rom.chars[code] = src.chars[p];
      found = true;
      break;
    }
    if (!found) Fail("no 8x" + std::to_string(height) + " glyph for code " + std::to_string(code));
  }
  return rom;
}

// Glyphs that fill their cell to its edges so that they join the glyphs above and below: the
// inverse bullet and circle, the shades, box drawing and blocks, the integral's two halves.
bool SpansCell(int code) {
  return code == 0x08 || code == 0x0A || (code >= 0xB0 && code <= 0xDF) || code == 0xF4 ||
         code == 0xF5;
}

// The console's 8x14 font draws underscores and descenders (g, j, p, q, y, the cedilla, ...)
// on the cell's last row, which a display adapter's ROM font keeps blank; the file list's
// next row frame is drawn over that row. Such a glyph loses the row above its last one (the
// middle of a three-row descender, a blank above an underscore), so its body stays on the
// line of the other glyphs and its descender ends a row higher. (The 8x16 shapes already keep
// their last row blank.)
void MoveIntoRomLayout(std::vector<unsigned char>& font, int height) {
  for (int code = 0; code < 256; ++code) {
    unsigned char* rows = &font[static_cast<size_t>(code) * height];
    if (SpansCell(code) || rows[height - 1] == 0) continue;
    rows[height - 2] = rows[height - 1];
    rows[height - 1] = 0;
  }
}

void EmitGlyphs(std::FILE* out, const std::string& name, const std::vector<unsigned char>& font) {
  std::fprintf(out, "extern const unsigned char %s[%zu];\nconst unsigned char %s[%zu] = {",
               name.c_str(), font.size(), name.c_str(), font.size());
  for (size_t i = 0; i < font.size(); ++i)
    std::fprintf(out, "%s0x%02x,", i % 16 ? "" : "\n  ", font[i]);
  std::fprintf(out, "\n};\n");
}

void EmitChars(std::FILE* out, const std::string& name, const std::vector<char32_t>& chars) {
  std::fprintf(out, "extern const char32_t %s[256];\nconst char32_t %s[256] = {", name.c_str(),
               name.c_str());
  for (size_t i = 0; i < chars.size(); ++i)
    std::fprintf(out, "%s0x%04x,", i % 8 ? "" : "\n  ", static_cast<unsigned>(chars[i]));
  std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ts_fontgen FONTDIR OUTPUT.CPP\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<char32_t> cp437 = CodePageCharacters("CP437");
  std::vector<RomFont> fonts;
  for (int height : {8, 14, 16}) {
    const std::vector<SourceFont> sources = {LoadSource(dir, "cp865", "CP865", height),
                                             LoadSource(dir, "cp850", "CP850", height)};
    fonts.push_back(BuildRomFont(sources, cp437, height));
  }
  MoveIntoRomLayout(fonts[1].glyphs, 14);

  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(out, "// Generated by ts_fontgen from console-data; do not edit.\n");
  std::fprintf(out, "namespace platform::rom {\n");
  const char* names[] = {"8x8", "8x14", "8x16"};
  for (size_t i = 0; i < fonts.size(); ++i) {
    EmitGlyphs(out, std::string("kFont") + names[i], fonts[i].glyphs);
    EmitChars(out, std::string("kFontChars") + names[i], fonts[i].chars);
  }
  std::fprintf(out, "}  // namespace platform::rom\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
