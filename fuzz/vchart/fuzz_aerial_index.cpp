// The aerial-photo index comes from memory cards: the fuzzer's bytes are a
// whole photo card (card_bytes.h). Its chart information is read, and its
// photos are enumerated every way the chart views ask: the best photos of a
// view at four ranges, all photos of a view, and the handles of all, in and
// out of device coordinates. The library's own walks must end; the loops
// here only bound a caller that would otherwise keep asking.
#include "card_bytes.h"
#include "vchart/gp_apchart.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

constexpr int kMaxCalls = 2000;

template <class Call> void walk(Call call) {
    AP_SECTIONCONTEXT section{};
    auto photos = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
    for (int n = 0; n < kMaxCalls; ++n) {
        const ERRORCODE e = call(n == 0 ? TRUE : FALSE, &section, photos.get());
        // A call never claims more photos than its list holds.
        if (photos->iNoOfPhotos > AP_MAX_PHOTOS_PER_CALL) __builtin_trap();
        if (e != AP_WARN_MORE_PHOTOS) break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_card(data, size);
    try {
        AP_CHARTINFO info{};
        ap_ChartPresence(0);
        ap_ChartInfo(0, &info);
        static const SLONG kAreas[][4] = {
            {0, 0, 2000, 100}, {-20038300, -20038300, 20038300, 20038300}, {500, 500, 400, 400}};
        for (const SLONG* area : kAreas) {
            for (DOUBLE range : {0.0, 1.0, 250.0, 1e9}) {
                walk([&](BOOL r, AP_SECTIONCONTEXT* s, AP_TOPDOWN_INFO_PHOTOS* p) {
                    return ap_GetBestTopdownPhotosInfoInViewInDevice(0, r, s, p, area, range);
                });
                walk([&](BOOL r, AP_SECTIONCONTEXT* s, AP_TOPDOWN_INFO_PHOTOS* p) {
                    return ap_GetBestTopdownPhotosInfoInView(0, r, s, p, area, range);
                });
            }
            walk([&](BOOL r, AP_SECTIONCONTEXT* s, AP_TOPDOWN_INFO_PHOTOS* p) {
                return ap_GetTopdownPhotosInfoInViewInDevice(0, r, s, p, area);
            });
            walk([&](BOOL r, AP_SECTIONCONTEXT* s, AP_TOPDOWN_INFO_PHOTOS* p) {
                return ap_GetTopdownPhotosInfoInView(0, r, s, p, area);
            });
        }
        for (SINT most : {1, 7, 1000}) {
            walk([&](BOOL r, AP_SECTIONCONTEXT* s, AP_TOPDOWN_INFO_PHOTOS* p) {
                return ap_GetTopDownHandlesInDevice(0, r, s, p, most);
            });
            walk([&](BOOL r, AP_SECTIONCONTEXT* s, AP_TOPDOWN_INFO_PHOTOS* p) {
                return ap_GetAllTopDownHandles(0, r, s, p, most);
            });
        }
    } catch (const chart_read_failed&) {
        // The card ran out: the call is abandoned, as on a pulled card.
    }
    return 0;
}
