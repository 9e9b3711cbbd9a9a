#pragma once
// What stands in for the PC's hardware timing and peripherals: a window (SDL2) or the
// headless automation (a script, a virtual clock). Nothing above platform/ knows which one
// runs; everything goes through Machine.

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace platform {

class Machine;
class Display;

// One tone of a speaker sound.
struct SpeakerTone {
  int frequencyHz, durationMs;
};
// One register write to the FM chip: register, value.
using FmRegisterWrite = std::pair<uint8_t, uint8_t>;

class Backend {
 public:
  virtual ~Backend() = default;

  // Milliseconds since the start of the run (real or virtual time).
  virtual uint64_t NowMs() = 0;
  // An input wait: blocks until an input event has been delivered to the machine's keyboard
  // or mouse (true) or timeoutMs has passed (false). A negative timeout waits for ever.
  // Throws QuitRequested once the window is closed or the script has ended.
  virtual bool WaitInput(Machine& machine, int64_t timeoutMs) = 0;
  // A pause of ms milliseconds. With keyEnds, a key ends it early (the key is left in the
  // keyboard buffer). Never throws.
  virtual void Pause(Machine& machine, int64_t ms, bool keyEnds) = 0;
  // Shows the visible page (or the text screen).
  virtual void Present(const Display& display) = 0;
  // Whether a long job's look at the input between two of its steps (Machine::Glance) is due
  // now. A window is shown and its events taken at most every few tens of milliseconds, so
  // that a job of many small steps is not paced by the window system; the script of the
  // headless run is looked at every time, so that its events arrive at the same step in every
  // run.
  virtual bool GlanceDue() { return true; }
  // PC speaker: starts a sound's square-wave tones, one after the other, and returns at once;
  // while an earlier sound still plays the new one is dropped.
  virtual void SpeakerSound(std::span<const SpeakerTone> tones) = 0;
  // FM chip (OPL2): a sound's register writes, in order, also returning at once and dropped
  // while an earlier sound still plays.
  virtual void FmSound(std::span<const FmRegisterWrite> writes) = 0;
  virtual bool IsHeadless() const = 0;
  // The window's title (UTF-8), outside the picture; a back end without a title bar keeps
  // nothing.
  virtual void SetTitle(const std::string& /*title*/) {}
};

}  // namespace platform
