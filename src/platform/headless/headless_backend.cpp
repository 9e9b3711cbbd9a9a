/*
 * Plays a script of input events against a virtual clock. WaitInput takes commands off the front
 * of the queue until one yields an event, passing waits and writing files on the way, and throws
 * once nothing is left; Pause moves the clock unless a key cuts it short. Both move time through
 * AdvanceTo, which also lets go of a button that a click left held. The two writers build their
 * whole output in memory before WriteFileBeside opens a file for it.
 */
#include "platform/headless/headless_backend.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/host_files.h"
#include "platform/machine.h"
#include "platform/png_file.h"

namespace platform {

HeadlessBackend::HeadlessBackend(std::vector<ScriptCommand> script)
    : script_(script.begin(), script.end()) {}

void HeadlessBackend::AdvanceTo(Machine& machine, uint64_t until) {
  if (releaseAt_ >= 0 && static_cast<uint64_t>(releaseAt_) <= until) {
    machine.mouse.HostButtons(0);
    releaseAt_ = -1;
  }
  // The clock never runs backwards, even when `until` lies in the past.
  if (until > now_) now_ = until;
}

void HeadlessBackend::DeliverKey(Machine& machine) {
  ScriptCommand& cmd = script_.front();
  if (cmd.kind == ScriptCommand::Kind::kKey) {
    machine.keyboard.Push(cmd.text);
    script_.pop_front();
    return;
  }
  // One character a call: "ab" takes two, and the second drops the command. The text must not be
  // empty, as the character is read before the end is tested.
  machine.keyboard.Push(std::string(1, cmd.text[typed_++]));
  if (typed_ == cmd.text.size()) {
    typed_ = 0;
    script_.pop_front();
  }
}

bool HeadlessBackend::WaitInput(Machine& machine, int64_t timeoutMs) {
  // A negative timeout waits without limit, for which UINT64_MAX stands.
  const uint64_t deadline = timeoutMs < 0 ? UINT64_MAX : now_ + static_cast<uint64_t>(timeoutMs);
  // A held button is released 80 ms after the press; the wait sees that as an event.
  if (releaseAt_ >= 0) {
    // A click at 1000 sets the release to 1080: a wait of 50 then times out at 1050, and the next
    // one returns true at 1080.
    if (static_cast<uint64_t>(releaseAt_) > deadline) {
      AdvanceTo(machine, deadline);
      return false;
    }
    AdvanceTo(machine, static_cast<uint64_t>(releaseAt_));
    return true;
  }
  while (!script_.empty()) {
    ScriptCommand& cmd = script_.front();
    switch (cmd.kind) {
      case ScriptCommand::Kind::kKey:
      case ScriptCommand::Kind::kType:
        DeliverKey(machine);
        return true;
      case ScriptCommand::Kind::kClick:
        machine.mouse.HostMove(cmd.x, cmd.y);
        machine.mouse.HostButtons(cmd.buttons, cmd.clicks);
        releaseAt_ = static_cast<int64_t>(now_ + 80);
        script_.pop_front();
        return true;
      case ScriptCommand::Kind::kMove:
        machine.mouse.HostMove(cmd.x, cmd.y);
        script_.pop_front();
        return true;
      case ScriptCommand::Kind::kWheel: {
        // Copied first, because cmd refers to the element that pop_front destroys.
        const int notches = cmd.notches;
        script_.pop_front();
        machine.MouseWheel(notches);
        return true;
      }
      case ScriptCommand::Kind::kWait: {
        // One `wait` line may span several calls. With `wait 100` and timeouts of 30, three calls
        // return false and leave waited_ at 30, 60 and 90; the fourth spends the last 10 and goes
        // on to the next command.
        const int64_t left = cmd.ms - waited_;
        if (deadline != UINT64_MAX && now_ + left > deadline) {
          waited_ += static_cast<int64_t>(deadline - now_);
          AdvanceTo(machine, deadline);
          return false;
        }
        AdvanceTo(machine, now_ + left);
        waited_ = 0;
        script_.pop_front();
        break;
      }
      case ScriptCommand::Kind::kScreenshot: {
        const std::string path = cmd.text;
        // Dropped before the write, so a command whose write throws is not run again.
        script_.pop_front();
        WriteScreenshot(machine.display, path);
        break;
      }
      case ScriptCommand::Kind::kState: {
        const std::string path = cmd.text;
        script_.pop_front();
        WriteStateFile(machine, path);
        break;
      }
    }
  }
  // The end of the script closes the window.
  throw QuitRequested{};
}

void HeadlessBackend::Pause(Machine& machine, int64_t ms, bool keyEnds) {
  // A key that is buffered or next in the script ends the pause with no time passed. It stays in
  // the keyboard buffer for the program to read; other commands wait for WaitInput.
  if (keyEnds && (machine.keyboard.Available() ||
                  (!script_.empty() && (script_.front().kind == ScriptCommand::Kind::kKey ||
                                        script_.front().kind == ScriptCommand::Kind::kType)))) {
    if (!machine.keyboard.Available()) DeliverKey(machine);
    return;
  }
  AdvanceTo(machine, now_ + static_cast<uint64_t>(ms < 0 ? 0 : ms));
}

void WriteScreenshot(const Display& display, const std::string& path) {
  const std::vector<Rgb> pixels = display.Render();
  const std::string why = WriteFileBeside(
      path,
      [&](int fd) -> std::string {
        // fclose closes the descriptor it was given, while WriteFileBeside still needs its own
        // afterwards, so the stream gets a duplicate.
        const int own = ::dup(fd);
        std::FILE* f = own >= 0 ? ::fdopen(own, "wb") : nullptr;
        if (!f) {
          if (own >= 0) ::close(own);
          return "cannot open";
        }
        const bool ok = WritePng(f, reinterpret_cast<const unsigned char*>(pixels.data()),
                                 display.RenderWidth(), display.RenderHeight(), false);
        // fclose comes first in the condition so that it runs even after a failed WritePng; it
        // also reports errors of the last flush.
        return std::fclose(f) == 0 && ok ? "" : "cannot write";
      },
      StreamTargets::kWriteInPlace);
  if (!why.empty()) throw OutputError("cannot write the screenshot " + path + ": " + why);
}

void WriteStateFile(Machine& machine, const std::string& path) {
  const std::string text = machine.DumpState().dump(2) + "\n";
  const std::string why = WriteFileBeside(
      path,
      [&](int fd) -> std::string {
        std::string_view rest = text;
        while (!rest.empty()) {
          const ssize_t n = ::write(fd, rest.data(), rest.size());
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) return n < 0 ? std::strerror(errno) : "nothing written";
          // write may take only part of the bytes; the loop goes on with the remainder.
          rest.remove_prefix(static_cast<size_t>(n));
        }
        return "";
      },
      StreamTargets::kWriteInPlace);
  if (!why.empty()) throw OutputError("cannot write the state file " + path + ": " + why);
}

}  // namespace platform
