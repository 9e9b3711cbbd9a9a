#pragma once
// PCX pictures drawn straight into the 16-colour screen, plane by plane, in the colours of
// the current palette.

#include <string_view>

#include "dos/dos.h"
#include "ui/ui.h"

namespace external {

// Result of a file that is not a PCX picture.
constexpr int kNotPcx = -2;

// Draws the picture with its top left corner at (x, y) of the drawing page: the run-length
// data of each plane row goes to its bit plane (4 planes: 0, 1, 2, 3 on one screen row), any
// other plane count to all four planes, one row per screen row. Nothing is clipped at the
// right edge (a row runs on into the next, as in video memory); what lies below the page is
// dropped. Returns 0, the DOS error of the open, or kNotPcx (nothing drawn).
int ShowPcx(ui::Ui& ui, dos::Dos& dos, std::string_view fileName, int x, int y);

}  // namespace external
