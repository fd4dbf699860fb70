// What is at a position of a vector chart card, as the chart-information
// panel asks: the nearest points, then the areas holding the position,
// then the nearest lines, every result loaded into the object-information
// list and described in the language chosen. A library, so that the tests
// and the benchmark search exactly as the chartobjects command does.
#pragma once

#include "core/runtime/types.h"
#include "vchart/Gp2Chart.h"

#include <string>
#include <vector>

namespace chartobjects {

struct OPTIONS {
    SINT map = 0;
    SLONG east = 0, north = 0; // Mercator metres
    std::string lang = "en";   // en, fr, es, de, it
    SINT unit = 1;             // 1 metres, 2 feet, 3 fathoms
    DOUBLE radius = 0.5;       // nautical miles
    SINT zoom = 18;
    bool list = false; // the raw results instead of texts
};

// A result: its kind ("point", "area", "line"), its object code and
// distance, or a description's text.
struct LINE {
    std::string kind;
    UCHAR object = 0;
    DOUBLE distance = 0;
    std::string text; // ISO 8859-1
};

// The language of xp_Init for a name; -1 for an unknown one.
SINT language_code(const std::string& lang);

// Searches map opt.map of the open card chartId. Must run in a task with a
// chart recovery point armed. Returns the first failure of the search, or
// GP_OK.
ERRORCODE describe(SINT chartId, const OPTIONS& opt, std::vector<LINE>* out);

// Command-line options after the card's name; false for a bad one.
bool parse(int argc, char** argv, OPTIONS* opt);

} // namespace chartobjects
