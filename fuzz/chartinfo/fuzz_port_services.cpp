// The port-services database over a damaged card: the directory is read
// and every site is read as the chart-information panel and bpdump read it
// (name, position, main port, service tree and texts, descriptive fields,
// external files, extra data, stations), then closest, name and area
// queries run. The card is the fuzzer's bytes, read through chart-file
// reads of our own that throw, as the real ones do, past the card's end.
//
// Input: byte 0 the kind in bits 0-1 (0 stands for 3) and in bit 2 the
// language (set: the Italian texts, 2),
// bytes 1 to 4 the kind 2 address (little-endian), then the card.
#include "chart/access/u_chart_cache.h"
#include "chartinfo/ports/Gp_bluep.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

const uint8_t* s_card = nullptr;
size_t s_size = 0;

void take(CHART_CONTEXT* c, uint8_t* out, size_t n) {
    if (c->Address > s_size || s_size - c->Address < n) throw chart_read_failed();
    for (size_t i = 0; i < n; ++i)
        out[i] = s_card[c->Address + i];
    c->Address += static_cast<UINT32>(n);
}

constexpr SINT kMaxSites = 64;
constexpr int kMaxSteps = 64; // a bound on a caller's continuation loops

template <typename F> void guarded(F&& f) {
    try {
        f();
    } catch (const chart_read_failed&) {
    }
}

void site(BPTABLE* t, SINT port) {
    guarded([&] {
        char name[64];
        POINT p;
        SINT main;
        SITE_QUALIFIER q;
        bp_GetSiteQualifier(t, port, &q);
        bp_GetPortName(t, port, name, sizeof name);
        bp_GetPortCoord(t, port, &p);
        bp_GetPortIconCoord(t, port, &p);
        bp_GetMainPort(t, port, &main);
    });
    guarded([&] {
        std::vector<PORTSERV> nodes(100);
        if (bp_IsHardError(bp_GetPortBPServices(t, port, nodes.data(), 100))) return;
        SINT list[2 * 100 + 1];
        bp_GetPortPrincipalServices(nodes.data(), list, 100);
        for (SINT i = 0; i < list[0]; ++i) {
            char text[44];
            SINT sub[2 * 100 + 1];
            bp_GetToken(t, list[1 + 2 * i], list[2 + 2 * i], text, sizeof text);
            bp_GetPortSubServices(nodes.data(), list[1 + 2 * i], list[2 + 2 * i], sub, 100);
        }
    });
    guarded([&] {
        auto info = std::make_unique<OTHERDATA_INFO>();
        for (int n = 0; n < kMaxSteps; ++n) {
            const ERRORCODE rc = bp_GetOtherData(t, port, n == 0, info.get());
            if (rc != BP_MORE && rc != BP_ABSENT && rc != BP_NOT_APPLICABLE &&
                !(n == 0 && rc == BP_NOTHING))
                break;
        }
        OTHERDATA d;
        bp_GetOtherDataByName(t, port, "Tel.", &d);
    });
    guarded([&] {
        EXTERNALFILENAME_INFO files{};
        for (int n = 0; n < kMaxSteps && bp_GetExternFileName(t, port, n == 0, &files) == BP_MORE;
             ++n) {
        }
    });
    guarded([&] {
        auto info = std::make_unique<SERVICEDATA_INFO>();
        for (UINT16 code : {UINT16{0}, UINT16{215}})
            for (int n = 0; n < kMaxSteps &&
                            bp_GetXF2ServiceData(t, port, code, n == 0, info.get()) == BP_MORE;
                 ++n) {
            }
    });
    guarded([&] {
        for (U16 id : {U16{13}, U16{14}}) {
            U16 item, method, length, kind;
            U32 offset = 0, reference, position = 0;
            UC_BUFFER buffer;
            if (bp_GetItemId(t, id, &item) != BP_SUCCESS) continue;
            bp_CheckPortDataService(t, port, item, &offset);
            if (offset == 0) continue;
            bp_GetPortServiceDataInfo(t, item, offset, &method, &length, &kind, &reference);
            bp_GetPortServiceDataOffset(t, item, offset, &position, &buffer, UC_BUFFER_SIZE);
        }
    });
}

void queries(BPTABLE* t) {
    SINT list[BP_MAX_CLOSEST + 1];
    guarded([&] { bp_GetClosestPortCodes(t, 1141070, 5359055, list, 5); });
    guarded([&] { bp_SmartGetClosestPortCodes(t, -20000000, 0, list, 60); });
    guarded([&] { bp_GetPortCodesByService(t, 0, 0, 1, 1, list, 5); });
    guarded([&] {
        BP_RANGE range{0, 0};
        for (int n = 0; n < kMaxSteps &&
                        bp_GetPortCodesByName(t, "p", FALSE, &range, n == 0, list, 8) == BP_MORE;
             ++n) {
        }
    });
    guarded([&] {
        BP_AREA area{-20000000, -15000000, 20000000, 15000000};
        BP_RANGE range{0, 0};
        for (int n = 0;
             n < kMaxSteps && bp_GetPortCodesByArea(t, &area, n == 0, &range, list, 8) == BP_MORE;
             ++n) {
        }
    });
    guarded([&] {
        for (SINT mode : {0, 2, 2, 1, 3})
            bp_GetSiteCodesByNameIdx(t, mode, list, 8);
        SINT n;
        bp_GetPortsNumber(t, &n);
        DOUBLE range;
        bp_GetMaxSiteRange(t, &range, 1);
        SLONG languages[256];
        bp_GetSupportedLanguage(t, languages, 256);
    });
}

} // namespace

SINT ch_ReadByte(CHART_CONTEXT* c) {
    uint8_t b[1];
    take(c, b, 1);
    return b[0];
}

SINT ch_ReadWord(CHART_CONTEXT* c) {
    uint8_t b[2];
    take(c, b, 2);
    return b[0] | b[1] << 8;
}

UINT32 ch_GetChUDblWord(CHART_CONTEXT* c) {
    uint8_t b[4];
    take(c, b, 4);
    return static_cast<UINT32>(b[0]) | static_cast<UINT32>(b[1]) << 8 |
           static_cast<UINT32>(b[2]) << 16 | static_cast<UINT32>(b[3]) << 24;
}

SLONG ch_GetChSDblWord(CHART_CONTEXT* c) {
    return static_cast<SLONG>(ch_GetChUDblWord(c));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    s_card = data + 5;
    s_size = size - 5;
    const UCHAR kind = (data[0] & 3) == 0 ? BP_KIND_BP2 : static_cast<UCHAR>(data[0] & 3);
    const UINT32 address = static_cast<UINT32>(data[1]) | static_cast<UINT32>(data[2]) << 8 |
                           static_cast<UINT32>(data[3]) << 16 | static_cast<UINT32>(data[4]) << 24;
    auto table = std::make_unique<BPTABLE>();
    bool ready = false;
    guarded([&] {
        bp_ResetBPTable(table.get());
        bp_SetBluePagesStatus(table.get(), kind, address);
        ready = bp_ReadBPTableAddr(table.get(), 0) == BP_SUCCESS;
        if (!ready) return;
        if (bp_SetLanguage(table.get(), (data[0] & 4) ? 2 : 1) != BP_SUCCESS)
            bp_SetLanguage(table.get(), 1);
        bp_SetGrphMode(table.get(), 1);
        bp_SetSiteFilters(table.get(), GENERIC_SITE, ALL_SITES, nullptr);
    });
    if (!ready) return 0;
    const SINT sites =
        table->SiteDataTab.nrecords < kMaxSites ? table->SiteDataTab.nrecords : kMaxSites;
    for (SINT port = 1; port <= sites; ++port)
        site(table.get(), port);
    queries(table.get());
    return 0;
}
