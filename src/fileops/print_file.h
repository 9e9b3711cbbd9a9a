#pragma once
// Print File: the file under the cursor sent byte for byte to LPT1, up to a Ctrl-Z.

#include "filelist/file_table.h"

namespace fileops {

constexpr int kPrinterIsReady = 1, kPrinterNotReady = 2;

// 1 when the printer's status register reads that it is ready, else 2 (also without a port).
int PrinterReady(dos::Dos& dos);

void PrintCommand(filelist::ListContext ctx);

}  // namespace fileops
