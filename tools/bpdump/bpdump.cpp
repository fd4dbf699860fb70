// bpdump: lists the port-services database of a card file as the unit
// reads it, or answers one query.
//
//   bpdump [--kind K] [--address A] [--lang CODE] [--qual Q] [--smart] FILE
//          [near X Y N | name TEXT | area X1 Y1 X2 Y2]
//
// Defaults: kind 3 at address 0, language 1 (a language the card lacks falls
// back to 1, as the chart set-up does), qualifier 11 (every site) with every
// site type. When the directory does not read, prints its code (0x%08X) and
// exits 1. Without a query it lists, one line each:
//   language CODE NAME                   each language, in table order
//   site CODE QUAL X Y MAIN RANGE NAME   each site passing the filter, in code
//                                        order (MAIN 0: none; RANGE: flag bits 0-4)
//     service DEPTH TYPE CODE TEXT       its service tree of 100 nodes, pre-order
//     field NAME = VALUE                 its descriptive fields ("absent", "n/a")
//     file NAME                          its external file names
//     extra S57 UID FILE                 its extra data, all codes
//     station TABLE 0xMETHOD KIND REF LEN  its tide (13), then current (14) station
// near: the result code and the N closest codes (--smart: planar distance);
// name: the codes of the sites whose names begin with TEXT, 8 a page; area:
// the codes inside the area, 8 a page; each on one line. A site read that
// fails prints its code on its line. FILE is a card path of the unit
// ("/mnt/mmc0/...", under KORVID_ROOT when that is set) or any other path.

#include "chart/access/u_chart_cache.h"
#include "chartinfo/ports/Gp_bluep.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr SINT TREE_NODES = 100;
constexpr SINT PAGE = 8;
constexpr int MAX_STEPS = 100000; // a bound on continuation loops

struct JOB {
    UCHAR kind = BP_KIND_BP2;
    UINT32 address = 0;
    SINT language = 1;
    SITE_QUALIFIER qualifier = GENERIC_SITE;
    bool smart = false;
    std::string file;
    std::vector<std::string> query;
    int status = 1;
    std::atomic<bool> done{false};
};

JOB s_job;

int usage() {
    std::fprintf(stderr,
                 "usage: bpdump [--kind K] [--address A] [--lang CODE] [--qual Q] [--smart] FILE\n"
                 "              [near X Y N | name TEXT | area X1 Y1 X2 Y2]\n");
    return 2;
}

bool number(const char* s, long long* out) {
    char* end = nullptr;
    *out = std::strtoll(s, &end, 0);
    return *s != '\0' && *end == '\0';
}

void print_code(ERRORCODE rc) {
    std::printf("0x%08X\n", rc);
}

void print_codes(const std::vector<SINT>& codes) {
    std::string line;
    for (SINT c : codes)
        line += (line.empty() ? "" : " ") + std::to_string(c);
    std::printf("%s\n", line.c_str());
}

void languages(BPTABLE* t) {
    std::vector<SLONG> list(4096);
    bp_GetSupportedLanguage(t, list.data(), static_cast<SINT>(list.size()));
    size_t at = 1;
    for (SLONG n = 0; n < list[0]; ++n) {
        const SLONG code = list[at++];
        std::string name;
        while (list[at] != 0)
            name += static_cast<char>(list[at++]);
        ++at;
        std::printf("language %d %s\n", code, name.c_str());
    }
}

void tree(BPTABLE* t, const PORTSERV* node, int depth) {
    for (; node != nullptr; node = node->Brothers) {
        char text[128];
        if (bp_GetToken(t, node->ServType, node->ServCode, text, sizeof text) != BP_SUCCESS)
            text[0] = '\0';
        std::printf("  service %d %d %d %s\n", depth, node->ServType, node->ServCode, text);
        tree(t, node->Children, depth + 1);
    }
}

void fields(BPTABLE* t, SINT port) {
    auto info = std::make_unique<OTHERDATA_INFO>();
    for (int n = 0; n < MAX_STEPS; ++n) {
        const ERRORCODE rc = bp_GetOtherData(t, port, n == 0 ? 1 : 0, info.get());
        if (n == 0 && rc == BP_NOTHING) continue; // the first table is not the site's
        const OTHERDATA& d = info->OtherData;
        const char* name = reinterpret_cast<const char*>(d.AttributeName);
        if (rc == BP_ABSENT) {
            std::printf("  field %s = absent\n", name);
        } else if (rc == BP_NOT_APPLICABLE) {
            std::printf("  field %s = n/a\n", name);
        } else if (rc == BP_MORE || rc == BP_SUCCESS) {
            const ATTRIBUTEVALUE& v = d.AttribValue[0];
            switch (d.AttributeType) {
            case ATTRIB_INTEGER:
                std::printf("  field %s = %d\n", name, v.SignedInteger);
                break;
            case ATTRIB_FLOAT:
                std::printf("  field %s = %g\n", name, v.Float);
                break;
            case ATTRIB_STRING:
                std::printf("  field %s = %s\n", name, reinterpret_cast<const char*>(v.String));
                break;
            default:
                std::printf("  field %s = %u\n", name, v.UnSignedInteger);
                break;
            }
        } else {
            if (rc != BP_NO_MORE && rc != BP_NOTHING) std::printf("  field 0x%08X\n", rc);
            return;
        }
    }
}

void files(BPTABLE* t, SINT port) {
    EXTERNALFILENAME_INFO info{};
    for (int n = 0; n < MAX_STEPS; ++n) {
        const ERRORCODE rc = bp_GetExternFileName(t, port, n == 0, &info);
        if (rc != BP_SUCCESS && rc != BP_MORE) return;
        std::printf("  file %s\n", reinterpret_cast<const char*>(info.ExtFileName));
        if (rc == BP_SUCCESS) return;
    }
}

void extra(BPTABLE* t, SINT port) {
    auto info = std::make_unique<SERVICEDATA_INFO>();
    for (int n = 0; n < MAX_STEPS; ++n) {
        const ERRORCODE rc = bp_GetXF2ServiceData(t, port, 0, n == 0, info.get());
        if (rc != BP_SUCCESS && rc != BP_MORE) return;
        for (UINT32 i = 0; i < info->ServiceData.uNoOfEntites; ++i) {
            const XF2DATA& x = info->ServiceData.XF2Data[i];
            std::printf("  extra %u %u %s\n", x.S57Code, x.UniqueID,
                        reinterpret_cast<const char*>(x.FileName));
        }
        if (rc == BP_SUCCESS) return;
    }
}

void stations(BPTABLE* t, SINT port) {
    for (U16 id : {U16{13}, U16{14}}) {
        U16 item;
        U32 offset = 0;
        if (bp_GetItemId(t, id, &item) != BP_SUCCESS) continue;
        const ERRORCODE rc = bp_CheckPortDataService(t, port, item, &offset);
        if ((rc != BP_SUCCESS && rc != BP_FILTERED) || offset == 0) continue;
        U16 method, length, kind;
        U32 reference;
        const ERRORCODE info =
            bp_GetPortServiceDataInfo(t, item, offset, &method, &length, &kind, &reference);
        if (info == BP_SUCCESS)
            std::printf("  station %u 0x%04X %u %u %u\n", id, method, kind, reference, length);
        else
            std::printf("  station %u 0x%08X\n", id, info);
    }
}

void site(BPTABLE* t, SINT port) {
    SITE_QUALIFIER q;
    ERRORCODE rc = bp_GetSiteQualifier(t, port, &q);
    if (rc == BP_FILTERED) return;
    if (rc != BP_SUCCESS) {
        std::printf("site %d 0x%08X\n", port, rc);
        return;
    }
    POINT p{0, 0};
    SINT main = 0;
    UINT16 flags = 0;
    char name[256];
    bp_GetPortCoord(t, port, &p);
    if (bp_GetMainPort(t, port, &main) != BP_SUCCESS) main = 0;
    bp_GetPortFlag(t, port, &flags);
    if (bp_GetPortName(t, port, name, sizeof name) != BP_SUCCESS) name[0] = '\0';
    std::printf("site %d %u %d %d %d %d %s\n", port, q, p.x, p.y, main, flags & 0x1F, name);
    std::vector<PORTSERV> nodes(TREE_NODES);
    rc = bp_GetPortBPServices(t, port, nodes.data(), TREE_NODES);
    if (rc == BP_SUCCESS || rc == BP_LIST_FULL || rc == BP_FILTERED) tree(t, nodes[0].Children, 1);
    fields(t, port);
    files(t, port);
    extra(t, port);
    stations(t, port);
}

void list_all(BPTABLE* t) {
    languages(t);
    for (SINT port = 1; port <= t->SiteDataTab.nrecords; ++port)
        site(t, port);
}

// Pages of codes while the call says more follow.
template <typename F> void pages(F&& call) {
    std::vector<SINT> codes;
    SINT list[PAGE + 1];
    for (int n = 0; n < MAX_STEPS; ++n) {
        const ERRORCODE rc = call(n == 0, list);
        if (rc == BP_SUCCESS || rc == BP_MORE)
            codes.insert(codes.end(), list + 1, list + 1 + list[0]);
        if (rc != BP_MORE) break;
    }
    print_codes(codes);
}

bool query(BPTABLE* t) {
    const std::vector<std::string>& q = s_job.query;
    long long v[4];
    if (q[0] == "near" && q.size() == 4 && number(q[1].c_str(), &v[0]) &&
        number(q[2].c_str(), &v[1]) && number(q[3].c_str(), &v[2])) {
        const SINT n = static_cast<SINT>(v[2]);
        std::vector<SINT> list(static_cast<size_t>(n > BP_MAX_CLOSEST ? BP_MAX_CLOSEST
                                                   : n < 0            ? 0
                                                                      : n) +
                                   1,
                               0);
        const SLONG x = static_cast<SLONG>(v[0]), y = static_cast<SLONG>(v[1]);
        const ERRORCODE rc = s_job.smart ? bp_SmartGetClosestPortCodes(t, x, y, list.data(), n)
                                         : bp_GetClosestPortCodes(t, x, y, list.data(), n);
        std::string line;
        char head[16];
        std::snprintf(head, sizeof head, "0x%08X", rc);
        line = head;
        if (rc == BP_SUCCESS)
            for (SINT i = 1; i <= list[0]; ++i)
                line += " " + std::to_string(list[i]);
        std::printf("%s\n", line.c_str());
        return true;
    }
    if (q[0] == "name" && q.size() == 2) {
        BP_RANGE range{0, 0};
        pages([&](bool first, SINT* list) {
            return bp_GetPortCodesByName(t, q[1].c_str(), FALSE, &range, first, list, PAGE);
        });
        return true;
    }
    if (q[0] == "area" && q.size() == 5 && number(q[1].c_str(), &v[0]) &&
        number(q[2].c_str(), &v[1]) && number(q[3].c_str(), &v[2]) && number(q[4].c_str(), &v[3])) {
        BP_AREA area{static_cast<SLONG>(v[0]), static_cast<SLONG>(v[1]), static_cast<SLONG>(v[2]),
                     static_cast<SLONG>(v[3])};
        BP_RANGE range{0, 0};
        pages([&](bool first, SINT* list) {
            return bp_GetPortCodesByArea(t, &area, first, &range, list, PAGE);
        });
        return true;
    }
    return false;
}

void run(BPTABLE* t, U32 id) {
    bp_ResetBPTable(t);
    bp_SetBluePagesStatus(t, s_job.kind, s_job.address);
    const ERRORCODE rc = bp_ReadBPTableAddr(t, static_cast<SINT>(id));
    if (rc != BP_SUCCESS) {
        print_code(rc);
        return;
    }
    if (bp_SetLanguage(t, s_job.language) != BP_SUCCESS) bp_SetLanguage(t, 1);
    bp_SetSiteFilters(t, s_job.qualifier, ALL_SITES, nullptr);
    if (!s_job.query.empty() && !query(t)) {
        std::fprintf(stderr, "bpdump: bad query\n");
        s_job.status = 2;
        return;
    }
    if (s_job.query.empty()) list_all(t);
    s_job.status = 0;
}

void chartinfo_task() {
    U_CHART_CACHE_vInit();
    const U32 id =
        U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, s_job.file.c_str(), CHART_FILETYPE_BP2);
    if (id == U_CHART_CACHE_NO_CHART) {
        std::fprintf(stderr, "bpdump: cannot open %s\n", s_job.file.c_str());
    } else {
        auto table = std::make_unique<BPTABLE>();
        if (!chart_recover([&] { run(table.get(), id); })) {
            std::fprintf(stderr, "bpdump: a read of the card failed\n");
            s_job.status = 1;
        }
        U_CHART_CACHE_vCloseAllChartFiles();
    }
    std::fflush(stdout);
    s_job.done = true;
}

} // namespace

int main(int argc, char** argv) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const std::string a = argv[i];
        long long v;
        if (a == "--smart") {
            s_job.smart = true;
            continue;
        }
        if (i + 1 >= argc || !number(argv[i + 1], &v)) return usage();
        ++i;
        if (a == "--kind")
            s_job.kind = static_cast<UCHAR>(v);
        else if (a == "--address")
            s_job.address = static_cast<UINT32>(v);
        else if (a == "--lang")
            s_job.language = static_cast<SINT>(v);
        else if (a == "--qual")
            s_job.qualifier = static_cast<SITE_QUALIFIER>(v);
        else
            return usage();
    }
    if (i >= argc) return usage();
    s_job.file = argv[i++];
    for (; i < argc; ++i)
        s_job.query.push_back(argv[i]);
    // The unit's log stays out of the listing.
    opt_nolog = TRUE;
    // The reads are the chart-information task's: it has a recovery point.
    L_TASK_vSetStartFunction(CHARTINFOTASK, chartinfo_task);
    if (L_TASK_Start(CHARTINFOTASK) != 0) {
        std::fprintf(stderr, "bpdump: the chart-information task did not start\n");
        return 1;
    }
    while (!s_job.done.load())
        usleep(1000);
    std::fflush(stdout);
    // The task's thread may still be leaving.
    _exit(s_job.status);
}
