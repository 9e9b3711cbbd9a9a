/*
 * Converts the program's state to and from the fixed-width state record, and gathers it into the
 * JSON dump. Parse and Format mirror each other over the same 1 + 1 + 80 byte layout, so a change
 * of a width must be made in both. State draws on the file table, list position, tags, settings
 * and current DOS location, turning DOS text from code page 437 into UTF-8.
 */
#include "app/app.h"

#include "dos/names.h"
#include "filelist/drive_panel.h"

namespace app {

StateRecord StateRecord::Parse(std::string_view bytes) {
  // substr throws when its start lies past the end, so the cuts at 1 and 2 rely on a record
  // brought to kLength first.
  const std::string record = Field(bytes, kLength);
  StateRecord r;
  r.soundOff = record.substr(0, 1);
  r.fullMemory = record.substr(1, 1);
  r.resumeDir = TrimRight(record.substr(2, 80));
  return r;
}

std::string StateRecord::Format() const {
  return Field(soundOff, 1) + Field(fullMemory, 1) + Field(resumeDir, 80);
}

App::App(platform::Machine& m, dos::Dos& d) : machine(m), ui(m), dos(d) {}

nlohmann::json App::State() {
  const filelist::FileTable& table = list.table;
  const filelist::ListPosition& pos = list.pos;
  const filelist::Location here = filelist::CurrentLocation(dos);
  nlohmann::json entries = nlohmann::json::array();
  nlohmann::json foundPaths = nlohmann::json::array();
  // Table rows count from 1 to n, while the JSON arrays count from 0: row 1 becomes entries[0]
  // and, for find results, foundPaths[0].
  for (int i = 1; i <= table.n; ++i) {
    entries.push_back(dos::Cp437ToUtf8(table.names[i].Stored()));
    if (table.findResults) foundPaths.push_back(dos::Cp437ToUtf8(table.names[i].foundPath));
  }
  nlohmann::json state = {
      {"drive", here.drive},
      {"path", dos::Cp437ToUtf8(here.fullPath)},
      {"fileSpec", dos::Cp437ToUtf8(table.fileSpec)},
      {"findResults", table.findResults != 0},
      {"entries", entries},
      {"cursor", pos.cursor},
      {"nextToDraw", pos.nextToDraw},
      {"hiliteBox", {pos.hiliteX, pos.hiliteY}},
      {"thumbY", pos.thumbY},
      {"tagCount", list.tags.tagCount},
      {"taggedBytes", list.tags.taggedBytes},
      {"dirTotal", table.dirTotal},
      {"safetySwitch", settings.safetySwitch},
      {"showHiddenDir", table.showHiddenDir != 0},
      {"fullMemory", settings.fullMemory == 1},
      {"tools",
       {{"viewer", dos::Cp437ToUtf8(settings.tools.viewer)},
        {"editor", dos::Cp437ToUtf8(settings.tools.editor)},
        {"archiver", dos::Cp437ToUtf8(settings.tools.archiver)},
        {"pkzip", settings.tools.pkzip}}},
      {"errorCount", settings.errorCount},
      {"homeDrive", settings.homeDrive ? std::string(1, settings.homeDrive) : std::string()},
  };
  if (table.findResults) state["foundPaths"] = foundPaths;
  return state;
}

}  // namespace app
