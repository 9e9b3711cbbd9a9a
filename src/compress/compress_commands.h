#pragma once
// Compress and UnCompress: the highlighted file through the program's own LZW codec (NAME.LZW
// and back to NAME.TMP), or, with the PKZIP switch of the tool settings, through the PKZIP
// and PKUNZIP companions (the highlighted file, or all tagged files at once).
//
// The codec writes its output under a temporary name beside the target and gives it the
// target's name only when it is complete, so a failed run (a full disk, an unreadable source,
// a damaged .LZW file) leaves no partial file and says what failed instead of showing a
// figure. While it runs, the share of the source done follows the "Compressing" line.

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/config.h"
#include "dos/dos.h"
#include "filelist/file_table.h"
#include "ui/ui.h"

namespace compress {

// What the two commands work on.
struct CompressContext {
  ui::Ui& ui;
  dos::Dos& dos;
  const dos::Config& config;  // the command interpreter's configuration
  filelist::FileList& list;
  char homeDrive;
  bool safetySwitch;
  int pkzip;             // 1: PKZIP and PKUNZIP; anything else: the built-in codec
  std::string& zipName;  // the last name typed at the ZIP name prompt, for the whole run
};

void CompressCommand(CompressContext ctx);
void UncompressCommand(CompressContext ctx);

// The codec's output name: the name up to its last "." and the suffix (".LZW", ".TMP"); a
// name without "." gets the suffix appended.
std::string CodecOutputName(std::string_view name, std::string_view suffix);

// The message for a failed codec run: `verb` ("Compressed", "UnCompressed") and the reason
// for the codec's result.
std::string CodecFailureText(std::string_view verb, int result);

// The share done, as the panel shows it after the working line: " 45%".
std::string ShareText(uint64_t done, uint64_t total);

}  // namespace compress
