#pragma once
// The confirmation of the commands that act on one entry of the list or on the tagged ones
// (Copy, Move, Delete, Rename, View, Edit, ...): a title bar that names the entry, and the
// buttons Continue and Abort (or No and Yes). It knows the entry's marks: a deleted entry is
// refused without a question, a directory only confirmed for the titles that act on one.

#include <string>
#include <string_view>

#include "filelist/file_table.h"
#include "ui/ui.h"

namespace fileops {

// Modes of the question.
inline constexpr char kModeTitleOnly[] = "0";      // the title alone (tagged files)
inline constexpr char kModeNoYes[] = "3";          // the buttons read "No" and "Yes"
inline constexpr char kModeRenameDir[] = "ReDir";  // set for a directory under "Rename"

// Asks about entry `index` of the table with `title`. Returns "Continue", "Abort", the Esc
// character or the key typed; "Abort" without a question for an entry marked deleted, and an
// empty answer without a question for a directory entry the title does not apply to (only
// "Delete Dir / With Files" and "Rename" do; ".." is never asked about in mode "0"). Under
// "Rename" a directory is asked about as "Rename Directory" and `mode` becomes "ReDir" (kept
// afterwards); any other mode is emptied afterwards. The entry's marks are taken off its
// stored name while the question is up and put back afterwards. The screen is kept on page 1
// and restored; the pointer may move over the whole screen again afterwards.
std::string ConfirmOperation(ui::Ui& ui, filelist::FileTable& table, std::string_view title,
                             std::string& mode, int index);

}  // namespace fileops
