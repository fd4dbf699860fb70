#include "support/files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sched.h>
#include <sys/mount.h>

namespace support {

TempDir::TempDir(const std::string& prefix) {
    std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(tmpl.data())) path_ = tmpl;
}

TempDir::~TempDir() {
    if (path_.empty() || getenv("KORVID_KEEP_ROOT")) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {
// The program root, kept where static destructors cannot reach it before
// the exit handler.
char s_programRoot[256];
} // namespace

std::string make_program_root(const std::string& prefix) {
    std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
    const bool made = mkdtemp(tmpl.data()) != nullptr;
    const std::string root = made ? tmpl : "/tmp/" + prefix;
    setenv("KORVID_ROOT", root.c_str(), 1);
    // Only a folder of its own is removed: the fallback may be another's.
    if (made) {
        snprintf(s_programRoot, sizeof s_programRoot, "%s", root.c_str());
        atexit(remove_program_root);
    }
    return root;
}

void remove_program_root() {
    if (s_programRoot[0] == 0) return;
    std::error_code ec;
    std::filesystem::remove_all(s_programRoot, ec);
    s_programRoot[0] = 0;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f),
                                      std::istreambuf_iterator<char>());
}

std::string mount_small_store(const std::string& root) {
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "";
    const std::string store = root + "/usr/korvid";
    std::error_code ec;
    std::filesystem::create_directories(store, ec);
    if (ec || mount("tmpfs", store.c_str(), "tmpfs", 0, "size=16m") != 0) return "";
    return store;
}

} // namespace support
