// File and device names.
#include "core/runtime/u_file.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "host/base/host_board.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

char* to_block(const std::string& s) {
    if (s.size() >= U_FILE_NAME_BUFFER) {
        log_me("file name too long (%u bytes): %.60s...", static_cast<unsigned>(s.size()),
               s.c_str());
        return nullptr;
    }
    char* p = static_cast<char*>(H_MEMORY_pvMalloc(U_FILE_NAME_BUFFER));
    memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// The unit number as one character: '0' + unit, low 8 bits.
char unit_char(int unit) {
    return static_cast<char>(static_cast<unsigned char>('0' + unit));
}

} // namespace

char* U_FILE_psCreateDeviceName(const char* device, int unit) {
    const std::string cwd = L_UTILS_cpGetPathnamePtr();
    std::string dir;
    if (device && strcmp(device, "mmc") == 0) {
        dir = host_map_path(std::string("/mnt/mmc") + unit_char(unit) + "/");
    } else if (device && strcmp(device, "mvn") == 0) {
        dir = unit == 0 ? cwd + "/" : cwd + "/data" + unit_char(unit) + "/";
    } else {
        dir = cwd + "/" + (device ? device : "") + unit_char(unit) + "/";
    }
    return to_block(dir);
}

char* U_FILE_psComposeFileName(const char* directory, const char* filename) {
    return to_block(std::string(directory ? directory : "") + (filename ? filename : ""));
}

void U_FILE_vAddExtension(char* filename, const char* extension) {
    if (!filename || !extension) return;
    strcat(filename, ".");
    strcat(filename, extension);
}

BOOLEAN U_FILE_bCheckExtension(const char* filename, const char* extension) {
    if (!filename || !extension) return FALSE;
    const size_t n = strlen(filename), e = strlen(extension);
    if (e == 0 || n < e + 1) return FALSE;
    for (size_t i = 0; i < e; ++i) {
        if (toupper(static_cast<unsigned char>(filename[n - 1 - i])) !=
            toupper(static_cast<unsigned char>(extension[e - 1 - i])))
            return FALSE;
    }
    return filename[n - e - 1] == '.' ? TRUE : FALSE;
}

void U_FILE_vIsolateFileName(const char* fullname, char* output) {
    if (!fullname || !output) return;
    const char* slash = strrchr(fullname, '/');
    strcpy(output, slash ? slash + 1 : fullname);
}

void U_FILE_vMarkDeviceName(char* path) {
    if (!path || path[0] != '/') return;
    // A path under the host root keeps the root and is judged by the rest.
    char* unit = path;
    const std::string& root = host_root();
    if (!root.empty() && strncmp(path, root.c_str(), root.size()) == 0 && path[root.size()] == '/')
        unit = path + root.size();
    if (strncmp(unit + 1, "mnt", 3) != 0) {
        unit[1] = '\0';
        return;
    }
    for (char* p = unit; *p; ++p) {
        if (isdigit(static_cast<unsigned char>(*p))) {
            p[1] = '\0';
            return;
        }
    }
}
