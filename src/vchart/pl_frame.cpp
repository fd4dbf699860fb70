// The plotter's frame: the window, layer and group switching, the per-layer
// entry, point and run placement, graphic-context set-up, polylines, depth
// unit conversion, and the attribute reads the drawers share.
#include "vchart/Pl_defs.h"
#include "vchart/Pl_priv.h"
#include "vchart/ch2_tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

constexpr UCHAR kGroupLayer = 52;
constexpr UCHAR kMetadataLayer = 76;
constexpr UCHAR kGroupListEnd = 0xFF;
constexpr DOUBLE kDegreesPerRadian = 57.29577951308;

// Creek beds are shown and the nature of seabed is not until the chart
// task's layer settings say otherwise.
BOOL s_bCreekBeds = TRUE;
BOOL s_bNatureOfSeabed = FALSE;

// Depth factors from a depth unit (rows: metres, feet, fathoms) into a card
// unit (columns: metres, feet, fathoms), in 1/1024.
constexpr SLONG kDepthFactor[3][3] = {
    {1024, 3359, 560},
    {312, 1024, 170},
    {1871, 6141, 1024},
};

// An acronym of up to seven characters and its length as one number (its
// bytes, the first lowest, the length in the top byte), so that a look-up
// hashes a word rather than a string; longer ones have no key (no entry's
// acronym is longer than seven).
bool acronym_key(std::string_view acronym, U64* key) {
    if (acronym.size() >= sizeof(U64)) return false;
    *key = static_cast<U64>(acronym.size()) << 56;
    for (size_t i = 0; i < acronym.size(); ++i)
        *key |= static_cast<U64>(static_cast<UCHAR>(acronym[i])) << (8 * i);
    return true;
}

} // namespace

// ------------------------------------------------------------- module flags

void pl_CreekBedsOn(BOOL bOn) {
    s_bCreekBeds = bOn;
}

void pl_NatureOfSeabedOn(BOOL bOn) {
    s_bNatureOfSeabed = bOn;
}

BOOL pl_AreCreekBedsOn(void) {
    return s_bCreekBeds;
}

BOOL pl_IsNatureOfSeabedOn(void) {
    return s_bNatureOfSeabed;
}

void pl_SetDryingLinesOn(PLTK_WINDOWINFO* pWindow) {
    pWindow->pltGroupOn[4] = TRUE;
}

// ------------------------------------------------------------------ window

ERRORCODE pltr_InitWL(PLTK_WINDOWINFO* pWindow, GR_CONTEXT* pGC, GP_ROTCONTEXT* pRot,
                      POINT* pCenterRel, POINT* pCenterPixel) {
    std::memset(pWindow, 0, sizeof *pWindow);
    pWindow->ptrGC = pGC;
    pWindow->ptrRotContext = pRot;
    pWindow->ptrCenterRel = pCenterRel;
    pWindow->ptrCenterPixel = pCenterPixel;
    return GP_OK;
}

void plt_SetLayerOnOff(PLTK_WINDOWINFO* pWindow, MAPCONTEXT2* pMap, SINT iMode,
                       const UCHAR* const* ppGroupLists, const UCHAR* const* ppLayerLists) {
    if (ppGroupLists == nullptr || ppLayerLists == nullptr || iMode == 2) {
        s_bCreekBeds = TRUE;
        s_bNatureOfSeabed = FALSE;
        for (BOOL& g : pWindow->pltGroupOn)
            g = TRUE;
        ch2_SetAllLayersOn(pMap);
        return;
    }
    for (BOOL& g : pWindow->pltGroupOn)
        g = FALSE;
    for (const UCHAR* const* list = ppGroupLists; *list != nullptr; ++list)
        for (const UCHAR* g = *list; *g != kGroupListEnd; ++g)
            // A list naming a group the window has no switch for is the
            // caller's mistake; writing it would run past the switches.
            if (*g < PL_GROUPS) pWindow->pltGroupOn[*g] = TRUE;
    if (gp_is_error(ch2_SetAllLayersOff(pMap))) return;
    for (const UCHAR* const* list = ppLayerLists; *list != nullptr; ++list)
        for (const UCHAR* code = *list; *code != 0; ++code)
            if (gp_is_error(ch2_SetLayerOn(pMap, *code))) return;
}

ERRORCODE pltr_DrawLayer(PLTK_WINDOWINFO* pWindow, MAPCONTEXT2* pMap,
                         const RESOURCECONTEXT2* pResources, const PLT_CONSTDBASE* pConst,
                         BOOL bFirst, PL_DRAW_FLAGS* pFlags) {
    pFlags->bRequiredRedraw = FALSE;
    LAYERCONTEXT2 layer;
    const ERRORCODE r = ch2_GetLayer(pMap, &layer, bFirst ? 1 : 0);
    if (gp_is_error(r)) return r;
    if (r != GP_OK) {
        pFlags->bRequiredRedraw = TRUE;
        return CH2_WARN_END_OF_LAYERS;
    }
    const UCHAR code = layer.sLayerInformation.ucLayerCode;
    const UCHAR id = ch2_GetLayerIDFromLayerCode(code);
    const UCHAR type = ch2_GetLayerTypeFromLayerCode(code);
    if (id == kGroupLayer || id == kMetadataLayer || !ch2_IsLayerOn(pMap, code)) {
        pFlags->ucLayerType = type;
        return GP_OK;
    }
    // The call-back may replace itself, so it is read again for every layer.
    if (pWindow->LayerCodeCallback != nullptr) pWindow->LayerCodeCallback(pWindow, code);
    if (type != pFlags->ucLayerType) {
        pFlags->ucLayerType = type;
        pFlags->bRequiredRedraw = TRUE;
    }
    switch (type) {
    case 0:
        return pltr_DrawPointLayer(pWindow, pConst, pMap, pResources, &layer);
    case 1:
        return pltr_DrawLineLayer(pWindow, pConst, pMap, &layer);
    case 2:
        return pltr_DrawAreaLayer(pWindow, pConst, pMap, pResources, &layer,
                                  &pFlags->bDrgAreaFound);
    default:
        return GP_OK;
    }
}

// ----------------------------------------------------------------- helpers

SINT plu_GetIndex(UCHAR ucCode) {
    return ucCode >> 2;
}

GR_CONTEXT* plur_GetChartAreaGC(PLTK_WINDOWINFO* pWindow) {
    return pWindow->ptrGC;
}

SINT pl_rotation_degrees(const GP_ROTCONTEXT* pRot) {
    return pRot == nullptr ? 0 : static_cast<SINT>(pRot->AngleRad * kDegreesPerRadian);
}

ERRORCODE plr_RotatePointOnChartArea(PLTK_WINDOWINFO* pWindow, const POINT* pPoint, BOOL bRotate,
                                     POINT* pResult) {
    SINT dx = pPoint->x - pWindow->ptrCenterRel->x;
    SINT dy = pPoint->y - pWindow->ptrCenterRel->y;
    // Under one degree the runs are drawn unrotated: the points keep to
    // them, or a buoy far from the centre would stand beside its channel.
    if (bRotate && pl_rotation_degrees(pWindow->ptrRotContext) != 0) {
        const ERRORCODE r = gr_RotatePoint(pWindow->ptrRotContext, dx, dy, &dx, &dy);
        if (gr_Failed(r)) return r;
    }
    pResult->x = dx + pWindow->ptrCenterPixel->x;
    pResult->y = dy + pWindow->ptrCenterPixel->y;
    return GP_OK;
}

ERRORCODE plr_RotateVectorialData(PLTK_WINDOWINFO* pWindow, GP_ROTCONTEXT* pRot, SINT* pValues,
                                  SINT iPoints, BOOL bRotate) {
    const POINT centre = *pWindow->ptrCenterRel;
    const POINT pixel = *pWindow->ptrCenterPixel;
    // Turns under one degree are drawn unrotated.
    const SINT a = pl_rotation_degrees(pRot);
    if (a == 0 && centre.x == pixel.x && centre.y == pixel.y) return GP_OK;
    if (iPoints <= 0) return GP_OK;
    for (SINT i = 0; i < iPoints; ++i) {
        SINT x = pValues[2 * i] - centre.x;
        SINT y = pValues[2 * i + 1] - centre.y;
        if (a != 0 && bRotate) {
            const ERRORCODE r = gr_RotatePoint(pWindow->ptrRotContext, x, y, &x, &y);
            if (gr_Failed(r)) return r;
        }
        pValues[2 * i] = x + pixel.x;
        pValues[2 * i + 1] = y + pixel.y;
    }
    return GP_OK;
}

ERRORCODE plu_PrepareWLForDrawing(GR_CONTEXT* pGC, UCHAR ucMode, UCHAR ucPixelSize, WL_COLOR Color,
                                  UCHAR ucPatternType, UCHAR ucPatternIndex) {
    ERRORCODE r = gr_SetGMode(pGC, ucMode);
    if (gr_Failed(r)) return r;
    r = gr_SetDrawingTool(pGC, ucPixelSize == 1 ? STD_PEN : BRUSH);
    if (gr_Failed(r)) return r;
    r = gr_SetPixelSize(pGC, ucPixelSize);
    if (gr_Failed(r)) return r;
    r = gr_SetColor(pGC, static_cast<SLONG>(Color));
    if (gr_Failed(r)) return r;
    const bool patterned =
        ucPatternIndex != PL_NO_PATTERN && !(ucPatternType == 0 && ucPatternIndex == 0);
    r = gr_SetPatternStatus(pGC, patterned ? TRUE : FALSE);
    if (gr_Failed(r)) return r;
    // An index past its table (the line types 254 and 255 among them) draws
    // nothing visible: the empty line pattern stands in for it rather than
    // bytes beyond the table.
    const PL_PATTERN_TABLE* table = pl_pattern_table(ucPatternType);
    if (patterned && (table == nullptr || ucPatternIndex >= table->count)) {
        ucPatternType = PL_PATTERN_8;
        ucPatternIndex = PL_EMPTY_LINE;
    }
    r = gr_SetPatternType(pGC, ucPatternType);
    if (gr_Failed(r)) return r;
    return gr_SetPatternIndex(pGC, ucPatternIndex);
}

ERRORCODE plr_PrepareWLForDrawingLines(const LINE_DATA* pLine, GR_CONTEXT* pGC) {
    const ERRORCODE r = plu_PrepareWLForDrawing(pGC, pLine->Mode, pLine->PixelSize,
                                                pLine->LineColor, PL_PATTERN_8, pLine->LineType);
    return gp_is_warning(r) ? GP_OK : r;
}

ERRORCODE plu_ResetWL(GR_CONTEXT* pGC) {
    gr_SetGMode(pGC, GR_MODE_REPLACE);
    gr_SetDrawingTool(pGC, STD_PEN);
    gr_SetPixelSize(pGC, 1);
    return gr_SetPatternStatus(pGC, FALSE);
}

ERRORCODE plur_DrawLineBuffer(GR_CONTEXT* pGC, const MAPDATA2* pBuffer) {
    // An odd count (the reader makes none) ends as a walk of the values two
    // at a time would end it.
    const SINT n = pBuffer->iCount;
    const ERRORCODE r = gr_DrawPolyline(pGC, pBuffer->iBuf, n > 0 ? (n + 1) / 2 : 0);
    gr_SetPatternStatus(pGC, FALSE);
    return gr_Failed(r) ? r : GP_OK;
}

ERRORCODE pl_ConvertDepthValue(SLONG* pValue, UCHAR ucCardUnit, PL_DEPTHUNIT DepthUnit) {
    const SINT from = static_cast<SINT>(DepthUnit) - PL_METERS;
    const SINT to = static_cast<SINT>(ucCardUnit) - CH2_UNIT_METRES;
    if (from < 0 || from > 2 || to < 0 || to > 2) return PL_ERR_DEPTH_UNITS;
    if (from == to) return GP_OK;
    // 64 bits, so that a large depth cannot overflow the product; the
    // quotient truncates toward zero as the 32-bit one would.
    *pValue = static_cast<SLONG>(S64{*pValue} * kDepthFactor[from][to] / 1024);
    return GP_OK;
}

// ------------------------------------------------------------ drawer frame

SINT pl_feature_flags(const MAPCONTEXT2* pMap) {
    return pMap->sMapZoom.iScaling < pMap->sMapHeader.sEnvLim.iMaxOvz
               ? CH2_FILTER_VIEW
               : CH2_FILTER_VIEW | CH2_FILTER_ZOOM;
}

bool pl_checkpoint(const PLTK_WINDOWINFO* pWindow) {
    return pWindow->pCheckpointFunction != nullptr && pWindow->pCheckpointFunction() != FALSE;
}

// ---------------------------------------------------------------- attributes

UINT16 pl_attribute_code(std::string_view acronym) {
    // The drawers ask by acronym for every feature they draw: the table is
    // indexed once rather than searched each time, by the acronym's key in
    // open slots (about a quarter of them used; key 0, the empty acronym's,
    // marks a free one). The first stored entry of an acronym is the one a
    // search would find.
    constexpr size_t kSlots = 1024;
    static_assert(kSlots >= 2 * CH2_ATTRIBUTE_TABLE_SIZE);
    const auto slot = [](U64 key) {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 54) & (kSlots - 1);
    };
    struct INDEX {
        std::array<U64, kSlots> keys{};
        std::array<UINT16, kSlots> codes{};
    };
    static const INDEX index = [&] {
        INDEX x;
        for (const ATTRIBUTEENCODING2& e : sglAttributeEncodingTable) {
            U64 key = 0;
            if (e.cStorageType == 0 || !acronym_key(e.cAcronym, &key) || key == 0) continue;
            size_t i = slot(key);
            while (x.keys[i] != 0 && x.keys[i] != key)
                i = (i + 1) & (kSlots - 1);
            if (x.keys[i] == 0) {
                x.keys[i] = key;
                x.codes[i] = e.usAttributeCode;
            }
        }
        return x;
    }();
    U64 key = 0;
    if (!acronym_key(acronym, &key) || key == 0) return 0;
    for (size_t i = slot(key);; i = (i + 1) & (kSlots - 1)) {
        if (index.keys[i] == key) return index.codes[i];
        if (index.keys[i] == 0) return 0;
    }
}

SLONG PL_ATTR::first(SLONG fallback) const {
    if (result != GP_OK) return fallback;
    switch (info.ucAttributeType) {
    case CH2_ATTR_ENUM:
        return info.uAttributeValue.ucEnum;
    case CH2_ATTR_LIST:
        return info.uAttributeValue.sList.iNoInList > 0
                   ? info.uAttributeValue.sList.ucAttributeListValue[0]
                   : fallback;
    case CH2_ATTR_FLOAT:
        return static_cast<SLONG>(info.uAttributeValue.fFloat);
    case CH2_ATTR_SIGNED:
        return info.uAttributeValue.slSignedInteger;
    case CH2_ATTR_UNSIGNED:
    case CH2_ATTR_RESOURCE:
    case CH2_ATTR_TEXT:
        return static_cast<SLONG>(info.uAttributeValue.ulUnsignedInteger);
    default:
        return fallback;
    }
}

SINT PL_ATTR::count() const {
    if (result != GP_OK) return 0;
    if (info.ucAttributeType == CH2_ATTR_LIST) return info.uAttributeValue.sList.iNoInList;
    return 1;
}

SLONG PL_ATTR::at(SINT i) const {
    if (result != GP_OK) return 255;
    if (info.ucAttributeType == CH2_ATTR_LIST)
        return i < info.uAttributeValue.sList.iNoInList
                   ? info.uAttributeValue.sList.ucAttributeListValue[i]
                   : 255;
    return i == 0 ? first(255) : 255;
}

PL_ATTR pl_read(const MAPCONTEXT2* pMap, const FEATURECONTEXT2* pFeature,
                std::string_view acronym) {
    PL_ATTR a{};
    a.result = ch2_GetSpecificAttribute(pMap, pFeature, &a.info, pl_attribute_code(acronym));
    return a;
}

void pl_resource_text(const RESOURCECONTEXT2* pResources, ULONG ulId, char* pText, SINT iRoom) {
    pText[0] = 0;
    if (pResources == nullptr || iRoom < 1 || ulId > 0xFFFF) return;
    UINT16 size = static_cast<UINT16>(std::min(iRoom - 1, 1023));
    if (ch2_GetResourceText(static_cast<UINT16>(ulId), pResources, reinterpret_cast<UCHAR*>(pText),
                            &size) != GP_OK)
        size = 0;
    pText[size] = 0;
}
