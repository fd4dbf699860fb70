// Which page files are parsed, shown as plain text or left empty, by their
// suffix.
#include "chartinfo/html/gp3_html.h"

#include <cstring>
#include <strings.h>

namespace {

struct Binding {
    const char* suffix;
    HT_MEDIA media;
};

// "pbp" is the suffix of every pilot-book page.
constexpr Binding kBindings[] = {
    {"pbp", HT_MEDIA_HTML},  {"htm", HT_MEDIA_HTML},   {"html", HT_MEDIA_HTML},
    {"jpe", HT_MEDIA_IMAGE}, {"jpeg", HT_MEDIA_IMAGE}, {"jpg", HT_MEDIA_IMAGE},
    {"txt", HT_MEDIA_TEXT},
};

} // namespace

HT_MEDIA HTBind_getMedia(const char* file_name) {
    if (!file_name) return HT_MEDIA_UNKNOWN;
    const char* slash = std::strrchr(file_name, '/');
    const char* base = slash ? slash + 1 : file_name;
    const char* dot = std::strrchr(base, '.');
    if (!dot) return HT_MEDIA_UNKNOWN;
    // Suffixes are matched without regard to case, as the card's file
    // system does.
    for (const Binding& b : kBindings)
        if (strcasecmp(dot + 1, b.suffix) == 0) return b.media;
    return HT_MEDIA_UNKNOWN;
}
