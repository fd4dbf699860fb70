// Icons draw through a palette; without one they draw nothing, and every
// picture a test compares would be empty. This one gives each entry its own
// colour.
#pragma once

#include "graphics/graphics.h"

#include <vector>

inline void use_distinct_icon_palette() {
    static const std::vector<COLOR> palette = [] {
        std::vector<COLOR> p(256);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<COLOR>(0x0841 * (i % 31) + i);
        return p;
    }();
    G_ICON_vSetIconPalette(palette.data());
}
