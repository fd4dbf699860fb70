// The preview of a screenshot taken at a waypoint: the 200 x 120 thumbnail
// in its frame beside the waypoint under the cursor, joined to it by a
// line, and the whole screenshot over the view with the review's border.
#include "chart/views/t_nav_snapshot.h"

#include "chart/views/t_nav_view_geometry.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "platform/services/h_display.h"
#include "ui/framework/t_view.h"

#include <atomic>
#include <mutex>

namespace {

using namespace navoverlay;

constexpr S32 kThumbW = 200, kThumbH = 120;
// The frame: 7 pixels of border round the picture on every side.
constexpr S32 kFrameW = 214, kFrameH = 134, kHalfFrame = 107;
constexpr S32 kSplitRowOffset = 67;

// Set by the navigation's cursor handling under RES_NAV_DATA, read here
// under it.
THUMBNAIL_HEADER_TYPE* s_pSnapshotThumbnailPreview = nullptr;
// The view task's alone: written by the overlay driver, read by the layer.
std::atomic<bool> s_bRegisterThumbnailLayer{false};
NAV_VIEW_INFO s_SnapshotNVI{};
bool s_bHaveSnapshotNVI = false;
// The full-screen preview, shown from the navigation keys (menu task) and
// ended by them or the view keys.
// The lock keeps the picture from being freed while the view task copies it.
std::mutex s_previewLock;
BITMAP* s_pSnapshotPreviewImage = nullptr;
bool s_bSnapshotPreviewImage = false;

void box(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h) {
    const POINT at{x, y};
    G_BOX_vDrawFilled(b, table(entry), &at, static_cast<U32>(w), static_cast<U32>(h));
}

// The picture, row 0 at the bottom, cut to the bitmap's clip: a waypoint
// near the pane's edge puts part of the frame off the screen.
void picture(BITMAP* b, const COLOR* pixels, S32 x0, S32 y0) {
    const S32 left = std::max(x0, b->s32ClipLeft);
    const S32 right = std::min(x0 + kThumbW - 1, b->s32ClipRight);
    const S32 bottom = std::max(y0, b->s32ClipBottom);
    const S32 top = std::min(y0 + kThumbH - 1, b->s32ClipTop);
    for (S32 y = bottom; y <= top; ++y)
        for (S32 x = left; x <= right; ++x)
            G_PIXEL_vPut(b, x, y, pixels[(y - y0) * kThumbW + (x - x0)]);
}

} // namespace

void T_NAV_vSetSnapshotThumbnailPreview(THUMBNAIL_HEADER_TYPE* pThumbnail) {
    {
        MutexHold nav(RES_NAV_DATA);
        s_pSnapshotThumbnailPreview = pThumbnail;
    }
    if (pThumbnail) {
        s_bRegisterThumbnailLayer = true;
    } else {
        s_bRegisterThumbnailLayer = false;
        U_VIEW_bUnRegisterLayer(SNAPSHOT_THUMBNAIL_LAYER);
    }
}

void T_NAV_vSnapshotHandOff(const NAV_VIEW_INFO* pNVI) {
    if (!pNVI) return;
    {
        MutexHold nav(RES_NAV_DATA);
        if (!s_pSnapshotThumbnailPreview) return;
    }
    s_SnapshotNVI.RotContext = pNVI->RotContext;
    s_SnapshotNVI.CenterOffset = pNVI->CenterOffset;
    s_SnapshotNVI.ptCenterMM = pNVI->ptCenterMM;
    s_SnapshotNVI.nPixelsPerMMM = pNVI->nPixelsPerMMM;
    s_SnapshotNVI.GrContext = pNVI->GrContext;
    s_bHaveSnapshotNVI = true;
    if (s_bRegisterThumbnailLayer.exchange(false))
        U_VIEW_bRegisterLayer(T_NAV_vDrawPreviewThumbnail, SNAPSHOT_THUMBNAIL_LAYER,
                              U_VIEW_eCurrentView(), 0, 0, TRUE, nullptr, nullptr, nullptr);
}

void T_NAV_vDrawPreviewThumbnail(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap || !s_bHaveSnapshotNVI) return;
    POINT P{}, start{};
    {
        MutexHold nav(RES_NAV_DATA);
        const THUMBNAIL_HEADER_TYPE* t = s_pSnapshotThumbnailPreview;
        if (!t || !t->snapshot) return;
        const S32 h = static_cast<S32>(G_ICON_u32GetWidth(&Waypointcursor_icon)) / 2;
        P = rel(POINT{t->snapshot->x, t->snapshot->y}, &s_SnapshotNVI);
        // A waypoint beyond the projection's square is not on the pane.
        if (!inside_open(P, proj_limit(&s_SnapshotNVI, FALSE))) return;
        project(&P, &s_SnapshotNVI, FALSE);
        S32 centre = P.x, row = P.y;
        if (U_VIEW_eCurrentView() == CHART_PLUS_FV_VIEW_PRIORITY) {
            centre = P.x + h + kHalfFrame;
            row = P.y + h + kSplitRowOffset;
            start = POINT{P.x + h + 1, P.y};
        } else {
            if (P.x + kHalfFrame > pBitmap->s32ClipRight)
                centre = pBitmap->s32ClipRight - kHalfFrame;
            start = POINT{P.x, P.y - h + 1};
        }
        const S32 x0 = centre - kHalfFrame, y0 = row - h - kFrameH;
        box(pBitmap, 128, x0, y0, kFrameW, kFrameH);
        box(pBitmap, 131, x0 + 1, y0 + 1, kFrameW - 2, kFrameH - 2);
        box(pBitmap, 128, x0 + 6, y0 + 6, kFrameW - 12, kFrameH - 12);
        picture(pBitmap, t->snapshot->ImageData, x0 + 7, y0 + 7);
    }
    // The pane's drawing context, but on this frame's bitmap: the pane was
    // drawn into an earlier frame's buffer.
    GR_CONTEXT gc = s_SnapshotNVI.GrContext;
    gc.vsptr = pBitmap->pBuffer;
    gc.colour = table(131);
    gr_SetDrawingTool(&gc, BRUSH);
    gr_SetPixelSize(&gc, 2);
    gr_SetAbsPenPos(&gc, start.x, start.y);
    gr_DrawAbsLine(&gc, P.x, P.y);
}

BOOLEAN T_NAV_bShowSnapshotPreview(BITMAP* pImage) {
    {
        std::lock_guard<std::mutex> hold(s_previewLock);
        if (!pImage || s_bSnapshotPreviewImage) return FALSE;
        s_pSnapshotPreviewImage = pImage;
        s_bSnapshotPreviewImage = true;
    }
    U_VIEW_bRegisterLayer(T_NAV_vRenderViewSnapshot, SNAPSHOT_PREVIEW_LAYER, U_VIEW_eCurrentView(),
                          0, 0, TRUE, nullptr, nullptr, nullptr);
    return TRUE;
}

BOOLEAN T_NAV_bSnapshotPreviewShown(void) {
    std::lock_guard<std::mutex> hold(s_previewLock);
    return s_bSnapshotPreviewImage ? TRUE : FALSE;
}

void T_NAV_vRenderViewSnapshot(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap) return;
    {
        std::lock_guard<std::mutex> hold(s_previewLock);
        if (s_pSnapshotPreviewImage) G_BMP_vCopyRegion(s_pSnapshotPreviewImage, pBitmap, 0, 0, 800);
    }
    T_VIEW_vDrawSnapshotPreviewBorder(pBitmap);
}

void T_NAV_vUnRegisterSnapshotPreviewLayer(void) {
    BITMAP* image = nullptr;
    {
        std::lock_guard<std::mutex> hold(s_previewLock);
        if (!s_bSnapshotPreviewImage) return;
        U_VIEW_bUnRegisterLayer(SNAPSHOT_PREVIEW_LAYER);
        s_bSnapshotPreviewImage = false;
        image = s_pSnapshotPreviewImage;
        s_pSnapshotPreviewImage = nullptr;
    }
    if (!image) return;
    H_DISPLAY_vFreeDisplayBuffer(image->pBuffer);
    G_BUFFERS_vFreeFullScreenBitmapHeader(image);
}
