// The lake and live-chart card instance.
#include "chart/pool/u_chart_generic.h"
#include "chart/pool/u_chart_generic_internal.h"

#include "chart/views/t_chart_nav.h"
#include "chart/pool/t_chart_pool.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/message.h"
#include "core/runtime/model_features.h"
#include "core/runtime/u_convert.h"
#include "core/runtime/u_file.h"
#include "graphics/graphics.h"
#include "lakechart/ChartLib.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_geometry.h"
#include "platform/services/t_mmc.h"
#include "chart/client/chart_client.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct GRIDWISE_SPECIFICS {
    const char* Path_ID;
    const char* Gridwise_Dir;
};

// Rows 37 and 38 share the satellite folder of row 1 and are never
// reported as found on a card.
constexpr GRIDWISE_SPECIFICS Gridwise_Folders[MAX_GRIDWISE_DIR] = {
    {"", ""},           {"T0", "AER/"},     {"A0", "GW/"},      {"A1", "GW1/"},
    {"A2", "GW2/"},     {"A3", "GW3/"},     {"S0", "FV/"},      {"S1", "FV1/"},
    {"S2", "FV2/"},     {"S3", "FV3/"},     {"I0", "IMG/"},     {"I1", "IMG1/"},
    {"I2", "IMG2/"},    {"I3", "IMG3/"},    {"B0", "BT/"},      {"B1", "BT1/"},
    {"B2", "BT2/"},     {"B3", "BT3/"},     {"U0", "AUX/"},     {"U1", "AUX1/"},
    {"U2", "AUX2/"},    {"U3", "AUX3/"},    {"C0", "Custom/"},  {"C1", "Custom1/"},
    {"C2", "Custom2/"}, {"C3", "Custom3/"}, {"T3", "TOPO/"},    {"N0", "NOAA/"},
    {"S4", "SHADED/"},  {"H0", "HIST/"},    {"W0", "WTHR/"},    {"T4", "TIDE/"},
    {"S5", "SMSL/"},    {"U4", "UPDT/"},    {"N1", "NOTMAR/"},  {"F0", "FRPT/"},
    {"R0", "REGS/"},    {"T1", "AER/"},     {"T2", "AER/"},     {"91", "AER1991/"},
    {"92", "AER1992/"}, {"99", "AER1999/"}, {"00", "AER2000/"}, {"01", "AER2001/"},
    {"02", "AER2002/"}, {"03", "AER2003/"}, {"04", "AER2004/"}, {"05", "AER2005/"},
    {"06", "AER2006/"}, {"07", "AER2007/"}, {"08", "AER2008/"}, {"09", "AER2009/"},
    {"10", "AER2010/"}, {"11", "AER2011/"}, {"12", "AER2012/"}, {"13", "AER2013/"},
    {"14", "AER2014/"}, {"15", "AER2015/"}, {"16", "AER2016/"}, {"17", "AER2017/"},
    {"18", "AER2018/"}, {"19", "AER2019/"}, {"20", "AER2020/"},
};

struct GRIDWISE_FOLDER_INFO {
    U32 u32TotalFolders;
    U32 u32FolderArray[MAX_GRIDWISE_DIR];
    U32 u32Found; // rows recorded, also the single one that counts 0
};

constexpr int kChartInfoBufLen = 512;
constexpr ERRORCODE kRendered = 0x80000000u;
constexpr ERRORCODE kNotRendered = 0x8100u;

struct INSTANCE {
    ClInstanceHandle hInstance;
    ClPalette* pPalette;
    void* pHeap;
    U32 u32HeapSize;
    ClEnumTextHandle hChartInfoEnum;
    char* pcChartInfoBufPtr;
};

INSTANCE s_ChartInstance_Tarnwell;
U_CHART_GENERIC_CHART_SOURCE_MODE s_ChartInstanceType = CSM_NORMAL;
// The library memory borrowed from the chart task, with the sizes it was
// borrowed for: an open after a failed one keeps them only when they are
// large enough for its area.
U8* s_pucHeap;
U32 s_u32HeapBytes;
U8* s_pucBitmap;
U32 s_u32BitmapBytes;
char s_pcChartInfoBuf[kChartInfoBufLen + 1];
char s_ChartPath[8];
// A card whose data cannot be read fails every render the same way, once a
// second for ever; after a few renders in a row have failed on its data the
// card counts as unreadable until another card or folder is opened.
constexpr int kReadAttempts = 3;
std::atomic<int> s_nDataFailures{0};
std::atomic<bool> s_bUnreadable{false};
// A lake folder that could not be opened for its own data (its set-up or
// grid table): the card is there and cannot be read, until it goes.
std::atomic<bool> s_bOpenRefused{false};
GRIDWISE_FOLDER_INFO s_GridwiseFolders[2];
double s_dScaleAdjustment = 1.0;
char s_acHiDefCode[3];
char s_acInfo1[80];
char s_acInfo2[80];
char s_acCardName[2][12];

void publish_type() {
    H_DATABASE_bUpdateValueU32(FCID("IPCS"), static_cast<U32>(s_ChartInstanceType), P_NORMAL);
}

// "/mnt/mmc<slot>/" on the host.
std::string card_root(U32 nDevice) {
    char* device = U_FILE_psCreateDeviceName("mmc", static_cast<int>(nDevice));
    if (!device) return {};
    std::string root = device;
    H_MEMORY_vFree(device);
    return root;
}

std::string folder_of(U32 nDevice, U32 row) {
    return card_root(nDevice) + Gridwise_Folders[row].Gridwise_Dir;
}

bool is_open_tarnwell() {
    return s_ChartInstanceType == CSM_TARNWELL && s_ChartInstance_Tarnwell.hInstance;
}

// Ground metres per pixel of a scale (pixels per map metre, 20 fraction
// bits) at a northing.
double metres_per_pixel(S32 nPixelsPerMMM, S32 nLatMM) {
    const U16 scaling = U_NAV_u16ScalingMMPerKm(nLatMM);
    if (scaling == 0 || nPixelsPerMMM == 0) return 0.0;
    return (1024.0 / scaling) * 1048576.0 / nPixelsPerMMM;
}

void forget_read_failures() {
    s_nDataFailures = 0;
    s_bUnreadable = false;
    s_bOpenRefused = false;
}

void close_locked() {
    forget_read_failures();
    if (s_ChartInstanceType == CSM_TARNWELL) {
        INSTANCE& in = s_ChartInstance_Tarnwell;
        if (in.hChartInfoEnum) ClEndEnumObjectsText(in.hChartInfoEnum);
        if (in.hInstance) ClDestroyInstance(in.hInstance);
        in.pPalette = nullptr;
        void* heap = in.pHeap;
        if (heap) ClReleaseHeap(&heap);
        in = INSTANCE{};
        s_pcChartInfoBuf[0] = '\0';
        // The buffers belong to the chart task's library memory, which the
        // next chart set-up takes back: forget them.
        s_pucHeap = s_pucBitmap = nullptr;
        s_u32HeapBytes = s_u32BitmapBytes = 0;
        s_ChartInstanceType = CSM_NORMAL;
        publish_type();
    } else if (s_ChartInstanceType != CSM_NORMAL) {
        s_ChartInstanceType = CSM_NORMAL;
        publish_type();
    }
}

// The store demo shows the card service's prepared picture in place of a
// render: GP_OK once the mail is on its way.
ERRORCODE request_demo_picture(BITMAP* pBitmap) {
    const MBOX mmc = db_task_mailbox(FCID("TMMC"));
    if (mmc == 0) return kNotRendered;
    auto* m =
        static_cast<MSG_LOAD_TARNWELL_IMAGE*>(H_MEMORY_pvMalloc(sizeof(MSG_LOAD_TARNWELL_IMAGE)));
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_LOAD_TARNWELL_IMAGE;
    m->pBitmap = pBitmap;
    L_MBOX_Send(mmc, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    return kRendered;
}

// A depth setting (metres) in the card's depth unit: quarter metres on a
// metric live-made card, else whole feet.
int card_depth(FOURCHARID key, bool metric) {
    F32 metres = 0;
    if (!db_read_valid_f32(key, &metres)) return 0;
    if (metric) return static_cast<int>(4.0 * metres);
    return static_cast<int>(std::lround(dGenericConvert(metres, U_METRES, U_FEET)));
}

int abort_render(ClInstanceHandle, void*) {
    return U_CHART_GENERIC_bAbortCallBack_Tarnwell(nullptr, nullptr) ? 1 : 0;
}
} // namespace

// ------------------------------------------------------------- instance

ClInstanceHandle u_chart_generic_instance(void) {
    return is_open_tarnwell() ? s_ChartInstance_Tarnwell.hInstance : nullptr;
}

double u_chart_generic_ground_of_pixels(double dLatitude, double dLongitude, double dPixels,
                                        double dFallback) {
    S32 icpm = 0;
    if (!db_read_valid_s32(FCID("ICPM"), &icpm) || icpm <= 0) return dFallback;
    POSITION pos{dLatitude, dLongitude};
    POINT mm{};
    nv_DegrToMeter(&pos, &mm);
    const U16 scaling = U_NAV_u16ScalingMMPerKm(mm.y);
    if (scaling == 0) return dFallback;
    return (1024.0 / scaling) * dPixels * 1048576.0 / icpm;
}

void U_CHART_GENERIC_vChartCardOpen(U32 nDevice, U32 GridwiseIndex, S32 nMapX, S32 nMapY) {
    MutexHold hold(RES_CHART_GENERIC);
    close_locked();
    if (nDevice > 1 || GridwiseIndex >= MAX_GRIDWISE_DIR || nMapX <= 0 || nMapY <= 0) {
        publish_type();
        return;
    }
    const U32 pixels = static_cast<U32>(nMapX) * static_cast<U32>(nMapY);
    const U32 heapBytes = pixels * 4 + static_cast<U32>(0.5 + nMapX * 3.0 * nMapY);
    if (!s_pucHeap || s_u32HeapBytes < heapBytes) {
        s_pucHeap = static_cast<U8*>(T_CHART_pvMalloc(heapBytes));
        s_u32HeapBytes = heapBytes;
    }
    if (!s_pucBitmap || s_u32BitmapBytes < pixels) {
        s_pucBitmap = static_cast<U8*>(T_CHART_pvMalloc(pixels));
        s_u32BitmapBytes = pixels;
    }
    INSTANCE& in = s_ChartInstance_Tarnwell;
    in.pHeap = s_pucHeap;
    in.u32HeapSize = heapBytes;
    ClSetHeap(s_pucHeap, heapBytes);
    memset(s_ChartPath, 0, sizeof s_ChartPath);
    snprintf(s_ChartPath, sizeof s_ChartPath, "%u%s", nDevice,
             Gridwise_Folders[GridwiseIndex].Path_ID);
    const std::string root = folder_of(nDevice, GridwiseIndex);
    in.hInstance = ClCreateInstance(root.c_str());
    if (!in.hInstance) {
        void* heap = in.pHeap;
        ClReleaseHeap(&heap);
        in = INSTANCE{};
        s_bOpenRefused = true;
        publish_type();
        return;
    }
    ClGetChartPalette(in.hInstance, &in.pPalette);
    in.hChartInfoEnum = nullptr;
    in.pcChartInfoBufPtr = nullptr;
    s_pcChartInfoBuf[0] = '\0';
    s_ChartInstanceType = CSM_TARNWELL;
    // A lake chart has no picture at the finest zoom step.
    const FOURCHARID scaleKey = T_NAV_bIsMyChartPlusChartLeftView(UNKNOWN_VIEW, UNKNOWN_SPLIT)
                                    ? FCID("SNCL")
                                    : FCID("SNCS");
    U32 scale = 0;
    if (db_read_valid_u32(scaleKey, &scale) && scale <= 8)
        H_DATABASE_bUpdateValueU32(scaleKey, scale + 1, P_NORMAL);
    publish_type();
}

void U_CHART_GENERIC_vChartCardOpen_TarnwellDualMMCPath(U32 nDevice, U32 PathIdx, S32, S32) {
    // The render's order: the image lock first, then the instance's, which
    // the lake list's readers take.
    MutexHold image(RES_TNW_VXIMAGE);
    MutexHold hold(RES_CHART_GENERIC);
    if (!is_open_tarnwell() || nDevice > 1 || PathIdx >= MAX_GRIDWISE_DIR) return;
    const std::string root = folder_of(nDevice, PathIdx);
    forget_read_failures();
    ClCreatePath(s_ChartInstance_Tarnwell.hInstance, root.c_str());
    memset(s_ChartPath, 0, sizeof s_ChartPath);
    snprintf(s_ChartPath, sizeof s_ChartPath, "%u%s", nDevice, Gridwise_Folders[PathIdx].Path_ID);
}

void U_CHART_GENERIC_vChartCardClose(void) {
    MutexHold hold(RES_CHART_GENERIC);
    close_locked();
    // Every caller takes the chart task's library memory back next: buffers
    // a refused open kept for the next open would lie in what the pool and
    // the next set-up hand out again, and the next heap would share them.
    s_pucHeap = s_pucBitmap = nullptr;
    s_u32HeapBytes = s_u32BitmapBytes = 0;
}

BOOLEAN U_CHART_GENERIC_bCardUnreadable(void) {
    return (s_ChartInstanceType == CSM_TARNWELL && s_bUnreadable) || s_bOpenRefused ? TRUE : FALSE;
}

BOOLEAN U_CHART_GENERIC_bIsChartCardOpen(void) {
    return s_ChartInstanceType != CSM_NORMAL ? TRUE : FALSE;
}

U_CHART_GENERIC_CHART_SOURCE_MODE U_CHART_GENERIC_eChartInstanceType(void) {
    return s_ChartInstanceType;
}

BOOLEAN U_CHART_GENERIC_bAbortCallBack_Tarnwell(void*, void*) {
    return T_CHART_bAbortDetailedRender() ? TRUE : FALSE;
}

ERRORCODE U_CHART_GENERIC_vRenderChart(NAV_VIEW_INFO* pNVI) {
    if (!pNVI || !pNVI->pBitmap) return kNotRendered;
    if (U_CHART_GENERIC_bIsPOSMode()) return request_demo_picture(pNVI->pBitmap);
    MutexHold hold(RES_CHART_GENERIC);
    if (s_ChartInstanceType != CSM_TARNWELL) return kNotRendered;
    INSTANCE& in = s_ChartInstance_Tarnwell;
    if (!in.hInstance) return kRendered;
    if (s_bUnreadable) return kNotRendered;
    BITMAP* target = pNVI->pBitmap;
    const S32 w = target->pixels_wide, h = target->pixels_high;
    // The 8-bit buffer was sized for the area the instance was opened for.
    if (w <= 0 || h <= 0 || static_cast<U64>(w) * static_cast<U64>(h) > s_u32BitmapBytes ||
        !s_pucBitmap)
        return kNotRendered;
    ClBitmap bitmap{w, h, s_pucBitmap};
    POSITION centre{};
    nv_MeterToDegr(&pNVI->ptOffsetCenterMM, &centre);
    const bool metric = !MODEL_bDomesticModel() && IsGridwiseMetric();
    U32 orientation = 0;
    const bool northUp = pNVI->nChartRotation == 0 &&
                         db_read_valid_u32(FCID("SCOR"), &orientation) && orientation == 0;
    ClRenderChartParams params{};
    params.dblLatitude = centre.lat;
    params.dblLongitude = centre.lon;
    params.dblScale = metres_per_pixel(pNVI->nPixelsPerMMM, pNVI->ptOffsetCenterMM.y);
    params.bIsNorthUp = northUp ? 1 : 0;
    params.iHeadingRotation = pNVI->nChartRotation;
    params.iLakeLevelOffset = card_depth(FCID("SCLO"), metric);
    params.iHighLightTNLakes = 0;
    params.iSeamless = 0;
    params.iWantDepthColors = static_cast<int>(db_valid_u32(FCID("SCDC"), 4));
    params.iWantContourLines = static_cast<int>(db_valid_u32(FCID("SCCL"), 1));
    params.iHighlightDepth = card_depth(FCID("SCHD"), metric);
    params.iHighlightDepthRange = card_depth(FCID("SCHR"), metric);
    params.iSafetyDepth = card_depth(FCID("SCHZ"), metric);
    params.bShowSafetyDepths = params.iSafetyDepth != 0 ? 1 : 0;
    const ClError rendered = ClRenderChart(in.hInstance, &params, &bitmap, abort_render, nullptr);
    if (rendered == clError_ChartDbAccess && ++s_nDataFailures >= kReadAttempts) {
        s_bUnreadable = true;
        log_me("lake card: %s cannot be read; not drawn any more", s_ChartPath);
    }
    if (rendered != clError_Success) return kNotRendered;
    s_nDataFailures = 0;
    const ClPalette* palette = in.pPalette;
    for (S32 y = 0; y < h; ++y) {
        const unsigned char* row = s_pucBitmap + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (S32 x = 0; x < w; ++x) {
            const ClColor c = palette ? palette->colors[row[x]] : ClColor{0, 0, 0};
            const COLOR colour = static_cast<COLOR>(((c.ucRed & 0xF8) << 8) +
                                                    ((c.ucGreen & 0xFC) << 3) + (c.ucBlue >> 3));
            G_PIXEL_vPut(target, x, y, colour);
        }
    }
    // The library snaps the scale to its grid's.
    const U16 scaling = U_NAV_u16ScalingMMPerKm(pNVI->ptOffsetCenterMM.y);
    if (scaling != 0 && params.dblScale > 0.0)
        pNVI->nPixelsPerMMM =
            static_cast<S32>(std::lround((1024.0 / scaling * 1048576.0) / params.dblScale));
    return kRendered;
}

double U_CHART_GENERIC_fScaleAdjustment(const S32* pnPixelsPerMMM, const POINT* pptCenterMM) {
    if (s_ChartInstanceType == CSM_NORMAL) {
        s_dScaleAdjustment = 1.0;
        return s_dScaleAdjustment;
    }
    if (!pnPixelsPerMMM || !pptCenterMM) return s_dScaleAdjustment;
    const double s = metres_per_pixel(*pnPixelsPerMMM, pptCenterMM->y);
    const double closest = s > 0.0 ? ClAdjustToClosestScale(s) : 0.0;
    if (closest > 0.0) s_dScaleAdjustment = s / closest;
    return s_dScaleAdjustment;
}

// ------------------------------------------------------------- lake list

S32 U_CHART_GENERIC_nLakeListGetNumberOfRecords(void) {
    MutexHold hold(RES_CHART_GENERIC);
    return is_open_tarnwell() ? ClLakeListGetNumberOfRecords(s_ChartInstance_Tarnwell.hInstance)
                              : 0;
}

BOOLEAN U_CHART_GENERIC_bLakeListIsRecordValid(S32 nIndex) {
    MutexHold hold(RES_CHART_GENERIC);
    return is_open_tarnwell() && ClLakeListIsRecordValid(s_ChartInstance_Tarnwell.hInstance, nIndex)
               ? TRUE
               : FALSE;
}

const char* U_CHART_GENERIC_pcLakeListGetName(S32 nIndex) {
    MutexHold hold(RES_CHART_GENERIC);
    return is_open_tarnwell() ? ClLakeListGetLakeName(s_ChartInstance_Tarnwell.hInstance, nIndex)
                              : nullptr;
}

double U_CHART_GENERIC_fLakeListGetLatitude(S32 nIndex) {
    MutexHold hold(RES_CHART_GENERIC);
    return is_open_tarnwell() ? ClLakeListGetLatitude(s_ChartInstance_Tarnwell.hInstance, nIndex)
                              : 0.0;
}

double U_CHART_GENERIC_fLakeListGetLongitude(S32 nIndex) {
    MutexHold hold(RES_CHART_GENERIC);
    return is_open_tarnwell() ? ClLakeListGetLongitude(s_ChartInstance_Tarnwell.hInstance, nIndex)
                              : 0.0;
}

BOOLEAN U_CHART_GENERIC_bLakeListIsHiDef(void*, S32 nIndex) {
    MutexHold hold(RES_CHART_GENERIC);
    return is_open_tarnwell() && ClLakeListIsHiDef(s_ChartInstance_Tarnwell.hInstance, nIndex)
               ? TRUE
               : FALSE;
}

const char* U_CHART_GENERIC_pcLakeListGetHiDefCode(void) {
    MutexHold hold(RES_CHART_GENERIC);
    if (!is_open_tarnwell()) return nullptr;
    const char* code = ClLakeListGetHiDefCode();
    memset(s_acHiDefCode, 0, sizeof s_acHiDefCode);
    if (code) strncpy(s_acHiDefCode, code, 2);
    return s_acHiDefCode;
}

const char* U_CHART_GENERIC_pcLakeListGetInfo1(S32 nIndex) {
    MutexHold hold(RES_CHART_GENERIC);
    s_acInfo1[0] = '\0';
    if (!is_open_tarnwell()) return s_acInfo1;
    const ClInstanceHandle h = s_ChartInstance_Tarnwell.hInstance;
    const char* county = ClLakeListGetCountyName(h, nIndex);
    if (county && *county) {
        if (ClLakeListGetAcres(h, nIndex) > 0.0)
            snprintf(s_acInfo1, sizeof s_acInfo1, "%s County", county);
        else
            snprintf(s_acInfo1, sizeof s_acInfo1, "%s", county);
    }
    return s_acInfo1;
}

const char* U_CHART_GENERIC_pcLakeListGetInfo2(S32 nIndex) {
    MutexHold hold(RES_CHART_GENERIC);
    s_acInfo2[0] = '\0';
    if (!is_open_tarnwell()) return s_acInfo2;
    const ClInstanceHandle h = s_ChartInstance_Tarnwell.hInstance;
    const double acres = ClLakeListGetAcres(h, nIndex);
    if (!(acres > 0.0)) return s_acInfo2;
    const char* type = ClLakeListIsHiDef(h, nIndex) ? ClLakeListGetType(h, nIndex) : nullptr;
    if (type && *type)
        snprintf(s_acInfo2, sizeof s_acInfo2, "%s, %.0f Acres", type, acres);
    else
        snprintf(s_acInfo2, sizeof s_acInfo2, "%.0f Acres", acres);
    return s_acInfo2;
}

S32 U_CHART_GENERIC_fLakeListGetChartScale(S32 nIndex) {
    MutexHold hold(RES_CHART_GENERIC);
    if (!is_open_tarnwell()) return 0;
    const ClInstanceHandle h = s_ChartInstance_Tarnwell.hInstance;
    const double w = ClLakeListGetWidthInMeters(h, nIndex) * 0.00125;
    const double ht = ClLakeListGetHeightInMeters(h, nIndex) / 480.0;
    const double m = std::max(w, ht) * 565.6;
    const S32 v = m > 0.0 && m < 2147483647.0 ? static_cast<S32>(m) : (m > 0.0 ? 0x7FFFFFFF : 0);
    const S32 step = U_NAV_nIntLog2(v) + 4;
    return std::min(31, std::max(8, step));
}

// ---------------------------------------------------------- object texts

BOOLEAN U_CHART_GENERIC_bEnumChartInfoBegin(double dLatitude, double dLongitude) {
    // Without a chart scale a 25th of the radius serves as the resolution.
    const double r25 = u_chart_generic_ground_of_pixels(dLatitude, dLongitude, 25.0, 20.0);
    const double r1 = r25 / 25.0;
    MutexHold hold(RES_CHART_GENERIC);
    if (!is_open_tarnwell()) return FALSE;
    INSTANCE& in = s_ChartInstance_Tarnwell;
    if (in.hChartInfoEnum) ClEndEnumObjectsText(in.hChartInfoEnum);
    in.hChartInfoEnum = nullptr;
    in.pcChartInfoBufPtr = nullptr;
    s_pcChartInfoBuf[0] = '\0';
    return ClBeginEnumObjectsText(in.hInstance, dLatitude, dLongitude, r25, r1,
                                  &in.hChartInfoEnum) == 1
               ? TRUE
               : FALSE;
}

const char* U_CHART_GENERIC_pcEnumChartInfoNext(void) {
    MutexHold hold(RES_CHART_GENERIC);
    INSTANCE& in = s_ChartInstance_Tarnwell;
    if (!is_open_tarnwell() || !in.hChartInfoEnum) return nullptr;
    for (;;) {
        char* p = in.pcChartInfoBufPtr;
        while (p && (*p == '\t' || *p == '\n'))
            ++p;
        if (!p || *p == '\0') {
            if (ClEnumNextObjectText(in.hChartInfoEnum, s_pcChartInfoBuf, kChartInfoBufLen - 1) !=
                1)
                return nullptr;
            s_pcChartInfoBuf[kChartInfoBufLen - 1] = '\0';
            in.pcChartInfoBufPtr = s_pcChartInfoBuf;
            p = s_pcChartInfoBuf;
            while (*p == '\t' || *p == '\n')
                ++p;
            if (*p == '\0') return nullptr; // an empty text ends the enumeration
        }
        char* end = p;
        while (*end && *end != '\t' && *end != '\n')
            ++end;
        in.pcChartInfoBufPtr = *end ? end + 1 : end;
        *end = '\0';
        if (char* cr = strchr(p, '\r')) *cr = '\0';
        return p;
    }
}

void U_CHART_GENERIC_pcEnumChartInfoEnd(void) {
    MutexHold hold(RES_CHART_GENERIC);
    INSTANCE& in = s_ChartInstance_Tarnwell;
    if (in.hChartInfoEnum) ClEndEnumObjectsText(in.hChartInfoEnum);
    in.hChartInfoEnum = nullptr;
    in.pcChartInfoBufPtr = nullptr;
}

// ---------------------------------------------------------------- folders

BOOLEAN U_CHART_GENERIC_bHasLakeData(U32 nDevice, U32 GridwiseIndex) {
    if (nDevice > 1 || GridwiseIndex >= MAX_GRIDWISE_DIR) return FALSE;
    const std::string setup = folder_of(nDevice, GridwiseIndex) + "Tarnwl/setup.bin";
    FILE* f = fs_open_regular(setup.c_str(), "rb");
    if (!f) return FALSE;
    fclose(f);
    return TRUE;
}

U32 U_CHART_GENERIC_vScanGridwiseFolders(U32 nDevice) {
    if (nDevice > 1) return 0;
    GRIDWISE_FOLDER_INFO info{};
    for (U32 row = 0; row < MAX_GRIDWISE_DIR; ++row) {
        if (row == GRIDWISE_SAT_LAND || row == GRIDWISE_SAT_CONTOUR) continue;
        if (U_CHART_GENERIC_bHasLakeData(nDevice, row)) info.u32FolderArray[info.u32Found++] = row;
    }
    // One folder alone is the card's own chart, not a choice of layers.
    info.u32TotalFolders = info.u32Found == 1 ? 0 : info.u32Found;
    MutexHold hold(RES_CHART_GENERIC);
    s_GridwiseFolders[nDevice] = info;
    return info.u32TotalFolders;
}

BOOLEAN U_CHART_GENERIC_bIsLakeChartCard(U32 nDevice) {
    if (nDevice > 1) return FALSE;
    // As the slot's last folder scan found it.
    MutexHold hold(RES_CHART_GENERIC);
    return s_GridwiseFolders[nDevice].u32Found > 0 ? TRUE : FALSE;
}

BOOLEAN U_CHART_GENERIC_bIsFolderOnCard(U32 u32NumFolders, U32 u32DeviceNumber, U32 Index) {
    if (Index == GRIDWISE_SAT_LAND || Index == GRIDWISE_SAT_CONTOUR || u32NumFolders == 0 ||
        u32DeviceNumber > 1)
        return FALSE;
    MutexHold hold(RES_CHART_GENERIC);
    const GRIDWISE_FOLDER_INFO& info = s_GridwiseFolders[u32DeviceNumber];
    const U32 n = std::min<U32>(u32NumFolders, MAX_GRIDWISE_DIR);
    for (U32 i = 0; i < n; ++i)
        if (info.u32FolderArray[i] == Index) return TRUE;
    return FALSE;
}

U32 U_CHART_GENERIC_u32FolderRows(U32 nDevice, U32* pu32Rows, U32 u32Room) {
    if (nDevice > 1) return 0;
    MutexHold hold(RES_CHART_GENERIC);
    const GRIDWISE_FOLDER_INFO& info = s_GridwiseFolders[nDevice];
    for (U32 i = 0; i < info.u32Found && i < u32Room; ++i)
        pu32Rows[i] = info.u32FolderArray[i];
    return info.u32Found;
}

void U_CHART_GENERIC_vGetFolderPathID(U32 idx, char* out) {
    if (!out) return;
    out[0] = '\0';
    if (idx < MAX_GRIDWISE_DIR) snprintf(out, 3, "%s", Gridwise_Folders[idx].Path_ID);
}

void U_CHART_GENERIC_vGetDeviceAndFolderPath(const char* PathString, U32* pnDevice, U32* pnRow) {
    if (!PathString || !pnDevice || !pnRow) return;
    if (PathString[0] == '\0') {
        *pnDevice = s_ChartPath[0] == '1' ? 1 : 0;
        *pnRow = GRIDWISE_BASE;
        return;
    }
    *pnDevice = static_cast<U32>(PathString[0] - '0');
    if (PathString[1] == '\0') {
        *pnRow = GRIDWISE_BASE;
        return;
    }
    for (U32 row = 0; row < MAX_GRIDWISE_DIR; ++row) {
        if (strncmp(PathString + 1, Gridwise_Folders[row].Path_ID, 7) == 0) {
            *pnRow = row;
            return;
        }
    }
}

void U_CHART_GENERIC_vGetCurrentPathName(char* out) {
    if (out) memcpy(out, s_ChartPath, sizeof s_ChartPath);
}

const char* U_CHART_GENERIC_pcChartCardName(U32 nDevice) {
    if (nDevice > 1) return nullptr;
    char* name = s_acCardName[nDevice];
    memset(name, 0, sizeof s_acCardName[nDevice]);
    const std::string root = card_root(nDevice);
    if (ClChartCardName(root.c_str(), name, 11) != 1)
        name[0] = '\0';
    else
        name[10] = '\0';
    return name;
}
