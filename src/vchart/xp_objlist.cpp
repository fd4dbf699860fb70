// The object-information list: each feature the nearest-object search
// returns becomes a description of its own, or joins the open description
// of its master (a buoy, beacon, wreck ...) as a light, topmark or fog
// signal, with its attributes in compact form.
#include "vchart/xp_tables.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

enum OBJECT_TYPE : UCHAR { NONE = 0, MASTER_STARTS = 1, GROUP_OPEN = 2, SINGLE = 3 };

constexpr UINT16 kMasterCodes[22] = {12, 13, 14, 16,  15,  11, 6,  7,  9,  8,  5,
                                     40, 76, 19, 101, 131, 17, 94, 97, 72, 73, 159};
constexpr UINT16 kFogSignal = 56;
constexpr UINT16 kLight = 71;
constexpr UINT16 kTopmark = 143;
constexpr UINT16 kOtherSlave = 213;
constexpr UINT16 kMarsys = 103;
constexpr UCHAR kMarsysNotStored = 11;

XP_OBJ_DESCR& open_description(XP_OBJSLIST_CONTEXT* c) {
    return c->sObjsInfo.sObjDescr[std::clamp(c->sObjsInfo.iMaxLines, 0, XP_MAX_DESCRIPTIONS - 1)];
}

void close_description(XP_OBJSLIST_CONTEXT* c) {
    c->sObjsInfo.iMaxLines = std::min(c->sObjsInfo.iMaxLines + 1, XP_MAX_DESCRIPTIONS);
    xp_state().ucObjectType = NONE;
}

// The feature's object entry and attributes appended to the open description.
ERRORCODE store(const MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* c) {
    XP_OBJ_DESCR& d = open_description(c);
    FEATURECONTEXT2& f = c->sFeatureCtx;
    const XP_OBJECT_VALUE none{};
    ERRORCODE r = xp_store_attributes(&d, XP_KIND_OBJECT, f.sFeatureRecordInfo.ucS57Type, &none);
    if (r != GP_OK) return r;
    ATTRIBUTEINFO2& a = c->sAttributeInfo;
    // One reader call per attribute position: at most 64.
    for (SINT first = 1, n = 0; n <= 64; first = 0, ++n) {
        r = ch2_GetAttribute(map, &f, &a, first);
        if (r == CH2_WARN_END_OF_ATTRIBUTES) return GP_OK;
        if (r == CH2_WARN_VALUE_UNKNOWN || r == CH2_WARN_VALUE_NOT_AVAILABLE) continue;
        if (gp_is_error(r)) return r;
        r = xp_load_attributes(&d, &a, r);
        if (r != GP_OK) return r;
    }
    return GP_OK;
}

} // namespace

void xp_reset_objectinfo_list(XP_OBJSLIST_CONTEXT* pContext) {
    XP_OBJSLIST_INFO& l = pContext->sObjsInfo;
    xp_state().ucObjectType = NONE;
    l.iMaxLines = 0;
    l.iMaxLength = 0;
    for (SINT i = 0; i < XP_MAX_DESCRIPTIONS; ++i) {
        l.sObjDescr[i].iMaxLines = 0;
        l.sObjDescr[i].ucAbrChr[0] = 0;
        l.sObjDescr[i].sMasterRelationInfo = XP_MASTER_RELATION_INFO{};
        l.sPointLayerData[i].isValidGroup = 1;
        l.sPointLayerData[i].ucNoOfObjectsInGroup = 0;
    }
}

SINT xp_SearchMasterObjectInList(UINT16 usCode) {
    return std::find(std::begin(kMasterCodes), std::end(kMasterCodes), usCode) !=
                   std::end(kMasterCodes)
               ? 1
               : 0;
}

SINT xp_SearchSlaveObjectInList(UINT16 usCode) {
    return usCode == kFogSignal || usCode == kLight || usCode == kTopmark || usCode == kOtherSlave
               ? 1
               : 0;
}

ERRORCODE xp_store_attributes(XP_OBJ_DESCR* pDescr, XP_OBJECT_TYPE ucKind, XP_OBJECT_CODE usCode,
                              const XP_OBJECT_VALUE* pValue) {
    XP_OBJ_DESCR& d = *pDescr;
    d.iMaxLines = std::clamp(d.iMaxLines, 0, XP_MAX_ENTRIES);
    if (d.iMaxLines >= XP_MAX_ENTRIES) return XP_WARN_DESCRIPTION_FULL;
    d.ucObjType[d.iMaxLines] = ucKind;
    d.uiObjCode[d.iMaxLines] = usCode;
    d.unObjValue[d.iMaxLines] = *pValue;
    d.iMaxLines += 1;
    return GP_OK;
}

ERRORCODE xp_load_attributes(XP_OBJ_DESCR* pDescr, const ATTRIBUTEINFO2* pInfo, ERRORCODE result) {
    if (result != GP_OK) return GP_OK;
    const ATTRIBUTEINFO2& a = *pInfo;
    const SINT used = std::clamp(pDescr->iMaxLines, 0, XP_MAX_ENTRIES);
    if (used >= XP_MAX_ENTRIES) return XP_WARN_DESCRIPTION_FULL;
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = a.ucAttributeType;
    XP_OBJECT_TYPE kind = XP_KIND_ATTRIBUTE;
    const auto& in = a.uAttributeValue;
    auto& out = v.unAttributeValue;
    switch (a.ucAttributeType) {
    case CH2_ATTR_ENUM:
        if (a.usAttributeCode == kMarsys && in.ucEnum == kMarsysNotStored) return GP_OK;
        out.ucEnum = in.ucEnum;
        break;
    case CH2_ATTR_LIST: {
        if (used + in.sList.iNoInList > XP_MAX_ENTRIES - 1) return XP_WARN_DESCRIPTION_FULL;
        // The reader keeps at most 15 values; so does the description.
        const SINT n = std::clamp(in.sList.iNoInList, 0, XP_LIST_ROOM);
        out.sList.iNoInList = n;
        std::memcpy(out.sList.ucAttributeListValue, in.sList.ucAttributeListValue,
                    static_cast<size_t>(n));
        break;
    }
    case CH2_ATTR_FLOAT:
        out.fFloat = in.fFloat;
        kind = static_cast<XP_OBJECT_TYPE>(((a.ucUnitOfMeasure & 0x0F) << 4) | XP_KIND_ATTRIBUTE);
        break;
    case CH2_ATTR_SIGNED:
    case CH2_ATTR_UNSIGNED:
    case CH2_ATTR_TEXT:
        out.ulUnsignedInteger = in.ulUnsignedInteger;
        break;
    case CH2_ATTR_STRING: {
        // 14 characters and a terminator; the count says what was kept.
        const SINT stored =
            static_cast<SINT>(strnlen(in.sString.cString, sizeof in.sString.cString));
        const SINT n =
            std::clamp(std::min(in.sString.iNoOfCharsInString, stored), 0, XP_STRING_ROOM - 1);
        std::memcpy(out.sString.cString, in.sString.cString, static_cast<size_t>(n));
        out.sString.cString[n] = 0;
        out.sString.iNoOfCharsInString = n;
        break;
    }
    default:
        return GP_OK; // words, display control: not stored
    }
    return xp_store_attributes(pDescr, kind, a.usAttributeCode, &v);
}

ERRORCODE xp_store_object_info(const MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pContext) {
    return store(pMap, pContext);
}

ERRORCODE xp_load_single_object_info(const MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pContext) {
    const ERRORCODE r = store(pMap, pContext);
    if (gp_is_error(r)) return r;
    close_description(pContext);
    return r;
}

ERRORCODE xp_load_masterslave_object_info(const MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pContext,
                                          SINT iKind) {
    (void)iKind;
    XP_STATE& s = xp_state();
    const SINT n = std::clamp(pContext->sObjsInfo.iMaxLines, 0, XP_MAX_DESCRIPTIONS - 1);
    XP_OBJ_DESCR& d = pContext->sObjsInfo.sObjDescr[n];
    XP_MASTER_RELATION_INFO& m = d.sMasterRelationInfo;
    XP_POINT_LAYER_DATA& p = pContext->sObjsInfo.sPointLayerData[n];
    const UINT16 code = pContext->sFeatureCtx.sFeatureRecordInfo.ucS57Type;
    bool stored = false;
    ERRORCODE r = GP_OK;
    if (s.ucObjectType == MASTER_STARTS) {
        m.isMaster = 1;
        r = store(pMap, pContext);
        stored = true;
    } else {
        if (!xp_SearchSlaveObjectInList(code)) {
            close_description(pContext);
            return CH2_WARN_END_OF_FEATURES;
        }
        UCHAR* flag = code == kLight       ? &m.isLightPresent
                      : code == kTopmark   ? &m.isTopMarkPresent
                      : code == kFogSignal ? &m.isFogSignalPresent
                                           : nullptr;
        if (flag != nullptr && *flag) {
            p.isValidGroup = 0; // a second one of a kind is not stored
        } else {
            if (flag != nullptr) *flag = 1;
            m.ucNoofSlaves += 1;
            r = store(pMap, pContext);
            stored = true;
        }
    }
    if (gp_is_error(r)) return r;
    if (!pContext->sFeatureCtx.sFeatureRecordInfo.bGroupFlag) {
        close_description(pContext);
    } else {
        s.ucObjectType = GROUP_OPEN;
        if (stored) p.ucNoOfObjectsInGroup += 1;
    }
    return r;
}

ERRORCODE xp_load_object_info(const MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pContext, SINT iKind) {
    XP_STATE& s = xp_state();
    XP_OBJSLIST_INFO& l = pContext->sObjsInfo;
    // A closing group makes this feature start afresh: at most once.
    ERRORCODE r = GP_OK;
    for (SINT round = 0; round < 2; ++round) {
        if (l.iMaxLines >= XP_MAX_DESCRIPTIONS) {
            s.ucObjectType = NONE;
            return GP_OK;
        }
        if (s.ucObjectType == NONE)
            s.ucObjectType =
                xp_SearchMasterObjectInList(pContext->sFeatureCtx.sFeatureRecordInfo.ucS57Type)
                    ? MASTER_STARTS
                    : SINGLE;
        r = s.ucObjectType == SINGLE ? xp_load_single_object_info(pMap, pContext)
                                     : xp_load_masterslave_object_info(pMap, pContext, iKind);
        if (r != CH2_WARN_END_OF_FEATURES) break;
    }
    if (r == XP_WARN_DESCRIPTION_FULL || gp_is_error(r)) {
        // The feature ends here: its description keeps what it holds and
        // is closed, and the next feature starts afresh.
        if (s.ucObjectType != NONE && l.sObjDescr[l.iMaxLines].iMaxLines > 0)
            close_description(pContext);
        s.ucObjectType = NONE;
    }
    return r;
}
