// Page addresses over libxml2's URI parser.
#include "chartinfo/html/ht_uri.h"

#include <libxml/uri.h>
#include <libxml/xmlmemory.h>

#include <strings.h>

namespace {

std::string take(xmlChar* s) {
    if (!s) return {};
    std::string out(reinterpret_cast<const char*>(s));
    xmlFree(s);
    return out;
}

const xmlChar* xc(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

} // namespace

std::string HTParse(const char* name, const char* related) {
    if (!name) return {};
    if (!related || !*related) {
        if (!HTURL_isAbsolute(name)) return {};
        return take(xmlBuildURI(xc(name), nullptr));
    }
    return take(xmlBuildURI(xc(name), xc(related)));
}

BOOL HTURL_isAbsolute(const char* url) {
    if (!url) return FALSE;
    xmlURIPtr u = xmlParseURI(url);
    if (!u) return FALSE;
    const BOOL abs = u->scheme && *u->scheme ? TRUE : FALSE;
    xmlFreeURI(u);
    return abs;
}

std::string HTWWWToLocal(const char* url, const char* base) {
    const std::string full = HTParse(url, base);
    if (full.empty()) return {};
    xmlURIPtr u = xmlParseURI(full.c_str());
    if (!u) return {};
    std::string out;
    const bool local = u->scheme && strcasecmp(u->scheme, "file") == 0 &&
                       (!u->server || !*u->server || strcasecmp(u->server, "localhost") == 0);
    // The parser has unescaped the path already.
    if (local && u->path && *u->path) out = u->path;
    xmlFreeURI(u);
    return out;
}

std::string HTLocalToWWW(const char* local, const char* access) {
    if (!local || !access) return {};
    std::string out(access);
    out += "://";
    // Escaped as a path: the file names of a card are kept, blanks and
    // other reserved characters become %XX.
    out += take(xmlURIEscapeStr(xc(local), xc("/")));
    return out;
}
