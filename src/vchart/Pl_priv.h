// What the plotter's modules share: object class codes, attribute reads by
// acronym, the common drawer frame and the symbol and pattern slots.
#pragma once

#include "vchart/Pl_defs.h"

#include <string_view>

// Object classes of the card's code table that the rules name.
enum : UCHAR {
    PL_ACHARE = 1,
    PL_ADMARE = 3,
    PL_BCNCAR = 5,
    PL_BCNISD = 6,
    PL_BCNLAT = 7,
    PL_BCNSAW = 8,
    PL_BCNSPP = 9,
    PL_BOYCAR = 11,
    PL_BOYINB = 12,
    PL_BOYISD = 13,
    PL_BOYLAT = 14,
    PL_BOYSAW = 15,
    PL_BOYSPP = 16,
    PL_BRIDGE = 17,
    PL_BUAARE = 18,
    PL_BUISGL = 19,
    PL_CANALS = 22,
    PL_CBLOHD = 25,
    PL_CBLSUB = 26,
    PL_CGUSTA = 27,
    PL_COALNE = 29,
    PL_CONVYR = 30,
    PL_CTRPNT = 35,
    PL_DAMCON = 39,
    PL_DAYMAR = 40,
    PL_DEPARE = 41,
    PL_DEPCNT = 42,
    PL_DRGARE = 46,
    PL_FAIRWY = 52,
    PL_FLODOC = 54,
    PL_FOGSIG = 56,
    PL_FORSTC = 57,
    PL_FSHFAC = 59,
    PL_HULKES = 66,
    PL_ICEARE = 67,
    PL_LAKARE = 70,
    PL_LIGHTS = 71,
    PL_LITFLT = 72,
    PL_LITVES = 73,
    PL_LNDMRK = 76,
    PL_LNDRGN = 77,
    PL_MARCUL = 92,
    PL_MORFAC = 94,
    PL_NAVLNE = 95,
    PL_OBSTRN = 96,
    PL_OFSPLF = 97,
    PL_PILBOP = 100,
    PL_PILPNT = 101,
    PL_PIPOHD = 103,
    PL_PONTON = 105,
    PL_PRDARE = 107,
    PL_PYLONS = 108,
    PL_RADLNE = 109,
    PL_RADRFL = 110,
    PL_RADSTA = 112,
    PL_RAPIDS = 114,
    PL_RCRTCL = 115,
    PL_RDOCAL = 117,
    PL_RDOSTA = 118,
    PL_RECTRC = 119,
    PL_RESARE = 120,
    PL_RETRFL = 121,
    PL_RIVERS = 122,
    PL_RSCSTA = 123,
    PL_RTPBCN = 124,
    PL_SBDARE = 126,
    PL_SILTNK = 128,
    PL_SISTAT = 129,
    PL_SISTAW = 130,
    PL_SLCONS = 131,
    PL_SPLARE = 137,
    PL_TOPMAR = 143,
    PL_TSEZNE = 146,
    PL_UWTROC = 154,
    PL_VEGATN = 155,
    PL_WEDKLP = 158,
    PL_WRECKS = 159,
    PL_ANNOTA = 201,
    PL_ROAEDG = 208,
    PL_POIWRK = 213,
    PL_PSGIIO = 214,
    PL_PANPHO = 215,
};

// Symbol bitmap slots and pattern slots of the raster library.
enum : UCHAR {
    // The chart's port-service sites (port, tide and current stations),
    // which the chart task draws over a finished picture from table 0.
    PL_SLOT_SITES = 0,
    PL_SLOT_NAVAIDS = 53,
    PL_SLOT_POINT = 55,
    PL_SLOT_SMALLWRO = 56,
    PL_SLOT_LIGHTS = 57,
    PL_SLOT_WRO = 58,
    PL_SLOT_TRACKROUTE = 59,
    PL_SLOT_SMNAVAIDS = 60,
    PL_SLOT_SMALL_LIGHTS = 64,
    PL_SLOT_PANORAMIC = 65,
    PL_SLOT_PSGII = 66,
    PL_NO_SLOT = 255,
};
// Line pattern 8 of the 8x8 table is empty.
constexpr UCHAR PL_EMPTY_LINE = 8;
enum : UCHAR {
    PL_PATTERN_8 = 0,
    PL_PATTERN_16 = 1,
    PL_PATTERN_64 = 3,
    PL_PATTERN_104 = 4,
    PL_PATTERN_105 = 5
};

// A symbol table as the build generated it from its text source: the
// pictures (4-bit palette indices, rows bottom first, padded to 4 bytes)
// and one pivot per symbol, (x, y) from the bottom-left corner, so that the
// pen at the position minus the pivot puts that pixel on the position.
typedef struct {
    SINT x;
    SINT y;
} PL_PIVOT;

typedef struct {
    const UCHAR* data;
    SINT width;
    SINT height;
    SINT bytes; // per symbol
    SINT count;
    const PL_PIVOT* pivots;
} PL_SYMBOL_TABLE;

typedef struct {
    const UCHAR* data;
    SINT width;
    SINT height;
    SINT bytes; // per pattern
    SINT count;
} PL_PATTERN_TABLE;

// The generated tables by slot (null for a slot without one).
const PL_SYMBOL_TABLE* pl_symbol_table(UCHAR ucSlot);
const PL_PATTERN_TABLE* pl_pattern_table(UCHAR ucSlot);
// The pivot of a symbol, (0, 0) for one the table does not hold; the point
// symbols' by the pivot table the point drawer selected last.
POINT pl_symbol_pivot(UCHAR ucSlot, SINT iIndex);
// The point symbols' pivot tables (54 entries): the chart's
// (Pivot_Table_Point_PLTK) or the object-information display's
// (Pivot_Table_Point_ObjInfo).
const PL_PIVOT* pl_point_pivot_table(BOOL bObjInfo);
// Selects the table the point symbols' pivots are read through.
void pl_select_point_pivots(BOOL bObjInfo);

// ------------------------------------------------------------ attributes

// The card's attribute code of an acronym (0 for one it does not know).
UINT16 pl_attribute_code(std::string_view acronym);

// One attribute of a feature: the reader's result (success, a warning for
// an attribute that is not there, or a failure) and the value.
struct PL_ATTR {
    ERRORCODE result;
    ATTRIBUTEINFO2 info;
    bool ok() const { return result == GP_OK; }
    // The enumeration, the first list value, or a number; fallback when
    // the read did not succeed.
    SLONG first(SLONG fallback) const;
    SINT count() const; // list entries (1 for an enumeration), 0 when not read
    SLONG at(SINT i) const;
};
PL_ATTR pl_read(const MAPCONTEXT2* pMap, const FEATURECONTEXT2* pFeature, std::string_view acronym);
// The text of a card text resource ("" when it cannot be had), at most
// 1023 characters.
void pl_resource_text(const RESOURCECONTEXT2* pResources, ULONG ulId, char* pText, SINT iRoom);

// --------------------------------------------------------- drawer frame

// The feature reading flags of the common frame.
SINT pl_feature_flags(const MAPCONTEXT2* pMap);
// Calls the check-point; TRUE when drawing is to stop.
bool pl_checkpoint(const PLTK_WINDOWINFO* pWindow);
// The rotation angle of a window's chart in whole degrees (truncated).
SINT pl_rotation_degrees(const GP_ROTCONTEXT* pRot);

// Near: the map's view range is 0.5 or less.
ERRORCODE pl_is_near(const MAPCONTEXT2* pMap, bool* pbNear);
