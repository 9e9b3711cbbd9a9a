#include "fileops/print_file.h"

#include "dos/printer.h"
#include "fileops/confirm_operation.h"
#include "fileops/file_info.h"
#include "fileops/find_file.h"
#include "platform/keys.h"
#include "ui/mouse.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace fileops {
namespace {

// Ctrl-Break is looked for once at the start and then every so many bytes: reading the
// keyboard for every byte would cost more than the printing.
constexpr int kBreakPollBytes = 512;

bool BreakTyped(ui::Ui& ui) {
  ui.machine.Pause(0, true);
  return TakeKey(ui.machine.keyboard, platform::ExtendedKey(0));
}

}  // namespace

int PrinterReady(dos::Dos& dos) {
  return dos.PrinterPortStatus() == dos::kPrnPortReady ? kPrinterIsReady : kPrinterNotReady;
}

void PrintCommand(filelist::ListContext ctx) {
  ui::Ui& ui = ctx.ui;
  filelist::FileTable& table = ctx.list.table;
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressSmallButton(ui, ui::FaceOf(ui::Button::kPrint));
  const int i = ctx.list.pos.cursor;
  if (i < 1 || i > table.n) return;
  ui::MouseHide(ui);
  // A directory is never asked about; it goes on to the printer, which cannot open it, so
  // the user hears why nothing printed whether the safety switch is on or off.
  const bool directory = table.names[i].Is(filelist::Mark::kDir);
  if (ctx.safetySwitch && !directory) {
    std::string mode;
    if (ConfirmOperation(ui, table, "Print File", mode, i) != "Continue") {
      ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
      return;
    }
  }
  if (PrinterReady(ctx.dos) != kPrinterIsReady) {
    ui::ShowMessage(ui, "Check your Printer");
  } else {
    int calls = 0;
    ctx.dos.breakPressed = [&ui, &calls] {
      return calls++ % kBreakPollBytes == 0 && BreakTyped(ui);
    };
    const int result = ctx.dos.PrintFile(EntryPath(table, i));
    ctx.dos.breakPressed = nullptr;
    if (result != 0) ui::ShowMessage(ui, "Check Printer/File");
  }
  ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
}

}  // namespace fileops
