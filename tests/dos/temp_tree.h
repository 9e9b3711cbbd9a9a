/*
 * Gives a test its own directory tree on the host: relative names resolve under one root, folders,
 * files and mounts are created below it on request, and destruction detaches the mounts before
 * deleting the tree.
 */
#pragma once
// Temporary folders for the DOS layer tests: a fresh mkdtemp directory, removed afterwards.

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace dos::test {

class TempTree {
 public:
  TempTree() {
    char tmpl[] = "/tmp/ts_dos_XXXXXX";
    const char* made = mkdtemp(tmpl);
    root_ = made ? made : "";
  }
  ~TempTree() {
    // Newest first, so a mount nested in an earlier one goes before it; remove_all would otherwise
    // descend into file systems still mounted.
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    std::error_code ec;
    // Entries can't be unlinked from a root lacking owner write and search rights; ec keeps
    // failures from throwing out of the destructor.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }

  std::string Dir(const std::string& rel) const {
    std::filesystem::create_directories(Path(rel));
    return Path(rel);
  }
  std::string File(const std::string& rel, const std::string& content = "") const {
    std::filesystem::path p = Path(rel);
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes with this statement, so the content is flushed before the path
    // is returned; an existing file is truncated.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  static std::string Read(const std::string& path) {
    // A file that can't be opened reads as "", just like an empty one.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Mounts a small file system of `type` ("tmpfs", "ramfs") on a new folder; "" when the
  // machine does not allow it.
  std::string Mount(const std::string& rel, const std::string& type, const std::string& options) {
    std::string dir = Dir(rel);
    if (mount(type.c_str(), dir.c_str(), type.c_str(), 0, options.c_str()) != 0) return "";
    mounts_.push_back(dir);
    return dir;
  }

 private:
  std::string root_;
  std::vector<std::string> mounts_;
};

}  // namespace dos::test
