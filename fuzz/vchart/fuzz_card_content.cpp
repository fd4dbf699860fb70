// A card's content from a damaged card (card_bytes.h): the first maps'
// layers are walked at four scalings with and without filters, every
// feature's attributes (by position and by code), coordinates and relation
// data read, and the card's languages, texts and port-services directory
// looked up. The library's own walks must end; the loops here only bound a
// caller that would otherwise keep asking.
#include "card_bytes.h"
#include "chart/access/u_chart_cache.h"
#include "vchart/Gp2Chart.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxMaps = 4;
constexpr int kMaxCalls = 100000;

void feature(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* f) {
    ATTRIBUTEINFO2 a{};
    for (int n = 0;
         n < 70 && ch2_GetAttribute(map, f, &a, n == 0 ? 1 : 0) != CH2_WARN_END_OF_ATTRIBUTES;
         ++n) {
    }
    for (UINT16 code : {191, 109, 82, 143, 164, 72, 88})
        ch2_GetSpecificAttribute(map, f, &a, code);
    VECTORCONTEXT2 v{};
    MAPDATA2 d{};
    for (int n = 0; n < kMaxCalls && layer->usCurrentState != LAYERSTATE_ENDOF_RECORD2; ++n)
        if (gp_is_error(ch2_GetVector(map, layer, f, &v, &d))) break;
    if (f->usRecordTypeOfFeature == CH2_REC_RELATION) {
        RELATIONDATA2 r{};
        for (int n = 0;
             n < kMaxCalls && ch2_GetRelationData(map->sMapHeader.iChartDeviceId, f, &r,
                                                  n == 0 ? 1 : 0) == CH2_WARN_BUFFER_FULL;
             ++n) {
        }
    }
}

void layers(const MAPHEADER2& h) {
    auto map = std::make_unique<MAPCONTEXT2>();
    auto layer = std::make_unique<LAYERCONTEXT2>();
    ch2_ClearMapHeader(map.get());
    ch2_SetMapHeader(map.get(), &h);
    ch2_CountLayers(map.get());
    for (SINT scaling : {0, 3, -2, 7}) {
        for (SINT flags : {0, CH2_FILTER_VIEW | CH2_FILTER_ZOOM}) {
            map->sChartView = {4, scaling, 0, 0, 800, 480};
            map->sVideoSize = {800, 480};
            map->sMapView.sLeftBottomInMM = {h.slLeftInMercatorMeters, h.slBottomInMercatorMeters};
            map->sMapView.sRightTopInMM = {h.slRightInMercatorMeters, h.slTopInMercatorMeters};
            int calls = 0;
            for (SINT first = 1;
                 calls < kMaxCalls && ch2_GetLayer(map.get(), layer.get(), first) == GP_OK;
                 first = 0, ++calls) {
                FEATURECONTEXT2 f{};
                while (++calls < kMaxCalls &&
                       ch2_GetFeature(map.get(), layer.get(), &f, flags) == GP_OK)
                    feature(map.get(), layer.get(), &f);
            }
        }
    }
}

void texts(SINT id) {
    auto r = std::make_unique<RESOURCECONTEXT2>();
    r->iChartDeviceId = id;
    SINT n = 0;
    if (ch2_LoadLanguageDirectory(id, r.get(), &n) == GP_OK) {
        for (SINT i = 0; i < n; ++i) {
            const UCHAR* code = r->sLanguageDirectory.sLanglist[i].cLanguage;
            const char c[2] = {static_cast<char>(code[0]), static_cast<char>(code[1])};
            ch2_SetLanguage(c, r.get());
            ch2_LoadTextResourceTable(r.get());
            UCHAR buffer[512];
            for (UINT16 text : {8, 9, 10, 100, 300, 301, 1000, 40000, 65535}) {
                UINT16 size = static_cast<UINT16>(text % 2 == 0 ? sizeof buffer : 7);
                ch2_GetResourceText(text, r.get(), buffer, &size);
            }
        }
    }
    BLUEPAGESCONTEXT2 b{};
    ch2_LoadBluePagesDirectory(id, &b);
    ULONG address = 0;
    for (int k = 0; k < kMaxCalls && ch2_GetBluePagesAddress(&b, &address, k == 0 ? 1 : 0) == GP_OK;
         ++k) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_card(data, size);
    try {
        for (MAPHEADER2& h : fuzz_directory(kMaxMaps))
            layers(h);
    } catch (const chart_read_failed&) {
        // The card ran out: the call is abandoned, as on a pulled card.
    }
    // The texts are looked up on their own, as the chart view does.
    try {
        texts(0);
    } catch (const chart_read_failed&) {
    }
    return 0;
}
