// The calls the chart views hand the platform at start-up. They sit alone so
// that the chart views, in handing them in, pull nothing else of the
// platform in.
#include "core/runtime/handed_calls.h"
#include "platform/services/h_platform.h"

#include <memory>

namespace {
// A program without the chart pool compares in a store of its own, made at
// the first loan and kept.
void* own_store() {
    static const std::unique_ptr<U8[]> store(new U8[PLATFORM_BORROWED_STORE_BYTES]);
    return store.get();
}
constexpr PLATFORM_CHART_CALLS kNoChart = {
    [] {}, [] {}, [] {}, own_store, [] {},
};
constinit HandedCalls<PLATFORM_CHART_CALLS> s_chart{kNoChart};
} // namespace

void H_PLATFORM_vSetChartCalls(const PLATFORM_CHART_CALLS* pCalls) {
    s_chart.hand_in(pCalls);
}

const PLATFORM_CHART_CALLS& platform_chart_calls(void) {
    return s_chart.get();
}
