// Page path helpers between file names and the toolkit's URLs.
#include "chartinfo/html/gp3_html.h"

#include <cstring>
#include <strings.h>

namespace {

ERRORCODE copy_out(char* out, const char* a, const char* b) {
    const size_t la = std::strlen(a), lb = std::strlen(b);
    if (la + lb >= static_cast<size_t>(HTK_HYPERLINK_SIZE)) return HTK_ERR_RANGE;
    std::memcpy(out, a, la);
    std::memcpy(out + la, b, lb + 1);
    return HTK_OK;
}

void replace(char* s, char from, char to) {
    for (; *s; ++s)
        if (*s == from) *s = to;
}

} // namespace

ERRORCODE htk_addProtocol(const char* name, char* out) {
    if (!name || !out) return HTK_ERR_NULL;
    if (strncasecmp(name, "FILE:", 5) == 0) return copy_out(out, "", name);
    // An absolute name brings its own first slash.
    return copy_out(out, name[0] == '/' ? "FILE://" : "FILE:///", name);
}

ERRORCODE htk_convertToLibWWW(const char* name, char* out) {
    const ERRORCODE r = htk_addProtocol(name, out);
    if (r == HTK_OK) replace(out, '\\', '/');
    return r;
}

ERRORCODE htk_removeProtocol(const HT_CONTEXT* c, char* out) {
    if (!c || !out) return HTK_ERR_NULL;
    const char* u = c->url;
    const size_t n = strnlen(u, HT_URL_SIZE - 1);
    size_t i = n < 5 ? n : 5;
    while (i < n && u[i] == '/')
        ++i;
    std::memcpy(out, u + i, n - i);
    out[n - i] = 0;
    return HTK_OK;
}

ERRORCODE htk_convertToWindows(const HT_CONTEXT* c, char* out) {
    const ERRORCODE r = htk_removeProtocol(c, out);
    if (r == HTK_OK) replace(out, '/', '\\');
    return r;
}

ERRORCODE htk_getFileName(const char* path, char* out) {
    if (!path || !out) return HTK_ERR_NULL;
    const char* s = std::strrchr(path, '/');
    const char* b = std::strrchr(path, '\\');
    const char* last = s > b ? s : b;
    return copy_out(out, "", last ? last + 1 : path);
}
