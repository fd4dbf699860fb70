// The card's lake list, "lakelist.txt": a header line, then one lake a line
// in eight tab-separated fields. Each record is parsed within its own line:
// a line with fields missing is an invalid record and the lines after it
// keep their places.
#include "lakechart/lakechart_internal.h"

#include "core/runtime/ls_fs.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFields = 8;
char s_type[32] = "";

void title_case(char* s) {
    bool start = true;
    for (; *s; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (std::isspace(c)) {
            start = true;
        } else if (std::isalpha(c)) {
            *s = static_cast<char>(start ? std::toupper(c) : std::tolower(c));
            start = false;
        } else {
            start = false;
        }
    }
}

// Splits one line (terminated in place) into its fields; runs of tabs count
// as one separator. The number of fields found, at most kFields.
int split(char* line, char* fields[kFields]) {
    int n = 0;
    char* p = line;
    while (*p && n < kFields) {
        while (*p == '\t')
            ++p;
        if (!*p) break;
        fields[n++] = p;
        while (*p && *p != '\t')
            ++p;
        if (*p) *p++ = 0;
    }
    return n;
}

bool parse_int(const char* s, int* out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

bool parse_double(const char* s, double* out) {
    char* end = nullptr;
    *out = std::strtod(s, &end);
    return end != s;
}

bool valid(const ClInstance* inst, int i) {
    return inst != nullptr && inst->lakeListLoaded && i >= 0 && i < inst->lakeCount &&
           inst->lakes[i].name != nullptr;
}

} // namespace

void cl_lake_list_free(ClInstance* inst) {
    if (inst->lakeText != nullptr) cl_free(inst->lakeText);
    if (inst->lakes != nullptr) cl_free(inst->lakes);
    inst->lakeText = nullptr;
    inst->lakes = nullptr;
    inst->lakeListLoaded = 0;
    inst->lakeCount = 0;
}

int ClLakeListLoad(ClInstanceHandle inst) {
    ClLock lock(cl_library_lock());
    if (inst == nullptr) return 0;
    cl_lake_list_free(inst);
    char path[192];
    std::snprintf(path, sizeof(path), "%slakelist.txt", inst->szCardPath);
    FILE* f = db_fopen(path, "rb");
    if (f == nullptr) return 0;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (length < 0 || length >= static_cast<long>(cl_largest_free())) {
        db_fclose(f);
        return 0;
    }
    inst->lakeText = static_cast<char*>(cl_malloc(static_cast<int>(length) + 1));
    const size_t got = std::fread(inst->lakeText, 1, static_cast<size_t>(length), f);
    db_fclose(f);
    inst->lakeText[got] = 0;
    // Lines after the header; a last line without a line feed counts.
    char* text = inst->lakeText;
    char* body = std::strchr(text, '\n');
    int count = 0;
    if (body != nullptr) {
        ++body;
        for (char* p = body; *p;) {
            ++count;
            char* nl = std::strchr(p, '\n');
            if (nl == nullptr) break;
            p = nl + 1;
        }
    }
    if (count > 0) {
        const long long bytes = static_cast<long long>(count) * sizeof(LakeRecord);
        if (bytes > static_cast<long long>(cl_largest_free())) {
            cl_lake_list_free(inst);
            return 0;
        }
        inst->lakes = static_cast<LakeRecord*>(cl_malloc(static_cast<int>(bytes)));
        std::memset(inst->lakes, 0, static_cast<size_t>(bytes));
        char* p = body;
        for (int i = 0; i < count && p != nullptr; ++i) {
            char* nl = std::strchr(p, '\n');
            if (nl != nullptr) *nl = 0;
            const size_t len = std::strlen(p);
            if (len > 0 && p[len - 1] == '\r') p[len - 1] = 0;
            char* fields[kFields];
            LakeRecord r{};
            if (split(p, fields) == kFields && parse_double(fields[2], &r.latitude) &&
                parse_double(fields[3], &r.longitude) && parse_int(fields[4], &r.width) &&
                parse_int(fields[5], &r.height) && parse_int(fields[6], &r.acres)) {
                title_case(fields[0]);
                r.name = fields[0];
                r.county = fields[1];
                r.hiDef = std::strncmp(fields[7], "SQ", 2) == 0 ? 1 : 0;
                inst->lakes[i] = r;
            }
            p = nl != nullptr ? nl + 1 : nullptr;
        }
    }
    inst->lakeCount = count;
    inst->lakeListLoaded = 1;
    return 1;
}

int ClLakeListGetNumberOfRecords(ClInstanceHandle inst) {
    ClLock lock(cl_library_lock());
    return inst != nullptr && inst->lakeListLoaded ? inst->lakeCount : 0;
}

int ClLakeListIsRecordValid(ClInstanceHandle inst, int i) {
    ClLock lock(cl_library_lock());
    return valid(inst, i) ? 1 : 0;
}

const char* ClLakeListGetLakeName(ClInstanceHandle inst, int i) {
    ClLock lock(cl_library_lock());
    return valid(inst, i) ? inst->lakes[i].name : nullptr;
}

const char* ClLakeListGetCountyName(ClInstanceHandle inst, int i) {
    ClLock lock(cl_library_lock());
    return valid(inst, i) ? inst->lakes[i].county : nullptr;
}

double ClLakeListGetLatitude(ClInstanceHandle inst, int i) {
    ClLock lock(cl_library_lock());
    return valid(inst, i) ? inst->lakes[i].latitude : 0;
}

double ClLakeListGetLongitude(ClInstanceHandle inst, int i) {
    ClLock lock(cl_library_lock());
    return valid(inst, i) ? inst->lakes[i].longitude : 0;
}

double ClLakeListGetWidthInMeters(ClInstanceHandle inst, int i) {
    ClLock lock(cl_library_lock());
    return valid(inst, i) ? inst->lakes[i].width : 0;
}

double ClLakeListGetHeightInMeters(ClInstanceHandle inst, int i) {
    ClLock lock(cl_library_lock());
    return valid(inst, i) ? inst->lakes[i].height : 0;
}

double ClLakeListGetAcres(ClInstanceHandle inst, int i) {
    ClLock lock(cl_library_lock());
    return valid(inst, i) ? inst->lakes[i].acres : 0;
}

int ClLakeListIsHiDef(ClInstanceHandle inst, int i) {
    ClLock lock(cl_library_lock());
    return valid(inst, i) ? inst->lakes[i].hiDef : 0;
}

const char* ClLakeListGetType(ClInstanceHandle inst, int i) {
    ClLock lock(cl_library_lock());
    if (!valid(inst, i)) return nullptr;
    if (inst->lakes[i].hiDef) std::snprintf(s_type, sizeof(s_type), "%s", "Hi-Def Sondrel");
    return s_type;
}

const char* ClLakeListGetHiDefCode(void) {
    return "HD";
}
