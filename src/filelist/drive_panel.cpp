/*
 * Draws the drive and directory panels and carries out the change to another drive. The frame with
 * its labels is separate from the values, so a new listing needs only DrawStatusFields. That
 * function takes the directory name, file count and byte total from the table, which must be
 * filled by then, and asks DOS for the disk space and the volume label. ChangeDrive ends in
 * Relist, which reads the new directory and thereby refreshes the values.
 */
#include "filelist/drive_panel.h"

#include "filelist/drive_list.h"
#include "filelist/list_view.h"
#include "ui/graphics.h"
#include "ui/mouse.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/styled_text.h"
#include "ui/widgets.h"

namespace filelist {
namespace {

constexpr int kPathX = 238, kPathY = 326, kPathWidth = 48;
constexpr int kFieldX = 527, kFieldWidth = 12;

struct PanelLabel {
  const char* text;
  int x, y;
};
constexpr PanelLabel kLabels[7] = {
    {"Drive", 552, 62},        {"Directory", 538, 94},    {"# of Files", 534, 121},
    {"Space Used", 535, 148},  {"Total Space", 532, 175}, {"Free Space", 536, 202},
    {"Volume Name", 532, 229},
};

// Field k lies 27 rows below field k - 1: 80, 107, 134 and so on to 242. The numbers follow
// kLabels, from 0 for the drive to 6 for the volume name, and each text starts 3 rows below the
// top of its box.
int FieldY(int k) {
  return 80 + 27 * k;
}

void Label(ui::Ui& ui, const char* text, int x, int y) {
  ui::TextStyle style = ui::LabelStyle();
  style.x = x;
  style.y = y;
  ui::DrawStyledText(ui, text, style);
}

// Value field k: cleared with blanks, then the value.
void Field(ui::Ui& ui, int k, const std::string& value) {
  ui::DrawText(ui, std::string(kFieldWidth, ' '), kFieldX, FieldY(k), 3, 0);
  ui::DrawText(ui, value, kFieldX, FieldY(k), 3, 0);
}

// A byte count as its value field shows it: a disk of today holds more than the field's
// twelve characters with separators.
std::string Bytes(double bytes) {
  return FormatThousandsFitting(IntegerText(bytes), kFieldWidth);
}

bool IsFloppy(const std::string& drive) {
  return drive == "A:" || drive == "B:";
}

}  // namespace

// The directory comes without a leading backslash and is empty in the root, so joining gives
// "C:\WORK" or "C:\".
Location CurrentLocation(dos::Dos& dos) {
  Location loc;
  dos.GetDrive(loc.drive);
  loc.drive += ':';
  dos.GetCurrentDir(loc.dir);
  loc.fullPath = loc.drive + "\\" + loc.dir;
  return loc;
}

void DrawPathField(ui::Ui& ui, const std::string& fullPath) {
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, std::string(kPathWidth, ' '), kPathX, kPathY, 7, 0);
  // Drawn after 48 blanks so that a shorter path leaves nothing of a longer one behind.
  ui::DrawText(ui, fullPath.substr(0, kPathWidth), kPathX, kPathY, 3, 0);
}

void DrawDirectoryPanel(ui::Ui& ui, const Location& location) {
  // The panel comes first because the buttons, labels and path are drawn on top of it.
  ui::RaisedPanel(ui, 3, 315, 633, 344, 7);
  ui::ButtonFace(ui, ui::FaceOf(ui::Button::kPathBar), 15, 8, 0);
  DrawPathField(ui, location.fullPath);
  ui::ButtonFace(ui, ui::FaceOf(ui::Button::kDirectories), 8, 15, 7);
  Label(ui, "Directories", 19, 326);
  ui::ButtonFace(ui, ui::FaceOf(ui::Button::kFileSpec), 8, 15, 7);
  Label(ui, "File Spec", 137, 326);
}

void DrawDrivePanelFrame(ui::Ui& ui) {
  for (int k = 0; k < 7; ++k) {
    Label(ui, kLabels[k].text, kLabels[k].x, kLabels[k].y);
    ui::ButtonFace(ui, 520, 77 + 27 * k, 628, 90 + 27 * k, 15, 8, 0);
  }
}

void DrawStatusFields(ui::Ui& ui, dos::Dos& dos, FileTable& table) {
  ui::SelectFont8x8(ui);
  const std::string& drive = table.location.drive;
  Field(ui, 1, table.dirName);
  Field(ui, 2, std::to_string(table.n));
  // A single letter overwrites the previous one: this field is not cleared.
  ui::DrawText(ui, drive.substr(0, 1), 569, FieldY(0), 3, 0);

  const dos::DiskSpaceInfo space = dos.DiskSpace(drive);
  // The product is formed in double, so large disks do not overflow an integer: 512 bytes by 4
  // sectors by 65,000 clusters gives 133,120,000.
  const double cluster =
      static_cast<double>(space.bytesPerSector) * static_cast<double>(space.sectorsPerCluster);
  Field(ui, 4, Bytes(static_cast<double>(space.totalClusters) * cluster));
  Field(ui, 5, Bytes(static_cast<double>(space.freeClusters) * cluster));

  // The table keeps the plain digits; the separators are added only for the field.
  table.dirTotalText = IntegerText(table.dirTotal);
  Field(ui, 3, FormatThousandsFitting(table.dirTotalText, kFieldWidth));

  std::string label;
  int length = 0;
  const int err = dos.GetVolumeLabel(drive, label, length);
  // A failed query and an empty label both show "None".
  Field(ui, 6, err == dos::kOk && length > 0 ? label.substr(0, length) : "None");
}

void ChangeDrive(ListContext ctx) {
  ui::Ui& ui = ctx.ui;
  const ListPosition& pos = ctx.list.pos;
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressAnimation(ui, ui::FaceOf(ui::Button::kChangeDrive));
  // Page 1 keeps the screen as it was before the list opened. Copying it back removes the list,
  // and later the prompt, so nothing may draw on page 1 in between.
  ui::CopyPage(ui, 0, 1);
  ui::PlaySound(ui, ui::kClickSound);
  const std::optional<std::string> drive = PickDrive(ui, ctx.dos);
  ui::CopyPage(ui, 1, 0);
  if (!drive) {
    ui::MouseMoveTo(ui, pos.pointerX, pos.pointerY);
    return;
  }
  if (IsFloppy(*drive)) {
    // The probe comes before SetDrive, so a floppy that is not ready leaves the current drive and
    // listing as they were. A status without a message still pauses and returns.
    if (const int status = ctx.dos.DriveStatus(*drive); status != 0) {
      const std::string message = FloppyProbeMessage(status);
      if (!message.empty()) ui::ShowPrompt(ui, message);
      ui.machine.Pause(3000);
      ui::CopyPage(ui, 1, 0);
      ui::MouseMoveTo(ui, pos.pointerX, pos.pointerY);
      return;
    }
  }
  ctx.dos.SetDrive(*drive);
  std::string dir;
  ctx.dos.GetCurrentDir(dir);
  // SetDrive has already run, so both the directory read and the change to the root apply to the
  // new drive.
  if (dir == "THIDE") ctx.dos.ChangeDir("\\");
  // The pointer stays where the pick left it, whereas the early returns above put it back at its
  // list position.
  Relist(ctx, /*movePointer=*/false);
}

}  // namespace filelist
