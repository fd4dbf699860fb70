// The nearest-object search: batches of the ten nearest points, lines or
// areas of a map, handed out nearest first, and the lookup of features by
// their identifier attribute.
#include "vchart/Gp2Chart.h"
#include "vchart/ch2_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr UCHAR kValid[6] = {'V', 'A', 'L', 'I', 'D', 0};
// Distances that differ by less are the same distance across batches.
constexpr double kSameDistance = 0.0001;
constexpr double kInside = 0.0;
constexpr double kOutside = -1.0;

enum class KIND { Point = 0, Line = 1, Area = 2 };

// What a batch asks of each matching feature: its distance, whether it is
// offered, and whether the batch ends after it.
struct OFFER {
    bool offer = false;
    bool last = false;
    double distance = 0.0;
};

bool same_distance(double a, double b) {
    return std::fabs(a - b) < kSameDistance;
}

bool started(const SEARCHCONTEXT2* s) {
    return std::memcmp(s->ucValidString, kValid, sizeof kValid) == 0;
}

// The search position in view pixels.
ERRORCODE search_pixels(const MAPCONTEXT2* map, const SEARCHCRITERIA2& c, POINT* view) {
    POINT abs{0, 0};
    ERRORCODE r = ch2_MeterToPixel(map, {c.lLongitudeCoordinates, c.lLatitudeCoordinates}, &abs);
    if (gp_is_error(r)) return r;
    r = ch2_RelativePixels(map, abs, view);
    return gp_is_error(r) ? r : GP_OK;
}

bool within(double d, double max) {
    return max == 0.0 || !(max < d);
}

ERRORCODE point_distance(const MAPCONTEXT2* map, const FEATURECONTEXT2& f, const SEARCHCRITERIA2& c,
                         OFFER* o) {
    const FEATUREINFO2& i = f.sFeatureRecordInfo;
    const ERRORCODE r =
        ch2_LinearDistance(map, {i.lLongitudeCoordinates, i.lLatitudeCoordinates},
                           {c.lLongitudeCoordinates, c.lLatitudeCoordinates}, TRUE, &o->distance);
    if (gp_is_error(r)) return r;
    o->offer = within(o->distance, c.fMaxDistance);
    return GP_OK;
}

// Half away from zero.
double round_pixel(double v) {
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

bool box_holds(const FEATURECONTEXT2& f, POINT p) {
    return ch2_CheckPointAgainstRect(p.x, p.y, f.iLowerLeftLonInPixels, f.iLowerLeftLatInPixels,
                                     f.iUpperRightLonInPixels, f.iUpperRightLatInPixels) == 0;
}

// The smallest distance from p to the buffer's vertices and, with
// segments, to the feet of the perpendiculars that fall on a segment.
void nearest_on_buffer(const MAPDATA2& d, POINT p, bool segments, bool* found, double* best) {
    auto consider = [&](double x, double y) {
        const double dist = std::hypot(x - p.x, y - p.y);
        if (!*found || dist < *best) *best = dist;
        *found = true;
    };
    const SINT n = std::min(d.iCount, CH2_MAPDATA_VALUES) / 2;
    for (SINT k = 0; k < n; ++k) {
        const double x = d.iBuf[2 * k], y = d.iBuf[2 * k + 1];
        consider(x, y);
        if (!segments || k + 1 >= n) continue;
        const double x2 = d.iBuf[2 * k + 2], y2 = d.iBuf[2 * k + 3];
        const double dx = x2 - x, dy = y2 - y;
        const double len2 = dx * dx + dy * dy;
        if (len2 == 0.0) continue;
        const double t = ((p.x - x) * dx + (p.y - y) * dy) / len2;
        const double fx = round_pixel(x + t * dx), fy = round_pixel(y + t * dy);
        if (fx < std::min(x, x2) || fx > std::max(x, x2)) continue;
        if (fy < std::min(y, y2) || fy > std::max(y, y2)) continue;
        consider(fx, fy);
    }
}

ERRORCODE line_distance(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* f,
                        const SEARCHCRITERIA2& c, POINT p, SINT mode, OFFER* o) {
    const bool segments = mode == CH2_LINE_SEGMENTS;
    if (segments && !box_holds(*f, p)) return GP_OK;
    VECTORCONTEXT2 v{};
    MAPDATA2 d;
    bool found = false;
    double best = 0.0;
    // The buffers of the feature's first line.
    for (;;) {
        const ERRORCODE r = ch2_GetVector(map, layer, f, &v, &d);
        if (gp_is_error(r)) return r;
        if (d.iCount >= 4) nearest_on_buffer(d, p, segments, &found, &best);
        if (r == GP_OK) break;
        if (r != CH2_WARN_BUFFER_FULL && r != CH2_WARN_LINE_CONTINUES) break;
    }
    if (!found) return GP_OK;
    o->distance = best;
    o->offer = within(best, c.fMaxDistance);
    return GP_OK;
}

ERRORCODE box_distance(const MAPCONTEXT2* map, const FEATURECONTEXT2& f, const SEARCHCRITERIA2& c,
                       POINT p, OFFER* o) {
    const SINT code =
        ch2_CheckPointAgainstRect(p.x, p.y, f.iLowerLeftLonInPixels, f.iLowerLeftLatInPixels,
                                  f.iUpperRightLonInPixels, f.iUpperRightLatInPixels);
    POINT q = p;
    if (code & 1) q.y = f.iUpperRightLatInPixels;
    if (code & 2) q.y = f.iLowerLeftLatInPixels;
    if (code & 4) q.x = f.iUpperRightLonInPixels;
    if (code & 8) q.x = f.iLowerLeftLonInPixels;
    POINT abs{0, 0}, metres{0, 0};
    ERRORCODE r = ch2_AbsolutePixels(map, q, &abs);
    if (gp_is_error(r)) return r;
    r = ch2_PixelToMeter(map, abs, &metres);
    if (gp_is_error(r)) return r;
    r = ch2_LinearDistance(map, metres, {c.lLongitudeCoordinates, c.lLatitudeCoordinates}, TRUE,
                           &o->distance);
    if (gp_is_error(r)) return r;
    o->offer = true;
    o->last = true;
    return GP_OK;
}

ERRORCODE area_distance(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* f,
                        const SEARCHCRITERIA2& c, POINT p, SINT mode, OFFER* o) {
    if (mode == CH2_AREA_BOX) return box_distance(map, *f, c, p, o);
    double inside = kOutside;
    const ERRORCODE r = ch2_PointInsidePolygon(map, layer, f, p, &inside);
    if (gp_is_error(r)) return r;
    o->distance = inside;
    o->offer = inside == kInside;
    return GP_OK;
}

// One batch: every matching feature of every qualifying layer offered.
ERRORCODE batch(MAPCONTEXT2* map, UCHAR wanted, SEARCHCONTEXT2* search, BOOL restart, BOOL in_view,
                BOOL ignore, KIND kind, SINT mode) {
    // A batch that fails leaves the search with the batch before it.
    SEARCHCONTEXT2 work = *search;
    ch2_InitNearest(&work, restart);
    const SEARCHCRITERIA2& c = work.sCriteria;
    POINT p{0, 0};
    if (kind != KIND::Point) {
        const ERRORCODE r = search_pixels(map, c, &p);
        if (gp_is_error(r)) return r;
    }
    const SINT flags = in_view ? CH2_FILTER_VIEW | CH2_FILTER_ZOOM : 0;
    LAYERCONTEXT2 layer;
    ERRORCODE r = ch2_GetLayer(map, &layer, 1);
    for (;;) {
        if (gp_is_error(r)) return r;
        if (r != GP_OK) break;
        const UCHAR code = layer.sLayerInformation.ucLayerCode;
        if (ch2_GetLayerTypeFromLayerCode(code) == static_cast<UCHAR>(kind) &&
            ch2_LayerMatching(map, code, wanted, ignore)) {
            FEATURECONTEXT2 f{};
            bool ended = false;
            for (;;) {
                r = ch2_GetFeature(map, &layer, &f, flags);
                if (gp_is_error(r)) return r;
                if (r != GP_OK) break;
                if (!ch2_FeatureMatching(map, &f, &c)) continue;
                OFFER o;
                switch (kind) {
                case KIND::Point:
                    r = point_distance(map, f, c, &o);
                    break;
                case KIND::Line:
                    r = line_distance(map, &layer, &f, c, p, mode, &o);
                    break;
                case KIND::Area:
                    r = area_distance(map, &layer, &f, c, p, mode, &o);
                    break;
                }
                if (gp_is_error(r)) return r;
                if (o.offer) ch2_AddNewNearest(&work, restart, o.distance, &f);
                if (o.offer && o.last) {
                    ended = true;
                    break;
                }
            }
            if (ended) break;
        }
        r = ch2_GetLayer(map, &layer, 0);
    }
    *search = work;
    return GP_OK;
}

ERRORCODE find(MAPCONTEXT2* map, UCHAR wanted, FEATURECONTEXT2* out, SEARCHCONTEXT2* s, BOOL first,
               BOOL in_view, BOOL ignore, KIND kind, SINT mode) {
    if (!first && !started(s)) return CH2_ERR_SEARCH_NOT_VALID;
    ERRORCODE r;
    if (first) {
        std::memcpy(s->ucValidString, kValid, sizeof kValid);
        if (kind != KIND::Point) s->sCriteria.usVALFLAG = 0;
        r = batch(map, wanted, s, TRUE, in_view, ignore, kind, mode);
    } else {
        if (s->iNearestIdx >= 0 && s->iNearestIdx < s->iNearestCount &&
            s->iNearestIdx < CH2_NEAREST_BATCH) {
            *out = s->sNearestTable[s->iNearestIdx++];
            return GP_OK;
        }
        if (s->iNearestCount < CH2_NEAREST_BATCH) return CH2_WARN_END_OF_FEATURES;
        r = batch(map, wanted, s, FALSE, in_view, ignore, kind, mode);
    }
    if (gp_is_error(r)) return r;
    if (s->iNearestCount == 0) return CH2_WARN_END_OF_FEATURES;
    *out = s->sNearestTable[0];
    s->iNearestIdx = 1;
    return r;
}

// Whether the ring of the buffer's edges flips the parity of p.
void ring_crossings(const MAPDATA2& d, POINT p, bool* odd) {
    const SINT n = std::min(d.iCount, CH2_MAPDATA_VALUES) / 2;
    for (SINT k = 0; k + 1 < n; ++k) {
        const double l = d.iBuf[2 * k], h = d.iBuf[2 * k + 1];
        const double g = d.iBuf[2 * k + 2], o = d.iBuf[2 * k + 3];
        const bool straddles = (h < p.y && o >= p.y) || (o < p.y && h >= p.y);
        if (straddles && p.x > l + (p.y - h) * (g - l) / (o - h)) *odd = !*odd;
    }
}

// Walks every layer and feature of the map for attribute 191 equal to one
// of the identifiers; found(feature) returns true to end the walk.
template <class FOUND>
ERRORCODE walk_ids(MAPCONTEXT2* map, SINT flags, const ULONG* ids, SINT count, FOUND&& found,
                   bool* ended) {
    LAYERCONTEXT2 layer;
    ERRORCODE r = ch2_GetLayer(map, &layer, 1);
    while (r == GP_OK) {
        FEATURECONTEXT2 f{};
        for (;;) {
            r = ch2_GetFeature(map, &layer, &f, flags);
            if (gp_is_error(r)) return r;
            if (r != GP_OK) break;
            ATTRIBUTEINFO2 a;
            if (ch2_GetSpecificAttribute(map, &f, &a, CH2_ATTR_UNIQID) != GP_OK) continue;
            const ULONG v = a.uAttributeValue.ulUnsignedInteger;
            for (SINT i = 0; i < count; ++i) {
                if (ids[i] != v) continue;
                if (found(f)) {
                    *ended = true;
                    return GP_OK;
                }
                break;
            }
        }
        r = ch2_GetLayer(map, &layer, 0);
    }
    return gp_is_error(r) ? r : GP_OK;
}

void reset_map(MAPCONTEXT2* map, SINT chart) {
    ch2_ClearMapHeader(map);
    ch2_ClearMapZoom(map);
    ch2_ClearMapView(map);
    ch2_ClearChartView(map);
    map->sMapHeader.iChartDeviceId = chart;
    map->sRecordContext.sChartContext.ChartId = chart;
}

// Whether a map's box and the area overlap, either way round.
bool map_overlaps(const MAPHEADER2& h, const SLONG* area) {
    const SLONG box[4] = {h.slLeftInMercatorMeters, h.slBottomInMercatorMeters,
                          h.slRightInMercatorMeters, h.slTopInMercatorMeters};
    return ch2_boxes_in_metres(area, box) != 0 || ch2_boxes_in_metres(box, area) != 0;
}

// The maps of the chart that qualify, each set on the map context with
// the area as its view when there is one; visit(map) returns true to end.
template <class VISIT>
ERRORCODE for_each_map(SINT chart, const MAPDIRECTORY2* dir, const SLONG* area, MAPCONTEXT2* map,
                       VISIT&& visit) {
    const SINT n = dir->sMapHeader != nullptr ? std::min(dir->iNumOfMaps, dir->iMaxMaps) : 0;
    for (SINT i = 0; i < n; ++i) {
        const MAPHEADER2& h = dir->sMapHeader[i];
        if (h.iChartDeviceId != chart) continue;
        if (area != nullptr && !map_overlaps(h, area)) continue;
        ch2_SetMapHeader(map, &h);
        if (area != nullptr) {
            map->sMapView.sLeftBottomInMM = POINT{area[0], area[1]};
            map->sMapView.sRightTopInMM = POINT{area[2], area[3]};
        }
        bool ended = false;
        const ERRORCODE r = visit(map, &ended);
        if (gp_is_error(r)) return r;
        if (ended) return GP_OK;
    }
    return CH2_WARN_ID_NOT_FOUND;
}

ERRORCODE find_by_id(SINT chart, const SLONG* area, const MAPDIRECTORY2* dir, ULONG id,
                     MAPCONTEXT2* map, FEATURECONTEXT2* out) {
    reset_map(map, chart);
    const SINT flags = area != nullptr ? CH2_FILTER_VIEW : 0;
    return for_each_map(chart, dir, area, map, [&](MAPCONTEXT2* m, bool* ended) {
        return walk_ids(
            m, flags, &id, 1,
            [&](const FEATURECONTEXT2& f) {
                *out = f;
                return true;
            },
            ended);
    });
}

} // namespace

ERRORCODE ch2_InitNearest(SEARCHCONTEXT2* pSearch, BOOL bRestart) {
    SEARCHCONTEXT2& s = *pSearch;
    s.iNearestIdx = s.iSameDistIdx = 0;
    if (bRestart) {
        s.iSameDistNum = 0;
        s.fMaxDist = 0.0;
    } else {
        // How many features at the last distance have been delivered: this
        // batch's, and the earlier batches' when they ended at it too.
        const SINT n = std::clamp(s.iNearestCount, 1, CH2_NEAREST_BATCH);
        const double last = s.fDistanceTable[n - 1];
        SINT at_last = 0;
        for (SINT i = 0; i < n; ++i)
            at_last += same_distance(s.fDistanceTable[i], last);
        s.iSameDistNum = same_distance(s.fMaxDist, last) ? s.iSameDistNum + at_last : at_last;
        s.fMaxDist = last;
    }
    s.iNearestCount = 0;
    return GP_OK;
}

ERRORCODE ch2_AddNewNearest(SEARCHCONTEXT2* pSearch, BOOL bRestart, FLOAT fDistance,
                            const FEATURECONTEXT2* pCandidate) {
    SEARCHCONTEXT2& s = *pSearch;
    if (!bRestart) {
        // Nearer than the last batch's end: an earlier batch delivered it.
        // At that very distance, the first ones the walk meets were.
        if (fDistance < s.fMaxDist && !same_distance(fDistance, s.fMaxDist)) return GP_OK;
        if (same_distance(fDistance, s.fMaxDist) && s.iSameDistIdx < s.iSameDistNum) {
            s.iSameDistIdx += 1;
            return GP_OK;
        }
    }
    const SINT n = std::clamp(s.iNearestCount, 0, CH2_NEAREST_BATCH);
    SINT at = 0;
    while (at < n && !(s.fDistanceTable[at] > fDistance))
        ++at;
    if (at == CH2_NEAREST_BATCH) return GP_OK;
    const SINT moved = std::min(n, CH2_NEAREST_BATCH - 1) - at;
    if (moved > 0) {
        std::memmove(&s.sNearestTable[at + 1], &s.sNearestTable[at],
                     sizeof s.sNearestTable[0] * static_cast<size_t>(moved));
        std::memmove(&s.fDistanceTable[at + 1], &s.fDistanceTable[at],
                     sizeof s.fDistanceTable[0] * static_cast<size_t>(moved));
    }
    s.sNearestTable[at] = *pCandidate;
    s.fDistanceTable[at] = fDistance;
    s.iNearestCount = std::min(n + 1, CH2_NEAREST_BATCH);
    return GP_OK;
}

SINT ch2_FeatureMatching(const MAPCONTEXT2* pMap, const FEATURECONTEXT2* pFeature,
                         const SEARCHCRITERIA2* pCriteria) {
    const SEARCHCRITERIA2& c = *pCriteria;
    if (c.ucS57Type != 0 && pFeature->sFeatureRecordInfo.ucS57Type != c.ucS57Type) return 0;
    if (c.ulUNIQID != 0) {
        ATTRIBUTEINFO2 a;
        if (ch2_GetSpecificAttribute(pMap, pFeature, &a, CH2_ATTR_UNIQID) != GP_OK) return 0;
        if (a.uAttributeValue.ulUnsignedInteger != c.ulUNIQID) return 0;
    }
    const UINT16 type = pFeature->usRecordTypeOfFeature;
    if (c.usVALFLAG == 0 && (type == CH2_REC_SOUNDING || type == CH2_REC_SOUNDINGS)) return 0;
    if (c.usVALFLAG == 1 && type >= CH2_REC_POINT && type <= CH2_REC_POINTS_ONE_CLASS) return 0;
    return 1;
}

SINT ch2_LayerMatching(const MAPCONTEXT2* pMap, UCHAR ucLayerCode, UCHAR ucWanted,
                       BOOL bIgnoreSwitches) {
    if (ucWanted != 0 && ucWanted != ucLayerCode) return 0;
    if (!bIgnoreSwitches && !ch2_IsLayerOn(pMap, ucLayerCode)) return 0;
    return 1;
}

ERRORCODE ch2_SearchPoints(MAPCONTEXT2* pMap, UCHAR ucLayerCode, SEARCHCONTEXT2* pSearch,
                           BOOL bRestart, BOOL bInView, BOOL bIgnoreSwitches) {
    return batch(pMap, ucLayerCode, pSearch, bRestart, bInView, bIgnoreSwitches, KIND::Point, 0);
}

ERRORCODE ch2_SearchLines(MAPCONTEXT2* pMap, UCHAR ucLayerCode, SEARCHCONTEXT2* pSearch,
                          BOOL bRestart, BOOL bInView, BOOL bIgnoreSwitches, SINT iMode) {
    return batch(pMap, ucLayerCode, pSearch, bRestart, bInView, bIgnoreSwitches, KIND::Line, iMode);
}

ERRORCODE ch2_SearchAreas(MAPCONTEXT2* pMap, UCHAR ucLayerCode, SEARCHCONTEXT2* pSearch,
                          BOOL bRestart, BOOL bInView, BOOL bIgnoreSwitches, SINT iMode) {
    return batch(pMap, ucLayerCode, pSearch, bRestart, bInView, bIgnoreSwitches, KIND::Area, iMode);
}

ERRORCODE ch2_FindPoint(MAPCONTEXT2* pMap, UCHAR ucLayerCode, FEATURECONTEXT2* pFeature,
                        SEARCHCONTEXT2* pSearch, BOOL bFirst, BOOL bInView, BOOL bIgnoreSwitches) {
    return find(pMap, ucLayerCode, pFeature, pSearch, bFirst, bInView, bIgnoreSwitches, KIND::Point,
                0);
}

ERRORCODE ch2_FindLine(MAPCONTEXT2* pMap, UCHAR ucLayerCode, FEATURECONTEXT2* pFeature,
                       SEARCHCONTEXT2* pSearch, BOOL bFirst, BOOL bInView, BOOL bIgnoreSwitches,
                       SINT iMode) {
    return find(pMap, ucLayerCode, pFeature, pSearch, bFirst, bInView, bIgnoreSwitches, KIND::Line,
                iMode);
}

ERRORCODE ch2_FindArea(MAPCONTEXT2* pMap, UCHAR ucLayerCode, FEATURECONTEXT2* pFeature,
                       SEARCHCONTEXT2* pSearch, BOOL bFirst, BOOL bInView, BOOL bIgnoreSwitches,
                       SINT iMode) {
    return find(pMap, ucLayerCode, pFeature, pSearch, bFirst, bInView, bIgnoreSwitches, KIND::Area,
                iMode);
}

ERRORCODE ch2_PointInsidePolygon(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer,
                                 FEATURECONTEXT2* pFeature, POINT sView, DOUBLE* pdResult) {
    bool inside = false;
    bool outline = true;
    ERRORCODE r = GP_OK;
    VECTORCONTEXT2 v{};
    MAPDATA2 d;
    do {
        // One ring: buffers until the reader says it is complete.
        bool odd = false;
        for (;;) {
            r = ch2_GetVector(pMap, pLayer, pFeature, &v, &d);
            if (gp_is_error(r)) {
                *pdResult = kOutside;
                return r;
            }
            ring_crossings(d, sView, &odd);
            if (r == GP_OK) break;
            if (r != CH2_WARN_BUFFER_FULL && r != CH2_WARN_LINE_CONTINUES) break;
        }
        if (outline) {
            inside = odd;
            outline = false;
        } else if (odd) {
            inside = false; // in a hole
        }
    } while (inside && r == GP_OK && pLayer->usCurrentState != LAYERSTATE_ENDOF_RECORD2);
    *pdResult = inside ? kInside : kOutside;
    return r;
}

SINT ch2_CheckPointAgainstRectInMeter(SLONG x, SLONG y, SLONG left, SLONG bottom, SLONG right,
                                      SLONG top) {
    return ch2_outcode_in_metres(x, y, left, bottom, right, top);
}

SINT ch2_CheckBoundingBoxesInMeters(SLONG west, SLONG south, SLONG east, SLONG north, SLONG left,
                                    SLONG bottom, SLONG right, SLONG top) {
    const SLONG box[4] = {west, south, east, north};
    const SLONG rect[4] = {left, bottom, right, top};
    return ch2_boxes_in_metres(box, rect);
}

ERRORCODE ch2_FindPointByID(SINT iChartId, const MAPDIRECTORY2* pDirectory, ULONG ulId,
                            MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature) {
    return find_by_id(iChartId, nullptr, pDirectory, ulId, pMap, pFeature);
}

ERRORCODE ch2_FindPointByIDInArea(SINT iChartId, SLONG west, SLONG south, SLONG east, SLONG north,
                                  const MAPDIRECTORY2* pDirectory, ULONG ulId, MAPCONTEXT2* pMap,
                                  FEATURECONTEXT2* pFeature) {
    const SLONG area[4] = {west, south, east, north};
    return find_by_id(iChartId, area, pDirectory, ulId, pMap, pFeature);
}

ERRORCODE ch2_FindPointByMultipeIDsInArea(SINT iChartId, SLONG west, SLONG south, SLONG east,
                                          SLONG north, const MAPDIRECTORY2* pDirectory,
                                          const ULONG* pulIds, SINT iIdCount,
                                          MULTIIDRESULT2* pResult) {
    MULTIIDRESULT2& res = *pResult;
    res.iCount = std::clamp(res.iCount, 0, CH2_NEAREST_BATCH);
    for (SINT i = res.iCount; i < CH2_NEAREST_BATCH; ++i)
        reset_map(&res.sMap[i], iChartId);
    if (res.iCount == CH2_NEAREST_BATCH) return CH2_WARN_BUFFER_FULL;
    const SLONG area[4] = {west, south, east, north};
    const SINT count = std::max(iIdCount, 0);
    SINT appended = 0;
    bool full = false;
    MAPCONTEXT2 work;
    reset_map(&work, iChartId);
    const ERRORCODE r =
        for_each_map(iChartId, pDirectory, area, &work, [&](MAPCONTEXT2* m, bool* ended) {
            return walk_ids(
                m, CH2_FILTER_VIEW, pulIds, count,
                [&](const FEATURECONTEXT2& f) {
                    res.sMap[res.iCount] = *m;
                    res.sFeature[res.iCount] = f;
                    res.iCount += 1;
                    appended += 1;
                    // The result holds ten entries: more are not looked for.
                    if (res.iCount == CH2_NEAREST_BATCH) full = true;
                    return full || appended == count;
                },
                ended);
        });
    if (gp_is_error(r)) return r;
    if (full && appended < count) return CH2_WARN_BUFFER_FULL;
    return res.iCount > 0 ? GP_OK : CH2_WARN_ID_NOT_FOUND;
}
