// The busy card of the plotter benchmarks: one 60,000-unit map whose
// middle 24,000 x 14,000 units hold depth areas, land, restricted areas,
// contours, coastlines, soundings, buoys with lights and sector lights,
// 2,000 features a density step, all in the same area whatever the density.
#pragma once

#include "chartcard.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace busy_card {

constexpr int kUnits = 60000; // card units (and metres) across the map
constexpr int kMid = kUnits / 2;

using chartcard::CARD_POINT;
using chartcard::FEATURE;
using chartcard::ITEM;
using chartcard::LAYER;

inline std::vector<CARD_POINT> ring(double cx, double cy, double r, int n, double wobble) {
    std::vector<CARD_POINT> p;
    for (int k = 0; k <= n; ++k) {
        const double a = 2 * M_PI * (k % n) / n;
        const double q = r * (1 + wobble * std::sin(7 * a + cx));
        p.push_back({static_cast<int32_t>(cx + q * std::cos(a)),
                     static_cast<int32_t>(cy + q * std::sin(a))});
    }
    return p;
}

inline FEATURE shape(int object, std::vector<CARD_POINT> points) {
    FEATURE f;
    f.object = object;
    chartcard::PATH path;
    for (size_t at = 0;;) {
        const size_t end = std::min(points.size(), at + 100);
        path.runs.push_back({std::vector<CARD_POINT>(points.begin() + static_cast<long>(at),
                                                     points.begin() + static_cast<long>(end)),
                             false});
        if (end == points.size()) break;
        at = end - 1;
    }
    f.paths.push_back(path);
    return f;
}

inline ITEM single(int type, FEATURE f, bool more = false) {
    ITEM i;
    i.type = type;
    i.members.push_back(std::move(f));
    i.more_at_spot = more;
    return i;
}

inline chartcard::ATTRIBUTE number(double v) {
    chartcard::ATTRIBUTE a;
    a.number = v;
    return a;
}

inline chartcard::ATTRIBUTE list(std::vector<int> v) {
    chartcard::ATTRIBUTE a;
    a.list = std::move(v);
    return a;
}

// Features spread over the middle of the map, where the largest zoom's
// window shows them all.
inline double spread(int k, int n, double span) {
    return kMid - span / 2 + span * ((k * 7919) % n) / n;
}

// density times the features of each kind, spread over the same area.
inline chartcard::SCENE scene(int density = 1) {
    const int d = density;
    std::vector<LAYER> layers;
    LAYER land{62, 0, 0, 0, 0, 0, {}};
    for (int k = 0; k < 150 * d; ++k)
        land.items.push_back(
            single(24, shape(74, ring(spread(k, 150 * d, 24000), spread(k * 3, 150 * d, 14000),
                                      150 + k % 200, 40, 0.3))));
    layers.push_back(land);
    for (int band = 0; band < 5; ++band) {
        LAYER depth{38, 0, band * 50, band * 50 + 50, 0, 0, {}};
        for (int k = 0; k < 60 * d; ++k)
            depth.items.push_back(single(
                24, shape(41, ring(spread(k + band, 60 * d, 24000), spread(k * 5, 60 * d, 14000),
                                   300 + 40 * band, 60, 0.2))));
        layers.push_back(depth);
    }
    LAYER restricted{118, 0, 0, 0, 0, 0, {}};
    for (int k = 0; k < 100 * d; ++k) {
        FEATURE f = shape(
            120, ring(spread(k, 100 * d, 24000), spread(k * 7, 100 * d, 14000), 400, 24, 0.1));
        f.attributes["RESTRN"] = list({1, 7});
        restricted.items.push_back(single(24, f));
    }
    layers.push_back(restricted);
    LAYER contours{37, 0, 0, 0, 0, 0, {}};
    for (int k = 0; k < 350 * d; ++k) {
        FEATURE f = shape(
            42, ring(spread(k, 350 * d, 24000), spread(k * 11, 350 * d, 14000), 500, 80, 0.15));
        f.attributes["VALDCO"] = number(5 + k % 50);
        contours.items.push_back(single(32, f));
    }
    layers.push_back(contours);
    LAYER coast{61, 0, 0, 0, 0, 0, {}};
    for (int k = 0; k < 150 * d; ++k)
        coast.items.push_back(
            single(32, shape(29, ring(spread(k, 150 * d, 24000), spread(k * 3, 150 * d, 14000),
                                      150 + k % 200, 40, 0.3))));
    layers.push_back(coast);
    LAYER soundings{140, 0, 0, 0, 0, 0, {}};
    const int points = 800 * d;
    for (int r = 0; r < 80 * d; ++r) {
        ITEM record;
        record.type = 45;
        for (int k = 0; k < 10; ++k) {
            FEATURE f;
            f.object = 136;
            f.east = static_cast<int32_t>(spread(r * 10 + k, points, 24000));
            f.north = static_cast<int32_t>(spread((r * 10 + k) * 13, points, 14000));
            f.value = 0.5 + (r * 10 + k) % 400 / 10.0;
            record.members.push_back(f);
        }
        soundings.items.push_back(record);
    }
    layers.push_back(soundings);
    LAYER navaids{88, 0, 0, 0, 0, 0, {}};
    for (int k = 0; k < 150 * d; ++k) {
        const int32_t e = static_cast<int32_t>(spread(k, 150 * d, 24000));
        const int32_t n = static_cast<int32_t>(spread(k * 17, 150 * d, 14000));
        FEATURE buoy;
        buoy.object = 14;
        buoy.east = e;
        buoy.north = n;
        buoy.attributes["BOYSHP"] = number(1 + k % 2);
        buoy.attributes["COLOUR"] = list({k % 2 ? 3 : 4});
        FEATURE light = buoy;
        light.object = 71;
        light.attributes.clear();
        light.attributes["COLOUR"] = list({k % 2 ? 3 : 4});
        light.attributes["SECTR1"] = number(k % 3 ? 0 : 30 + k % 90);
        light.attributes["SECTR2"] = number(k % 3 ? 0 : 150 + k % 90);
        navaids.items.push_back(single(40, buoy, true));
        navaids.items.push_back(single(40, light));
    }
    layers.push_back(navaids);
    chartcard::SCENE scene;
    chartcard::MAP m;
    m.code = 1;
    m.east = m.north = kUnits;
    m.resolution_x = m.resolution_y = kUnits;
    m.layers = layers;
    scene.maps.push_back(m);
    return scene;
}

// The features of a scene: every member of every item.
inline int features(const chartcard::SCENE& scene) {
    int n = 0;
    for (const chartcard::MAP& m : scene.maps)
        for (const LAYER& l : m.layers)
            for (const ITEM& i : l.items)
                n += static_cast<int>(i.members.size());
    return n;
}

} // namespace busy_card
