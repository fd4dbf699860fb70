// The 3D chart task: it finds the terrain datasets on the cards, opens the
// one under the view centre, picks its tiles around the camera, builds their
// textures and meshes, renders them through the 3D renderer into the graphics
// plane, lets the perspective overlay draw into the finished frame and
// publishes it; and the view task's layer that shows the published frame.
#include "chart/views/t_chart_3d.h"
#include "chart/views/t_chart_3d_internal.h"
#include "chart/views/t_chart_highway.h"
#include "chart/views/t_chart_nav.h"
#include "chart/views/t_chart_setup.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/message.h"
#include "core/runtime/u_file.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/qv3d/ogles_shaders.h"
#include "graphics/raster/gp_gl.h"
#include "host/devices/host_dev.h"
#include "lang/chart.h"
#include "terrain/iit/iit.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_view.h"
#include "chart/client/chart_client.h"
#include "ui/client/t_view_split.h"
#include "chart/3d_view/t_chart_3d_view.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <linux/omapfb.h>
#include <malloc.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr S32 kWidth = 800;
constexpr S32 kHeight = 480;
constexpr size_t kPlanePixels = static_cast<size_t>(kWidth) * kHeight;
constexpr S32 kTextureSize = QV_TILE_TEXTURE_SIZE;
constexpr size_t kTexturePixels = static_cast<size_t>(kTextureSize) * kTextureSize;
constexpr int kMaxVertices = 16384;
constexpr int kMaxRefined = 12384;
constexpr int kPhotoNameMax = 16;
constexpr S32 kRenderPassMs = 1000;
constexpr S32 kCursorQuietMs = 500;
constexpr S32 kIdlePollTicks = 1000;
// While the picture stands still, how often the overlay over it is drawn
// again (targets, the boat and the readouts in it may move) and the camera
// looked at again.
constexpr S32 kStillOverlayMs = 200;
// How long no view has wanted the 3D picture before the renderer, its
// graphics library and its buffers are given back: a moment's change of
// view or setting keeps them.
constexpr TICKS kRendererReleaseMs = 10000;
// How often the directory scan looks again whether the chart set-up it
// waits for has ended.
constexpr S32 kSetupPollTicks = 100;
constexpr U32 kCustomColour = 179;
constexpr S64 kNorthLimitMM = 15433198;

// ---- the dataset directory and the open dataset's tiles --------------------
CHART_3D_DIR_ENTRY s_Chart3dDirectory[CHART_3D_MAX_DATASETS];
U32 s_u32Num3dCharts = 0;
CHART_3D_DIR_ENTRY* s_pChart3DCurrentChart = nullptr;
int s_DatasetTiles[CHART_3D_MAX_TILES];
BOX_BOUNDS s_DatasetTileBounds[CHART_3D_MAX_TILES];
int s_nDatasetTileCount = 0;

// ---- drawing order ---------------------------------------------------------
U32 s_u32TileIdxArray[CHART_3D_MAX_DRAW_TILES];
int s_u32LastTileIdxArray[CHART_3D_MAX_DRAW_TILES];
int s_nLastNumTiles = 0;
int g_LastCenterTile = -1;
int s_IterTile = 0;

// ---- flags -------------------------------------------------------------------
std::atomic<bool> s_b3DDataAvailable{false};
bool s_bActiveBufferValid = false; // under RES_CHART3D
std::atomic<bool> s_bRenderInProgress{false};
std::atomic<bool> s_bGuiActivity{false};
std::atomic<bool> s_bFreezeLayer{false};
std::atomic<bool> s_bShutdown{false};
PRIORITY s_TaskPriority = 0;
// The graphics library could not be started (no EGL display): tried once.
bool s_bNoGraphics = false;
// When the views stopped wanting the 3D picture, while the renderer runs.
bool s_bRendererUnneeded = false;
TICKS s_RendererUnneededSince = 0;

// ---- renderer and published frame -------------------------------------------
U32 s_FrontBuffer[kPlanePixels];
U32 s_BackBuffer[kPlanePixels];
qvTVertex s_TransformVertices[6];
qvVertex s_ScreenVertices[6];
NAV_VIEW_INFO s_ActiveNVI;
qvDisplay s_ActiveDisplay;

// ---- texture and mesh work areas ---------------------------------------------
U8 s_ShadeMap[kTexturePixels];
U8 s_HeightMap[kTexturePixels];
U16 s_PhotoMap[kTexturePixels];
COLOR s_ColorMap[256][256];
U16 s_FusedTexture[kTexturePixels];
S32 tmpFixedVerts[3 * kMaxVertices];
S32 tmpTexCoords[2 * kMaxVertices];
S32 tmpWater[kMaxVertices];

// ---- library memory ------------------------------------------------------------
constexpr int kDamLoadBuffer = 1048576;
constexpr int kDamBlocks = 4096;
constexpr int kDamBlockSize = 4096;
alignas(8) U8 s_u8DamLibBuffer[kDamLoadBuffer];
alignas(8) U8 s_u8BlockCache[static_cast<size_t>(kDamBlocks) * kDamBlockSize];

// The finished frame's rows as the graphics library reads them back.
std::vector<U8> s_ReadBack;

TIMER_INFO* s_pRenderTimer = nullptr;
TIMER_INFO* s_pCursorTimer = nullptr;

// The graphics plane's memory: on the board the GL surface is the plane;
// here the surface is off-screen and each finished frame is read back into
// the plane, under the overlay's colour key.
U16* s_pPlane = nullptr;
// The plane's device, whose vertical sync paces the frames.
int s_PlaneFd = -1;

// What the graphics plane shows after a complete pass: the camera, the
// tiles in their order, the water level, the photos and the clear colour.
// While the view asks for the same again the plane is left as it is.
struct SCENE_KEY {
    qvMatrix camera;
    int tiles;
    U32 order[CHART_3D_MAX_DRAW_TILES];
    S32 water;
    BOOLEAN photo;
    COLOR clear;
    bool operator==(const SCENE_KEY& o) const {
        return std::memcmp(&camera, &o.camera, sizeof camera) == 0 && tiles == o.tiles &&
               std::equal(order, order + tiles, o.order) && water == o.water && photo == o.photo &&
               clear == o.clear;
    }
};
SCENE_KEY s_ShownScene{};
bool s_bSceneShown = false;
// Frames rendered, and overlays drawn again over a still picture.
std::atomic<U32> s_u32Frames{0};
std::atomic<U32> s_u32Overlays{0};

std::string counters_text() {
    return "frames " + std::to_string(s_u32Frames.load()) + "\noverlays " +
           std::to_string(s_u32Overlays.load()) + "\n";
}

using KEY = const char (&)[5];
template <typename T> bool fetch(KEY key, T* out);
template <> bool fetch(KEY key, S32* out) {
    return db_read_valid_s32(FCID(key), out);
}
template <> bool fetch(KEY key, F32* out) {
    return db_read_valid_f32(FCID(key), out);
}
template <> bool fetch(KEY key, BOOLEAN* out) {
    return db_read_valid_bool(FCID(key), out);
}
template <> bool fetch(KEY key, U32* out) {
    return db_read_valid_u32(FCID(key), out);
}

bool sema_signalled(SEMA s) {
    if (L_SEMA_GetWaitingTaskID(s) != -lsSEMA_DONE) return false;
    L_SEMA_SetPending(s);
    return true;
}

void set_tile_count(int n) {
    MutexHold tiles(RES_DAMTILES);
    s_nDatasetTileCount = n;
}

// Hands the tiles of the last drawing order back: the renderer frees their
// cache entries and the library their blocks.
void kick_last_tiles() {
    s_bSceneShown = false;
    qvDisplay_KickTiles(&s_Display, s_u32LastTileIdxArray, s_nLastNumTiles);
    s_nLastNumTiles = 0;
}

void forget_dataset() {
    CloseDataset();
    CloseTextureLinkFile();
    set_tile_count(0);
    kick_last_tiles();
    s_pChart3DCurrentChart = nullptr;
}

void invalidate_frame() {
    s_bSceneShown = false;
    MutexHold frame(RES_CHART3D);
    s_bActiveBufferValid = false;
}

void register_key(FOURCHARID key) {
    H_DATABASE_bRegisterForDataWithConditions(key, M_CHART3D, TRUE, FALSE, FALSE);
}

void restart_order() {
    s_IterTile = 0;
}

void free_read_back() {
    std::vector<U8>().swap(s_ReadBack);
}

void raise_priority(bool raise) {
    const TASK me = L_TASK_GetID(0);
    L_TASK_SetPriority(me, raise ? static_cast<PRIORITY>(s_TaskPriority - 2) : s_TaskPriority);
}

} // namespace

// ---- directory and dataset --------------------------------------------------

namespace {

// Waits until no chart set-up of the chart task is under way. Each set-up
// signals SEMA_CHART3D_SETUP at its end, but the semaphore holds one signal:
// two set-ups before this task reads it leave one (a first start whose quick
// set-up is left at once can do that), and a scan waiting for the lost one
// would wait for ever, the task never drawing again. A set-up that has finished leaves nothing to
// wait for.
void wait_for_chart_setup() {
    while (T_CHART_bSetupRunning())
        L_SEMA_WaitTicks(SEMA_CHART3D_SETUP, kSetupPollTicks);
    L_SEMA_SetPending(SEMA_CHART3D_SETUP);
}

} // namespace

void T_CHART_3D_vSetup3dCharts(void) {
    wait_for_chart_setup();
    forget_dataset();
    t_chart_3d_clear_directory(s_Chart3dDirectory, CHART_3D_MAX_DATASETS);
    s_u32Num3dCharts = 0;
    U32 select = 0;
    fetch("SCSL", &select);
    for (int slot = 0; slot < 2; ++slot) {
        BOOLEAN present = FALSE;
        if (!(slot == 0 ? fetch("CSD0", &present) : fetch("CSD1", &present)) || !present) continue;
        // Slot 0 holds the chart card unless another chart kind was chosen.
        if (slot == 0 && select != 0 && select != 2 && select != 3) continue;
        char* device = U_FILE_psCreateDeviceName("mmc", slot);
        if (!device) continue;
        const std::string folder = std::string(device) + "DIZEVUZO/CHARTS/";
        H_MEMORY_vFree(device);
        s_u32Num3dCharts =
            t_chart_3d_scan_folder(folder.c_str(), slot, s_Chart3dDirectory, s_u32Num3dCharts);
    }
    log_me("3D chart: %u datasets", static_cast<unsigned>(s_u32Num3dCharts));
}

BOOLEAN T_CHART_3D_bLoadDataset(CHART_3D_DIR_ENTRY* pEntry) {
    std::string link = pEntry->filename;
    if (link.size() >= 3) link.replace(link.size() - 3, 3, "D2T");
    if (OpenDataset(pEntry->filename) && OpenTextureLinkFile(link.c_str())) {
        double x = 0, y = 0;
        GetDatasetOrigin(&x, &y);
        pEntry->ptOrigin = POINT{static_cast<S32>(x), static_cast<S32>(y)};
        char path[512] = {};
        GetDataPath(path);
        std::strncat(path, "3D/", sizeof path - std::strlen(path) - 1);
        SetDataPath(path);
        return TRUE;
    }
    log_me("3D chart: cannot open %s", pEntry->filename);
    CloseDataset();
    CloseTextureLinkFile();
    set_tile_count(0);
    kick_last_tiles();
    return FALSE;
}

// Lists the tiles of the new current dataset with their world extents.
void list_dataset_tiles(CHART_3D_DIR_ENTRY* e) {
    MutexHold tiles(RES_DAMTILES);
    const BOX_BOUNDS& b = e->sChartBounds;
    const DamRect r{static_cast<double>(b.s32West), static_cast<double>(b.s32South),
                    static_cast<double>(b.s32East), static_cast<double>(b.s32North)};
    const int n = std::clamp(GetTilesInRect(&r, 0, s_DatasetTiles, CHART_3D_MAX_TILES), 0,
                             CHART_3D_MAX_TILES);
    for (int i = 0; i < n; ++i) {
        DamRect t{};
        GetTileExtents(s_DatasetTiles[i], &t);
        s_DatasetTileBounds[i] =
            BOX_BOUNDS{static_cast<S32>(static_cast<S64>(t.south) + e->ptOrigin.y),
                       static_cast<S32>(t_chart_3d_wrap(static_cast<S64>(t.west) + e->ptOrigin.x)),
                       static_cast<S32>(static_cast<S64>(t.north) + e->ptOrigin.y),
                       static_cast<S32>(t_chart_3d_wrap(static_cast<S64>(t.east) + e->ptOrigin.x))};
    }
    s_nDatasetTileCount = n;
}

// The dataset under the centre, opened when it is a new one; false when there
// is none.
bool choose_dataset(const POINT& centre) {
    if (s_pChart3DCurrentChart && t_chart_3d_contains(s_pChart3DCurrentChart->sChartBounds, centre))
        return true;
    CHART_3D_DIR_ENTRY* e = t_chart_3d_find_dataset(s_Chart3dDirectory, s_u32Num3dCharts, centre);
    if (!e) {
        forget_dataset();
        return false;
    }
    if (e == s_pChart3DCurrentChart) return true;
    // The renderer and the terrain library know a tile by its number alone,
    // and every dataset numbers its tiles from 0: the tiles of the dataset
    // left go first, or those of the next one under the same numbers would
    // be drawn from the cache with the old ground's textures.
    kick_last_tiles();
    if (!T_CHART_3D_bLoadDataset(e)) return false;
    list_dataset_tiles(e);
    s_pChart3DCurrentChart = e;
    g_LastCenterTile = -1;
    return true;
}

void T_CHART_3D_vGetTilesInCurrentDataset(BOX_BOUNDS** ppBounds, int* pnCount) {
    MutexHold tiles(RES_DAMTILES);
    *pnCount = s_nDatasetTileCount;
    if (s_nDatasetTileCount != 0) *ppBounds = s_DatasetTileBounds;
}

// ---- tile choice ------------------------------------------------------------

void T_CHART_3D_vUpdateDamView(NAV_VIEW_INFO* pNVI) {
    const S64 x = t_chart_3d_wrap(S64{pNVI->ptOffsetCenterMM.x} - pNVI->ptDataOrigin.x);
    const S64 y = S64{pNVI->ptOffsetCenterMM.y} - pNVI->ptDataOrigin.y;
    const double dx = static_cast<double>(x), dy = static_cast<double>(y);
    SetVerticalExageration(static_cast<float>(pNVI->u32VerticalExaggeration));
    SetScreenError(22.0f);
    SetFieldOfViewParams(60.0f, 60.0f, kWidth);
    SetCameraPos(static_cast<float>(x), static_cast<float>(y),
                 static_cast<float>(pNVI->nEyeOffsetMM / 2));
    SetCameraViewDirection(0, 0, -1.0f);
    pNVI->nCenterTile = GetTileByPos(dx, dy, 1);

    if (s_nLastNumTiles == 0) pNVI->nWaterHeightFixed = 0;
    int z = 0, water = 0, tile = 0;
    int got = GetZValue(dx, dy, 1, &z, &water, &tile);
    if (got != 1 && pNVI->nCenterTile >= 0) {
        LoadTile(pNVI->nCenterTile);
        got = GetZValue(dx, dy, 1, &z, &water, &tile);
    }
    if (got == 1 && water == 0 && pNVI->nCenterTile >= 0) {
        // The centre has no water level: look for one across its tile.
        DamRect t{};
        GetTileExtents(pNVI->nCenterTile, &t);
        for (int a = 0; a < 4 && water == 0; ++a)
            for (int b = 0; b < 4 && water == 0; ++b)
                got = GetZValue(t.west + 512 + 1024 * a, t.south + 512 + 1024 * b, 1, &z, &water,
                                &tile);
    }
    if (got == 1 && water != 0) pNVI->nWaterHeightFixed = z + water;

    if (pNVI->nCenterTile == -1) {
        pNVI->nWaterHeightFixed = 0;
        pNVI->nNumTiles = 0;
        return;
    }
    if (pNVI->nCenterTile != g_LastCenterTile) {
        g_LastCenterTile = pNVI->nCenterTile;
        s_bReloadTiles = true;
        restart_order();
    }
    DamRect t{};
    GetTileExtents(pNVI->nCenterTile, &t);
    const S64 cx = static_cast<S64>((t.west + t.east) / 2);
    const S64 cy = static_cast<S64>((t.south + t.north) / 2);
    const DamRect around{
        static_cast<double>(t_chart_3d_wrap(cx - 12288)), static_cast<double>(cy - 12288),
        static_cast<double>(t_chart_3d_wrap(cx + 16384)), static_cast<double>(cy + 16384)};
    int list[CHART_3D_MAX_DRAW_TILES];
    const int n = std::clamp(GetTilesInRect(&around, 1, list, CHART_3D_MAX_DRAW_TILES), 0,
                             CHART_3D_MAX_DRAW_TILES);
    pNVI->nNumTiles = n;
    if (n == s_nLastNumTiles && std::equal(list, list + n, s_u32LastTileIdxArray)) return;
    std::vector<S32> gone;
    for (int i = 0; i < s_nLastNumTiles; ++i)
        if (std::find(list, list + n, s_u32LastTileIdxArray[i]) == list + n)
            gone.push_back(s_u32LastTileIdxArray[i]);
    qvDisplay_KickTiles(&s_Display, gone.data(), static_cast<S32>(gone.size()));
    DamRect extents[CHART_3D_MAX_DRAW_TILES];
    for (int i = 0; i < n; ++i)
        GetTileExtents(list[i], &extents[i]);
    t_chart_3d_order_tiles(list, extents, n, x, y, s_u32TileIdxArray);
    std::copy(list, list + n, s_u32LastTileIdxArray);
    s_nLastNumTiles = n;
}

// ---- one frame ----------------------------------------------------------------

void read_texture(int tile, int kind, U8* map) {
    DamTextureInfo info{};
    if (!GetTextureInfo(tile, kind, &info) || !info.present) return;
    if (static_cast<S64>(info.width) * info.height * info.bytesPerPixel >
        static_cast<S64>(kTexturePixels))
        return;
    DamTexture t{};
    t.width = static_cast<unsigned long>(info.width);
    t.height = static_cast<unsigned long>(info.height);
    t.bytesPerPixel = static_cast<unsigned char>(info.bytesPerPixel);
    t.image = map;
    ReadTexture(tile, kind, &t);
}

void T_CHART_3D_vReadTexture(U32 u32TileIndex, U32 u32Type, U8* u8pMap) {
    read_texture(static_cast<int>(u32TileIndex), static_cast<int>(u32Type), u8pMap);
}

void T_CHART_3D_vFuseShadeHeight(U32 u32TileIndex, U8* u8pImage) {
    read_texture(static_cast<int>(u32TileIndex), kDamShading, s_ShadeMap);
    read_texture(static_cast<int>(u32TileIndex), kDamHeightMap, s_HeightMap);
    qvDisplay_FuseShadeHeight(reinterpret_cast<U16*>(u8pImage), s_ShadeMap, s_HeightMap,
                              &s_ColorMap[0][0]);
}

// The top-down photo of the tile into s_PhotoMap; its edge size or 0.
int read_photo(int tile) {
    char name[64] = {};
    int left = 0, top = 0, width = 0, height = 0;
    if (!GetTextureLink(tile, 2, name, &left, &top, &width, &height) &&
        !GetTextureLink(tile, 1, name, &left, &top, &width, &height))
        return 0;
    name[sizeof name - 1] = '\0';
    // The width comes from the card and sizes the read into the photo map.
    if (width <= 0 || width > kTextureSize || name[0] == '\0' ||
        std::strlen(name) > static_cast<size_t>(kPhotoNameMax)) {
        if (width > kTextureSize || std::strlen(name) > static_cast<size_t>(kPhotoNameMax))
            log_me("3D chart: tile %d refuses photo link %.16s of width %d", tile, name, width);
        return 0;
    }
    std::string folder = s_pChart3DCurrentChart->filename;
    folder.erase(folder.size() >= 3 ? folder.size() - 3 : 0);
    // The dataset's name without "DDS" still ends in its dot: the photos lie
    // in the folder of the dataset.
    const size_t slash = folder.rfind('/');
    folder.erase(slash == std::string::npos ? 0 : slash + 1);
    const std::string path = folder + "TopDown/" + name + ".tpg";
    ItlImage image{};
    image.width = width;
    image.height = width;
    image.depth = 2;
    image.data = reinterpret_cast<unsigned char*>(s_PhotoMap);
    image.imageSize = static_cast<unsigned int>(width * width * 2);
    const ItlRect src{left, top, width, height};
    const ItlRect dst{0, 0, width, width};
    MutexHold toolkit(RES_IIT);
    return iitReadImage(path.c_str(), &image, &src, &dst) == IIT_OK ? width : 0;
}

void build_texture(int tile, bool photoWanted) {
    const int width = photoWanted ? read_photo(tile) : 0;
    read_texture(tile, kDamShading, s_ShadeMap);
    read_texture(tile, kDamHeightMap, s_HeightMap);
    if (width > 0)
        qvDisplay_FusePhotoShadeHeight(s_FusedTexture, s_PhotoMap, s_ShadeMap, s_HeightMap,
                                       &s_ColorMap[0][0], width == 256 ? TRUE : FALSE);
    else
        qvDisplay_FuseShadeHeight(s_FusedTexture, s_ShadeMap, s_HeightMap, &s_ColorMap[0][0]);
}

int refine(int tile, S32 waterHeight) {
    const int n =
        std::clamp(RefineTileMesh_Fix(tile, tmpFixedVerts, tmpWater, tmpTexCoords, kMaxRefined), 0,
                   kMaxRefined);
    for (int i = 0; i < n; ++i)
        tmpFixedVerts[3 * i + 2] -= waterHeight;
    return n;
}

bool open_plane() {
    if (s_pPlane) return true;
    const int fd = host_open("/dev/fb0", O_RDWR);
    if (fd <= 0) return false;
    void* m = host_mmap(nullptr, kPlanePixels * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) return false;
    s_pPlane = static_cast<U16*>(m);
    s_PlaneFd = fd;
    return true;
}

// The bottom rows of the frame that the overlay lets show: its sky covers
// the rows above from side to side, so the terrain is neither drawn nor
// read back there.
S32 shown_rows() {
    return kHeight - T_CHART_s32HighwaySkyRows(QV_COLOUR_KEY);
}

void present_plane(S32 rows) {
    if (!DD_LCD_bGraphicsLibReady() || !open_plane()) return;
    read_graphics_plane(s_pPlane, kWidth, kHeight, s_ReadBack, rows);
}

// A frame is drawn once the display has shown the last one: no faster
// than the screen can show them.
void wait_for_display_frame() {
    if (open_plane()) host_ioctl(s_PlaneFd, OMAPFB_WAITFORVSYNC, nullptr);
}

SCENE_KEY scene_of(const NAV_VIEW_INFO* v, BOOLEAN photo) {
    SCENE_KEY k{};
    k.camera = s_Display.OpenGlMatrix;
    k.tiles = std::clamp(v->nNumTiles, 0, CHART_3D_MAX_DRAW_TILES);
    std::copy_n(s_u32TileIdxArray, k.tiles, k.order);
    k.water = v->nWaterHeightFixed;
    k.photo = photo;
    k.clear = gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[kCustomColour] : 0;
    return k;
}

// Publishes the back buffer as the newest frame, with the view it shows.
void publish(const NAV_VIEW_INFO* v) {
    {
        MutexHold published(RES_CHART3D);
        qvDisplay_SwapBuffers(&s_Display);
        s_bActiveBufferValid = true;
        s_ActiveNVI = *v;
        s_ActiveDisplay = s_Display;
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The perspective overlay drawn into the back buffer over the colour key
// that lets the plane show through.
void draw_overlay(NAV_VIEW_INFO* v) {
    qvDisplay_DrawColorKey(&s_Display);
    BITMAP frame;
    G_BUFFERS_pCreateBitmap(kWidth, kHeight, &frame, s_Display.BackBuffer);
    v->pBitmap = &frame;
    T_CHART_vDrawPremierHighwayViewOverlay(v, U_VIEW_eCurrentView());
}

void T_CHART_3D_vRenderFrame(NAV_VIEW_INFO* pNVI) {
    BOOLEAN photo = FALSE;
    fetch("SP3O", &photo);
    T_CHART_vSetPremierHighwayViewCustomColor(6);
    if (gCOLOR_pcolColorTable)
        qvDisplay_SetClearColor(&s_Display, gCOLOR_pcolColorTable[kCustomColour]);
    const SCENE_KEY scene = scene_of(pNVI, photo);
    wait_for_display_frame();
    ++s_u32Frames;
    if (!qvDisplay_BeginScene(&s_Display)) s_IterTile = 0;
    if (s_IterTile >= pNVI->nNumTiles) s_IterTile = 0;
    if (s_IterTile == 0) qvDisplay_ClearScene(&s_Display);
    const S32 shown = shown_rows();
    qvDisplay_SetDrawnRows(&s_Display, shown);

    const int n = pNVI->nNumTiles;
    const int count = t_chart_3d_walk_frame(
        s_u32TileIdxArray, n, &s_IterTile, s_bGuiActivity,
        [](int tile) { return qvDisplay_CheckCache(tile) != nullptr; },
        [&](int tile, bool fresh) {
            if (fresh) {
                LoadTile(tile);
                build_texture(tile, photo != FALSE);
            }
            const bool remesh = fresh || s_bReloadTiles;
            const int v = remesh ? refine(tile, pNVI->nWaterHeightFixed) : 0;
            qvDisplay_DrawTile(&s_Display, tile, tmpFixedVerts, v, s_FusedTexture, tmpTexCoords,
                               remesh ? 1 : 0);
        });
    present_plane(shown);
    qvDisplay_EndScene(&s_Display);
    draw_overlay(pNVI);
    publish(pNVI);
    pNVI->pBitmap = nullptr;
    if (count >= n) {
        s_bRenderInProgress = false;
        s_bReloadTiles = false;
        s_ShownScene = scene;
        s_bSceneShown = true;
    }
}

void t_chart_3d_publish_frame(S32 nWindowWidth, COLOR fill) {
    qvDisplay_Init(&s_Display, kWidth, kHeight, s_FrontBuffer, s_BackBuffer, nullptr);
    MutexHold published(RES_CHART3D);
    std::fill_n(reinterpret_cast<U16*>(s_Display.FrontBuffer), kPlanePixels, fill);
    s_ActiveNVI = NAV_VIEW_INFO{};
    s_ActiveNVI.nWindowWidth = nWindowWidth;
    s_ActiveDisplay = s_Display;
    s_bActiveBufferValid = true;
    s_b3DDataAvailable = true;
}

BOOLEAN T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(NAV_VIEW_INFO* pNVI, qvDisplay* pDisplay) {
    MutexHold published(RES_CHART3D);
    *pNVI = s_ActiveNVI;
    *pDisplay = s_ActiveDisplay;
    return s_bActiveBufferValid ? TRUE : FALSE;
}

// ---- mail ----------------------------------------------------------------------

namespace {

void end_pass() {
    s_bRenderInProgress = false;
}

void cursor_change(FOURCHARID key) {
    if (!T_NAV_bIsMyBirdsEyeCursorView(U_VIEW_eCurrentView(), U_VIEW_eCurrentSplit())) return;
    end_pass();
    if (key == FCID("SNBS")) {
        restart_order();
        s_bReloadTiles = true;
    }
    if (!s_bGuiActivity) {
        L_TIMER_Start(s_pCursorTimer, kCursorQuietMs, 0, SEMA_TIMER_CHART3D_CURSOR);
        s_bGuiActivity = true;
        restart_order();
        // Only the order among the tasks changes under normal scheduling.
        raise_priority(true);
    } else {
        L_TIMER_Stop(s_pCursorTimer);
        L_TIMER_Start(s_pCursorTimer, kCursorQuietMs, 0, SEMA_TIMER_CHART3D_CURSOR);
    }
}

void new_data(const MESSAGE_NEW_DATA* m) {
    const FOURCHARID key = m->FourCharId;
    auto is = [key](std::initializer_list<FOURCHARID> keys) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    if (is({FCID("SCSL"), FCID("CSD0"), FCID("CSD1")})) {
        end_pass();
        invalidate_frame();
        T_CHART_3D_vSetup3dCharts();
    } else if (is({FCID("SZI2"), FCID("SZCB"), FCID("CVEW")})) {
        end_pass();
        invalidate_frame();
    } else if (is({FCID("ICHD"), FCID("ICLN"), FCID("ICLT"), FCID("SNBS")})) {
        cursor_change(key);
    } else if (key == FCID("SP3O")) {
        end_pass();
        kick_last_tiles();
    } else if (key == FCID("SPVT")) {
        end_pass();
        restart_order();
        s_bReloadTiles = true;
    }
}

} // namespace

void T_CHART_3D_vHandleMail(void) {
    while (MSGHEADER* h = L_MBOX_Receive(M_CHART3D)) {
        const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(h);
        switch (g->Cmd) {
        case CMD_ID_SHUTDOWN:
            ShutDownDamLib();
            {
                MutexHold toolkit(RES_IIT);
                iitShutdown();
            }
            end_pass();
            s_bShutdown = true;
            break;
        case CMD_ID_RUN_SYSTEM:
            T_CHART_3D_vSetup3dCharts();
            register_key(FCID("CSD0"));
            register_key(FCID("CSD1"));
            break;
        case CMD_ID_FREEZE_3D_LAYER:
            s_bFreezeLayer = reinterpret_cast<const MSG_FREEZE_3D_LAYER*>(h)->bFreeze != FALSE;
            break;
        case CMD_ID_NEW_DATA:
            new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(h));
            break;
        default:
            break;
        }
        mail_dispose(h);
    }
}

// ---- the task --------------------------------------------------------------------

namespace {

// A bird's-eye view is shown with the 3D chart on and datasets to draw.
bool view_wants_3d(LAYER_ID view) {
    BOOLEAN enabled = FALSE;
    return s_u32Num3dCharts != 0 && fetch("SP3E", &enabled) && enabled &&
           T_NAV_bIsMyBirdsEyeView(view);
}

// The graphics library is started when a view first wants the 3D picture
// (tried once: without an EGL display the bird's-eye view stays 2D).
bool start_renderer() {
    s_bRendererUnneeded = false;
    if (DD_LCD_bGraphicsLibReady()) return true;
    if (s_bNoGraphics) return false;
    if (qvDisplay_StartGraphics(&s_Display)) return true;
    s_bNoGraphics = true;
    log_me("3D chart: no EGL display with OpenGL ES 2; the bird's-eye view stays 2D");
    return false;
}

// Pages of a work area the kernel may take back (zero when next touched);
// only the whole pages inside it, so its neighbours keep theirs.
void give_back(void* area, size_t bytes) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(area) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(area) + bytes) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// Gives back the renderer (its tiles, the graphics library and its driver)
// and the memory the 3D picture used: the published frame, the texture and
// mesh work areas and the terrain library's blocks, after the dataset is
// closed (it is opened again when next wanted).
void stop_renderer() {
    invalidate_frame();
    forget_dataset();
    g_LastCenterTile = -1;
    restart_order();
    qvDisplay_StopGraphics(&s_Display);
    {
        MutexHold published(RES_CHART3D);
        give_back(s_FrontBuffer, sizeof s_FrontBuffer);
        give_back(s_BackBuffer, sizeof s_BackBuffer);
    }
    for (auto [area, bytes] : {std::pair<void*, size_t>{s_ShadeMap, sizeof s_ShadeMap},
                               {s_HeightMap, sizeof s_HeightMap},
                               {s_PhotoMap, sizeof s_PhotoMap},
                               {s_FusedTexture, sizeof s_FusedTexture},
                               {tmpFixedVerts, sizeof tmpFixedVerts},
                               {tmpTexCoords, sizeof tmpTexCoords},
                               {tmpWater, sizeof tmpWater},
                               {s_u8DamLibBuffer, sizeof s_u8DamLibBuffer},
                               {s_u8BlockCache, sizeof s_u8BlockCache}})
        give_back(area, bytes);
    free_read_back();
    // What the driver's threads and buffers freed goes back to the system
    // too, not only to the allocator's free lists.
    malloc_trim(0);
    log_me("3D chart: renderer released, no view shows the 3D picture");
}

// Once no view has wanted the 3D picture for a while, the renderer goes.
void release_unneeded_renderer() {
    if (!DD_LCD_bGraphicsLibReady()) return;
    TICKS now = 0;
    L_TIMER_GetElapsed(&now);
    if (!s_bRendererUnneeded) {
        s_bRendererUnneeded = true;
        s_RendererUnneededSince = now;
    } else if (static_cast<TICKS>(now - s_RendererUnneededSince) >= kRendererReleaseMs) {
        stop_renderer();
    }
}

} // namespace

bool t_chart_3d_prepare_view(NAV_VIEW_INFO* v) {
    s_Display.UpdateOpenGlMatrix = FALSE;
    const LAYER_ID view = U_VIEW_eCurrentView();
    if (!view_wants_3d(view)) return false;
    if (!fetch("ILAT", &v->ptBoatMM.y) || !fetch("ILON", &v->ptBoatMM.x) ||
        !fetch("IHDG", &v->fBoatHeading))
        return false;
    fetch("IHDC", &v->fBoatHeading);
    BOOLEAN cursor = FALSE;
    POINT c{};
    F32 heading = 0;
    if (T_NAV_bIsMyBirdsEyeCursorView(view, U_VIEW_eCurrentSplit()) && fetch("ICAC", &cursor) &&
        cursor && fetch("ICLT", &c.y) && fetch("ICLN", &c.x) && fetch("ICHD", &heading)) {
        v->ptCenterMM = c;
        v->fHeading = heading;
        v->bCursorActive = TRUE;
    } else {
        v->ptCenterMM = v->ptBoatMM;
        v->fHeading = v->fBoatHeading;
        v->bCursorActive = FALSE;
    }
    S32 north = 0, east = 0;
    if (fetch("SCOT", &north) && fetch("SCON", &east)) {
        v->ptOffsetCenterMM.x = static_cast<S32>(t_chart_3d_wrap(S64{v->ptCenterMM.x} + east));
        v->ptOffsetCenterMM.y = static_cast<S32>(
            std::clamp<S64>(S64{v->ptCenterMM.y} + north, -kNorthLimitMM, kNorthLimitMM));
    } else {
        v->ptOffsetCenterMM = v->ptCenterMM;
    }
    if (!choose_dataset(v->ptOffsetCenterMM)) return false;
    if (!fetch("SNBS", &v->nChartScale) || v->nChartScale < 16 || v->nChartScale > 21) return false;
    v->u32VerticalExaggeration = t_chart_3d_vertical_exaggeration();
    S32 left = 0, right = kWidth - 1;
    v->nWindowWidth = kWidth;
    v->nWindowHeight = kHeight;
    if (view == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY) {
        S32 split = 50;
        fetch("SZCB", &split);
        v->nWindowWidth = T_VIEW_s32SplitViewLeftWidth(kWidth, split);
        left = T_VIEW_s32SplitViewClipLeft(kWidth, split, SPLIT_LEFT_WINDOW);
        right = T_VIEW_s32SplitViewClipRight(kWidth, split, SPLIT_LEFT_WINDOW);
    }
    T_CHART_vCalculateHighwayParameters(v, left, right, view);
    gr_ResetRotationContext(&v->RotContext);
    gr_SetRotationAngle(&v->RotContext, v->fHeading);
    v->ptDataOrigin = s_pChart3DCurrentChart->ptOrigin;
    s_Display.UpdateOpenGlMatrix = TRUE;
    T_CHART_3D_vUpdate3DView(v);
    T_CHART_3D_vUpdateDamView(v);
    s_Display.UpdateOpenGlMatrix = FALSE;
    return v->nNumTiles >= 1;
}

namespace {

const SEMA s_Waits[] = {SEMA_MBOX_CHART3D, SEMA_TIMER_CHART3D_CURSOR, SEMA_TIMER_CHART3D_RENDER, 0};

// Waits for the first of the render timer (the pass ends), the cursor
// timer (the cursor came to rest) and mail.
void wait_for_event() {
    const ERC s = L_SEMA_WaitMultiple(s_Waits);
    if (s == SEMA_TIMER_CHART3D_RENDER) {
        end_pass();
    } else if (s == SEMA_TIMER_CHART3D_CURSOR) {
        L_TIMER_Stop(s_pCursorTimer);
        s_bGuiActivity = false;
        raise_priority(false);
    } else if (s == SEMA_MBOX_CHART3D) {
        T_CHART_3D_vHandleMail();
    }
    if (sema_signalled(SEMA_MBOX_CHART3D)) T_CHART_3D_vHandleMail();
}

// The view asks for the picture the plane already shows: the terrain is not
// drawn again. The overlay over it is, and published only when it changed,
// so a still view costs neither the renderer nor the view task a frame.
// Then the camera is looked at again after a while, or at once on mail.
void still_pass(NAV_VIEW_INFO* v) {
    s_bRenderInProgress = true;
    s_b3DDataAvailable = true;
    L_TIMER_Start(s_pRenderTimer, kStillOverlayMs, 0, SEMA_TIMER_CHART3D_RENDER);
    if (!s_bFreezeLayer) {
        ++s_u32Overlays;
        draw_overlay(v);
        bool changed = false;
        {
            MutexHold published(RES_CHART3D);
            changed =
                !s_bActiveBufferValid || std::memcmp(s_Display.BackBuffer, s_Display.FrontBuffer,
                                                     kPlanePixels * sizeof(U16)) != 0;
        }
        if (changed) publish(v);
        v->pBitmap = nullptr;
    }
    while (s_bRenderInProgress)
        wait_for_event();
    L_TIMER_Stop(s_pRenderTimer);
}

bool scene_shown(NAV_VIEW_INFO* v) {
    if (!s_bSceneShown || s_bReloadTiles) return false;
    BOOLEAN photo = FALSE;
    fetch("SP3O", &photo);
    T_CHART_vSetPremierHighwayViewCustomColor(6);
    return scene_of(v, photo) == s_ShownScene;
}

void render_pass(NAV_VIEW_INFO* v) {
    BeginNewRefinement();
    s_bRenderInProgress = true;
    L_TIMER_Start(s_pRenderTimer, kRenderPassMs, 0, SEMA_TIMER_CHART3D_RENDER);
    s_b3DDataAvailable = true;
    while (s_bRenderInProgress) {
        const bool frozen = s_bFreezeLayer;
        if (!frozen) T_CHART_3D_vRenderFrame(v);
        if (!frozen && !s_bGuiActivity) {
            if (sema_signalled(SEMA_MBOX_CHART3D)) T_CHART_3D_vHandleMail();
            if (sema_signalled(SEMA_TIMER_CHART3D_RENDER)) end_pass();
            continue;
        }
        wait_for_event();
    }
    L_TIMER_Stop(s_pRenderTimer);
}

void idle() {
    s_b3DDataAvailable = false;
    if (L_SEMA_WaitTicks(SEMA_MBOX_CHART3D, kIdlePollTicks) == 0) T_CHART_3D_vHandleMail();
    L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
}

} // namespace

void t_chart_3d_set_up_drawing(void) {
    s_NVI.bPremierRender = TRUE;
    InitDamLib(kDamLoadBuffer, s_u8DamLibBuffer, kDamBlocks, kDamBlockSize, s_u8BlockCache);
    qvDisplay_InitState(&s_Display, kWidth, kHeight, s_FrontBuffer, s_BackBuffer);
    g_CurDisplay = &s_Display;
    s_Display.RenderMode = qvRM_FLAT;
    qvDisplay_SetVertexBuffers(&s_Display, s_TransformVertices, s_ScreenVertices, 6);
    qvDisplay_MatrixMode(&s_Display, QV_PROJECTION);
    qvDisplay_LoadIdentity(&s_Display);
    qvDisplay_Perspective(&s_Display, 35.0f, 1.6666666f, 0.1f, 10000.0f);
    qvDisplay_MatrixMode(&s_Display, QV_MODELVIEW);
    qvDisplay_LoadIdentity(&s_Display);
    t_chart_3d_build_color_map(s_ColorMap);
}

U32 t_chart_3d_vertical_exaggeration(void) {
    U32 exaggeration = 1;
    return fetch("SPVT", &exaggeration) ? exaggeration : 1;
}

bool t_chart_3d_frozen(void) {
    return s_bFreezeLayer;
}

void T_CHART_3D_vMain(void) {
    s_TaskPriority = L_TASK_GetPriority(L_TASK_GetID(0));
    db_publish_task_mailbox(FCID("TC3D"), M_CHART3D, "Chart 3D Task Mailbox");
    host_control_add_dump("chart3d", counters_text);
    for (FOURCHARID key : {FCID("SNBS"), FCID("ICLT"), FCID("ICLN"), FCID("ICHD"), FCID("CVEW"),
                           FCID("SZCB"), FCID("SZI2"), FCID("SP3O"), FCID("SPVT"), FCID("SCSL")})
        register_key(key);
    s_pRenderTimer = L_TIMER_Allocate();
    s_pCursorTimer = L_TIMER_Allocate();
    if (!s_pRenderTimer || !s_pCursorTimer) {
        ERROR_error(__FILE_NAME__, __LINE__, "No Timers");
        U_RESET_vReset(FALSE, FALSE);
    }
    t_chart_3d_set_up_drawing();
    for (;;) {
        if (!s_bShutdown && view_wants_3d(U_VIEW_eCurrentView()) && start_renderer()) {
            NAV_VIEW_INFO* v = &s_NVI;
            if (t_chart_3d_prepare_view(v)) {
                if (scene_shown(v))
                    still_pass(v);
                else
                    render_pass(v);
                continue;
            }
        } else if (!s_bShutdown) {
            release_unneeded_renderer();
        }
        idle();
    }
}

// ---- the 3D view layer (view task) ---------------------------------------------

namespace {

void write_shown(BOOLEAN b3D) {
    H_DATABASE_bUpdateEverythingU32(FCID("IBP3"), b3D, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

COLOR custom(U32 index) {
    T_CHART_vSetPremierHighwayViewCustomColor(index);
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[kCustomColour] : 0;
}

} // namespace

void T_CHART_3D_vChartLoading(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    const WINDOW_LOCATION& w = pWindow->drawWindow;
    if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
    const POINT corner{w.s32ClipLeft, w.s32ClipBottom};
    G_BOX_vDrawFilled(pBitmap, custom(6), &corner,
                      static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                      static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
    NAV_VIEW_INFO v{};
    if (!fetch("SNBS", &v.nChartScale)) return;
    v.nWindowWidth = w.s32ClipRight - w.s32ClipLeft + 1;
    v.nWindowHeight = w.s32ClipTop - w.s32ClipBottom + 1;
    T_CHART_vCalculateHighwayParameters(&v, w.s32ClipLeft, w.s32ClipRight, pWindow->currentLayer);
    // The other languages' texts are kept but never shown here.
    const auto* text = reinterpret_cast<const BYTE*>(lang::Loading_Charts[0]);
    const FONT_DEF* font = std_16x17_font_def_ptr;
    const S32 width = static_cast<S32>(G_STRING_u32GetWidth(font, text));
    POINT at{v.CenterOffset.x - (width + 1) / 2,
             (w.s32ClipTop - w.s32ClipBottom - static_cast<S32>(G_FONTS_u32GetHeight(font)) + 2) /
                 2};
    G_STRING_vPut(pBitmap, custom(7), &at, font, text);
}

void T_CHART_3D_vDrawPremier(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    if (!pBitmap || !pWindow) return;
    if (!s_b3DDataAvailable) {
        T_CHART_vDrawHighwayView(pBitmap, pWindow);
        write_shown(FALSE);
        return;
    }
    const WINDOW_LOCATION& w = pWindow->drawWindow;
    const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
    bool copied = false;
    {
        MutexHold published(RES_CHART3D);
        if (s_bActiveBufferValid && s_ActiveNVI.nWindowWidth == width && width > 0 &&
            w.s32ClipLeft >= 0 && w.s32ClipRight < kWidth) {
            const auto* src = reinterpret_cast<const U16*>(s_Display.FrontBuffer);
            auto* dst = reinterpret_cast<U16*>(pBitmap->pBuffer);
            const size_t stride = pBitmap->__u32PixelWidthOfBuffer;
            const S32 rows =
                std::min<S32>(kHeight, static_cast<S32>(pBitmap->__u32PixelHeightOfBuffer));
            for (S32 r = 0; r < rows; ++r)
                std::memcpy(dst + static_cast<size_t>(r) * stride + w.s32ClipLeft,
                            src + static_cast<size_t>(r) * kWidth + w.s32ClipLeft,
                            static_cast<size_t>(width) * 2);
            copied = true;
        }
    }
    if (!copied) {
        // A frame of another width is not stretched: the message stands in.
        BITMAP clipped = *pBitmap;
        clipped.s32ClipLeft = w.s32ClipLeft;
        clipped.s32ClipRight = w.s32ClipRight;
        clipped.s32ClipTop = w.s32ClipTop;
        clipped.s32ClipBottom = w.s32ClipBottom;
        T_CHART_3D_vChartLoading(&clipped, pWindow);
    }
    write_shown(TRUE);
}
