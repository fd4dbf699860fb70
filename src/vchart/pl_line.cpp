// Line layers: up to ten stacked styles per feature from the layer's
// default row and the class rules (contours with the depth limit, cables,
// pipes, tracks, rivers, cased roads), every run of the feature stroked
// once per style as it is read. Hidden runs are drawn like any other.
#include "vchart/Pl_defs.h"
#include "vchart/Pl_priv.h"

#include <array>

namespace {

constexpr SINT kMaxStyles = 10;
constexpr UCHAR kNotDrawn = 8; // a row's line type for a layer without lines
constexpr UCHAR kLandLayer = 62;
constexpr SINT kRoadZoomLimit = 9;

struct LINE_LAYER_DATA {
    UCHAR NumOfLines;
    LINE_DATA LineData[kMaxStyles];
};

struct LINE_INFO {
    UCHAR ucLayerCode;
    UCHAR ucDepthLimit;
    PL_DEPTHUNIT DepthUnit;
    PL_DISPLAYMODE DispMode;
};

struct LINE_ROW {
    WL_COLOR colour;
    UCHAR type;
};

// Default line by layer code >> 2; rows 48..63 draw nothing.
constexpr std::array<LINE_ROW, 64> make_line_rows() {
    constexpr LINE_ROW first[48] = {
        {9, 8},  {9, 8},  {13, 0}, {10, 0}, {9, 8}, {0, 0}, {9, 4},  {9, 0},   {8, 0},  {8, 0},
        {13, 0}, {13, 3}, {9, 4},  {9, 8},  {6, 0}, {0, 0}, {8, 0},  {13, 0},  {13, 0}, {9, 8},
        {9, 0},  {0, 2},  {0, 0},  {0, 2},  {0, 0}, {0, 4}, {8, 0},  {0, 254}, {7, 0},  {9, 0},
        {0, 0},  {0, 2},  {13, 0}, {8, 0},  {8, 0}, {9, 8}, {13, 0}, {13, 0},  {0, 0},  {0, 4},
        {0, 0},  {2, 0},  {9, 0},  {12, 0}, {0, 4}, {9, 8}, {9, 8},  {9, 8},
    };
    std::array<LINE_ROW, 64> t{};
    for (SINT i = 0; i < 64; ++i)
        t[i] = i < 48 ? first[i] : LINE_ROW{9, kNotDrawn};
    return t;
}
constexpr std::array<LINE_ROW, 64> kLineDrawData = make_line_rows();

// Layers whose default black line turns to colour 15 at night.
constexpr UCHAR kNightLayers[] = {37, 61, 85, 93, 97, 101, 124, 137, 157, 161, 176};

const LINE_ROW& row_of(UCHAR code) {
    return kLineDrawData[plu_GetIndex(code) & 63];
}

void one_line(LINE_LAYER_DATA* s, WL_COLOR c, UCHAR type, UCHAR size) {
    s->NumOfLines = 1;
    s->LineData[0] = LINE_DATA{c, type, size, GR_MODE_REPLACE};
}

void add_line(LINE_LAYER_DATA* s, WL_COLOR c, UCHAR type, UCHAR size) {
    if (s->NumOfLines < kMaxStyles)
        s->LineData[s->NumOfLines++] = LINE_DATA{c, type, size, GR_MODE_REPLACE};
}

bool night(const LINE_INFO& info) {
    return info.DispMode == PL_DISPMODE_NIGHT;
}

ERRORCODE rule_depth(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, const LINE_INFO& info,
                     LINE_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "VALDCO");
    if (a.result != GP_OK) return GP_OK; // not drawn
    if (info.ucDepthLimit != 255) {
        SLONG limit = info.ucDepthLimit;
        const ERRORCODE r = pl_ConvertDepthValue(&limit, a.info.ucUnitOfMeasure, info.DepthUnit);
        if (r != GP_OK) return r;
        const double valdco =
            a.info.ucAttributeType == CH2_ATTR_FLOAT ? a.info.uAttributeValue.fFloat : a.first(0);
        if (limit != 255 && limit < static_cast<SLONG>(valdco + 0.5)) return GP_OK;
    }
    one_line(s, night(info) ? 15 : 8, 0, 1);
    return GP_OK;
}

ERRORCODE rule_tracks(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, const LINE_INFO& info,
                      LINE_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "CATTRK");
    if (gp_is_error(a.result)) return a.result;
    // A track without a category is drawn solid.
    one_line(s, night(info) ? 15 : 0, a.ok() && a.first(1) != 1 ? 1 : 0, 1);
    return GP_OK;
}

ERRORCODE rule_rivers(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, LINE_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "STATUS");
    if (a.ok() && a.info.ucAttributeType == CH2_ATTR_LIST && a.count() > 0 && a.at(0) == 5)
        one_line(s, 12, 4, 1);
    return gp_is_error(a.result) ? a.result : GP_OK;
}

ERRORCODE rule_roads(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, LINE_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "catroa");
    if (gp_is_error(a.result)) return a.result;
    s->NumOfLines = 0;
    switch (a.first(0)) {
    case 1:
        add_line(s, 4, 0, 4), add_line(s, 15, 0, 2);
        break;
    case 2:
        add_line(s, 9, 0, 3), add_line(s, 11, 0, 2);
        break;
    case 3:
    case 4:
        add_line(s, 0, 0, 2), add_line(s, 9, 0, 1);
        break;
    case 5:
    case 6:
        add_line(s, 0, 0, 2), add_line(s, 15, 0, 1);
        break;
    default: // a road without a category is a single black line
        add_line(s, 0, 0, 1);
        break;
    }
    if (m->sChartView.iZoomLevel > kRoadZoomLimit) {
        s->NumOfLines = 1;
        s->LineData[0].PixelSize = 2;
    }
    return GP_OK;
}

ERRORCODE pl_ProcessLineData(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, const LINE_INFO& info,
                             LINE_LAYER_DATA* s) {
    s->NumOfLines = 0;
    switch (f->sFeatureRecordInfo.ucS57Type) {
    case PL_CBLOHD:
    case PL_CONVYR:
        one_line(s, 9, 0, 1);
        return GP_OK;
    case PL_CBLSUB:
        one_line(s, 9, 255, 1);
        return GP_OK;
    case PL_DEPARE:
    case PL_DEPCNT:
        return rule_depth(m, f, info, s);
    case PL_NAVLNE:
        one_line(s, 0, 3, 1);
        return GP_OK;
    case PL_PIPOHD:
        one_line(s, night(info) ? 15 : 0, 0, 1);
        return GP_OK;
    case PL_PONTON:
    case PL_SLCONS:
        one_line(s, plt_GetAreaLayerColor(kLandLayer), 0, 1);
        return GP_OK;
    case PL_RECTRC:
        return rule_tracks(m, f, info, s);
    case PL_RIVERS:
        return rule_rivers(m, f, s);
    case PL_ROAEDG:
        return rule_roads(m, f, s);
    default: {
        const LINE_ROW& row = row_of(info.ucLayerCode);
        if (row.type == kNotDrawn) return GP_OK;
        WL_COLOR c = row.colour;
        if (night(info))
            for (UCHAR code : kNightLayers)
                if (code == info.ucLayerCode) c = 15;
        one_line(s, c, row.type, 1);
        return GP_OK;
    }
    }
}

} // namespace

ERRORCODE pltr_DrawLineLayer(PLTK_WINDOWINFO* pWindow, const PLT_CONSTDBASE* pConst,
                             MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer) {
    const UCHAR code = pLayer->sLayerInformation.ucLayerCode;
    if (row_of(code).type == kNotDrawn) return GP_OK;
    const LINE_INFO info{code, pConst->ucDepthContour, pConst->DepthUnit, pConst->DispMode};
    GR_CONTEXT* gc = pWindow->ptrGC;
    SINT runs = 0;
    for (;;) {
        FEATURECONTEXT2 f;
        ERRORCODE r = ch2_GetFeature(pMap, pLayer, &f, pl_feature_flags(pMap));
        if (gp_is_error(r)) return r;
        if (r != GP_OK) return GP_OK;
        LINE_LAYER_DATA s;
        r = pl_ProcessLineData(pMap, &f, info, &s);
        if (gp_is_error(r)) return r;
        if (pConst->ChartDetail != PL_DETAILED) {
            BOOL draw = TRUE;
            r = pl_ProcessUserChartDetail(pMap, &f, code, pConst->ChartDetail, pWindow, &draw);
            if (gp_is_error(r)) return r;
            if (!draw) continue;
        }
        VECTORCONTEXT2 v{};
        MAPDATA2 d;
        for (;;) {
            r = ch2_GetVector(pMap, pLayer, &f, &v, &d);
            if (gp_is_error(r)) return r;
            if (d.iCount >= 2) {
                ERRORCODE e = plr_RotateVectorialData(pWindow, pConst->pRotateInfo, d.iBuf,
                                                      d.iCount / 2, TRUE);
                if (gp_is_error(e)) return e;
                for (SINT i = 0; i < s.NumOfLines && !gp_is_error(e); ++i) {
                    const LINE_DATA& l = s.LineData[i];
                    e = plu_PrepareWLForDrawing(gc, l.Mode, l.PixelSize, l.LineColor, PL_PATTERN_8,
                                                l.LineType);
                    if (!gp_is_error(e)) e = plur_DrawLineBuffer(gc, &d);
                }
                plu_ResetWL(gc);
                if (gp_is_error(e)) return e;
            }
            if (++runs % 64 == 0 && pl_checkpoint(pWindow)) return PL_ERR_ABANDONED;
            if (r == GP_OK && pLayer->usCurrentState == LAYERSTATE_ENDOF_RECORD2) break;
        }
    }
}
