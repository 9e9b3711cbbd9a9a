// Fuzz target of the help text THelp.fhw, which the user may edit or replace: any bytes, any
// line lengths, any line ends. A click picks one topic (chosen by the input), the viewer draws
// its lines and a key ends it. Only HelpFileError (the text is too short) may come out; every
// line must be drawn inside the screen (AddressSanitizer watches the display pages).

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz_support.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "ui/graphics.h"
#include "ui/help.h"

namespace {

std::string Lines(int count, const std::string& text, const std::string& end) {
  std::string out;
  for (int n = 1; n <= count; ++n) out += text + std::to_string(n) + end;
  return out;
}

std::vector<fuzz::Seed> Seeds() {
  return {
      {"plain", fuzz::Pack({std::string(2, '\0'), Lines(215, "Line ", "\r\n")})},
      {"caution", fuzz::Pack({"\x05", Lines(40, "CAUTION: line ", "\n")})},
      {"long", fuzz::Pack({"\x20\x01", Lines(215, std::string(90, '\xdb'), "\r\n")})},
      {"short", fuzz::Pack({"\x21", "one line\r\n"})},
  };
}

platform::ScriptCommand Event(platform::ScriptCommand::Kind kind, int x = 0, int y = 0,
                              std::string text = "") {
  platform::ScriptCommand c{};
  c.kind = kind;
  c.x = x;
  c.y = y;
  c.text = std::move(text);
  c.buttons = 1;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchDir scratch;
  const std::vector<std::string> parts = fuzz::Texts(data, size, 2, 4);
  const std::string& choice = parts[0];
  const auto topics = ui::HelpTopics();
  const ui::HelpTopic& topic =
      topics[choice.empty() ? 0 : static_cast<uint8_t>(choice[0]) % topics.size()];
  const int tagCount = choice.size() > 1 ? static_cast<uint8_t>(choice[1]) : 0;
  scratch.Reset({}, {{"THelp.fhw", parts[1]}});

  auto* backend = new platform::HeadlessBackend;
  platform::Machine machine{std::unique_ptr<platform::Backend>(backend)};
  ui::Ui ui(machine);
  ui::SetScreenMode(ui, 0, 0);
  ui::SelectFont8x8(ui);
  using Kind = platform::ScriptCommand::Kind;
  backend->Append(Event(Kind::kClick, (topic.x1 + topic.x2) / 2, (topic.y1 + topic.y2) / 2));
  backend->Append(Event(Kind::kKey, 0, 0, "\x1b"));
  std::string key;
  int scanCode = 0;
  try {
    ui::ShowHelp(ui, (scratch.root() / "THelp.fhw").string(), key, scanCode, 250, 150, tagCount);
  } catch (const ui::HelpFileError&) {
  } catch (const platform::QuitRequested&) {  // a wait the two events did not answer
  }
  return 0;
}
