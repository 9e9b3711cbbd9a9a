#pragma once
// The mouse operations of the program over the driver (the functions of INT 33h), and the
// memory of the press that a wait has already acted on.

#include <cstdint>

#include "platform/input_devices.h"
#include "ui/ui.h"

namespace ui {

// Resets the driver; returns the number of buttons, 0 when no mouse is there. Without a mouse
// the other operations change nothing and the state shows no button.
int MouseInit(Ui& ui);
void MouseShow(Ui& ui);
void MouseHide(Ui& ui);
// Confines the pointer to the rectangle (minX, minY)-(maxX, maxY).
void MouseWindow(Ui& ui, int minX, int minY, int maxX, int maxY);
void MouseMoveTo(Ui& ui, int x, int y);
// Button mask (1 left, 2 right, 4 middle) and pointer position.
platform::MouseStatus MouseState(Ui& ui);

// The button mask of `status` when it shows a press that no wait has acted on yet, else 0.
// A press that was acted on counts again once it has been held repeatMs since (never when
// repeatMs is negative). Buttons found up are forgotten, so their next press is new.
//
// The driver only reports which buttons are down; a click lasts longer than the press
// effect of a button, so without this the dialog that a click opens would see the same
// press and answer itself.
int FreshPress(Ui& ui, const platform::MouseStatus& status, int64_t repeatMs = -1);
// Notes that a wait acted on the buttons of `buttons`.
void TakePress(Ui& ui, int buttons);
// Milliseconds until a held press counts again under FreshPress(repeatMs); -1 when no press
// is held or its repeat is already due.
int64_t PressRepeatDue(Ui& ui, int64_t repeatMs);

}  // namespace ui
