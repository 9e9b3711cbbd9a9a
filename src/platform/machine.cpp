#include "platform/machine.h"

namespace platform {

Machine::Machine(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

bool Machine::WaitInput(int64_t timeoutMs) {
  backend_->Present(display);
  return backend_->WaitInput(*this, timeoutMs);
}

void Machine::Pause(int64_t ms, bool keyEnds) {
  backend_->Present(display);
  backend_->Pause(*this, ms, keyEnds);
}

void Machine::Tone(int frequencyHz, int durationMs) {
  journal.tones.push_back({frequencyHz, durationMs});
  if (soundEnabled) backend_->SpeakerTone(frequencyHz, durationMs);
  backend_->Pause(*this, durationMs, false);
}

void Machine::FmWrite(uint8_t reg, uint8_t value) {
  journal.fmWrites.emplace_back(reg, value);
  if (soundEnabled) backend_->FmWrite(reg, value);
}

nlohmann::json Machine::DumpState() {
  nlohmann::json state = stateProvider ? stateProvider() : nlohmann::json::object();
  state["screenMode"] = display.Mode();
  state["messages"] = journal.messages;
  state["sounds"] = journal.sounds;
  state["commands"] = journal.commands;
  journal.Clear();
  return state;
}

}  // namespace platform
