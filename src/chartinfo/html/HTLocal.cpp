// Page files: a handle whose every read seeks to its own offset first.
#include "chartinfo/html/gp3_html.h"

#include "core/runtime/ls_fs.h"
#include "host/base/host_board.h"

#include <cstring>

namespace {

void seek(HT_FILE* f) {
    std::fseek(f->fileid, static_cast<long>(f->offset), SEEK_SET);
}

void after_read(HT_FILE* f, size_t n) {
    f->offset += static_cast<U32>(n);
    f->start = f->offset == 0 ? 1 : 0;
    // A read error counts as the end, so a pulled card ends the page.
    f->end = LS_feof(f->fileid) ? 1 : 0;
}

size_t read_at(HT_FILE* f, void* buffer, size_t n) {
    if (!f || !f->fileid) return 0;
    seek(f);
    const size_t got = std::fread(buffer, 1, n, f->fileid);
    after_read(f, got);
    return got;
}

} // namespace

int pb_fileopen(const char* name, HT_FILE* f) {
    if (!f) return -1;
    std::memset(f, 0, sizeof *f);
    if (!name) return -1;
    // Pages are named as the unit names them ("/mnt/mmc0/..."); the host
    // board says where that is.
    FILE* s = fs_open_regular(host_map_path(name).c_str(), "rb");
    if (!s) return -1;
    f->fileid = s;
    const long pos = std::ftell(s);
    f->offset = pos > 0 ? static_cast<U32>(pos) : 0;
    f->start = f->offset == 0 ? 1 : 0;
    f->end = LS_feof(s) ? 1 : 0;
    return 0;
}

U32 pb_readblock(void* buffer, U32* count, HT_FILE* f) {
    if (!count) return 1;
    if (!buffer || !f || !f->fileid) {
        *count = 0;
        return 1;
    }
    *count = static_cast<U32>(read_at(f, buffer, *count));
    return f->end;
}

U32 pb_readlong(HT_FILE* f) {
    UCHAR b[4] = {};
    read_at(f, b, 4);
    return U32{b[0]} | U32{b[1]} << 8 | U32{b[2]} << 16 | U32{b[3]} << 24;
}

U16 pb_readword(HT_FILE* f) {
    UCHAR b[2] = {};
    read_at(f, b, 2);
    return static_cast<U16>(b[0] | b[1] << 8);
}

U8 pb_readbyte(HT_FILE* f) {
    UCHAR b = 0;
    read_at(f, &b, 1);
    return b;
}

int pb_fileclose(HT_FILE* f) {
    if (!f || !f->fileid) return -1;
    const int r = LS_fclose(f->fileid);
    f->fileid = nullptr;
    return r == 0 ? 0 : -1;
}
