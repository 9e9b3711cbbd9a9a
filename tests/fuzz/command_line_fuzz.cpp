// Fuzz target of the interpreter's command-line parser. Any line parses (or is refused with a
// syntax error) without a fault; every argument it finds, quoted again with QuoteArgument,
// reads back as exactly that one argument; a redirection always names a file.

#include <cstdint>
#include <cstdlib>

#include "dos/shell/parse.h"
#include "fuzz_support.h"

namespace {

std::vector<fuzz::Seed> Seeds() {
  return {
      {"copy", "COPY \"A B.TXT\" C:\\WORK >> LOG.TXT < IN.TXT"},
      {"quotes", "@ @echo \"say \"\"hi\"\"\" | more"},
      {"split", "cd\\WORK\\SUB"},
      {"dots", "echo. >\"OUT FILE\""},
      {"bad", "DIR > < x"},
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const shell::ParsedLine p = shell::ParseCommandLine(line);
  if (!p.error.empty()) return 0;
  if (p.quiet && line.find('@') == std::string::npos) std::abort();
  for (const shell::Redirection& r : p.redirections)
    if (r.path.empty()) std::abort();
  for (const std::string& arg : p.args) {
    const shell::ParsedLine back = shell::ParseCommandLine("X " + shell::QuoteArgument(arg));
    if (!back.error.empty() || back.name != "X" || back.args != std::vector<std::string>{arg})
      std::abort();
  }
  return 0;
}
