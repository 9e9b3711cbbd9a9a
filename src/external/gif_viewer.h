#pragma once
// The GIF picture viewer: a picture full-screen in the best mode the adapter has, moved by the
// arrow and paging keys or the mouse buttons, M to switch between the 256-colour and the
// 16-colour screens, Esc to leave. The caller saves the main screen before and restores it
// afterwards; the viewer leaves the adapter in the 640 x 350 mode with its default palette.

#include <string_view>

#include "dos/dos.h"
#include "platform/display.h"
#include "ui/ui.h"

namespace external {

// Display combination codes of the video BIOS: a VGA with a monochrome, colour or analogue
// monitor is 6 to 8; an EGA is 4 or 5, MCGA 10 to 12.
constexpr int kEgaColourDisplay = 4, kVgaColourDisplay = 8;

// Whether the adapter is a VGA, by its display combination code.
bool VgaPresent(const platform::Display& display);

// One screen of the viewer.
struct GifViewScreen {
  int videoMode;
  int layout;  // GifLayout
  int lineBytes;
  int maxX, maxY;
  int paletteKind;  // GifPaletteKind
};

// The screen of view mode 0 (320 x 200 x 256 on a VGA, else 640 x 350 x 16), 1 (640 x 480 x
// 16) or 2 (640 x 350 x 16).
GifViewScreen ViewScreenOf(int viewMode, bool vga);

// The viewer's error messages, by GIF error code ("" for the codes that try the next mode).
std::string_view GifErrorMessage(int code);

// The key help line of the first screen.
extern const char kGifKeyHelp[];

// Shows the GIF file `fileName` (a DOS path) until Esc, the middle button, or an error.
void ViewGif(ui::Ui& ui, dos::Dos& dos, std::string_view fileName);

// Open by type of a GIF file: the pointer hidden and the main screen saved, the viewer, and
// the main screen restored as it was.
void ShowGifPicture(ui::Ui& ui, dos::Dos& dos, std::string_view fileName);

}  // namespace external
