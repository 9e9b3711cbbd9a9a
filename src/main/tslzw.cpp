// tslzw: compresses a file into the .LZW format, or expands one, on host paths.
//
//   tslzw SRC DST      compress SRC into DST and print the figure ("Compressed by 57%")
//   tslzw -d SRC DST   expand SRC into DST
//
// DST is replaced when it exists; it is written under a temporary name beside it first, so a
// failure leaves any earlier DST as it was. Exit status 0, or 1 with a message on stderr.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "compress/lzw_host.h"
#include "platform/program_version.h"

int main(int argc, char** argv) {
  CLI::App app{"Compresses SRC into the .LZW file DST, or with -d expands it back."};
  bool expand = false;
  std::string source, target;
  app.set_version_flag("--version", platform::VersionLine("tslzw"), "Print the version and end");
  app.add_flag("-d,--decompress", expand, "expand the .LZW file SRC into DST");
  app.add_option("SRC", source, "the file to read")->required();
  app.add_option("DST", target, "the file to write (replaced when it exists)")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 1;
  }

  const compress::LzwHostOutcome o = expand ? compress::LzwExpandHostFile(source, target)
                                            : compress::LzwCompressHostFile(source, target);
  if (o.error != 0) {
    std::fprintf(stderr, "tslzw: %s\n", compress::LzwHostMessage(o).c_str());
    return 1;
  }
  if (!expand) std::printf("Compressed by %d%%\n", o.figure);
  return 0;
}
