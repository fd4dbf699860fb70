// Temporary folders and whole-file reads.
#pragma once

#include <string>
#include <vector>

namespace support {

// A fresh folder /tmp/<prefix>-XXXXXX, removed with everything in it when
// the object goes (kept when KORVID_KEEP_ROOT is set, for a look after a
// failure). An empty path() when it could not be made.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "korvid-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
};

// Makes a fresh folder /tmp/<prefix>-XXXXXX the host root of this program
// (KORVID_ROOT) and removes it when the program exits; returns its path.
// The host board reads the root once: call it while static objects are
// made, before anything maps a path.
std::string make_program_root(const std::string& prefix);
// Removes that folder now: for a program that leaves by _exit, which runs
// no exit handlers.
void remove_program_root();

// Gives this process a mount namespace of its own and mounts a tmpfs of
// 16 MB on the navigation store's folder under `root` ("usr/korvid"), so
// that a test can fill the store of a unit it starts there. Root only; the
// store's path, or "" when a step failed.
std::string mount_small_store(const std::string& root);

// The whole file as text ("" when it cannot be read).
std::string read_file(const std::string& path);
// The whole file as bytes (empty when it cannot be read).
std::vector<unsigned char> read_bytes(const std::string& path);

} // namespace support
