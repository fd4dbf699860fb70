// Renders a map of a vector chart card as the chart task does: an 800 x 480
// chart area cleared to palette entry 15, the map point at window pixel
// (400, 240), every layer of the map drawn in card order through the layer
// plotter. A library, so that the tests and the benchmark render exactly as
// the chartrender command does.
#pragma once

#include "core/runtime/types.h"
#include "vchart/Gp2Chart.h"
#include "vchart/Pl_defs.h"

#include <string>
#include <vector>

namespace chartrender {

constexpr SINT kWidth = 800;
constexpr SINT kHeight = 480;

struct OPTIONS {
    SINT map = 0;
    SLONG east = 0, north = 0; // Mercator metres of the window's centre
    SINT zoom = 0;             // one window pixel is 2^zoom absolute pixels
    PL_DEPTHUNIT unit = PL_METERS;
    SINT safety = 0;    // safety depth in the unit, 0 none
    SINT contour = 255; // deepest contour drawn, 255 all
    PL_TOGGLE sectors = PL_TOGGLE_ON;
    PL_DISPLAYMODE mode = PL_DISPMODE_DAY;
    DOUBLE rotate = 0;          // degrees
    std::string detail = "all"; // basic, navigation, underwater or all
    PL_PRESENTATION present = PL_TOGGLE_US;
    PL_CHECKPOINT_CALLBACK checkpoint = nullptr;
};

// The picture: rows top first, two RGB565 pixels a word (the even x in the
// low half), as the raster library draws it.
struct PICTURE {
    std::vector<U32> words;
    U16 pixel(SINT x, SINT row) const {
        const U32 w = words[static_cast<size_t>(row) * (kWidth / 2) + static_cast<size_t>(x) / 2];
        return static_cast<U16>((x & 1) ? w >> 16 : w & 0xFFFF);
    }
};

// Registers the raster fonts and the plotter's symbols and patterns once.
void install();

// Sets the map context on the header as the chart view places a map for
// the window centred on east, north (Mercator metres) at the zoom (one
// window pixel is 2^zoom absolute pixels): zoom, view and chart view, every
// layer off. *centre_rel: the centre in view pixels from the origin.
ERRORCODE place(MAPCONTEXT2* map, const MAPHEADER2& header, SLONG east, SLONG north, SINT zoom,
                POINT* centre_rel);

// Renders map opt.map of the open card chartId into *picture. Must run in a
// task with a chart recovery point armed (a failed card read leaves it).
// Returns the plotter's last result: CH2_WARN_END_OF_LAYERS when every
// layer was drawn, else the failure or 0x8100 that stopped it.
ERRORCODE render(SINT chartId, const OPTIONS& opt, PICTURE* picture);
// The same for a map header already read (opt.map is not looked at).
ERRORCODE render_map(const MAPHEADER2& header, const OPTIONS& opt, PICTURE* picture);

// Command-line options after the card's name; false for a bad one.
bool parse(int argc, char** argv, OPTIONS* opt, std::string* out);

bool write_png(const std::string& path, const PICTURE& picture);

} // namespace chartrender
