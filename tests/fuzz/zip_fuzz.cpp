// Fuzz target of ZIP archives from outside: the input is C:\WORK\IN.ZIP on a scratch drive,
// listed by PKZIP -v and PKUNZIP -v, tested by PKUNZIP -t and extracted by PKUNZIP -o into
// C:\WORK\OUT. Nothing may crash; every status is one of the companions' own; the archive and
// every file outside OUT stay as they were, and no temporary file of an extraction is left.

#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <map>

#include "dos/config.h"
#include "dos/dos.h"
#include "dos/shell/console.h"
#include "dos/shell/interpreter.h"
#include "fuzz_support.h"

namespace {

struct Entry {
  std::string name, data;
  zip_int32_t method = ZIP_CM_DEFLATE;
  zip_uint8_t opsys = ZIP_OPSYS_DOS;
  zip_uint32_t attributes = 0;
};

// An archive made with libzip in memory.
std::string MakeZip(const std::vector<Entry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!z) std::abort();
  for (const Entry& e : entries) {
    zip_source_t* s = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_GUESS);
    if (index < 0) std::abort();
    const auto i = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(z, i, e.method, 0);
    zip_file_set_external_attributes(z, i, 0, e.opsys, e.attributes);
    zip_file_set_mtime(z, i, 1000000000, 0);
  }
  if (zip_close(z) != 0) std::abort();
  std::string bytes;
  zip_source_open(buffer);
  char chunk[4096];
  for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
    bytes.append(chunk, static_cast<size_t>(n));
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

std::vector<fuzz::Seed> Seeds() {
  const std::string text = "some text, some text, some text\r\n";
  return {
      {"two", MakeZip({{"A.TXT", text}, {"SUB/B.TXT", "bbbbbbbbbbbbbbbb", ZIP_CM_STORE}})},
      {"unix", MakeZip({{"run.sh", "#!/bin/sh\n", ZIP_CM_DEFLATE, ZIP_OPSYS_UNIX, 0100755u << 16},
                        {"link", "A.TXT", ZIP_CM_STORE, ZIP_OPSYS_UNIX, 0120777u << 16},
                        {"dir/", ""}})},
      {"dos", MakeZip({{"HIDDEN.SYS", "h", ZIP_CM_STORE, ZIP_OPSYS_DOS, 0x07},
                       {"../UP.TXT", text},
                       {"A.TXT", "replaces the one outside"}})},
      {"empty", MakeZip({})},
  };
}

// Every file of the drive but those in WORK/OUT, with its content.
std::map<std::string, std::string> Outside(const fuzz::ScratchDir& scratch) {
  std::map<std::string, std::string> files;
  const fuzz::fs::path drive = scratch.root() / "C";
  for (auto it = fuzz::fs::recursive_directory_iterator(drive);
       it != fuzz::fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fuzz::fs::relative(it->path(), drive).string();
    if (rel.find(".pkunzip-") != std::string::npos) std::abort();
    if (rel.rfind("WORK/OUT/", 0) == 0) continue;
    files[rel] = it->is_regular_file() ? scratch.Read("C/" + rel) : "<dir>";
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchDir scratch;
  scratch.Reset({"C/WORK/OUT", "C/TESSARON"},
                {{"C/WORK/IN.ZIP", std::string(reinterpret_cast<const char*>(data), size)},
                 {"C/WORK/A.TXT", "outside the target"}});
  dos::Config config;
  config.drives['C'] = (scratch.root() / "C").string();
  config.lpt1 = "none";
  const std::map<std::string, std::string> before = Outside(scratch);

  dos::Dos dos(config);
  shell::StringConsole console;
  shell::Interpreter in(dos, config, console, {"PATH=/nonexistent"});
  in.programs.clear();
  for (const char* line : {"CD \\WORK", "PKZIP -v IN.ZIP", "PKUNZIP -v IN.ZIP", "PKUNZIP -t IN.ZIP",
                           "PKUNZIP -o IN.ZIP OUT\\"}) {
    const int status = shell::RunCommandLine(in, line);
    if (status < 0 || status > 4) std::abort();
  }
  if (Outside(scratch) != before) std::abort();
  return 0;
}
