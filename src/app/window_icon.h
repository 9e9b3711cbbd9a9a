#pragma once
// The window's icon: the folder of the file list, drawn by the list itself and enlarged.

#include "platform/window.h"

namespace app {

// A square icon of `size` pixels: the folder as large as whole factors allow, centred, on a
// transparent ground.
platform::WindowOptions::Icon WindowIcon(int size = 48);

}  // namespace app
