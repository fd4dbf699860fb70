// The aerial-photo index: the photo section, its groups and photo records.
#include "vchart/gp_apchart.h"

#include "vchart/ch2_internal.h"
#include "vchart/gp_appriv.h"

#include <cmath>
#include <cstring>

namespace {

constexpr SINT kPhotoRecord = CH2_REC_MAP_HEADER;
constexpr UINT32 kSectionMinimum = 130;
// Stored order of the section's values: b byte, w word, l long, s eight
// characters.
constexpr const char* kSectionLayout = "bwlwwwwwwwssllllwwwwwwwwwwwbwwbbwlllllllwlw";

struct LOOKUP {
    const SLONG* area = nullptr; // null: a listing lookup
    bool zoom = false;
    DOUBLE range = 0;
    bool in_device = false;
    SINT maximum = 0;
};

struct PHOTO {
    SLONG box[4];
    UINT32 res_x, res_y, upper, lower;
    UCHAR name[256];
};

void read_photo(CHARTCONTEXT2* c, PHOTO* p) {
    ap_MoveRecordPointer(c, 4);
    for (SLONG& v : p->box)
        v = static_cast<SLONG>(ch2_ReadLong(c));
    ap_MoveRecordPointer(c, 4);
    p->res_x = ch2_ReadLong(c);
    p->res_y = ch2_ReadLong(c);
    ap_MoveRecordPointer(c, 4);
    p->upper = ch2_ReadLong(c);
    p->lower = ch2_ReadLong(c);
    ap_MoveRecordPointer(c, 8);
    const UINT32 n = static_cast<UINT32>(ch2_ReadByte(c));
    ap_MoveRecordPointer(c, static_cast<SLONG>(16 * n));
    const UINT32 length = static_cast<UINT32>(ch2_ReadByte(c));
    for (UINT32 i = 0; i < length; ++i)
        p->name[i] = static_cast<UCHAR>(ch2_ReadByte(c));
    p->name[length] = 0;
}

bool overlaps(const SLONG* area, const SLONG* box) {
    const SINT a = ap_CheckBoundingBoxesInMeters(area, box);
    return a != 0 || ap_CheckBoundingBoxesInMeters(box, area) != 0;
}

bool zoom_fits(const PHOTO& p, DOUBLE range) {
    const double level = std::floor(3.5 + std::log2(range));
    return static_cast<double>(p.upper) >= level && level >= static_cast<double>(p.lower);
}

void add(AP_TOPDOWN_INFO_PHOTOS* photos, AP_SECTIONCONTEXT* section, const PHOTO& p) {
    AP_TOPDOWN_INFO& t = photos->sAp_TopDown_Info[photos->iNoOfPhotos];
    std::memcpy(t.ucFilePath, p.name, sizeof t.ucFilePath);
    t.sAreaCovered = {{p.box[0], p.box[1]}, {p.box[2], p.box[3]}};
    t.usXResolution = p.res_x;
    t.usYResolution = p.res_y;
    t.usLowerRange = p.lower;
    t.usUpperRange = p.upper;
    photos->iNoOfPhotos += 1;
    section->usNextEntryIndex += 1;
}

// Steps 1 and 2 of every lookup: the section, its directory and the place
// to start or continue.
ERRORCODE open_section(SINT chart, BOOL restart, AP_SECTIONCONTEXT* section, RECORDCONTEXT2* rc) {
    ap_SetRecordContext(&rc->sChartContext, chart, 0);
    if (ap_FindRecord(rc, CH2_REC_PHOTO_SECTION) != CH2_REC_PHOTO_SECTION)
        return AP_ERR_PHOTO_SECTION;
    if (ap_GetNextRecordTypeAndLength(rc) != CH2_REC_MAP_DIRECTORY) return AP_ERR_PHOTO_SECTION;
    if (restart) {
        section->usNextEntryAddress = ch2_ReadLong(&rc->sChartContext);
        section->usNextEntryIndex = 0;
        ch2_walk_reset(&section->sWalk);
    }
    ap_SetRecordPointer(&rc->sChartContext, section->usNextEntryAddress);
    return GP_OK;
}

ERRORCODE lookup(SINT chart, BOOL restart, AP_SECTIONCONTEXT* section,
                 AP_TOPDOWN_INFO_PHOTOS* photos, const LOOKUP& how) {
    photos->iNoOfPhotos = 0;
    RECORDCONTEXT2 rc{};
    const ERRORCODE opened = open_section(chart, restart, section, &rc);
    if (opened != GP_OK) return opened;
    CHARTCONTEXT2* c = &rc.sChartContext;
    CHAIN_GUARD guard(chart, &section->sWalk);
    const bool listing = how.area == nullptr;
    for (;;) {
        if (listing && section->usNextEntryIndex >= how.maximum) return GP_OK;
        const UINT32 at = c->Address;
        // A chain that loops, or runs on longer than the file, ends here.
        const SINT type = guard.step(at) ? ap_GetRecordTypeAndLength(&rc) : CH2_REC_LINK;
        if (type == CH2_REC_LINK) {
            section->usNextEntryAddress = at;
            return section->usNextEntryIndex != 0 ? GP_OK : AP_WARN_NO_PHOTOS;
        }
        if (type == CH2_REC_SPATIAL_GROUP && !listing) {
            SLONG box[4];
            for (SLONG& v : box)
                v = static_cast<SLONG>(ch2_ReadLong(c));
            const UINT32 skip = ch2_ReadLong(c);
            const SINT inside = ap_CheckBoundingBoxesInMeters(how.area, box);
            ap_SetRecordPointer(c, inside != 0 ? rc.ulNextRecordAddress : skip);
            continue;
        }
        if (type != kPhotoRecord) {
            if (!listing) return AP_ERR_PHOTO_SECTION;
            ap_NextRecord(&rc);
            continue;
        }
        PHOTO p;
        read_photo(c, &p);
        const bool wanted =
            (listing || overlaps(how.area, p.box)) && (!how.zoom || zoom_fits(p, how.range)) &&
            (!how.in_device || ap_CheckFile(chart, reinterpret_cast<char*>(p.name)));
        if (wanted) add(photos, section, p);
        ap_NextRecord(&rc);
        if (photos->iNoOfPhotos >= AP_MAX_PHOTOS_PER_CALL) {
            section->usNextEntryAddress = c->Address;
            return AP_WARN_MORE_PHOTOS;
        }
    }
}

} // namespace

ERRORCODE ap_ChartPresence(SINT iChartId) {
    CHARTCONTEXT2 c;
    ap_SetRecordContext(&c, iChartId, CH2_SIGNATURE_ADDRESS);
    return ch2_ReadLong(&c) == AP_PHOTO_SIGNATURE ? GP_OK : AP_WARN_NO_PHOTO_CHART;
}

SINT ap_CheckBoundingBoxesInMeters(const SLONG* pBox, const SLONG* pRect) {
    return ch2_boxes_in_metres(pBox, pRect);
}

ERRORCODE ap_ChartInfo(SINT iChartId, AP_CHARTINFO* pInfo) {
    const ERRORCODE presence = ap_ChartPresence(iChartId);
    if (presence != GP_OK) return presence;
    RECORDCONTEXT2 rc{};
    ap_SetRecordContext(&rc.sChartContext, iChartId, 0);
    SINT type = ap_GetRecordTypeAndLength(&rc);
    if (ap_IsRecordDeleted(&rc)) {
        ap_NextRecord(&rc);
        type = ap_FindRecord(&rc, CH2_REC_PHOTO_SECTION);
    }
    if (type != CH2_REC_PHOTO_SECTION) return AP_WARN_NO_PHOTO_SECTION;
    if (rc.ulRecordLength < kSectionMinimum) return AP_ERR_SECTION_SHORT;
    CHARTCONTEXT2* c = &rc.sChartContext;
    ap_MoveRecordPointer(c, 4);
    SINT value = 0, text = 0;
    for (const char* f = kSectionLayout; *f != '\0'; ++f) {
        switch (*f) {
        case 'b':
            pInfo->ulValue[value++] = static_cast<UINT32>(ch2_ReadByte(c));
            break;
        case 'w':
            pInfo->ulValue[value++] = static_cast<UINT32>(ch2_ReadWord(c));
            break;
        case 'l':
            pInfo->ulValue[value++] = ch2_ReadLong(c);
            break;
        default: {
            char* out = text++ == 0 ? pInfo->cText1 : pInfo->cText2;
            for (SINT i = 0; i < 8; ++i)
                out[i] = static_cast<char>(ch2_ReadByte(c));
            out[8] = '\0';
        }
        }
    }
    return GP_OK;
}

ERRORCODE ap_GetBestTopdownPhotosInfoInViewInDevice(SINT iChartId, BOOL bRestart,
                                                    AP_SECTIONCONTEXT* pSection,
                                                    AP_TOPDOWN_INFO_PHOTOS* pPhotos,
                                                    const SLONG* pArea, DOUBLE dRange) {
    return lookup(iChartId, bRestart, pSection, pPhotos, {pArea, true, dRange, true, 0});
}

ERRORCODE ap_GetBestTopdownPhotosInfoInView(SINT iChartId, BOOL bRestart,
                                            AP_SECTIONCONTEXT* pSection,
                                            AP_TOPDOWN_INFO_PHOTOS* pPhotos, const SLONG* pArea,
                                            DOUBLE dRange) {
    return lookup(iChartId, bRestart, pSection, pPhotos, {pArea, true, dRange, false, 0});
}

ERRORCODE ap_GetTopdownPhotosInfoInViewInDevice(SINT iChartId, BOOL bRestart,
                                                AP_SECTIONCONTEXT* pSection,
                                                AP_TOPDOWN_INFO_PHOTOS* pPhotos,
                                                const SLONG* pArea) {
    return lookup(iChartId, bRestart, pSection, pPhotos, {pArea, false, 0, true, 0});
}

ERRORCODE ap_GetTopdownPhotosInfoInView(SINT iChartId, BOOL bRestart, AP_SECTIONCONTEXT* pSection,
                                        AP_TOPDOWN_INFO_PHOTOS* pPhotos, const SLONG* pArea) {
    return lookup(iChartId, bRestart, pSection, pPhotos, {pArea, false, 0, false, 0});
}

ERRORCODE ap_GetTopDownHandlesInDevice(SINT iChartId, BOOL bRestart, AP_SECTIONCONTEXT* pSection,
                                       AP_TOPDOWN_INFO_PHOTOS* pPhotos, SINT iMaximum) {
    return lookup(iChartId, bRestart, pSection, pPhotos, {nullptr, false, 0, true, iMaximum});
}

ERRORCODE ap_GetAllTopDownHandles(SINT iChartId, BOOL bRestart, AP_SECTIONCONTEXT* pSection,
                                  AP_TOPDOWN_INFO_PHOTOS* pPhotos, SINT iMaximum) {
    return lookup(iChartId, bRestart, pSection, pPhotos, {nullptr, false, 0, false, iMaximum});
}
