// Map directory and map headers of a vector chart card.
#include "vchart/Gp2Chart.h"
#include "vchart/ch2_internal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Mercator limits of a header's bounds (the north-south test is one metre
// wider than the conversions' own).
constexpr S64 kMaxEastWest = 20038300;
constexpr S64 kMaxNorthSouthBounds = 15433199;
constexpr S64 kMaxNorthing = 15433198;

// Stored resolution in card coordinate units to absolute pixels; 0 when the
// product does not fit a positive 31-bit value (a damaged or absurd header).
SLONG resolution_pixels(SLONG stored) {
    const S64 pixels = static_cast<S64>(stored) * CH2_PIXELS_PER_UNIT;
    return pixels > 0 && pixels <= INT32_MAX ? static_cast<SLONG>(pixels) : 0;
}

// The directory record at the start of the chain, or the reason there is
// none. The cursor is left on the record's first data byte.
ERRORCODE find_directory(SINT chartId, RECORDCONTEXT2* rc) {
    const ERRORCODE presence = ch2_ChartPresence(chartId);
    if (presence != GP_OK) return presence;
    SetRecordContext(&rc->sChartContext, chartId, 0);
    if (FindRecord(rc, CH2_REC_MAP_DIRECTORY) != CH2_REC_MAP_DIRECTORY)
        return CH2_ERR_NO_MAP_DIRECTORY;
    return GP_OK;
}

double merc_lat(SLONG northing) {
    const double phi = 2.0 * std::atan(std::exp(northing * 1.5677942451917318e-7)) - 1.570796327;
    return std::atan(std::tan(phi) * 1.0067642927);
}

// The fields a header's extent and resolution give; the defaults stay when
// they cannot be derived.
void derive_fields(MAPHEADER2* h) {
    const S64 west = h->slLeftInMercatorMeters, east = h->slRightInMercatorMeters;
    const S64 south = h->slBottomInMercatorMeters, north = h->slTopInMercatorMeters;
    if (std::llabs(west) > kMaxEastWest || std::llabs(east) > kMaxEastWest ||
        std::llabs(south) > kMaxNorthSouthBounds || std::llabs(north) > kMaxNorthSouthBounds)
        return;
    // A map with no extent or no resolution has no scale to derive (and
    // fields of 0 would divide by zero in the scale arithmetic).
    if (h->slResolutionX <= 0 || h->slResolutionY <= 0 || north == south || east == west) return;
    h->iMaxScale = static_cast<SINT>(
        std::floor(std::log2(h->slResolutionY * 0.001953125) + 2.220446049250313e-16));
    const double l = static_cast<double>(north - south) /
                     (static_cast<double>(h->slResolutionY) / h->slResolutionX);
    // The northing l metres north of the south edge; one beyond 32 bits
    // is out of range as any other northing beyond the limit is.
    const double top = static_cast<double>(south) + std::trunc(l);
    if (!(std::fabs(top) <= kMaxNorthing)) {
        h->fMaxField = 0.0;
        return;
    }
    const SLONG b = static_cast<SLONG>(top);
    if (ch2_CalcField(static_cast<SLONG>(south), b, h->iMaxScale, h->iMaxScale, &h->fMaxField) ==
        GP_OK)
        ch2_CalcField(static_cast<SLONG>(south), b, h->iMaxScale, 0, &h->fMinField);
}

} // namespace

ERRORCODE ch2_ChartPresence(SINT iChartId) {
    CHARTCONTEXT2 c;
    SetRecordContext(&c, iChartId, CH2_SIGNATURE_ADDRESS);
    return ch2_ReadLong(&c) == CH2_CHART_SIGNATURE ? GP_OK : CH2_WARN_NO_CHART;
}

ERRORCODE ch2_GetMapDirectoryCount(const CHARTCONFIG2* pConfig, SINT* piCount) {
    RECORDCONTEXT2 rc{};
    const ERRORCODE e = find_directory(pConfig->iChartId, &rc);
    if (e != GP_OK) return e;
    *piCount = static_cast<SINT>(rc.ulRecordLength / 4);
    return GP_OK;
}

ERRORCODE ch2_ClearMapDirectory(MAPDIRECTORY2* pDirectory) {
    pDirectory->iNumOfMaps = 0;
    for (SINT i = 0; i < pDirectory->iMaxMaps; ++i) {
        MAPHEADER2& h = pDirectory->sMapHeader[i];
        h.iChartDeviceId = h.iMapId = h.iMaxScale = 0;
        h.slLeftInMercatorMeters = h.slBottomInMercatorMeters = 0;
        h.slRightInMercatorMeters = h.slTopInMercatorMeters = 0;
        h.slResolutionX = h.slResolutionY = 0;
        h.slRangeUpper = h.slRangeLower = 0;
        h.ulAddressOfSpatialDataRecordForMap = h.ulAddrOfTheFirstMapLayerRec = 0;
        h.fMaxField = h.fMinField = 0.0;
        h.sEnvLim = {0, 0};
    }
    return GP_OK;
}

ERRORCODE ch2_LoadMapDirectory(const CHARTCONFIG2* pConfig, MAPDIRECTORY2* pDirectory,
                               SINT* piCount) {
    RECORDCONTEXT2 rc{};
    ERRORCODE result = find_directory(pConfig->iChartId, &rc);
    if (result != GP_OK) return result;
    const UINT32 n = rc.ulRecordLength / 4;
    if (n > 0 && pDirectory->iNumOfMaps >= pDirectory->iMaxMaps) {
        result = CH2_WARN_DIRECTORY_FULL;
    } else {
        // Bounded by the directory's own length and the caller's room.
        for (UINT32 i = 0; i < n; ++i) {
            RECORDCONTEXT2 header{};
            SetRecordContext(&header.sChartContext, pConfig->iChartId,
                             ch2_ReadLong(&rc.sChartContext));
            const ERRORCODE e = ch2_ReadMapHeader(&header, static_cast<SINT>(i),
                                                  &pDirectory->sMapHeader[pDirectory->iNumOfMaps]);
            if (gp_is_error(e)) return e;
            pDirectory->iNumOfMaps += 1;
            if (i + 1 < n && pDirectory->iNumOfMaps >= pDirectory->iMaxMaps) {
                result = CH2_WARN_DIRECTORY_FULL;
                break;
            }
        }
    }
    if (piCount) *piCount = pDirectory->iNumOfMaps;
    if (ch2_ChartPresence(pConfig->iChartId) == CH2_WARN_NO_CHART) return CH2_WARN_NO_CHART;
    return result;
}

ERRORCODE ch2_ReadMapHeader(RECORDCONTEXT2* pRecord, SINT iMapId, MAPHEADER2* pHeader) {
    if (GetRecordTypeAndLength(pRecord) != CH2_REC_MAP_HEADER) return CH2_ERR_NOT_MAP_HEADER;
    CHARTCONTEXT2* c = &pRecord->sChartContext;
    MAPHEADER2& h = *pHeader;
    h.iChartDeviceId = c->ChartId;
    h.iMapId = iMapId;
    h.iMaxScale = 0;
    h.usMapCode = static_cast<UINT16>(ch2_ReadWord(c));
    h.usMapType = static_cast<SINT16>(ch2_ReadWord(c));
    h.slLeftInMercatorMeters = static_cast<SLONG>(ch2_ReadLong(c));
    h.slBottomInMercatorMeters = static_cast<SLONG>(ch2_ReadLong(c));
    h.slRightInMercatorMeters = static_cast<SLONG>(ch2_ReadLong(c));
    h.slTopInMercatorMeters = static_cast<SLONG>(ch2_ReadLong(c));
    h.usMapTitle = static_cast<UINT16>(ch2_ReadWord(c));
    h.usMapNotes = static_cast<UINT16>(ch2_ReadWord(c));
    h.slResolutionX = resolution_pixels(static_cast<SLONG>(ch2_ReadLong(c)));
    h.slResolutionY = resolution_pixels(static_cast<SLONG>(ch2_ReadLong(c)));
    h.usIntendedUsage = static_cast<UINT16>(ch2_ReadWord(c));
    h.usUsageLimitations = static_cast<UINT16>(ch2_ReadWord(c));
    h.slRangeUpper = static_cast<SINT>(ch2_ReadLong(c));
    h.slRangeLower = static_cast<SINT>(ch2_ReadLong(c));
    h.ulAddressOfSpatialDataRecordForMap = ch2_ReadLong(c);
    h.ulAddrOfTheFirstMapLayerRec = ch2_ReadLong(c);
    h.fMaxField = CH2_DEFAULT_MAX_FIELD;
    h.fMinField = CH2_DEFAULT_MIN_FIELD;
    h.sEnvLim = CH2_ENV_LIMITS;
    derive_fields(&h);
    return GP_OK;
}

ERRORCODE ch2_CalcField(SLONG slA, SLONG slB, SINT iC, SINT iD, FLOAT* pfField) {
    if (std::llabs(static_cast<S64>(slA)) > kMaxNorthing ||
        std::llabs(static_cast<S64>(slB)) > kMaxNorthing) {
        *pfField = 0.0;
        return CH2_ERR_LATITUDE_RANGE;
    }
    const double d = std::fabs(merc_lat(slB) - merc_lat(slA)) * 57.29577951308 * 111136.2 /
                     std::exp2(static_cast<double>(iC) - iD);
    *pfField = ch2_single(d);
    return GP_OK;
}

ERRORCODE ch2_GetMapHeader(const MAPCONTEXT2* pMap, MAPHEADER2* pHeader) {
    *pHeader = pMap->sMapHeader;
    return GP_OK;
}

ERRORCODE ch2_SetMapHeader(MAPCONTEXT2* pMap, const MAPHEADER2* pHeader) {
    pMap->sMapHeader = *pHeader;
    return GP_OK;
}

ERRORCODE ch2_ClearMapHeader(MAPCONTEXT2* pMap) {
    std::memset(&pMap->sMapHeader, 0, sizeof pMap->sMapHeader);
    pMap->sMapHeader.iChartDeviceId = -1;
    pMap->sMapHeader.iMapId = -1;
    pMap->usNumberOfLayers = 0;
    pMap->usCurrentLayerNumber = 0;
    return GP_OK;
}
