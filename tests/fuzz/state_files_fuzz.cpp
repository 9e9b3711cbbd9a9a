// Fuzz target of the program's data files in its home directory, as a damaged disk or another
// program may leave them: TSMP.FHW (the state record with the resume directory), Viewedit.fhw
// (the tool settings) and Delcheck.fhw (the month of the last purge reminder). The whole run
// starts on them and ends when the input ends. It must not crash, must end normally (or after
// its third error), must leave TSMP.FHW without a resume directory, and the state it reports
// must be valid JSON text.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/app.h"
#include "app/startup.h"
#include "dos/dos.h"
#include "fuzz_support.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"

namespace {

std::string State(const std::string& fullMemory, const std::string& resumeDir) {
  return app::Field("0", 1) + app::Field(fullMemory, 1) + app::Field(resumeDir, 80);
}

std::vector<fuzz::Seed> Seeds() {
  const std::string tools =
      app::Field("LIST", 8) + app::Field("EDIT", 8) + app::Field("SHEZ", 8) + "0";
  return {
      {"fresh", fuzz::Pack({"", "", ""})},
      {"resume", fuzz::Pack({State("1", "C:\\WORK\\SUB"), tools, "06"})},
      {"resume_d", fuzz::Pack({State("1", "D:\\GAMES"), app::Field("V", 8) + "E" + "1", "13"})},
      {"resume_gone", fuzz::Pack({State("1", "C:\\NOWHERE\\..\\WORK"), tools, "5"})},
      {"short", fuzz::Pack({"01C:\\", "LIST", "x"})},
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchDir scratch;
  const std::vector<std::string> files = fuzz::Texts(data, size, 3, 200);
  scratch.Reset({"C/WORK/SUB", "D/GAMES", "E"}, {{"C/TESSARON/TSFILE.EXE", "marker"},
                                                 {"C/TESSARON/TSMP.FHW", files[0]},
                                                 {"C/TESSARON/Viewedit.fhw", files[1]},
                                                 {"C/TESSARON/Delcheck.fhw", files[2]}});
  dos::Config config;
  for (char d : {'C', 'D', 'E'}) config.drives[d] = (scratch.root() / std::string(1, d)).string();
  config.lpt1 = "none";

  platform::Machine machine(std::make_unique<platform::HeadlessBackend>());
  dos::Dos dos(config);
  app::App app(machine, dos);
  app::StartupOptions options;
  options.currentMonth = [] { return 6; };
  const int status = app::Run(app, options);
  if (status != 0 && status != 1) std::abort();
  (void)app.State().dump();  // throws on text that is not UTF-8

  const app::StateRecord record = app::StateRecord::Parse(scratch.Read("C/TESSARON/TSMP.FHW"));
  if (status == 0 && !record.resumeDir.empty()) std::abort();
  return 0;
}
