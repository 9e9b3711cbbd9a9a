/*
 * Passes Compress and Uncompress on to the compress unit, each with a context built afresh from
 * the App.
 */
#include "compress/compress_commands.h"

#include "app/commands.h"

namespace app {
namespace {

// Filled by position, so the order must follow CompressContext.
compress::CompressContext ContextOf(App& app) {
  return {app.ui,
          app.dos,
          app.config,
          app.list,
          app.settings.homeDrive,
          app.settings.safetySwitch,
          app.settings.tools.pkzip,
          app.zipName};
}

}  // namespace

void CompressCommand(App& app, bool) {
  compress::CompressCommand(ContextOf(app));
}

void UncompressCommand(App& app, bool) {
  compress::UncompressCommand(ContextOf(app));
}

}  // namespace app
