// Fuzz target of the PCX display: the first two bytes choose where the picture's top left
// corner goes, the rest is the file. The drawing must stay inside video memory
// (AddressSanitizer, UndefinedBehaviorSanitizer), end with success or "not a PCX picture",
// and leave only 16-colour values on the screen.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dos/config.h"
#include "dos/dos.h"
#include "external/pcx_picture.h"
#include "fuzz_support.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "ui/ui.h"

namespace {

// A header of `planes` planes and `bytesPerLine` bytes a plane row, then the data, shown
// with its top left corner at the place the two position bytes choose.
fuzz::Seed PictureSeed(const char* name, int planes, int bytesPerLine, const std::string& data,
                       const std::string& place = std::string("\x05\x03", 2)) {
  std::string header(128, '\0');
  header[0] = 10, header[1] = 5, header[2] = 1, header[3] = 1;
  header[65] = static_cast<char>(planes);
  header[66] = static_cast<char>(bytesPerLine);
  return {name, place + header + data};
}

std::vector<fuzz::Seed> Seeds() {
  std::string planes;
  for (int i = 0; i < 4 * 3; ++i) planes += static_cast<char>(0x11 * i);
  return {PictureSeed("one-plane", 1, 2, std::string("\xC3\xF0\x0F\x55", 4)),
          PictureSeed("four-planes", 4, 3, planes),
          PictureSeed("runs", 4, 80, std::string("\xFF\xAA\xC1\x01\xFE\x0F", 6)),
          PictureSeed("cut-run", 1, 1, std::string("\xC5", 1)),
          // At the right edge of row 348: its rows run over the screen's last row and on
          // past it, where the drawing must stop.
          PictureSeed("last-rows", 4, 81, std::string(40, '\xFF') + std::string(40, '\x55'),
                      std::string("\xFF\xFF", 2))};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static fuzz::ScratchDir scratch;
  const int x = data[0] * 640 / 256, y = data[1] * 350 / 256;
  scratch.Reset({}, {{"C/P.PCX", std::string(reinterpret_cast<const char*>(data + 2), size - 2)}});
  dos::Config config;
  config.drives['C'] = (scratch.root() / "C").string();
  dos::Dos dos(config);
  platform::Machine machine{std::make_unique<platform::HeadlessBackend>()};
  ui::Ui ui(machine);

  const int result = external::ShowPcx(ui, dos, "C:\\P.PCX", x, y);
  if (result != 0 && result != external::kNotPcx) std::abort();
  const platform::Display& d = machine.display;
  for (int page = 0; page < 2; ++page)
    for (int i = 0; i < d.Width() * d.Height(); ++i)
      if (d.Page(page)[i] > 15) std::abort();
  return 0;
}
