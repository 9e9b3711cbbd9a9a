#pragma once
// The main loop: one input event at a time, decoded through the main screen's three tables
// (extended keys, click regions, plain keys) into one command, which runs and comes back.
// The loop itself never redraws the screen: each command leaves it as it found it or redraws
// what it changed.

#include "app/app.h"
#include "app/main_screen.h"
#include "ui/input.h"

namespace app {

// Runs passes until the user leaves the program ("Return to Tessaron" answered Continue).
// Run-time errors of the commands unwind out of it to the recovery point (see Run); the loop
// keeps no state of its own besides the pointer restore position, so it is simply entered
// again afterwards.
void MainLoop(App& app);

// What a command asks of the loop.
enum class Next { kContinue, kLeave };

// One command as the loop runs it for a decoded event; `input` is the event it came from.
Next RunCommand(App& app, const Decoded& decoded, const ui::InputResult& input);

// The safety switch toggle: the question, then the switch flipped and its light redrawn.
void SafetyToggle(App& app);
// The question before leaving; true when it was answered Continue. byButton: the "Esc"
// button shows its own press (while the safety features are on).
bool ConfirmLeave(App& app, bool byButton);
// The help button: the prompt and the help viewer for the help text in the home directory.
void Help(App& app);

}  // namespace app
