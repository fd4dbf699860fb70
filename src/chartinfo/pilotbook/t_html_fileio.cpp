// Pilot-book addresses and files: URLs of the card slots, the load mail
// other tasks send, page numbers and the pages beside a page, and the
// check that a page stays on its card.
#include "chartinfo/pilotbook/t_html_internal.h"

#include "chartinfo/html/ht_uri.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/lsvc.h"
#include "host/base/host_board.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* slot_folder(HTML_DEVICE device) {
    switch (device) {
    case HTML_DEVICE_MMC0:
        return "/mnt/mmc0/";
    case HTML_DEVICE_MMC1:
        return "/mnt/mmc1/";
    default:
        return nullptr;
    }
}

// Appends s to the URL being built, never past its 512 bytes.
void append(char* url, size_t& used, const char* s) {
    if (!s) return;
    const size_t n = std::strlen(s);
    const size_t room = T_HTML_URL_SIZE - 1 - used;
    const size_t take = n < room ? n : room;
    std::memcpy(url + used, s, take);
    used += take;
    url[used] = 0;
}

// A block of the allocator holding a copy of s cut to 511 characters, or
// null for null.
char* block_copy(const char* s) {
    if (!s) return nullptr;
    auto* out = static_cast<char*>(H_MEMORY_pvMalloc(T_HTML_URL_SIZE));
    size_t used = 0;
    out[0] = 0;
    append(out, used, s);
    return out;
}

void send_load(S32 browser, char* url, char* comment, HTML_DEVICE device, BOOLEAN relative) {
    auto* m = static_cast<MSG_HTML_LOAD_URL*>(H_MEMORY_pvMalloc(sizeof(MSG_HTML_LOAD_URL)));
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_HTML_LOAD_URL;
    m->s32BrowserId = browser;
    m->pURL = url;
    m->pSearchComment = comment;
    m->eDevice = device;
    m->bRelative = relative;
    L_MBOX_Send(M_HTML, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

} // namespace

bool html_file_exists(const std::string& local) {
    return !local.empty() && FS_GetFileAttributes(host_map_path(local).c_str()) != 255;
}

char* T_HTML_psMakeURL(const char* access, const char* host, HTML_DEVICE device, const char* path) {
    auto* url = static_cast<char*>(H_MEMORY_pvMalloc(T_HTML_URL_SIZE));
    size_t used = 0;
    url[0] = 0;
    if (access) {
        append(url, used, access);
        append(url, used, "://");
    }
    append(url, used, host);
    append(url, used, slot_folder(device));
    append(url, used, path);
    return url;
}

void T_HTML_vLoadURL(S32 browser, const char* url, HTML_DEVICE device, const char* comment,
                     BOOLEAN relative) {
    char* copy = block_copy(url);
    if (copy) {
        for (char* p = copy; *p; ++p)
            *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        // Cards name their pages ".pbp" where the book's sources said
        // ".htm" or ".html"; anything after that is dropped.
        if (char* htm = std::strstr(copy, ".htm")) std::memcpy(htm, ".pbp", 5);
    }
    send_load(browser, copy, block_copy(comment), device, relative);
}

void T_HTML_vRefreshPage(S32 browser) {
    send_load(browser, nullptr, nullptr, HTML_DEVICE_UNDEF, FALSE);
}

void T_HTML_vRefreshAllBrowsers(void) {
    T_HTML_vRefreshPage(0);
}

BOOLEAN html_page_number(const char* name, S32* number) {
    if (!name) return FALSE;
    const char* slash = std::strrchr(name, '/');
    const char* dot = std::strrchr(name, '.');
    if (!slash || !dot) return FALSE;
    if (number) *number = dot > slash ? static_cast<S32>(std::strtol(slash + 1, nullptr, 10)) : 0;
    return TRUE;
}

std::string html_sibling(const char* file, S32 number) {
    const char* slash = file ? std::strrchr(file, '/') : nullptr;
    if (!slash) return {};
    char name[24];
    std::snprintf(name, sizeof name, "%d.pbp", static_cast<int>(number));
    return std::string(file, static_cast<size_t>(slash - file) + 1) + name;
}

std::string html_local_file(const char* url, const char* base, HTML_DEVICE device) {
    const char* folder = slot_folder(device);
    if (!folder || !url) return {};
    std::string local = HTWWWToLocal(url, base && *base ? base : nullptr);
    // Only the slot's own card: enough "../" would reach the unit's own
    // files, and the card's root folder has no pages of its own.
    if (local.compare(0, std::strlen(folder), folder) != 0) return {};
    if (local.size() >= T_HTML_URL_SIZE) return {};
    for (const char* bad : {"/../", "/./", "//"})
        if (local.find(bad) != std::string::npos) return {};
    if (local.ends_with("/..") || local.ends_with("/.") || local.ends_with("/")) return {};
    return local;
}

void html_navigation_flags(HTML_BROWSER_INFO& b, const char* local_file, const char* url) {
    S32 n = 0;
    if (html_page_number(local_file, &n) && n != 0) {
        b.bPrevEnable = html_file_exists(html_sibling(local_file, n - 1)) ? TRUE : FALSE;
        b.bNextEnable = html_file_exists(html_sibling(local_file, n + 1)) ? TRUE : FALSE;
        b.bHomeEnable = TRUE;
        return;
    }
    b.bPrevEnable = b.bNextEnable = FALSE;
    b.bHomeEnable = url && std::strstr(url, "dizevuzo/charts/pb/index.pbp") ? FALSE : TRUE;
}
