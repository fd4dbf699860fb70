#include "support/paths.h"

#include <mutex>
#include <set>
#include <string>

namespace support {
namespace {

// The path once, kept to the end of the program: a set's strings never
// move, and the set is never freed, so a thread or a static destructor that
// runs after main's end still reads it.
const char* intern(const char* root, const char* relative) {
    std::string path = root;
    if (*relative) path.append("/").append(relative);
    static std::mutex mutex;
    static auto* paths = new std::set<std::string>;
    const std::lock_guard lock(mutex);
    return paths->insert(std::move(path)).first->c_str();
}

} // namespace

const char* source_path(const char* relative) {
    return intern(KORVID_SOURCE_ROOT, relative);
}

const char* build_path(const char* relative) {
    return intern(KORVID_BUILD_ROOT, relative);
}

} // namespace support
