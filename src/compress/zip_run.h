#pragma once
// The runs of the PKZIP companion behind Compress: the tagged files packed through the working
// directory tmp#, and the one highlighted file packed in place.
//
// The tagged run moves the files into tmp#, packs them there, copies the archive out and puts
// the files back (or, with Zap, deletes them). A file travels under its own host name both
// ways, so a long name comes back as it was; the archive holds each file under the DOS name
// the list shows. The run is guarded at every step: when tmp# can not be made or entered, a
// tagged file is no longer the one listed or can not be moved, the archiver or the copy
// fails, or the archive that arrived does not hold every file with its size, the run stops,
// the files already moved go back where they were and nothing is deleted. Deleting only ever
// names files inside tmp#, and only the ones the run put there or made there. A step of the
// way back that fails is tried once more; what still fails is told, naming any file that
// stays in tmp#.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "external/run_program.h"
#include "filelist/file_table.h"

namespace compress {

inline constexpr char kWorkDirName[] = "tmp#";
inline constexpr char kCaptureName[] = "Arcxxsxx.fhw";

// Whether a typed name can name the archive: DOS name characters only, no dot, not taken for
// an option by the archiver (a leading "-").
bool IsZipBaseName(std::string_view name);

// An entry name as an argument of an archiver command line: names that the archiver would
// take for an option (a leading "-") are given as ".\NAME".
std::string ArchiverArgument(std::string_view name);

// What the archive at a host path holds: each entry's name and size. False when it can not be
// read as an archive.
struct ArchivedFile {
  std::string name;
  uint64_t size = 0;
};
bool ReadArchiveList(const std::string& hostPath, std::vector<ArchivedFile>& out);

// Packs every tagged entry of `table` (taking off its tag mark) into `zipBase`.ZIP in the
// current directory, through tmp#; with `zap` the packed files are deleted once the archive
// is known to hold them. `beforePacking` runs just before the archiver (the zipping note).
// Returns the messages saying what failed, in the order it happened (none when the archive
// was made and every file is where it belongs).
std::vector<std::string> ZipTaggedFiles(const external::ProgramHost& host,
                                        filelist::FileTable& table, std::string_view zipBase,
                                        bool zap, const std::function<void()>& beforePacking = {});

// Packs one file of the current directory into `zipBase`.ZIP there, its output in the capture
// file, which is deleted afterwards. Returns the messages saying what failed.
std::vector<std::string> ZipOneFile(const external::ProgramHost& host, std::string_view name,
                                    std::string_view zipBase);

}  // namespace compress
