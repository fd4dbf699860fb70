// The weather block cache: blocks placed around the boat, downloaded one at
// a time in 64 segments, refreshed after 90 s; the screen-tile requests of
// the view task and the hand-over of a finished tile; the pixel readers.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "weather/tasks/t_xmweather_data_internal.h"

#include <cmath>
#include <cstring>

namespace {

constexpr FOURCHARID kILAT = FCID("ILAT"), kILON = FCID("ILON");
constexpr U32 kStaleMs = 90000;

DATA_TILE* set_of(U32 u32DataSource) {
    return u32DataSource < XMW_LOOP_SETS ? s_aLoopTiles[u32DataSource] : s_aLiveTiles;
}

void T_XMWEATHER_DATA_vNotifyWeatherTaskOfNewDataBlock(DATA_TILE* t) {
    auto* m = static_cast<MSG_XMWEATHER_OVERLAY_NEW_DATA*>(
        H_MEMORY_pvCalloc(1, sizeof(MSG_XMWEATHER_OVERLAY_NEW_DATA)));
    m->header.Cmd = CMD_ID_XMWEATHER_OVERLAY_NEW_DATA;
    {
        MutexHold hold(RES_XMWEATHER_DATA);
        const int extent = t->u8Resolution ? XMW_BLOCK_CELLS / t->u8Resolution : 0;
        const POSITION lr{t->posStart.lat - extent, t->posStart.lon + extent};
        m->u8Resolution = t->u8Resolution;
        nv_DegrToMeter(&t->posStart, &m->ptULMM);
        nv_DegrToMeter(&lr, &m->ptLRMM);
        m->u32DataIdx = t->u16Index;
        t->flags.bUpdate = 0;
    }
    L_MBOX_Send(M_XMWEATHER, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

// Renders one screen tile and, when any cell lay on it, hands it to the
// view task and waits until the view task is done with it.
void render_and_post(U8 tileIdx, POINT ul, POINT lr, S32 scale, XMWEATHER_DATA_SELECTION sel,
                     U32 dataSource, U32 slot) {
    // Nothing can be rendered before the view task has set the resolution,
    // nor at no scale: the clamp width divides by it.
    if (scale <= 0 || s_u8DataResolution == 0) return;
    XmwRenderResult r;
    {
        MutexHold hold(RES_XMWEATHER_DATA);
        r = xmw_render_tile(&s_sScreenTile, set_of(dataSource), {ul, lr, scale, sel, slot},
                            s_u8DataResolution, s_sIconSizes);
    }
    if (!r.rendered) return;
    auto* m = static_cast<MSG_XMWEATHER_OVERLAY_TILE_RESPONSE*>(
        H_MEMORY_pvCalloc(1, sizeof(MSG_XMWEATHER_OVERLAY_TILE_RESPONSE)));
    m->header.Cmd = CMD_ID_XMWEATHER_OVERLAY_TILE_RESPONSE;
    m->u8TileIdx = tileIdx;
    m->u32DataSource = dataSource;
    m->eSelection = sel;
    m->u8Resolution = r.u8Resolution;
    m->ptNewDataStart = r.ptStart;
    m->ptNewDataEnd = r.ptEnd;
    L_MBOX_SendWait(M_XMWEATHER, &m->header.msghdr, MSG_PRIORITY_NORMAL, SEMA_XMWEATHER_1);
    H_MEMORY_vFree(m);
}

const DATA_DETAIL& pixel(S32 x, S32 y) {
    auto clamp = [](S32 v) { return v < 0 ? 0 : v >= XMW_TILE_PIXELS ? XMW_TILE_PIXELS - 1 : v; };
    return s_sScreenTile.aDetail[clamp(x)][clamp(y)];
}

template <typename T> T pixel_field(S32 x, S32 y, T DATA_DETAIL::*field) {
    MutexHold hold(RES_XMWEATHER_DATA);
    return pixel(x, y).*field;
}

} // namespace

DATA_TILE s_aLiveTiles[XMW_SLOTS];
DATA_TILE s_aLoopTiles[XMW_LOOP_SETS][XMW_SLOTS];
SCREEN_TILE s_sScreenTile;
READ_BLOCK_CONTROL s_sReadBlock;
U8 s_u8DataResolution = 0;

void xmw_clear_slots() {
    MutexHold hold(RES_XMWEATHER_DATA);
    for (DATA_TILE& t : s_aLiveTiles) {
        memset(&t, 0, sizeof t);
        t.flags.bAbort = 1;
    }
    s_sReadBlock.busy = FALSE;
}

void T_XMWEATHER_DATA_vInitInfoBoxData(void) {
    S32 y = 0, x = 0;
    if (!H_DATABASE_bFetchS32(kILAT, &y, nullptr, nullptr) ||
        !H_DATABASE_bFetchS32(kILON, &x, nullptr, nullptr))
        return;
    const POINT boat{x, y};
    POSITION pos;
    if (nv_Failed(nv_MeterToDegr(&boat, &pos))) return;
    const XmwCorner base = xmw_base_corner(&pos);
    for (int i = 0; i < XMW_PATTERN_SLOTS; ++i) {
        DATA_TILE& t = s_aLiveTiles[i];
        const POSITION corner{static_cast<double>(base.lat + s_sDataBlockOffsets[i].lat),
                              static_cast<double>(base.lon + s_sDataBlockOffsets[i].lon)};
        if (!xmw_in_coverage(corner.lat, corner.lon)) {
            MutexHold hold(RES_XMWEATHER_DATA);
            t.flags.bUpdate = 0;
            t.flags.bAbort = 1;
            t.flags.bValid = 0;
            t.u16Index = static_cast<U16>(i);
            t.posStart = corner;
            t.u8Resolution = 0;
            continue;
        }
        if (t.posStart.lat == corner.lat && t.posStart.lon == corner.lon) continue;
        s_u8MinAreaOfInterestDataIdx = XMW_AREA_SLOTS - 1;
        s_u8MaxAreaOfInterestDataIdx = 0;
        {
            MutexHold hold(RES_XMWEATHER_DATA);
            t.flags.bUpdate = 1;
            t.flags.bAbort = 1;
            t.flags.bValid = 0;
            t.u16Index = static_cast<U16>(i);
            t.posStart = corner;
            t.u8Resolution = XMW_RESOLUTION;
        }
        T_XMWEATHER_DATA_bStartReadDataBlock(&t);
    }
}

BOOLEAN T_XMWEATHER_DATA_bStartReadDataBlock(DATA_TILE* t) {
    {
        MutexHold hold(RES_XMWEATHER_DATA);
        // Before the system runs there is no link to ask: the slot waits.
        if (s_sReadBlock.busy || t->u8Resolution == 0 || s_mboxAccComm == 0) return FALSE;
        s_sReadBlock.psStorePointer = t;
        s_sReadBlock.busy = TRUE;
        s_sReadBlock.s16Lat = static_cast<S16>(std::trunc(t->posStart.lat));
        s_sReadBlock.s16Long = static_cast<S16>(std::trunc(t->posStart.lon));
        s_sReadBlock.u16ResolutionCode = static_cast<U16>(XMW_BLOCK_CELLS / t->u8Resolution);
        s_sReadBlock.u32Retries = 0;
        s_sReadBlock.u16ReadSequence = 0;
        t->flags.bUpdate = 0;
        t->flags.bAbort = 0;
        t->u32Timestamp = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    }
    T_XMWEATHER_DATA_vSendBlockRequest(0);
    return TRUE;
}

void T_XMWEATHER_DATA_vSendBlockRequest(U32) {
    const U16 values[] = {static_cast<U16>(s_sReadBlock.s16Long),
                          static_cast<U16>(s_sReadBlock.s16Lat), s_sReadBlock.u16ResolutionCode};
    xmw_write(REQUEST_LOAD_WEATHER_DATA_BLOCK, 0, XMW_REG_BLOCK_REQUEST, values, 3);
}

void T_XMWEATHER_DATA_vRequestTileData(U32 u32Restart) {
    if (u32Restart) s_sReadBlock.u32Retries = 0;
    xmw_read(
        REQUEST_READ_WEATHER_DATA_SEGMENT, 0,
        static_cast<U16>(XMW_REG_SEGMENTS + XMW_SEGMENT_REGISTERS * s_sReadBlock.u16ReadSequence),
        XMW_SEGMENT_REGISTERS);
}

void T_XMWEATHER_DATA_vProcessBlockData(MSG_SEND_2_ACCESSORY* pMsg, U32) {
    enum class Then { Nothing, ReadNext, StartNext, Complete } then = Then::Nothing;
    DATA_TILE* t;
    U32 next = 0;
    {
        MutexHold hold(RES_XMWEATHER_DATA);
        t = s_sReadBlock.psStorePointer;
        const U16 seq = s_sReadBlock.u16ReadSequence;
        if (!s_sReadBlock.busy || !t) {
            // A reply for a download the receiver's announcement abandoned.
        } else if (t->flags.bAbort) {
            s_sReadBlock.busy = FALSE;
            next = t->u16Index;
            then = Then::StartNext;
        } else {
            const XmwSegmentPlace at = xmw_segment_place(seq);
            WEATHER_DATA cells[16];
            xmw_decode_segment(pMsg->pu8Receive + 3, cells);
            for (int i = 0; i < 16; ++i)
                t->aData[at.column][at.firstRow + i] = cells[i];
            if (seq == 0 && cells[0].u16CurrentData == XMW_NO_DATA_BLOCK) {
                // No data here yet: asked again once nothing else waits.
                s_sReadBlock.busy = FALSE;
                t->flags.bUpdate = 1;
                t->flags.bValid = 0;
                next = t->u16Index + 1u;
                then = Then::StartNext;
            } else {
                then =
                    ++s_sReadBlock.u16ReadSequence < XMW_SEGMENTS ? Then::ReadNext : Then::Complete;
            }
        }
    }
    switch (then) {
    case Then::Nothing:
        return;
    case Then::ReadNext:
        T_XMWEATHER_DATA_vRequestTileData(1);
        return;
    case Then::StartNext:
        T_XMWEATHER_DATA_vStartNextDataBlockFetch(next);
        return;
    case Then::Complete:
        break;
    }
    {
        MutexHold hold(RES_XMWEATHER_DATA);
        t->flags.bValid = 1;
    }
    if (t->u16Index < XMW_AREA_SLOTS) T_XMWEATHER_DATA_vUpdateInfoBoxValues(t->u16Index);
    T_XMWEATHER_DATA_vNotifyWeatherTaskOfNewDataBlock(t);
    {
        MutexHold hold(RES_XMWEATHER_DATA);
        s_sReadBlock.busy = FALSE;
    }
    T_XMWEATHER_DATA_vStartNextDataBlockFetch(t->u16Index + 1u);
}

void T_XMWEATHER_DATA_vStartNextDataBlockFetch(U32 u32Start) {
    if (u32Start >= XMW_SLOTS) u32Start = 0;
    for (U32 k = 0; k < XMW_SLOTS; ++k) {
        DATA_TILE& t = s_aLiveTiles[(u32Start + k) % XMW_SLOTS];
        if (t.flags.bUpdate) {
            T_XMWEATHER_DATA_bStartReadDataBlock(&t);
            return;
        }
    }
}

void T_XMWEATHER_DATA_vRequestTileFailure(U32) {
    {
        MutexHold hold(RES_XMWEATHER_DATA);
        s_sReadBlock.busy = FALSE;
    }
    T_XMWEATHER_DATA_vStartNextDataBlockFetch(0);
}

void T_XMWEATHER_DATA_vRescanCurrentConditions(void) {
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    DATA_TILE* candidate = nullptr;
    {
        MutexHold hold(RES_XMWEATHER_DATA);
        for (DATA_TILE& t : s_aLiveTiles) {
            if (t.u8Resolution == 0) continue;
            if (t.flags.bUpdate) {
                candidate = &t;
            } else if (now - t.u32Timestamp > kStaleMs) {
                t.flags.bUpdate = 1;
                candidate = &t;
            }
        }
    }
    if (candidate) T_XMWEATHER_DATA_bStartReadDataBlock(candidate);
}

void T_XMWEATHER_DATA_vRequestWeatherOverlayNewData(
    const MSG_XMWEATHER_OVERLAY_NEW_DATA_REQUEST* m) {
    // The scale of the weather views is not known before the chart has
    // drawn one: until then there is nothing to render at.
    if (s_s32MapScale == 0 || m->u32DataIdx >= XMW_SLOTS) return;
    const int n =
        m->u8NumberOfTiles < XMW_MAX_REQUEST_TILES ? m->u8NumberOfTiles : XMW_MAX_REQUEST_TILES;
    for (int i = 0; i < n; ++i)
        render_and_post(m->au8TileIdx[i], m->ptULMM[i], m->ptLRMM[i], m->s32PixelsPerMM,
                        m->eSelection, XMW_LIVE_SET, m->u32DataIdx);
}

void T_XMWEATHER_DATA_vRequestWeatherDataOverlay(const MSG_XMWEATHER_OVERLAY_DATA_REQUEST* m) {
    if (s_s32MapScale == 0 || m->u8NumberOfTiles == 0) return;
    DATA_TILE* set = set_of(m->u32DataSource);
    for (int i = 0; i < XMW_AREA_SLOTS; ++i) {
        bool ready;
        {
            MutexHold hold(RES_XMWEATHER_DATA);
            ready = set[i].u8Resolution != 0 && set[i].flags.bValid;
        }
        if (ready) T_XMWEATHER_DATA_vNotifyWeatherTaskOfNewDataBlock(&set[i]);
    }
    const int n =
        m->u8NumberOfTiles < XMW_MAX_REQUEST_TILES ? m->u8NumberOfTiles : XMW_MAX_REQUEST_TILES;
    for (int i = 0; i < n; ++i)
        render_and_post(m->aTileIdx[i], m->ptULMM[i], m->ptLRMM[i], m->s32PixelsPerMM,
                        m->eSelection, m->u32DataSource, XMW_ALL_SLOTS);
}

void T_XMWEATHER_DATA_vReadOverlayTileHeader(XMWEATHER_DATA_HEADER* pHeader) {
    MutexHold hold(RES_XMWEATHER_DATA);
    *pHeader = s_sScreenTile.Header;
}

void T_XMWEATHER_DATA_vGetPixelWeatherArray(S32 nX, S32 nY, U8* pu8WeatherArray,
                                            XMWEATHER_DATA_SELECTION eSelection) {
    MutexHold hold(RES_XMWEATHER_DATA);
    memcpy(pu8WeatherArray, pixel(nX, nY).au8Weather,
           eSelection == XMWEATHER_CURRENT_DATA ? XMW_WEATHER_CODES : 4);
}

BOOLEAN T_XMWEATHER_DATA_bGetPixelLightning(S32 nX, S32 nY) {
    return pixel_field(nX, nY, &DATA_DETAIL::bLightning) ? TRUE : FALSE;
}
BOOLEAN T_XMWEATHER_DATA_bGetPixelHailNow(S32 nX, S32 nY) {
    return pixel_field(nX, nY, &DATA_DETAIL::bHailNow) ? TRUE : FALSE;
}
BOOLEAN T_XMWEATHER_DATA_bGetPixelHail(S32 nX, S32 nY) {
    return pixel_field(nX, nY, &DATA_DETAIL::bHail) ? TRUE : FALSE;
}
BOOLEAN T_XMWEATHER_DATA_bGetPixelShearNow(S32 nX, S32 nY) {
    return pixel_field(nX, nY, &DATA_DETAIL::bShearNow) ? TRUE : FALSE;
}
BOOLEAN T_XMWEATHER_DATA_bGetPixelShear(S32 nX, S32 nY) {
    return pixel_field(nX, nY, &DATA_DETAIL::bShear) ? TRUE : FALSE;
}
BOOLEAN T_XMWEATHER_DATA_bGetPixelStorm(S32 nX, S32 nY) {
    return pixel_field(nX, nY, &DATA_DETAIL::bStorm) ? TRUE : FALSE;
}
U8 T_XMWEATHER_DATA_u8GetPixelWind(S32 nX, S32 nY) {
    return pixel_field(nX, nY, &DATA_DETAIL::u8Wind);
}

void T_XMWEATHER_DATA_vCaptureLoopPlaybackData(U32 u32DataCaptureIdx) {
    if (u32DataCaptureIdx >= XMW_LOOP_SETS) return;
    MutexHold hold(RES_XMWEATHER_DATA);
    memcpy(s_aLoopTiles[u32DataCaptureIdx], s_aLiveTiles, sizeof s_aLiveTiles);
}

U8 T_XMWEATHER_DATA_u8CheckResolution(POINT*, POINT*) {
    s_u8DataResolution = XMW_RESOLUTION;
    return s_u8DataResolution;
}
