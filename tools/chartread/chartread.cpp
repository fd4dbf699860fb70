// chartread: reads a file through the chart-file table and the block cache
// as the chart task does, one line a read.
//
//   chartread FILE [--close-after N] SPEC...
//
// SPEC is b@OFF (a byte), w@OFF (a word), l@OFF (a long) or blk@OFF:LEN (a
// block copy); offsets and lengths are decimal or 0x hexadecimal. Each read
// prints its value in decimal, a block as lower-case hexadecimal, or "fail"
// when the read failed (past the end of the file, the file closed). With
// --close-after N the file is closed after the N-th read and the reads go
// on. FILE is a card path of the unit ("/mnt/mmc0/...", under KORVID_ROOT
// when that is set) or any other path.

#include "chart/access/u_chart_cache.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

enum class KIND { Byte, Word, Long, Block };

struct SPEC {
    KIND kind;
    U32 offset;
    U32 length;
};

int usage() {
    std::fprintf(stderr, "usage: chartread FILE [--close-after N] SPEC...\n"
                         "  SPEC: b@OFF | w@OFF | l@OFF | blk@OFF:LEN\n");
    return 2;
}

bool number(const std::string& s, U32* out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull || s[0] == '-') return false;
    *out = static_cast<U32>(v);
    return true;
}

bool parse(const std::string& text, SPEC* spec) {
    const size_t at = text.find('@');
    if (at == std::string::npos) return false;
    const std::string kind = text.substr(0, at), rest = text.substr(at + 1);
    spec->length = 0;
    if (kind == "blk") {
        const size_t colon = rest.find(':');
        spec->kind = KIND::Block;
        return colon != std::string::npos && number(rest.substr(0, colon), &spec->offset) &&
               number(rest.substr(colon + 1), &spec->length) && spec->length <= 0x7FFFFFFF;
    }
    if (kind == "b")
        spec->kind = KIND::Byte;
    else if (kind == "w")
        spec->kind = KIND::Word;
    else if (kind == "l")
        spec->kind = KIND::Long;
    else
        return false;
    return number(rest, &spec->offset);
}

struct JOB {
    const char* file;
    long close_after; // -1: never
    std::vector<SPEC> specs;
    int status;
    std::atomic<bool> done;
};

JOB s_job;

// One read under the chart task's recovery point: its line.
std::string read_one(U32 id, const SPEC& s) {
    return chart_recover(std::string("fail"), [&] {
        CHARTCONTEXT2 ctx{static_cast<SINT>(id), s.offset, 0};
        switch (s.kind) {
        case KIND::Byte:
            return std::to_string(ch2_ReadByte(&ctx));
        case KIND::Word:
            return std::to_string(ch2_ReadWord(&ctx));
        case KIND::Long:
            return std::to_string(ch2_ReadLong(&ctx));
        case KIND::Block:
            break;
        }
        std::vector<UCHAR> bytes(s.length);
        ch2_ReadBlock(bytes.data(), static_cast<SINT>(s.length), &ctx);
        std::string hex;
        static const char digits[] = "0123456789abcdef";
        for (UCHAR b : bytes) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        return hex;
    });
}

void chart_task() {
    U_CHART_CACHE_vInit();
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, s_job.file, CHART_FILETYPE_NV2);
    if (id == U_CHART_CACHE_NO_CHART) {
        std::fprintf(stderr, "chartread: cannot open %s\n", s_job.file);
        s_job.status = 1;
        s_job.done = true;
        return;
    }
    long n = 0;
    for (const SPEC& s : s_job.specs) {
        std::printf("%s\n", read_one(id, s).c_str());
        if (++n == s_job.close_after) U_CHART_CACHE_vCloseChartFile(id);
    }
    U_CHART_CACHE_vCloseAllChartFiles();
    s_job.status = 0;
    s_job.done = true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    s_job.file = argv[1];
    s_job.close_after = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--close-after" && i + 1 < argc) {
            U32 n;
            if (!number(argv[++i], &n)) return usage();
            s_job.close_after = n;
            continue;
        }
        SPEC s;
        if (!parse(a, &s)) {
            std::fprintf(stderr, "chartread: bad read %s\n", a.c_str());
            return usage();
        }
        s_job.specs.push_back(s);
    }
    // The unit's log (normal scheduling and the like) stays out of the
    // values.
    opt_nolog = TRUE;
    // The reads are the chart task's: it has a recovery point.
    L_TASK_vSetStartFunction(CHARTTASK, chart_task);
    if (L_TASK_Start(CHARTTASK) != 0) {
        std::fprintf(stderr, "chartread: the chart task did not start\n");
        return 1;
    }
    while (!s_job.done.load())
        usleep(1000);
    std::fflush(stdout);
    // The task's thread may still be leaving.
    _exit(s_job.status);
}
