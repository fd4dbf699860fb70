// "movinand.inf" from a card: the service procedure it asks of the flash
// chart store (copy, compare or image), the file it names and the
// signature it gives.
#include "platform/movinand_inf/movinand_inf.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace {

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

} // namespace

char* U_MOVINAND_psParseMovinandInfLine(const char* line, const char* key) {
    if (!line || !key || !strstr(line, key)) return nullptr;
    const char* eq = strchr(line, '=');
    if (!eq) return nullptr;
    if (trim(std::string(line, static_cast<size_t>(eq - line))) != key) return nullptr;
    std::string v = trim(eq + 1);
    return v.empty() ? nullptr : U_UTILS_strdup(v.c_str());
}

BOOLEAN U_MOVINAND_bParseMovinandInf(const char* path, MOVINAND_INF_DATA* data) {
    if (!path || !data) return FALSE;
    *data = MOVINAND_INF_DATA{};
    FILE* f = fs_open_regular(path, "rb");
    if (!f) return FALSE;
    char buf[513] = {};
    size_t got = fread(buf, 1, 512, f);
    fclose(f);
    if (got == 0) return FALSE;
    std::vector<std::string> lines;
    size_t at = 0;
    const size_t len = strnlen(buf, got);
    while (at < len && lines.size() < 10) {
        size_t end = at;
        while (end < len && buf[end] != '\r' && buf[end] != '\n')
            ++end;
        lines.emplace_back(buf + at, end - at);
        while (end < len && (buf[end] == '\r' || buf[end] == '\n'))
            ++end;
        at = end;
    }
    char* method = nullptr;
    for (const std::string& l : lines) {
        if (!data->pFileName)
            data->pFileName = U_MOVINAND_psParseMovinandInfLine(l.c_str(), "FILE");
        if (!method) method = U_MOVINAND_psParseMovinandInfLine(l.c_str(), "METHOD");
        if (!data->pSignature)
            data->pSignature = U_MOVINAND_psParseMovinandInfLine(l.c_str(), "SIGNATURE");
    }
    if (method) {
        if (strcasecmp(method, "COPY") == 0)
            data->eMethod = MOVINAND_METHOD_COPY;
        else if (strcasecmp(method, "COMPARE") == 0)
            data->eMethod = MOVINAND_METHOD_COMPARE;
        else if (strcasecmp(method, "IMAGE") == 0)
            data->eMethod = MOVINAND_METHOD_IMAGE;
        H_MEMORY_vFree(method);
    }
    if (!data->pFileName || !data->pSignature || data->eMethod == MOVINAND_METHOD_UNDEFINED) {
        if (data->pFileName) H_MEMORY_vFree(data->pFileName);
        if (data->pSignature) H_MEMORY_vFree(data->pSignature);
        *data = MOVINAND_INF_DATA{};
        return FALSE;
    }
    return TRUE;
}
