#include "vchart_test_support.h"

#include "../chart/chart_test_support.h"
#include "chart/access/u_chart_cache.h"
#include "core/runtime/lsvc.h"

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

void load_map(SINT id, MAPCONTEXT2* map, SINT scaling) {
    CHARTCONFIG2 config{id};
    MAPHEADER2 header{};
    MAPDIRECTORY2 dir{0, 1, &header};
    ch2_ClearMapDirectory(&dir);
    ASSERT_EQ(ch2_LoadMapDirectory(&config, &dir, nullptr), GP_OK);
    ch2_ClearMapHeader(map);
    ch2_SetMapHeader(map, &header);
    ch2_ClearChartView(map);
    map->sChartView.iScaling = scaling;
    ch2_SetAllLayersOn(map);
}

chartcard::SCENE one_map(const std::vector<chartcard::LAYER>& layers) {
    chartcard::SCENE s;
    chartcard::MAP m;
    m.code = 1;
    m.east = m.north = 100000;
    m.resolution_x = m.resolution_y = 1000;
    m.layers = layers;
    s.maps.push_back(m);
    return s;
}

} // namespace vchart_test
