#pragma once
// A file list on temporary drives: C: and D: are fresh folders, the machine is headless.

#include <memory>
#include <string>

#include "dos/dos.h"
#include "dos/temp_tree.h"
#include "filelist/file_table.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "ui/graphics.h"
#include "ui/ui.h"

namespace filelist::test {

class ListFixture {
 public:
  ListFixture() : machine(std::make_unique<platform::HeadlessBackend>()), ui(machine) {
    config.drives['C'] = tree.Dir("c");
    config.drives['D'] = tree.Dir("d");
    config.lpt1 = "none";
    ui::SetScreenMode(ui, 0, 0);
  }

  dos::Dos& dos() {
    if (!dos_) dos_ = std::make_unique<dos::Dos>(config);
    return *dos_;
  }
  ListContext Context() { return {ui, dos(), list, 'C'}; }
  // Reads the current directory as every read after the first does.
  void Read() {
    list.table.reRead = 1;
    ReadDirectory(Context());
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (int i = 1; i <= list.table.n; ++i) out.push_back(list.table.names[i].Stored());
    return out;
  }
  std::string File(const std::string& rel, const std::string& content = "") {
    return tree.File(rel, content);
  }
  std::string Dir(const std::string& rel) { return tree.Dir(rel); }

  dos::test::TempTree tree;
  dos::Config config;
  platform::Machine machine;
  ui::Ui ui;
  FileList list;

 private:
  std::unique_ptr<dos::Dos> dos_;
};

}  // namespace filelist::test
