#pragma once
// The headless back end: a virtual screen, a virtual clock that passes only while the program
// waits, and a script of input events consumed by the program's input waits.

#include <deque>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/script.h"

namespace platform {

// A screenshot or state file that cannot be written.
struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(std::vector<ScriptCommand> script = {});

  uint64_t NowMs() override { return now_; }
  bool WaitInput(Machine& machine, int64_t timeoutMs) override;
  void Pause(Machine& machine, int64_t ms, bool keyEnds) override;
  void Present(const Display&) override {}
  // Sounds are recorded in the machine's journal; they take no virtual time.
  void SpeakerSound(std::span<const SpeakerTone>) override {}
  void FmSound(std::span<const FmRegisterWrite>) override {}
  bool IsHeadless() const override { return true; }

  // Tests append events as they go.
  void Append(ScriptCommand command) { script_.push_back(std::move(command)); }
  bool ScriptDone() const { return script_.empty() && releaseAt_ < 0; }

 private:
  // Lets virtual time run to `until`, releasing a held button on the way.
  void AdvanceTo(Machine& machine, uint64_t until);
  // Delivers the next key of a `key` or `type` line.
  void DeliverKey(Machine& machine);

  std::deque<ScriptCommand> script_;
  uint64_t now_ = 0;
  int64_t releaseAt_ = -1;  // time of the pending button release of a click
  size_t typed_ = 0;        // characters of the current `type` line already delivered
  int64_t waited_ = 0;      // idle time of the current `wait` line already spent
};

// Writes the visible screen as a PNG file; throws OutputError when it cannot.
void WriteScreenshot(const Display& display, const std::string& path);
// Writes the machine's state JSON (see Machine::DumpState); throws OutputError when it cannot.
void WriteStateFile(Machine& machine, const std::string& path);

}  // namespace platform
