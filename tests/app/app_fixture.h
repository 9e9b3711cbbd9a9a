#pragma once
// A fresh App on temporary drives C:, D: and E:, with the program's home on C: unless a test
// moves it, and a headless machine whose script tests append to.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/startup.h"
#include "dos/dos.h"
#include "dos/temp_tree.h"
#include "filelist/drive_panel.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"

namespace app::test {

class AppFixture {
 public:
  AppFixture() {
    for (char d : {'C', 'D', 'E'}) config.drives[d] = tree.Dir(std::string(1, d));
    config.lpt1 = "none";
    MakeHome('C');
    options.currentMonth = [this] { return month; };
  }

  // TESSARON\TSFILE.EXE on a drive.
  void MakeHome(char drive) { tree.File(std::string(1, drive) + "/TESSARON/TSFILE.EXE", "marker"); }
  std::string Host(char drive, const std::string& rel) const {
    return tree.Path(std::string(1, drive) + (rel.empty() ? "" : "/" + rel));
  }
  std::string HomeFile(const std::string& name) const { return Host('C', "TESSARON/" + name); }
  std::string Read(const std::string& hostPath) const { return tree.Read(hostPath); }
  void Write(const std::string& hostPath, const std::string& content) {
    tree.File(hostPath.substr(tree.root().size() + 1), content);
  }

  // The App, made on first use so that tests can change the drives and files before.
  App& app() {
    if (!app_) {
      auto backend = makeBackend ? makeBackend() : std::make_unique<platform::HeadlessBackend>();
      headless = backend.get();
      machine_ = std::make_unique<platform::Machine>(std::move(backend));
      dos_ = std::make_unique<dos::Dos>(config);
      app_ = std::make_unique<App>(*machine_, *dos_);
    }
    return *app_;
  }
  platform::Machine& machine() { return app().machine; }
  dos::Dos& dos() { return app().dos; }

  void Key(const std::string& key) {
    app();
    headless->Append({platform::ScriptCommand::Kind::kKey, key});
  }
  // Start-up alone, as the run makes it after the home search.
  void StartUp() {
    ASSERT_TRUE(FindHome(app()));
    Startup(app(), options);
  }
  // The first half of the start-up: the screen built on page 1 behind the notice.
  void BuildUnseen() {
    ASSERT_TRUE(FindHome(app()));
    ASSERT_FALSE(StartupUnseen(app(), options).has_value());
  }
  // The whole run: start-up, then the main loop until the user leaves (or the script ends).
  int RunApp() { return Run(app(), options); }
  std::string Location() { return filelist::CurrentLocation(dos()).fullPath; }

  dos::test::TempTree tree;
  dos::Config config;
  StartupOptions options;
  int month = 6;
  platform::HeadlessBackend* headless = nullptr;
  // Makes the machine's back end, for tests that watch its waits (a plain one without).
  std::function<std::unique_ptr<platform::HeadlessBackend>()> makeBackend;

 private:
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<dos::Dos> dos_;
  std::unique_ptr<App> app_;
};

}  // namespace app::test
