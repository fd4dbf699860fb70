// Feature attributes: presence masks to positions, the stored encodings and
// the walks over a feature's attribute block.
#include "vchart/Gp2Chart.h"
#include "vchart/ch2_internal.h"
#include "vchart/ch2_tables.h"

#include <algorithm>

namespace {

// A text value keeps at most this many characters and a terminator; a list
// at most this many values. Longer values are stepped over whole.
constexpr SINT kTextKept = 14;
constexpr SINT kListKept = 15;
constexpr UCHAR kUnknownCount = 255;
constexpr UCHAR kNotAvailableCount = 254;
constexpr UCHAR kRepeatEntry = 0xFF;
constexpr SINT kMaxDisplayEntries = 16;

bool present(const ATTRIBUTESPRESENT2& m, SINT p) {
    if (p < 32) return ((m.ulAttributeBitMask1 >> (31 - p)) & 1u) != 0;
    return ((m.ulAttributeBitMask2 >> (63 - p)) & 1u) != 0;
}

// Display-control entries of a feature: one per zoom level of its range;
// the first is always stored, so a range that is empty or reversed still
// holds one.
SINT display_entries(const FEATURECONTEXT2* f) {
    const SINT n = f->sFeatureRecordInfo.cMaxZoomLevel - f->sFeatureRecordInfo.cMinZoomLevel + 1;
    return std::clamp(n, 1, kMaxDisplayEntries);
}

ERRORCODE marker(UINT32 v, UINT32 unknown, UINT32 not_available) {
    if (v == unknown) return CH2_WARN_VALUE_UNKNOWN;
    if (v == not_available) return CH2_WARN_VALUE_NOT_AVAILABLE;
    return GP_OK;
}

// A count byte and its bytes: the count's markers read nothing.
ERRORCODE counted(CHARTCONTEXT2* c, SINT keep, SINT* count, UCHAR* out, bool terminate) {
    const UCHAR n = static_cast<UCHAR>(ch2_ReadByte(c));
    *count = n;
    if (n == kUnknownCount) return CH2_WARN_VALUE_UNKNOWN;
    if (n == kNotAvailableCount) return CH2_WARN_VALUE_NOT_AVAILABLE;
    const SINT kept = std::min<SINT>(n, keep);
    for (SINT i = 0; i < n; ++i) {
        const UCHAR b = static_cast<UCHAR>(ch2_ReadByte(c));
        if (i < kept) out[i] = b;
    }
    if (terminate) out[kept] = 0;
    *count = kept;
    return GP_OK;
}

void read_display_entry(CHARTCONTEXT2* c, UCHAR first, ATTRIBUTEDSPCNT2* e) {
    e->ucDirectionAlignmentAndJustification = first;
    e->iSymbolSizeAndRotation = ch2_ReadWord(c);
    e->cOffsetX = static_cast<SCHAR>(ch2_ReadByte(c));
    e->cOffsetY = static_cast<SCHAR>(ch2_ReadByte(c));
}

ERRORCODE display_control(CHARTCONTEXT2* c, const FEATURECONTEXT2* f, ATTRIBUTEINFO2* info) {
    auto& d = info->uAttributeValue.sDisplayControl;
    const SINT n = display_entries(f);
    d.iNoInDisplayControl = n;
    for (SINT i = 0; i < n; ++i) {
        const UCHAR b = static_cast<UCHAR>(ch2_ReadByte(c));
        if (i > 0 && b == kRepeatEntry)
            d.sForZoomLevel[i] = d.sForZoomLevel[i - 1];
        else
            read_display_entry(c, b, &d.sForZoomLevel[i]);
    }
    return GP_OK;
}

// Steps over a stored value by its letter; false for a letter whose size
// is not known.
bool step_over(CHARTCONTEXT2* c, char letter, const FEATURECONTEXT2* f) {
    switch (letter) {
    case 'A':
    case 'L':
    case 'S': {
        const UCHAR n = static_cast<UCHAR>(ch2_ReadByte(c));
        if (n != kUnknownCount && n != kNotAvailableCount) MoveRecordPointer(c, n);
        return true;
    }
    case 'D':
        MoveRecordPointer(c, 5);
        for (SINT i = 1; i < display_entries(f); ++i)
            if (ch2_ReadByte(c) != kRepeatEntry) MoveRecordPointer(c, 4);
        return true;
    case 'E':
        MoveRecordPointer(c, 1);
        return true;
    case 'I':
    case 'K':
    case 'M':
    case 'P':
        MoveRecordPointer(c, 4);
        return true;
    case 'B':
    case 'G':
    case 'H':
    case 'J':
    case 'N':
    case 'O':
    case 'T':
        MoveRecordPointer(c, 2);
        return true;
    default:
        return false;
    }
}

} // namespace

ERRORCODE GetAttributeIntoAttributeInfo(CHARTCONTEXT2* pCursor, const FEATURECONTEXT2* pFeature,
                                        UINT16 usAttributeCode, ATTRIBUTEINFO2* pInfo) {
    pInfo->ucAttributeType = CH2_ATTR_NONE;
    pInfo->uAttributeValue.ulUnsignedInteger = 0;
    if (usAttributeCode == 0) {
        pInfo->usAttributeCode = 0;
        return CH2_ERR_ATTRIBUTE_STORAGE;
    }
    pInfo->usAttributeCode = usAttributeCode;
    const ATTRIBUTEENCODING2* e = ch2_attribute_entry(usAttributeCode);
    if (e == nullptr) return CH2_ERR_ATTRIBUTE_CODE;
    pInfo->ucUnitOfMeasure = e->ucUnit;
    if (pFeature->ucUnitOfMeasure != 0 && e->ucUnit == CH2_UNIT_METRES)
        pInfo->ucUnitOfMeasure = pFeature->ucUnitOfMeasure;
    const UINT32 divisor = e->usTextIndexOrDivisor;
    auto& v = pInfo->uAttributeValue;
    CHARTCONTEXT2* c = pCursor;
    auto as_float = [&](double x, ERRORCODE r) {
        pInfo->ucAttributeType = CH2_ATTR_FLOAT;
        if (r == GP_OK) v.fFloat = ch2_single(divisor != 0 ? x / divisor : x);
        return r;
    };
    auto as_signed = [&](S64 x, ERRORCODE r) {
        pInfo->ucAttributeType = CH2_ATTR_SIGNED;
        if (r == GP_OK) v.slSignedInteger = static_cast<SLONG>(divisor != 0 ? x / divisor : x);
        return r;
    };
    auto as_unsigned = [&](U64 x, ERRORCODE r) {
        pInfo->ucAttributeType = CH2_ATTR_UNSIGNED;
        if (r == GP_OK) v.ulUnsignedInteger = static_cast<ULONG>(divisor != 0 ? x / divisor : x);
        return r;
    };
    switch (e->cStorageType) {
    case 'A':
    case 'S':
        pInfo->ucAttributeType = CH2_ATTR_STRING;
        return counted(c, kTextKept, &v.sString.iNoOfCharsInString,
                       reinterpret_cast<UCHAR*>(v.sString.cString), true);
    case 'L':
        pInfo->ucAttributeType = CH2_ATTR_LIST;
        return counted(c, kListKept, &v.sList.iNoInList, v.sList.ucAttributeListValue, false);
    case 'E': {
        pInfo->ucAttributeType = CH2_ATTR_ENUM;
        v.ucEnum = static_cast<UCHAR>(ch2_ReadByte(c));
        return marker(v.ucEnum, 255, 254);
    }
    case 'G':
    case 'B':
    case 'T': {
        pInfo->ucAttributeType = e->cStorageType == 'G' ? CH2_ATTR_RESOURCE : CH2_ATTR_TEXT;
        v.ulResourceId = static_cast<ULONG>(ch2_ReadWord(c));
        return marker(v.ulResourceId, 1, 2);
    }
    case 'H': {
        const UINT32 w = static_cast<UINT32>(ch2_ReadWord(c));
        return as_float(static_cast<SINT16>(w), marker(w, 0x7FFF, 0x7FFE));
    }
    case 'J': {
        const UINT32 w = static_cast<UINT32>(ch2_ReadWord(c));
        return as_float(w, marker(w, 0xFFFF, 0xFFFE));
    }
    case 'K': {
        const UINT32 l = ch2_ReadLong(c);
        return as_float(l, marker(l, 0xFFFFFFFFu, 0xFFFFFFFEu));
    }
    case 'M': {
        const UINT32 l = ch2_ReadLong(c);
        return as_float(static_cast<SLONG>(l), marker(l, 0x7FFFFFFF, 0x7FFFFFFE));
    }
    case 'I': {
        const UINT32 l = ch2_ReadLong(c);
        return as_signed(static_cast<SLONG>(l), marker(l, 0x7FFFFFFF, 0x7FFFFFFE));
    }
    case 'N':
        return as_signed(static_cast<UINT32>(ch2_ReadWord(c)), GP_OK);
    case 'O': {
        const UINT32 w = static_cast<UINT32>(ch2_ReadWord(c));
        return as_unsigned(w, marker(w, 0xFFFF, 0xFFFE));
    }
    case 'P': {
        const UINT32 l = ch2_ReadLong(c);
        return as_unsigned(l, marker(l, 0xFFFFFFFFu, 0xFFFFFFFEu));
    }
    case 'D':
        pInfo->ucAttributeType = CH2_ATTR_DISPLAY_CONTROL;
        return display_control(c, pFeature, pInfo);
    default:
        return CH2_ERR_ATTRIBUTE_STORAGE;
    }
}

ERRORCODE ch2_GetAttribute(const MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature,
                           ATTRIBUTEINFO2* pInfo, SINT iFirst) {
    pInfo->usAttributeCode = 0;
    pInfo->ucAttributeType = CH2_ATTR_NONE;
    if (iFirst == 1) {
        pFeature->ulAddressOfNextAttribute = pFeature->ulAddressOfStartOfAttributes;
        pFeature->slCurrentAttributePosition = -1;
    }
    SINT p = std::max<SLONG>(pFeature->slCurrentAttributePosition + 1, 0);
    while (p < 64 && !present(pFeature->sAttributesPresentMask, p))
        ++p;
    if (p >= 64) return CH2_WARN_END_OF_ATTRIBUTES;
    const UINT16 code = ch2_AttributeAtPositionForS57(pFeature->sFeatureRecordInfo.ucS57Type, p);
    if (code == 0) {
        pFeature->slCurrentAttributePosition = p;
        return CH2_ERR_ATTRIBUTE_POSITION;
    }
    CHARTCONTEXT2 c;
    SetRecordContext(&c, pMap->sRecordContext.sChartContext.ChartId,
                     pFeature->ulAddressOfNextAttribute);
    SetRecordReadingType(&c, 3);
    const ERRORCODE r = GetAttributeIntoAttributeInfo(&c, pFeature, code, pInfo);
    pFeature->slCurrentAttributePosition = p;
    pFeature->ulAddressOfNextAttribute = c.Address;
    return r;
}

ERRORCODE ch2_GetSpecificAttribute(const MAPCONTEXT2* pMap, const FEATURECONTEXT2* pFeature,
                                   ATTRIBUTEINFO2* pInfo, UINT16 usAttributeCode) {
    pInfo->usAttributeCode = 0;
    pInfo->ucAttributeType = CH2_ATTR_NONE;
    if (pFeature->usLengthOfAttributeData == 0) return CH2_WARN_NO_ATTRIBUTES;
    const UCHAR object = pFeature->sFeatureRecordInfo.ucS57Type;
    const SINT wanted = ch2_PositionOfAttributeInList(object, usAttributeCode);
    if (wanted < 0 || !present(pFeature->sAttributesPresentMask, wanted))
        return CH2_WARN_ATTRIBUTE_ABSENT;
    CHARTCONTEXT2 c;
    SetRecordContext(&c, pMap->sRecordContext.sChartContext.ChartId,
                     pFeature->ulAddressOfStartOfAttributes);
    SetRecordReadingType(&c, 3);
    for (SINT p = 0; p < 64; ++p) {
        if (!present(pFeature->sAttributesPresentMask, p)) continue;
        const UINT16 code = ch2_AttributeAtPositionForS57(object, p);
        if (code == 0) continue;
        if (code == usAttributeCode)
            return GetAttributeIntoAttributeInfo(&c, pFeature, code, pInfo);
        if (!step_over(&c, ch2_GetAttributeStorageType(code), pFeature))
            return CH2_ERR_ATTRIBUTE_STORAGE;
    }
    return CH2_ERR_ATTRIBUTE_MISSING;
}

ERRORCODE ch2_DecodeAttributeDisplayControl(const ATTRIBUTEDSPCNT2* pEntry, SINT* piDirection,
                                            SINT* piAlignment, SINT* piBit4, SINT* piBit7,
                                            SINT* piSize, SINT* piRotation, SINT* piOffsetX,
                                            SINT* piOffsetY) {
    const UCHAR d = pEntry->ucDirectionAlignmentAndJustification;
    const SINT s = pEntry->iSymbolSizeAndRotation;
    *piDirection = (d >> 5) & 3;
    *piAlignment = d & 0x0F;
    *piBit4 = (d >> 4) & 1;
    *piBit7 = (d >> 7) & 1;
    *piSize = (s >> 9) & 0x1F;
    *piRotation = s & 0x1FF;
    *piOffsetX = pEntry->cOffsetX;
    *piOffsetY = pEntry->cOffsetY;
    return GP_OK;
}
