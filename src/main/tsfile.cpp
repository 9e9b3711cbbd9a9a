/*
 * Passes the command line to app::TsfileMain, whose result becomes the exit status.
 */
#include "app/tsfile_main.h"

int main(int argc, char** argv) {
  return app::TsfileMain(argc, argv);
}
