// A recording fake of the chart view's calls from the user-interface
// framework, for programs that test the framework without the chart view:
// it counts the 3D chart's freezes and otherwise answers as the chart view's
// stand-in does (no snapshot preview is shown).
#pragma once

#include <atomic>

struct FakeChartView {
    std::atomic<int> freezes_3d{0}; // the 3D chart told to freeze its display
};
extern FakeChartView g_fake_chart_view;
