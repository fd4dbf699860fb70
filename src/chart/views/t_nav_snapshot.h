// The preview of a screenshot taken at a waypoint: a thumbnail beside the
// waypoint under the cursor and, on request, the whole screenshot over the
// view. The navigation's cursor and key handling hand the pictures over;
// the overlay driver places the thumbnail on the cursor pane.
#pragma once

#include "chart/views/t_chart_nav.h"
#include "platform/services/t_mmc_snapshot.h"

// The thumbnail of the screenshot whose capture waypoint is under the
// cursor (null when the cursor left it: the thumbnail layer goes). A
// thumbnail handed over is registered on the cursor pane's next frame; it
// stays the caller's and must outlive its preview.
void T_NAV_vSetSnapshotThumbnailPreview(THUMBNAIL_HEADER_TYPE* pThumbnail);
// The cursor pane's geometry for the thumbnail, from the overlay driver on
// every cursor-pane frame while a thumbnail is to be shown; registers the
// thumbnail layer on the first such frame.
void T_NAV_vSnapshotHandOff(const NAV_VIEW_INFO* pNVI);
// Shows a loaded full-screen screenshot (a full-screen bitmap header over a
// display buffer, both taken over) over the current view until
// T_NAV_vUnRegisterSnapshotPreviewLayer. FALSE, and nothing taken, when
// there is no picture or one is already shown.
BOOLEAN T_NAV_bShowSnapshotPreview(BITMAP* pImage);
// A screenshot is shown over the view.
BOOLEAN T_NAV_bSnapshotPreviewShown(void);

// Layer draw functions: the thumbnail with its frame and connector, and the
// full-screen preview with its border.
void T_NAV_vDrawPreviewThumbnail(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_NAV_vRenderViewSnapshot(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
