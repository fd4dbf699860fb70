#include "vchart_test_support.h"

#include "../chart/chart_test_support.h"
#include "chart/u_chart_cache.h"
#include "core/lsvc.h"

#include <gtest/gtest.h>

namespace vchart_test {

SINT open_card(const chartcard::BYTES& card) {
    const std::string path = "/mnt/mmc0/DIZEVUZO/CHARTS/T.NV2";
    chart_test::write_file(path, std::vector<unsigned char>(card.begin(), card.end()));
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), CHART_FILETYPE_NV2);
    EXPECT_NE(id, U_CHART_CACHE_NO_CHART);
    return static_cast<SINT>(id);
}

bool read_card(const std::function<void()>& body) {
    bool finished = false;
    EXPECT_TRUE(chart_test::in_task(CHARTTASK, [&] { finished = chart_recover([&] { body(); }); }));
    return finished;
}

} // namespace vchart_test
