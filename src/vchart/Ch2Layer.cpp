// Layers of a map, the layer on/off mask and the S-57 table lookups.
#include "vchart/Gp2Chart.h"
#include "vchart/ch2_internal.h"
#include "vchart/ch2_tables.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Lower limits at or above this are "unknown".
constexpr SLONG kUnknownLimit = 0x7FFFFFFE;
constexpr SINT kNoDepth = 0x7FFFFFFE;
constexpr UCHAR kDepthAreaLayer = 38;
constexpr UINT32 kLayerRecordFixed = 19;
constexpr UINT32 kPresenceEntry = 9;

// Layer names by code; the types a name is given for.
struct LAYER_NAME {
    UCHAR id;
    const char* types; // 'p', 'l', 'a', 'o'
    const char* name[4];
};

constexpr LAYER_NAME kLayerNames[] = {
    {0, "plao", {"ILLEGAL Point", "ILLEGAL Line", "ILLEGAL Area", "ILLEGAL Other"}},
    {4, "a", {"Address Area"}},
    {8, "la", {"Admin Area"}},
    {12, "pla", {"Anchorage Area"}},
    {16, "p", {"Annotation"}},
    {20, "pa", {"Buildings"}},
    {24, "la", {"Cables"}},
    {28, "p", {"Control Point"}},
    {32, "pla", {"Cultural Feature"}},
    {36, "la", {"Depth"}},
    {40, "a", {"ENCtrf"}},
    {44, "la", {"Ferry Way"}},
    {48, "pla", {"Fish Area"}},
    {52, "o", {"Group"}},
    {56, "a", {"Lake"}},
    {60, "pla", {"Land"}},
    {64, "pla", {"Landmark"}},
    {68, "pla", {"Magnetic Anomalies"}},
    {72, "o", {"Manoeuvre"}},
    {76, "a", {"Metadata"}},
    {80, "pa", {"Military areas"}},
    {84, "pla", {"Nature of seabed"}},
    {88, "pla", {"Navaids"}},
    {92, "pla", {"Obstruction"}},
    {96, "pla", {"Offshore struct."}},
    {100, "pla", {"Pipeline"}},
    {104, "pla", {"Port"}},
    {108, "l", {"Railway"}},
    {112, "pl", {"Relief"}},
    {116, "la", {"Restricted Area"}},
    {120, "l", {"Road"}},
    {124, "p", {"Rocks"}},
    {128, "pa", {"Services"}},
    {132, "p", {"Settlement"}},
    {136, "pla", {"Shore line construction"}},
    {140, "p", {"Spot Sounding"}},
    {144, "pla", {"Tides and Current"}},
    {148, "pla", {"Track Routes"}},
    {152, "p", {"Transportation"}},
    {156, "a", {"Unsurveyed Areas"}},
    {160, "pla", {"Various"}},
    {164, "pla", {"Vegetation"}},
    {168, "pa", {"Waste Area"}},
    {172, "pla", {"Water Lines"}},
    {176, "pa", {"Wrecks"}},
    {180, "a", {"Swept Area"}},
};

// The name of a layer code: one per identifier, the illegal layers one per
// type; "" for a type the identifier is not named for.
const char* layer_name(UCHAR code) {
    const UCHAR id = code & 0xFC;
    const char type = "plao"[code & 3];
    for (const LAYER_NAME& l : kLayerNames) {
        if (l.id != id) continue;
        if (std::strchr(l.types, type) == nullptr) return "";
        return id == 0 ? l.name[code & 3] : l.name[0];
    }
    return "";
}

bool is_depth_layer(UCHAR code) {
    const UCHAR id = code & 0xFC;
    return id == 36 || id == 112 || id == 140 || id == 180;
}

UCHAR unit_of_header(UINT16 header) {
    switch ((header & CH2_HDR_DEPTH_UNIT_MASK) >> CH2_HDR_DEPTH_UNIT_SHIFT) {
    case 0:
        return CH2_UNIT_METRES;
    case 1:
        return CH2_UNIT_FEET;
    case 2:
        return CH2_UNIT_FATHOMS;
    default:
        return 0;
    }
}

SINT outcode(const MAPCONTEXT2* map, SLONG x, SLONG y) {
    const POINT& lb = map->sMapView.sLeftBottomInMM;
    const POINT& rt = map->sMapView.sRightTopInMM;
    return ch2_outcode_in_metres(x, y, lb.x, lb.y, rt.x, rt.y);
}

} // namespace

SINT ch2_CheckPointAgainstRect(SLONG x, SLONG y, SLONG left, SLONG bottom, SLONG right, SLONG top) {
    SINT code = 0;
    if (y > top) code |= 1;
    if (y < bottom) code |= 2;
    if (x > right) code |= 4;
    if (x < left) code |= 8;
    return code;
}

SINT ch2_outcode_in_metres(SLONG slX, SLONG slY, SLONG slLeft, SLONG slBottom, SLONG slRight,
                           SLONG slTop) {
    if (slRight < slLeft)
        return ch2_CheckPointAgainstRect(nv_AllAround(slX), slY, nv_AllAround(slLeft), slBottom,
                                         nv_AllAround(slRight), slTop);
    return ch2_CheckPointAgainstRect(slX, slY, slLeft, slBottom, slRight, slTop);
}

SINT ch2_boxes_in_metres(const SLONG* pBox, const SLONG* pRect) {
    const SINT a = ch2_outcode_in_metres(pBox[0], pBox[1], pRect[0], pRect[1], pRect[2], pRect[3]);
    const SINT b = ch2_outcode_in_metres(pBox[2], pBox[3], pRect[0], pRect[1], pRect[2], pRect[3]);
    if ((a | b) == 0) return 2;
    if ((a & b) != 0) return pBox[2] < pBox[0] ? 1 : 0;
    return 1;
}

SINT ch2_box_outcodes_in_metres(const MAPCONTEXT2* pMap, SLONG slWest, SLONG slSouth, SLONG slEast,
                                SLONG slNorth, SINT* piSecond) {
    *piSecond = outcode(pMap, slEast, slNorth);
    return outcode(pMap, slWest, slSouth);
}

BOOL ch2_point_in_view_metres(const MAPCONTEXT2* pMap, SLONG slX, SLONG slY) {
    return outcode(pMap, slX, slY) == 0 ? TRUE : FALSE;
}

ERRORCODE ch2_SetAllLayersOn(MAPCONTEXT2* pMap) {
    for (UINT32& w : pMap->ulLayerOnOffFlags)
        w = 0xFFFFFFFFu;
    return GP_OK;
}

ERRORCODE ch2_SetAllLayersOff(MAPCONTEXT2* pMap) {
    for (UINT32& w : pMap->ulLayerOnOffFlags)
        w = 0;
    return GP_OK;
}

ERRORCODE ch2_SetLayerOn(MAPCONTEXT2* pMap, UCHAR ucLayerCode) {
    pMap->ulLayerOnOffFlags[ucLayerCode / 32] |= 1u << (ucLayerCode % 32);
    return GP_OK;
}

ERRORCODE ch2_SetLayerOff(MAPCONTEXT2* pMap, UCHAR ucLayerCode) {
    pMap->ulLayerOnOffFlags[ucLayerCode / 32] &= ~(1u << (ucLayerCode % 32));
    return GP_OK;
}

BOOL ch2_IsLayerOn(const MAPCONTEXT2* pMap, UCHAR ucLayerCode) {
    return (pMap->ulLayerOnOffFlags[ucLayerCode / 32] >> (ucLayerCode % 32)) & 1u ? TRUE : FALSE;
}

ERRORCODE ch2_CopyLayerOnOffFlags(MAPCONTEXT2* pDest, const MAPCONTEXT2* pSource) {
    std::memcpy(pDest->ulLayerOnOffFlags, pSource->ulLayerOnOffFlags,
                sizeof pDest->ulLayerOnOffFlags);
    return GP_OK;
}

ERRORCODE ch2_CountLayers(MAPCONTEXT2* pMap) {
    pMap->usCurrentLayerNumber = 0;
    pMap->usNumberOfLayers = 0;
    for (SINT& d : pMap->slDepthValuesList)
        d = kNoDepth;
    RECORDCONTEXT2* rc = &pMap->sRecordContext;
    SetRecordContext(&rc->sChartContext, pMap->sMapHeader.iChartDeviceId,
                     pMap->sMapHeader.ulAddrOfTheFirstMapLayerRec);
    SetRecordReadingType(&rc->sChartContext, 2);
    SINT type = GetRecordTypeAndLength(rc);
    if (type == CH2_REC_LINK) return CH2_WARN_END_OF_LAYERS;
    SINT last = kNoDepth;
    bool unknown_seen = false;
    auto push = [pMap](SINT v) {
        for (SINT i = 3; i > 0; --i)
            pMap->slDepthValuesList[i] = pMap->slDepthValuesList[i - 1];
        pMap->slDepthValuesList[0] = v;
    };
    CHAIN_GUARD guard(rc->sChartContext.ChartId);
    while (type == CH2_REC_LAYER && guard.step(rc->ulRecordAddress)) {
        CHARTCONTEXT2* c = &rc->sChartContext;
        const UCHAR code = static_cast<UCHAR>(ch2_ReadByte(c));
        MoveRecordPointer(c, 10);
        const SLONG lower = static_cast<SLONG>(ch2_ReadLong(c));
        const SLONG upper = static_cast<SLONG>(ch2_ReadLong(c));
        pMap->usNumberOfLayers += 1;
        if (code == kDepthAreaLayer && !(lower == 0 && upper == 0)) {
            if (lower >= kUnknownLimit) {
                if (!unknown_seen) {
                    push(0);
                    last = 0;
                    unknown_seen = true;
                }
            } else {
                double metres = lower;
                switch (unit_of_header(rc->usRecordType)) {
                case CH2_UNIT_FEET:
                    metres = nv_FeetMeters(lower, TRUE);
                    break;
                case CH2_UNIT_FATHOMS:
                    metres = nv_FathomsMeters(lower, TRUE);
                    break;
                default:
                    break;
                }
                // A value from the card converted from fathoms can pass
                // the range of an int.
                const SINT v = ch2_saturate(metres);
                if (v != last) {
                    push(v);
                    last = v;
                }
            }
        }
        type = GetNextRecordTypeAndLength(rc);
    }
    return GP_OK;
}

ERRORCODE ch2_GetLayer(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, SINT iFirst) {
    if (iFirst == 1) {
        pMap->ulAddrOfTheNextMapLayerRec = pMap->sMapHeader.ulAddrOfTheFirstMapLayerRec;
        pMap->usCurrentLayerNumber = 1;
        pLayer->iCurrentDepthLayerNumber = 0;
        ch2_walk_reset(&pMap->sLayerWalk);
    } else {
        pMap->usCurrentLayerNumber += 1;
    }
    RECORDCONTEXT2* rc = &pMap->sRecordContext;
    CHARTCONTEXT2* c = &rc->sChartContext;
    CHAIN_GUARD guard(pMap->sMapHeader.iChartDeviceId, &pMap->sLayerWalk);
    while (guard.step(pMap->ulAddrOfTheNextMapLayerRec)) {
        SetRecordContext(c, pMap->sMapHeader.iChartDeviceId, pMap->ulAddrOfTheNextMapLayerRec);
        SetRecordReadingType(c, 2);
        const SINT type = GetRecordTypeAndLength(rc);
        if (type == CH2_REC_LINK) return CH2_WARN_END_OF_LAYERS;
        if (type == CH2_REC_SPATIAL_GROUP) {
            SLONG box[4];
            for (SLONG& v : box)
                v = static_cast<SLONG>(ch2_ReadLong(c));
            const UINT32 skip = ch2_ReadLong(c);
            SINT second = 0;
            const SINT first =
                ch2_box_outcodes_in_metres(pMap, box[0], box[1], box[2], box[3], &second);
            pMap->ulAddrOfTheNextMapLayerRec =
                (first & second) != 0 ? skip : rc->ulNextRecordAddress;
            continue;
        }
        LAYERCONTEXT2& l = *pLayer;
        MAPLAYER2& m = l.sLayerInformation;
        m.ucLayerCode = static_cast<UCHAR>(ch2_ReadByte(c));
        l.ucUnitOfMeasure = is_depth_layer(m.ucLayerCode) ? unit_of_header(rc->usRecordType) : 0;
        l.iCurrentDepthLayerNumber = m.ucLayerCode == kDepthAreaLayer
                                         ? static_cast<UINT16>(l.iCurrentDepthLayerNumber + 1)
                                         : 0;
        m.usLayerDescription = static_cast<UINT16>(ch2_ReadWord(c));
        m.ulAddressOfFirstFeatureRecord = ch2_ReadLong(c);
        m.ulAddressOfSpatialDataRecordOrCategoryOfAnnotation = ch2_ReadLong(c);
        m.slLimitLower = static_cast<SLONG>(ch2_ReadLong(c));
        m.slLimitUpper = static_cast<SLONG>(ch2_ReadLong(c));
        m.dLimitLower = m.slLimitLower * 0.1;
        m.dLimitUpper = m.slLimitUpper * 0.1;
        std::memset(m.sAttributesPresentMask, 0, sizeof m.sAttributesPresentMask);
        // Whole entries only: a record whose length is not a multiple leaves
        // the last bytes unread.
        if (rc->ulRecordLength >= kLayerRecordFixed) {
            for (UINT32 n = (rc->ulRecordLength - kLayerRecordFixed) / kPresenceEntry; n > 0; --n) {
                const UCHAR object = static_cast<UCHAR>(ch2_ReadByte(c));
                m.sAttributesPresentMask[object].ulAttributeBitMask1 = ch2_ReadLong(c);
                m.sAttributesPresentMask[object].ulAttributeBitMask2 = ch2_ReadLong(c);
            }
        }
        pMap->ulAddrOfTheNextMapLayerRec = rc->ulNextRecordAddress;
        l.usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
        ch2_walk_reset(&l.sFeatureWalk);
        if (type == CH2_REC_LAYER) return GP_OK;
    }
    return CH2_WARN_END_OF_LAYERS;
}

UCHAR ch2_GetLayerTypeFromLayerCode(UCHAR ucLayerCode) {
    return ucLayerCode & 3;
}

UCHAR ch2_GetLayerIDFromLayerCode(UCHAR ucLayerCode) {
    return ucLayerCode & 0xFC;
}

const char* ch2_GetLayerTextDescription(UCHAR ucLayerCode) {
    return layer_name(ucLayerCode);
}

const S57CODE2* ch2_GetS57CodeTextPointer(UCHAR ucS57Code) {
    return &sglS57CodeTranslationTable[ucS57Code];
}

SINT ch2_PositionOfAttributeInList(UCHAR ucS57Code, UINT16 usAttributeCode) {
    const UINT16* list = sglS57CodeTranslationTable[ucS57Code].usAttributes;
    for (SINT i = 0; i < 64 && list[i] != 0; ++i)
        if (list[i] == usAttributeCode) return i;
    return -1;
}

UINT16 ch2_AttributeAtPositionForS57(UCHAR ucS57Code, SINT iPosition) {
    if (iPosition < 0 || iPosition > 63) return 0;
    return sglS57CodeTranslationTable[ucS57Code].usAttributes[iPosition];
}

const ATTRIBUTEENCODING2* ch2_attribute_entry(UINT16 usCode) {
    if (usCode <= 1) return &sglAttributeEncodingTable[usCode];
    // Asked for every attribute read: each code's first entry among rows
    // 2..257, indexed once rather than searched each time.
    static const std::vector<SINT16> first = [] {
        UINT16 top = 0;
        for (SINT i = 2; i <= 257; ++i)
            top = std::max(top, sglAttributeEncodingTable[i].usAttributeCode);
        std::vector<SINT16> v(static_cast<size_t>(top) + 1, -1);
        for (SINT i = 257; i >= 2; --i)
            v[sglAttributeEncodingTable[i].usAttributeCode] = static_cast<SINT16>(i);
        return v;
    }();
    if (usCode >= first.size() || first[usCode] < 0) return nullptr;
    return &sglAttributeEncodingTable[first[usCode]];
}

char ch2_GetAttributeStorageType(UINT16 usAttributeCode) {
    const ATTRIBUTEENCODING2* e = ch2_attribute_entry(usAttributeCode);
    return e != nullptr ? e->cStorageType : 0;
}

SINT ch2_GetAttributeDetailsFromAttributeCode(UINT16 usAttributeCode, UINT16* pusDivisor,
                                              UCHAR* pucDetails) {
    const ATTRIBUTEENCODING2* e = ch2_attribute_entry(usAttributeCode);
    if (e == nullptr) return -1;
    *pusDivisor = e->usTextIndexOrDivisor;
    pucDetails[0] = e->ucUnit;
    pucDetails[1] = e->ucClass;
    return 0;
}

const char* ch2_GetAttributeCodeTextPointer(UINT16 usAttributeCode) {
    const ATTRIBUTEENCODING2* e = ch2_attribute_entry(usAttributeCode);
    return e != nullptr ? e->cAcronym : nullptr;
}

const char* ch2_GetAttributeTextDescription(UINT16 usAttributeCode) {
    return ch2_GetAttributeCodeTextPointer(usAttributeCode);
}

const char* ch2_GetAttributeEnumText(UINT16 usAttributeCode, UINT16 usValue) {
    const ATTRIBUTEENCODING2* e = ch2_attribute_entry(usAttributeCode);
    if (e == nullptr || e->usTextIndexOrDivisor == 0 ||
        (e->cStorageType != 'L' && e->cStorageType != 'E'))
        return nullptr;
    if (usValue == 254) return cglSystemTextResourcesEnglish[CH2_TEXT_NOT_AVAILABLE];
    if (usValue > 254) return cglSystemTextResourcesEnglish[CH2_TEXT_UNKNOWN];
    if (usValue == 0) return nullptr;
    // Only the attribute's own texts: a value beyond them would name
    // another attribute's value, or lie past the table.
    const SINT index = e->usTextIndexOrDivisor + usValue - 1;
    if (usValue > e->usTextRun || index >= CH2_TEXT_UNKNOWN_CODE)
        return cglSystemTextResourcesEnglish[CH2_TEXT_UNKNOWN_CODE];
    return cglSystemTextResourcesEnglish[index];
}
