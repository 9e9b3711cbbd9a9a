// DSHOW and DHIDE: the companions that make a directory visible to directory searches or
// hide it, by clearing or setting its hidden attribute.

#include <array>

#include "dos/shell/commands.h"

namespace shell {
namespace {

// Other bits that GetAttributes reports are stripped before SetAttributes.
constexpr int kKeptAttributes =
    dos::kAttrReadOnly | dos::kAttrHidden | dos::kAttrSystem | dos::kAttrArchive;

// Goes through every path even after a failure. The status is that of the latest failure, 2 for a
// directory not found and 3 for attributes that did not change: a missing path followed by an
// unchangeable one gives 3, and a later success does not reset it.
int SetHidden(dos::Dos& dos, const std::vector<std::string>& args, Io& io, bool hide) {
  const char* tool = hide ? "DHIDE" : "DSHOW";
  if (args.empty()) {
    io.Line(std::string("Usage: ") + tool + " directory");
    return kStatusFailed;
  }
  int status = 0;
  for (const std::string& path : args) {
    dos::Resolved r = dos.Resolve(path);
    if (r.error != 0 || !r.isDirectory) {
      io.Line(std::string(tool) + ": directory " + path + " not found");
      status = 2;
      continue;
    }
    int before = dos.GetAttributes(r.dosPath);
    int wanted = hide ? before | dos::kAttrHidden : before & ~dos::kAttrHidden;
    dos.SetAttributes(r.dosPath, wanted & kKeptAttributes);
    // The result is judged by reading the attribute back, so the cache is dropped first, lest the
    // old value be seen.
    dos.InvalidateCache();
    bool hidden = (dos.GetAttributes(r.dosPath) & dos::kAttrHidden) != 0;
    if (hidden != hide) {
      io.Line(std::string(tool) + ": the attributes of " + r.dosPath + " can not be changed");
      status = 3;
      continue;
    }
    io.Line(std::string(tool) + ": " + r.dosPath + (hide ? " is now hidden" : " is now visible"));
  }
  return status;
}

struct NamedCompanion {
  std::string_view name;
  Companion run;
};

constexpr std::array<NamedCompanion, 4> kCompanions = {{
    {"PKZIP", Pkzip},
    {"PKUNZIP", Pkunzip},
    {"DSHOW", Dshow},
    {"DHIDE", Dhide},
}};

}  // namespace

int Dshow(dos::Dos& dos, const std::vector<std::string>& args, Io& io) {
  return SetHidden(dos, args, io, false);
}

int Dhide(dos::Dos& dos, const std::vector<std::string>& args, Io& io) {
  return SetHidden(dos, args, io, true);
}

// The name is compared without its extension, so the caller strips ".EXE" or the like first.
Companion FindCompanion(std::string_view baseName) {
  for (const NamedCompanion& c : kCompanions)
    if (SameName(c.name, baseName)) return c.run;
  return nullptr;
}

}  // namespace shell
