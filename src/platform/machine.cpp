/*
 * Joins the emulated devices to the back end and keeps the record of what the program did. Waits
 * and pauses present the display first, so the user sees the current picture while the program
 * stands still. Sounds go into the journal before the sound switch is looked at, and DumpState
 * empties the journal after reporting it.
 */
#include "platform/machine.h"

#include <cstdlib>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace platform {

Machine::Machine(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

bool Machine::WaitInput(int64_t timeoutMs) {
  backend_->Present(display);
  return backend_->WaitInput(*this, timeoutMs);
}

bool Machine::Glance() {
  // The order matters: when no look is due, the screen is not presented either.
  return backend_->GlanceDue() && WaitInput(0);
}

void Machine::Pause(int64_t ms, bool keyEnds) {
  backend_->Present(display);
  backend_->Pause(*this, ms, keyEnds);
}

void Machine::SpeakerSound(std::span<const SpeakerTone> tones) {
  journal.tones.insert(journal.tones.end(), tones.begin(), tones.end());
  if (soundEnabled && !tones.empty()) backend_->SpeakerSound(tones);
}

void Machine::Tone(int frequencyHz, int durationMs) {
  const SpeakerTone tone{frequencyHz, durationMs};
  SpeakerSound({&tone, 1});
}

void Machine::FmSound(std::span<const FmRegisterWrite> writes) {
  journal.fmWrites.insert(journal.fmWrites.end(), writes.begin(), writes.end());
  if (soundEnabled && !writes.empty()) backend_->FmSound(writes);
}

bool Machine::MouseWheel(int rows) {
  if (!wheelMovesCursor || rows == 0) return false;
  // Three notches away from the user push three Up keys, and -2 pushes two Down keys, into the
  // same buffer as typed keys.
  const std::string key = ExtendedKey(rows > 0 ? scan::kUp : scan::kDown);
  for (int i = std::abs(rows); i > 0; --i) keyboard.Push(key);
  return true;
}

namespace {

// The program's texts are CP437; the JSON shows them as Unicode.
std::vector<std::string> AsUnicode(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string& t : texts) out.push_back(Cp437ToUtf8(t));
  return out;
}

}  // namespace

void Machine::SetTitle(const std::string& title) {
  // A repeated title never reaches the back end.
  if (title == title_) return;
  title_ = title;
  backend_->SetTitle(title);
}

nlohmann::json Machine::DumpState() {
  // The provider runs first, so the fields set below replace any of its own with the same name.
  nlohmann::json state = stateProvider ? stateProvider() : nlohmann::json::object();
  state["screenMode"] = display.Mode();
  state["windowTitle"] = title_;
  if (display.Mode() == kModeText) {
    nlohmann::json rows = nlohmann::json::array();
    for (int row = 0; row < Display::kTextRows; ++row) {
      std::string text;
      for (int col = 0; col < Display::kTextColumns; ++col)
        text += static_cast<char>(display.Cell(col, row).ch);
      while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
      // A blank row is kept as an empty string, so the index in the array remains the screen row.
      rows.push_back(Cp437ToUtf8(text));
    }
    state["console"] = {{"program", Cp437ToUtf8(consoleProgram)}, {"screen", rows}};
  }
  state["messages"] = AsUnicode(journal.messages);
  state["sounds"] = journal.sounds;
  state["commands"] = AsUnicode(journal.commands);
  // Also drops the speaker tones and FM writes, which the JSON does not carry. A second dump
  // straight after this one has empty lists.
  journal.Clear();
  return state;
}

}  // namespace platform
