// Panoramic photos and pilot-book pages of ports: whether a point or port has
// one, a photo loaded full-screen into the information panel, and a port's
// page handed to the pilot-book viewer. Names of folders and files come from
// the card, so they are joined under the card's root only when they stay
// inside it.

#include "chart/views/t_chart_choose.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_nav_info.h"
#include "chart/views/t_nav_info_internal.h"
#include "chart/access/u_chart_cache.h"
#include "chartinfo/pilotbook/t_html.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/lsvc.h"
#include "host/base/host_board.h"
#include "terrain/iit/iit.h"
#include "ui/client/u_view.h"
#include "vchart/Gp_error.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr double kRangeFactor = 0.0390625;
constexpr UCHAR kPhotoLayer = 184;
constexpr UCHAR kPhotoType = 215;
constexpr UINT16 kAttrStem = 213, kAttrFolder = 214;
constexpr U32 kNameRoom = 127;
constexpr LAYER_ID kChartPlusPilotBook = static_cast<LAYER_ID>(29);

template <typename F> auto library(F&& f) {
    MutexHold hold(RES_CHART_MMC);
    return f();
}

S32 list_index(SINT chartId) {
    for (S32 k = 0; k < s_Charts.nNumCharts && k < static_cast<S32>(CHART_MAX_CHARTS); ++k)
        if (s_Charts.list[k].iChartId == chartId) return k;
    return -1;
}

// '\' written '/', and a name that would leave the card refused: no ".."
// part, and no absolute name unless it is joined after a folder of ours.
bool card_relative(std::string* name, bool bJoinedAfterFolder = false) {
    for (char& c : *name)
        if (c == '\\') c = '/';
    if (!bJoinedAfterFolder && !name->empty() && name->front() == '/') return false;
    size_t at = 0;
    while (at <= name->size()) {
        size_t end = name->find('/', at);
        if (end == std::string::npos) end = name->size();
        if (name->compare(at, end - at, "..") == 0) return false;
        at = end + 1;
    }
    return true;
}

// The photo's picture in slot's folder: its name, or "" when none matches.
// The card's folder is named as the unit names it, and opened where the
// host keeps that card.
std::string find_picture(U32 slot, const std::string& folder, const std::string& stem) {
    const std::string dir = host_map_path("/mnt/mmc" + std::to_string(slot) + "/" + folder);
    KORVID_DIR* d = FS_OpenDir(dir.c_str());
    if (!d) return "";
    std::string found;
    while (KORVID_DIRENT* e = FS_ReadDir(d)) {
        const char* slash = strrchr(e->full_name, '/');
        const char* name = slash ? slash + 1 : e->full_name;
        if (strncasecmp(name, stem.c_str(), stem.size()) == 0 && e->attr != FS_ATTR_DIRECTORY) {
            found = e->full_name;
            break;
        }
    }
    FS_CloseDir(d);
    return found;
}

// Loads the picture into the open panel's photo bitmap.
void load_picture(const std::string& path) {
    MutexHold hold(RES_NAV_INFO);
    if (!nav_info::open_panel() || !nav_info::photo_mode()) return;
    BITMAP* b = nav_info::photo_bitmap();
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* kept = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(name.size() + 1)));
    // No memory left: the picture is still shown, without its name.
    if (kept) memcpy(kept, name.c_str(), name.size() + 1);
    BOOLEAN loaded = FALSE;
    {
        MutexHold iit(RES_IIT);
        ImageInfo info{};
        if (iitGetImageInfo(path.c_str(), &info) == IIT_OK && info.width > 0 && info.height > 0) {
            ItlImage dest{reinterpret_cast<unsigned char*>(b->pBuffer), 640, 480, 2, 640 * 480 * 2};
            const ItlRect src{0, 0, info.width, info.height};
            const ItlRect dst{0, 0, 640, 480};
            loaded = iitReadImage(path.c_str(), &dest, &src, &dst) == IIT_OK ? TRUE : FALSE;
        }
    }
    nav_info::set_photo(kept, loaded);
}

} // namespace

BOOLEAN T_NAV_INFO_bSearchForPhoto(const POINT* pPoint, MAPCONTEXT2* pMap,
                                   FEATURECONTEXT2* pFeature, RESOURCECONTEXT2** ppResource,
                                   BOOLEAN bIsPortPos) {
    if (!pPoint || !pMap || !pFeature || !ppResource) return FALSE;
    if (!bIsPortPos) {
        if (!library([&] {
                return T_CHART_bGetCurrentMapContext(CHART_FILETYPE_PP, pPoint, pMap, ppResource);
            }))
            return FALSE;
        static SEARCHCONTEXT2 search;
        search = SEARCHCONTEXT2{};
        search.sCriteria.ucS57Type = kPhotoType;
        search.sCriteria.usVALFLAG = 2;
        search.sCriteria.ulUNIQID = 0;
        search.sCriteria.fMaxDistance = static_cast<FLOAT>(pMap->sMapView.fRange * kRangeFactor);
        search.sCriteria.lLatitudeCoordinates = pPoint->y;
        search.sCriteria.lLongitudeCoordinates = pPoint->x;
        return library([&] {
                   return ch2_FindPoint(pMap, kPhotoLayer, pFeature, &search, TRUE, FALSE, TRUE);
               }) == GP_OK &&
               pFeature->sFeatureRecordInfo.ucS57Type == kPhotoType;
    }
    static MAPCONTEXT2 nv2;
    if (!library([&] {
            return T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, pPoint, &nv2, nullptr);
        }))
        return FALSE;
    const SINT chart = nv2.sMapHeader.iChartDeviceId;
    const S32 pp = U_CHART_CACHE_s32GetPPChartId(static_cast<U32>(chart));
    const S32 k = list_index(chart);
    if (pp < 0 || k < 0 || !s_Charts.pBluePagesTable2[k]) return FALSE;
    BPTABLE* table = s_Charts.pBluePagesTable2[k];
    SINT list[2] = {};
    POINT at{};
    static SERVICEDATA_INFO xf2;
    const bool port = library([&] {
        return bp_SetSiteFilters(table, PORT, ALL_SITES, nullptr) == BP_SUCCESS &&
               bp_GetClosestPortCodes(table, pPoint->x, pPoint->y, list, 1) == BP_SUCCESS &&
               list[0] == 1 && bp_GetPortCoord(table, list[1], &at) == BP_SUCCESS &&
               at.x == pPoint->x && at.y == pPoint->y &&
               bp_GetXF2ServiceData(table, list[1], kPhotoType, 1, &xf2) == BP_SUCCESS;
    });
    if (!port || xf2.ServiceData.uNoOfEntites == 0 || xf2.ServiceData.XF2Data[0].UniqueID == 0)
        return FALSE;
    MAPDIRECTORY2* dir = nullptr;
    if (!T_CHART_bGetMapDirectory(&dir, pp) || !dir) return FALSE;
    const ULONG id = xf2.ServiceData.XF2Data[0].UniqueID;
    if (library([&] { return ch2_FindPointByID(pp, dir, id, pMap, pFeature); }) != GP_OK)
        return FALSE;
    return T_CHART_bGetResourceContext(ppResource, pp);
}

void T_NAV_INFO_vOpenPanoramicPhoto(const POINT* pPoint, const POSITION*, BOOLEAN bIsPortPos) {
    chart_recover([&] {
        static MAPCONTEXT2 map;
        static FEATURECONTEXT2 feature;
        RESOURCECONTEXT2* res = nullptr;
        if (!pPoint || !T_NAV_INFO_bSearchForPhoto(pPoint, &map, &feature, &res, bIsPortPos))
            return;
        static ATTRIBUTEINFO2 info;
        ERRORCODE e =
            library([&] { return ch2_GetSpecificAttribute(&map, &feature, &info, kAttrStem); });
        if (e < 0x10000000u) return;
        // The picture's name begins with the number the photo object carries.
        const std::string stem =
            e == GP_OK ? std::to_string(info.uAttributeValue.ulUnsignedInteger) : std::string();
        std::string folder;
        e = library([&] { return ch2_GetSpecificAttribute(&map, &feature, &info, kAttrFolder); });
        if (e == GP_OK) {
            UCHAR buf[kNameRoom + 1] = {};
            UINT16 size = kNameRoom;
            if (!res || library([&] {
                            return ch2_GetResourceText(
                                static_cast<UINT16>(info.uAttributeValue.ulResourceId), res, buf,
                                &size);
                        }) != GP_OK)
                return;
            folder.assign(reinterpret_cast<const char*>(buf), std::min<size_t>(size, kNameRoom));
            folder.resize(strnlen(folder.c_str(), folder.size()));
        }
        if (!card_relative(&folder)) return;
        bool loaded = false;
        for (U32 slot = 0; slot < 2; ++slot) {
            BOOLEAN present = FALSE;
            if (!db_read_valid_bool(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &present) || !present)
                continue;
            const std::string picture = find_picture(slot, folder, stem);
            if (picture.empty() || loaded) continue;
            load_picture(picture);
            loaded = true;
        }
    });
    T_NAV_INFO_vRetrievingDone();
}

BOOLEAN T_NAV_INFO_bPortHasPilotBookEntry(const POINT* pPoint, char* pFileName, U32 u32FileRoom,
                                          char* pMarinaName, U32 u32MarinaRoom, S32* pnChartId) {
    POINT port{};
    SINT code = -1;
    if (!pPoint || !T_NAV_INFO_bGetPortAtCursor(pPoint, &port, &code)) return FALSE;
    static MAPCONTEXT2 map;
    if (!library([&] {
            return T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, pPoint, &map, nullptr);
        }))
        return FALSE;
    const SINT chart = map.sMapHeader.iChartDeviceId;
    const S32 k = list_index(chart);
    if (k < 0 || !s_Charts.pBluePagesTable2[k]) return FALSE;
    BPTABLE* table = s_Charts.pBluePagesTable2[k];
    static EXTERNALFILENAME_INFO ext;
    if (library([&] { return bp_GetExternFileName(table, code, 1, &ext); }) != BP_SUCCESS)
        return FALSE;
    if (pFileName && u32FileRoom > 0) {
        snprintf(pFileName, u32FileRoom, "%.*s", static_cast<int>(sizeof ext.ExtFileName),
                 reinterpret_cast<const char*>(ext.ExtFileName));
    }
    if (pMarinaName && u32MarinaRoom > 0) {
        char name[kNameRoom + 1] = "";
        if (library([&] { return bp_GetPortName(table, code, name, sizeof name); }) != BP_SUCCESS)
            name[0] = '\0';
        name[kNameRoom] = '\0';
        snprintf(pMarinaName, u32MarinaRoom, "%s", name);
    }
    if (pnChartId) *pnChartId = chart;
    return TRUE;
}

void T_NAV_INFO_vOpenPilotBook(const POINT* pPoint, const POSITION*) {
    char file[kNameRoom] = "", marina[kNameRoom] = "";
    S32 chart = -1;
    const BOOLEAN found = chart_recover(FALSE, [&] {
        return T_NAV_INFO_bPortHasPilotBookEntry(pPoint, file, kNameRoom - 1, marina, kNameRoom - 1,
                                                 &chart);
    });
    std::string name = file;
    if (found && card_relative(&name, true)) {
        const S32 slot = U_CHART_CACHE_s32GetChartDevice(static_cast<U32>(chart));
        const HTML_DEVICE device = slot == 1 ? HTML_DEVICE_MMC1 : HTML_DEVICE_MMC0;
        // The card's names lead with their own separator: "pb" + "/p/12.htm".
        const std::string path = "dizevuzo/charts/pb" + name;
        char* url = T_HTML_psMakeURL("file", nullptr, device, path.c_str());
        if (url) {
            T_HTML_vLoadURL(0, url, device, marina, FALSE);
            BOOLEAN want = FALSE;
            if (db_read_valid_bool(FCID("IPPB"), &want) && want &&
                U_VIEW_eCurrentView() != kChartPlusPilotBook) {
                H_DATABASE_bUpdateValueBoolean(FCID("SVCH"), TRUE, 2);
                H_DATABASE_bUpdateValueU32(FCID("CVAS"), 2, 2);
                H_DATABASE_bUpdateValueU32(FCID("CVEW"), static_cast<U32>(kChartPlusPilotBook), 2);
            }
            H_MEMORY_vFree(url);
        }
    }
    T_NAV_INFO_vRetrievingDone();
}
