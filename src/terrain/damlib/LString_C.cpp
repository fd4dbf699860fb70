// Path strings of the terrain library: one allocated, NUL-terminated copy per
// record (positions count from 1), never shared between records.
#include "terrain/damlib/dam_internal.h"

#include "core/runtime/h_memory.h"

#include <cctype>
#include <cstring>

namespace {

// A copy of n characters of text into the record, the old string freed.
void assign(LString* s, const char* text, size_t n) {
    char* copy = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(n + 1)));
    std::memcpy(copy, text, n);
    copy[n] = 0;
    if (s->str != nullptr) H_MEMORY_vFree(s->str);
    s->str = copy;
}

} // namespace

void LString_LString(LString* s) {
    s->str = nullptr;
}

void LString_LString2(LString* s, const char* text) {
    s->str = nullptr;
    LString_Set(s, text);
}

void LString_Destructor(LString* s) {
    if (s->str != nullptr) H_MEMORY_vFree(s->str);
    s->str = nullptr;
}

void LString_Set(LString* s, const char* text) {
    if (text == nullptr) {
        LString_Destructor(s);
        return;
    }
    assign(s, text, std::strlen(text));
}

void LString_SetNullStr(LString* s) {
    if (s->str != nullptr) s->str[0] = 0;
}

const char* LString_StrPtr(const LString* s) {
    return s->str;
}

int LString_Length(const LString* s) {
    return s->str != nullptr ? static_cast<int>(std::strlen(s->str)) : 0;
}

int LString_IsEqualString(const LString* s, const char* text) {
    return s->str != nullptr && text != nullptr && strcasecmp(s->str, text) == 0 ? 1 : 0;
}

int LString_OffsetCharEnd(const LString* s, char c) {
    if (s->str == nullptr) return 0;
    const char* at = std::strrchr(s->str, c);
    return at != nullptr && c != 0 ? static_cast<int>(at - s->str) + 1 : 0;
}

void LString_CopyChars(const LString* s, int from, int to, LString* out) {
    const int length = LString_Length(s);
    if (to > length) to = length;
    if (from > to) from = to;
    if (from < 1) from = 1;
    const int n = to >= from ? to - from + 1 : 0;
    if (n == 0 || s->str == nullptr) {
        assign(out, "", 0);
        return;
    }
    if (out->str != nullptr && LString_Length(out) == n) {
        std::memmove(out->str, s->str + from - 1, static_cast<size_t>(n));
        return;
    }
    assign(out, s->str + from - 1, static_cast<size_t>(n));
}

void LString_GetExtension(const LString* s, LString* out) {
    const int dot = LString_OffsetCharEnd(s, '.');
    const int length = LString_Length(s);
    if (dot == 0 || dot == length) {
        assign(out, "", 0);
        return;
    }
    LString_CopyChars(s, dot + 1, length, out);
}

void LString_SplitFilePath(const LString* s, LString* folder, LString* name) {
    const int slash = LString_OffsetCharEnd(s, '/');
    const int length = LString_Length(s);
    if (folder != nullptr) {
        if (slash == 0)
            assign(folder, "", 0);
        else
            LString_CopyChars(s, 1, slash, folder);
    }
    if (name != nullptr) {
        if (slash == length)
            assign(name, "", 0);
        else
            LString_CopyChars(s, slash + 1, length, name);
    }
}
