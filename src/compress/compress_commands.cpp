#include "compress/compress_commands.h"

#include <chrono>
#include <cstdio>
#include <functional>

#include "compress/lzw_codec.h"
#include "compress/lzwbas14.h"
#include "compress/zip_run.h"
#include "dos/names.h"
#include "dos/shell/zip_support.h"
#include "external/run_program.h"
#include "fileops/confirm_operation.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/pickers.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace compress {
namespace {

constexpr int kNormalField = 0;
constexpr int kZipNameLength = 8;
// How often the share done is drawn while the codec runs.
constexpr auto kProgressStep = std::chrono::milliseconds(200);

bool EndsWith(std::string_view name, std::string_view suffix) {
  return dos::UpperDos(name).ends_with(suffix);
}

// The entry under the cursor, "" when the list is empty.
std::string CursorEntry(const filelist::FileList& list) {
  const int c = list.pos.cursor;
  return c >= 1 && c <= list.table.n ? list.table.names[c].Stored() : std::string();
}

// The file name of an entry: without the tag mark, which is no part of the name.
std::string FileNameOf(std::string_view entry) {
  if (!entry.empty() && entry[0] == filelist::kTagMark) entry.remove_prefix(1);
  return std::string(entry);
}

// Entries that no packer takes: none at all, deleted ones and directories.
bool Unpackable(std::string_view entry) {
  return entry.empty() || entry[0] == filelist::kGoneMark || entry[0] == filelist::kDirMark;
}

filelist::ListContext ListOf(const CompressContext& ctx) {
  return {ctx.ui, ctx.dos, ctx.list, ctx.homeDrive, ctx.safetySwitch};
}

external::ProgramHost HostOf(const CompressContext& ctx) {
  return {ctx.ui, ctx.dos, ctx.config};
}

std::string Confirm(CompressContext& ctx, std::string_view title, std::string mode) {
  return fileops::ConfirmOperation(ctx.ui, ctx.list.table, title, mode, ctx.list.pos.cursor);
}

void RestorePointer(CompressContext& ctx) {
  ui::MouseMoveTo(ctx.ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
}

// What stands at an output name: nothing (0), an entry (kNameTaken), or the DOS error that
// keeps the name from being looked at (its folder vanished, the drive became unreadable).
constexpr int kNameTaken = -1;
int OutputNameState(dos::Dos& dos, const std::string& name) {
  const int error = dos.Resolve(name).error;
  if (error == dos::kFileNotFound) return 0;
  return error == 0 ? kNameTaken : error;
}

bool NameTaken(dos::Dos& dos, const std::string& name) {
  return OutputNameState(dos, name) != 0;
}

// A free name beside the target for the codec's output while it is written.
std::string WorkFileName(dos::Dos& dos) {
  for (int k = 0; k < 10000; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "LZW~%04d.$$$", k);
    if (!NameTaken(dos, name)) return name;
  }
  return "";
}

// Draws the share done after the working line at (x, y) a few times a second.
class ProgressLine {
 public:
  ProgressLine(ui::Ui& ui, int x, int y) : ui_(ui), x_(x), y_(y) {}
  void operator()(uint64_t done, uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kProgressStep) return;
    last_ = now;
    ui::DrawText(ui_, ShareText(done, total), x_, y_, 14, 7);
    ui_.machine.Present();
  }

 private:
  ui::Ui& ui_;
  int x_, y_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Runs the codec from `source` into a work file and gives it the target's name when it is
// complete. Returns the codec's result (or the error of the naming); no partial file is left.
int RunCodec(CompressContext& ctx, bool compress, const std::string& source,
             const std::string& target, const LzwProgress& progress, int16_t& figure) {
  const std::string work = WorkFileName(ctx.dos);
  if (work.empty()) return dos::kAccessDenied;
  int16_t result = 0;
  figure = 0;
  if (compress)
    lzwbas14::Compress(ctx.dos, source, work, figure, result, progress);
  else
    lzwbas14::Expand(ctx.dos, source, work, result, progress);
  int err = result;
  // A target that appeared meanwhile is not replaced: the rename refuses an existing name.
  if (err == 0) err = ctx.dos.RenameFile(work, target);
  if (err != 0) ctx.dos.DeleteFile(work);
  return err;
}

void ShowFailure(CompressContext& ctx, std::string_view verb, int result) {
  ui::CopyPage(ctx.ui, 1, 0);
  ctx.ui.longMessage = true;
  ui::ShowMessage(ctx.ui, CodecFailureText(verb, result));
}

void ShowExists(CompressContext& ctx, const std::string& target) {
  ctx.ui.longMessage = true;
  ui::ShowMessage(ctx.ui, target + " Already Exists!");
}

void BuiltinCompress(CompressContext& ctx) {
  ui::Ui& ui = ctx.ui;
  const auto finish = [&] {
    ui::CopyPage(ui, 1, 0);
    RestorePointer(ctx);
  };
  // The codec packs only the highlighted file: with files tagged nothing happens.
  if (ctx.list.tags.tagCount > 0) return finish();
  if (ctx.safetySwitch && Confirm(ctx, "Compress", "") != "Continue") return finish();
  const std::string name = FileNameOf(CursorEntry(ctx.list));
  const std::string target = CodecOutputName(name, ".LZW");
  if (const int state = OutputNameState(ctx.dos, target); state == kNameTaken) {
    ShowExists(ctx, target);
    ui::CopyPage(ui, 1, 0);
    return;
  } else if (state != 0) {
    return ShowFailure(ctx, "Compressed", state);
  }
  ui::FrameWindow(ui, 80, 140, 540, 275, 7, 7, 0);
  ui::PlaySound(ui, ui::kClickSound);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, "File Compression Percentage", 202, 157, 15, 7);
  const std::string working = "Compressing " + name + "...";
  ui::DrawText(ui, working, 142, 212, 14, 7);
  ProgressLine progress(ui, 142 + 8 * static_cast<int>(working.size()), 212);
  int16_t figure = 0;
  const int result = RunCodec(ctx, true, name, target, std::ref(progress), figure);
  if (result != 0) {
    ShowFailure(ctx, "Compressed", result);
    RestorePointer(ctx);
    return;
  }
  const std::string figureText = (figure >= 0 ? " " : "") + std::to_string(figure);
  ui::DrawText(ui, "Compressed by" + figureText + "%", 142, 192, 9, 7);
  ui::DrawText(ui, "Compressed output file name is " + target, 142, 212, 1, 7);
  ui::DrawText(ui, "Use [R]efresh to view file " + target, 142, 252, 14, 7);
  ui::WaitMarkedClick(ui, 100, 170);
  ui::MouseHide(ui);
  finish();
}

// The ZIP name prompt, again while the name has a dot (or can not name an archive). Returns
// the name to use, "" when none was given.
std::string AskZipName(CompressContext& ctx) {
  ui::Ui& ui = ctx.ui;
  for (;;) {
    ui::FrameWindow(ui, 178, 207, 390, 270, 7, 7, 0);
    ui::SelectFont8x8(ui);
    ui::DrawText(ui, " Enter ZIP File Name", 198, 223, 15, 7);
    // Enter and Esc both take the name as edited.
    ui::EditLine(ui, ctx.zipName, kZipNameLength, 252, 240, kNormalField, 249);
    if (ctx.zipName.find('.') != std::string::npos) continue;
    std::string name = ctx.zipName.substr(0, ctx.zipName.find('\0'));
    name.erase(name.find_last_not_of(' ') + 1);
    if (name.empty() || IsZipBaseName(name)) return name;
    ui::PlaySound(ui, ui::kChimeSound);
  }
}

void ZippingNote(ui::Ui& ui, std::string_view text) {
  ui::SelectFont8x16(ui);
  ui::DrawText(ui, text, 198, 230, 14, 8);
  ui::SelectFont8x8(ui);
}

void PkzipCompress(CompressContext& ctx) {
  ui::Ui& ui = ctx.ui;
  const auto finish = [&](const std::vector<std::string>& messages) {
    ui::CopyPage(ui, 1, 0);
    for (const std::string& message : messages) {
      ui.longMessage = true;
      ui::ShowMessage(ui, message);
    }
    filelist::Relist(ListOf(ctx));
  };
  if (ctx.safetySwitch && Confirm(ctx, "Compress File(s)", fileops::kModeTitleOnly) != "Continue")
    return finish({});
  const std::string zipBase = AskZipName(ctx);
  if (zipBase.empty()) {
    RestorePointer(ctx);
    ui::CopyPage(ui, 1, 0);
    return;
  }
  ui::FrameWindow(ui, 178, 207, 390, 270, 8, 7, 0);
  ZippingNote(ui, "       Working..    ");
  const external::ProgramHost host = HostOf(ctx);
  if (ctx.list.tags.tagCount == 0) {
    ZippingNote(ui, "    ZIPing Files..  ");
    return finish(ZipOneFile(host, FileNameOf(CursorEntry(ctx.list)), zipBase));
  }
  // Asked even with the safety switch off; its " Yes" button answers "Abort".
  const bool zap = Confirm(ctx, "Zap! Zipped Files?", fileops::kModeNoYes) == "Abort";
  finish(ZipTaggedFiles(host, ctx.list.table, zipBase, zap,
                        [&] { ZippingNote(ui, "    ZIPing Files..  "); }));
}

void BuiltinUncompress(CompressContext& ctx, const std::string& name) {
  ui::Ui& ui = ctx.ui;
  const std::string target = CodecOutputName(name, ".TMP");
  if (const int state = OutputNameState(ctx.dos, target); state == kNameTaken) {
    return ShowExists(ctx, target);
  } else if (state != 0) {
    return ShowFailure(ctx, "UnCompressed", state);
  }
  ui::FrameWindow(ui, 80, 120, 500, 190, 7, 7, 0);
  ui::PlaySound(ui, ui::kClickSound);
  ui::SelectFont8x8(ui);
  const std::string working = "UnCompressing " + name + "...";
  ui::DrawText(ui, working, 102, 160, 14, 7);
  ProgressLine progress(ui, 102 + 8 * static_cast<int>(working.size()), 160);
  int16_t figure = 0;
  const int result = RunCodec(ctx, false, name, target, std::ref(progress), figure);
  if (result != 0) return ShowFailure(ctx, "UnCompressed", result);
  ui::PlaySound(ui, ui::kClickSound);
  ui::DrawText(ui, "UnCompressed output file name is " + target, 102, 160, 1, 7);
  ui::WaitMarkedAny(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
}

}  // namespace

std::string CodecOutputName(std::string_view name, std::string_view suffix) {
  const size_t dot = name.rfind('.');
  return std::string(name.substr(0, dot)) + std::string(suffix);
}

std::string CodecFailureText(std::string_view verb, int result) {
  std::string reason;
  switch (result) {
    case dos::kFileNotFound:
    case dos::kPathNotFound:
      reason = "File Not Found!";
      break;
    case dos::kAccessDenied:
      reason = "Disk Full/Denied!";
      break;
    case dos::kWriteProtected:
      reason = "Write Protected!";
      break;
    case dos::kDriveNotReady:
      reason = "Drive Not Ready!";
      break;
    case kLzwCorrupt:
      reason = "Damaged LZW File!";
      break;
    case kLzwTruncated:
      reason = "File Cut Short!";
      break;
    case kLzwSourceShrank:
      reason = "File Changed!";
      break;
    default:
      reason = "DOS Error " + std::to_string(result) + "!";
  }
  return "Not " + std::string(verb) + ": " + reason;
}

std::string ShareText(uint64_t done, uint64_t total) {
  const uint64_t share =
      done >= total ? 100 : static_cast<uint64_t>(100.0 * static_cast<double>(done) / total);
  return " " + std::to_string(share) + "%";
}

void CompressCommand(CompressContext ctx) {
  const std::string entry = CursorEntry(ctx.list);
  ui::Ui& ui = ctx.ui;
  if (Unpackable(entry) || EndsWith(entry, ".LZW") || ctx.list.table.findResults) {
    ui::PlaySound(ui, ui::kChimeSound);
    return;
  }
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressAnimation(ui, ui::FaceOf(ui::Button::kCompress));
  ui::CopyPage(ui, 0, 1);
  if (ctx.pkzip == 1)
    PkzipCompress(ctx);
  else
    BuiltinCompress(ctx);
}

void UncompressCommand(CompressContext ctx) {
  const std::string entry = CursorEntry(ctx.list);
  ui::Ui& ui = ctx.ui;
  const bool pkzip = ctx.pkzip == 1;
  if (Unpackable(entry) || ctx.list.table.findResults ||
      !EndsWith(entry, pkzip ? ".ZIP" : ".LZW")) {
    ui::PlaySound(ui, ui::kChimeSound);
    return;
  }
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressAnimation(ui, ui::FaceOf(ui::Button::kUncompress));
  ui::CopyPage(ui, 0, 1);
  const std::string name = FileNameOf(entry);
  std::string answer = "Continue";
  if (ctx.safetySwitch) {
    answer = Confirm(ctx, "UnCompress", "");
    ui::MouseHide(ui);
  }
  if (answer == "Continue") {
    if (pkzip) {
      // The archiver's own output goes over the cleared screen.
      ui::ClearPage(ui);
      const int status = external::RunProgram(HostOf(ctx), "PKUNZIP " + ArchiverArgument(name));
      ui::CopyPage(ui, 1, 0);
      if (status != shell::kZipOk) {
        ui.longMessage = true;
        ui::ShowMessage(ui,
                        status == shell::kZipWarning ? "Existing Files Kept!" : "PKUNZIP Failed!");
      }
      filelist::Relist(ListOf(ctx));
      return;
    }
    BuiltinUncompress(ctx, name);
  }
  ui::CopyPage(ui, 1, 0);
}

}  // namespace compress
