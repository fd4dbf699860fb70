// The three modal adjustments of the radar views: the two range and bearing
// markers, the heading-line offset and the blanked sector. A start action
// (menu task) hides the menus, shows the overlay layer and takes EXIT, INFO
// and the cursor; the keys (radar view task) move the value until INFO
// keeps it or EXIT puts the old one back. Only one runs at a time.
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "radar/tasks/t_radar.h"
#include "radar/tasks/t_radar_internal.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"

#include <utility>

namespace radar_view {

U8 s_u8EblVrm = 0;
BOOLEAN s_bEblVrmInProgress = FALSE;
BOOLEAN s_bHeadingLineAdjustmentInProgress = FALSE;
U32 s_u32SavedHeadingLineAdjustment = 0;
BOOLEAN s_bSectorBlankingInProgress = FALSE;
S8 s_s8SectorFillDirection = 0;

} // namespace radar_view

namespace {

constexpr U32 kAdjustKeys = KEY_MASK_EXIT | KEY_MASK_INFO | KEY_MASK_CURSOR;
constexpr F32 kAbsent = 999.0f;
constexpr FOURCHARID kEblKey[2] = {FCID("CRE1"), FCID("CRE2")};
constexpr FOURCHARID kVrmKey[2] = {FCID("CRV1"), FCID("CRV2")};

F32 s_fSavedEbl = kAbsent;
F32 s_fSavedVrm = kAbsent;
U32 s_u32SavedSectorBlankingStart = 0;
U32 s_u32SavedSectorBlankingEnd = 0;
S32 s_s32SectorDelta = 0;

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void register_overlay() {
    U_VIEW_bRegisterLayer(T_RADAR_vDrawRadarOverlayLayer, RADAR_OVERLAY_LAYER, RADAR_VIEW_PRIORITY,
                          0, 0, TRUE, nullptr, nullptr, nullptr);
    U_VIEW_bRegisterLayerSplit(T_RADAR_vDrawRadarOverlayLayer, RADAR_OVERLAY_LAYER,
                               RADAR_PLUS_CHART_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr,
                               nullptr, SPLIT_RIGHT_WINDOW, FCID("SZRC"));
}

void unregister_overlay() {
    U_VIEW_bUnRegisterLayer(RADAR_OVERLAY_LAYER);
    U_VIEW_bUnRegisterLayerSplit(RADAR_OVERLAY_LAYER, SPLIT_RIGHT_WINDOW);
}

void begin_adjustment() {
    U_MENU_vHideMenus();
    register_overlay();
    U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_EXIT | KEY_MASK_INFO, KEY_DOWN, TRUE, TRUE,
                             NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8,
                             REGISTER_DIALOG_BOX);
    click(true);
}

void end_adjustment() {
    U_MENU_vRestoreMenus();
    U_KEYBOARD_bUnregisterKeys(M_RADAR, kAdjustKeys);
    unregister_overlay();
}

// North-east, east and south-east step forward by n, the western three back,
// north and south not at all.
S32 step_of(U32 direction, U32 n) {
    switch (direction) {
    case CURSOR_NORTH_EAST:
    case CURSOR_EAST:
    case CURSOR_SOUTH_EAST:
        return static_cast<S32>(n);
    case CURSOR_SOUTH_WEST:
    case CURSOR_WEST:
    case CURSOR_NORTH_WEST:
        return -static_cast<S32>(n);
    default:
        return 0;
    }
}

void write_marker(U32 i) {
    H_DATABASE_bUpdateValueFloat(kEblKey[i], s_fEbl[i], P_NORMAL);
    H_DATABASE_bUpdateValueFloat(kVrmKey[i], s_fVrm[i], P_NORMAL);
}

void finish_marker_edit() {
    const U32 i = s_u8EblVrm == 2 ? 1 : 0;
    s_bEblVrmInProgress = FALSE;
    write_marker(i);
    s_u8EblVrm = 0;
    end_adjustment();
    T_RADAR_vSetupEblVrmMenus();
    U_MENU_vClearMenus();
}

// Moves the marker being edited; the database learns the values on INFO.
void marker_keys(const MSG_KEY_CHANGE* k) {
    const U32 i = s_u8EblVrm == 2 ? 1 : 0;
    const F32 range = s_fRadarRangeInNM;
    switch (k->key) {
    case KEY_MASK_CURSOR: {
        const F32 n = static_cast<F32>(k->count);
        switch (k->cursor) {
        case CURSOR_NORTH:
            s_fVrm[i] += n * range / 240.0f;
            break;
        case CURSOR_SOUTH:
            s_fVrm[i] -= n * range / 240.0f;
            break;
        case CURSOR_EAST:
            s_fEbl[i] += n * 0.3515625f;
            break;
        case CURSOR_WEST:
            s_fEbl[i] -= n * 0.3515625f;
            break;
        default:
            break;
        }
        if (s_fEbl[i] > 360.0f) s_fEbl[i] -= 360.0f;
        if (s_fEbl[i] < 0.0f) s_fEbl[i] += 360.0f;
        if (s_fVrm[i] < 0.0f) {
            s_fVrm[i] = 0.0f;
            click(false);
        } else if (s_fVrm[i] > range) {
            s_fVrm[i] = range;
            click(false);
        }
        break;
    }
    case KEY_MASK_EXIT:
        s_fEbl[i] = s_fSavedEbl;
        s_fVrm[i] = s_fSavedVrm;
        finish_marker_edit();
        break;
    case KEY_MASK_INFO:
        finish_marker_edit();
        break;
    default:
        log_me("T_RADAR_bHandleEblVrmKeys bad");
        click(false);
        break;
    }
}

U32 wrap_spoke(S64 v) {
    if (v > static_cast<S64>(RADAR_SPOKES)) v -= RADAR_SPOKES;
    if (v < 0) v += RADAR_SPOKES;
    return static_cast<U32>(v);
}

void heading_keys(const MSG_KEY_CHANGE* k) {
    switch (k->key) {
    case KEY_MASK_CURSOR:
        s_u32HeadingLineAdjustment =
            wrap_spoke(static_cast<S64>(s_u32HeadingLineAdjustment) + step_of(k->cursor, k->count));
        break;
    case KEY_MASK_EXIT:
    case KEY_MASK_INFO:
        if (k->key == KEY_MASK_EXIT) s_u32HeadingLineAdjustment = s_u32SavedHeadingLineAdjustment;
        s_bHeadingLineAdjustmentInProgress = FALSE;
        end_adjustment();
        break;
    default:
        log_me("  T_RADAR_bHandleHeadingLineAdjustmentKeys bad");
        click(false);
        break;
    }
    // Every step goes to the sensor at once, so the user sees the picture
    // turn while moving it.
    H_DATABASE_bUpdateValueU32(FCID("SRHA"), s_u32HeadingLineAdjustment, P_NORMAL);
}

void finish_sector_edit(bool keep) {
    s_bSectorBlankingInProgress = FALSE;
    end_adjustment();
    U32 start = s_u32SectorBlankingStart, end = s_u32SectorBlankingEnd;
    // The stored sector always runs clockwise from SRSB to SRSE.
    if (keep && s_s8SectorFillDirection == -1) std::swap(start, end);
    // The notifications of a changed sector set the state and swap the menu
    // item; an unchanged one brings none, so its state comes back here.
    if (start == s_u32SavedSectorBlankingStart && end == s_u32SavedSectorBlankingEnd)
        s_eSectorBlankingState =
            (start != 0 || end != 0) ? SECTOR_BLANKING_STATE_EXIST : SECTOR_BLANKING_STATE_NONE;
    H_DATABASE_bUpdateValueU32(FCID("SRSB"), start, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SRSE"), end, P_NORMAL);
}

void sector_step(S32 s) {
    if (s_eSectorBlankingState == SECTOR_BLANKING_STATE_BEGIN) {
        s_u32SectorBlankingStart = wrap_spoke(static_cast<S64>(s_u32SectorBlankingStart) + s);
        s_s32SectorDelta = 0;
        return;
    }
    if (s_eSectorBlankingState != SECTOR_BLANKING_STATE_END) return;
    s_u32SectorBlankingEnd = wrap_spoke(static_cast<S64>(s_u32SectorBlankingEnd) + s);
    s_s32SectorDelta += s;
    if (s_u32SectorBlankingEnd == s_u32SectorBlankingStart) {
        s_s8SectorFillDirection = 0;
    } else if (s_s32SectorDelta > 0) {
        s_s8SectorFillDirection = 1;
        s_s32SectorDelta %= static_cast<S32>(RADAR_SPOKES);
    } else if (s_s32SectorDelta < 0) {
        s_s8SectorFillDirection = -1;
        s_s32SectorDelta = -((-s_s32SectorDelta) % static_cast<S32>(RADAR_SPOKES));
    }
}

void sector_keys(const MSG_KEY_CHANGE* k) {
    switch (k->key) {
    case KEY_MASK_CURSOR:
        sector_step(step_of(k->cursor, k->count));
        break;
    case KEY_MASK_INFO:
        if (s_eSectorBlankingState == SECTOR_BLANKING_STATE_NONE ||
            s_eSectorBlankingState == SECTOR_BLANKING_STATE_BEGIN) {
            s_eSectorBlankingState = SECTOR_BLANKING_STATE_END;
            s_u32SectorBlankingEnd = s_u32SectorBlankingStart;
        } else if (s_eSectorBlankingState == SECTOR_BLANKING_STATE_END) {
            finish_sector_edit(true);
        }
        break;
    case KEY_MASK_EXIT:
        s_u32SectorBlankingStart = s_u32SavedSectorBlankingStart;
        s_u32SectorBlankingEnd = s_u32SavedSectorBlankingEnd;
        finish_sector_edit(false);
        break;
    default:
        log_me("T_RADAR_bHandleSectorBlankingKeys bad %u", k->key);
        click(false);
        break;
    }
}

void edit_marker(U8 n) {
    if (s_bEblVrmInProgress) return;
    s_u8EblVrm = n;
    T_RADAR_vEditEblVrm();
}

void delete_marker(U32 i) {
    s_fEbl[i] = kAbsent;
    s_fVrm[i] = kAbsent;
    write_marker(i);
    s_u8EblVrm = 0;
    s_bEblVrmInProgress = FALSE;
    T_RADAR_vSetupEblVrmMenus();
    click(true);
}

} // namespace

bool radar_adjustment_in_progress(void) {
    return s_bHeadingLineAdjustmentInProgress || s_bSectorBlankingInProgress || s_bEblVrmInProgress;
}

BOOLEAN T_RADAR_bHandleAdjustmentKeys(const MSG_KEY_CHANGE* k) {
    if (s_bHeadingLineAdjustmentInProgress)
        heading_keys(k);
    else if (s_bSectorBlankingInProgress)
        sector_keys(k);
    else if (s_bEblVrmInProgress)
        marker_keys(k);
    else
        return FALSE;
    click(true);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
}

void radar_end_adjustment(void) {
    if (!radar_adjustment_in_progress()) return;
    MSG_KEY_CHANGE exit = {};
    exit.key = KEY_MASK_EXIT;
    exit.state = KEY_DOWN;
    T_RADAR_bHandleAdjustmentKeys(&exit);
}

void T_RADAR_vEditEblVrm(void) {
    const U32 i = s_u8EblVrm == 2 ? 1 : 0;
    s_bEblVrmInProgress = TRUE;
    s_fSavedEbl = s_fEbl[i];
    s_fSavedVrm = s_fVrm[i];
    if (s_fEbl[i] == kAbsent) s_fEbl[i] = 10.0f;
    if (s_fVrm[i] == kAbsent) s_fVrm[i] = static_cast<F32>(0.33 * s_fRadarRangeInNM);
    begin_adjustment();
}

void T_RADAR_vHandleEblVrm1(void) {
    edit_marker(1);
}

void T_RADAR_vHandleEblVrm2(void) {
    edit_marker(2);
}

void T_RADAR_vHandleEditEblVrm1(void) {
    edit_marker(1);
}

void T_RADAR_vHandleEditEblVrm2(void) {
    edit_marker(2);
}

void T_RADAR_vHandleEditEblVrm(void) {
    if (s_bEblVrmInProgress) return;
    if (s_fEbl[0] != kAbsent)
        edit_marker(1);
    else if (s_fEbl[1] != kAbsent)
        edit_marker(2);
}

void T_RADAR_vHandleDeleteEblVrm1(void) {
    delete_marker(0);
}

void T_RADAR_vHandleDeleteEblVrm2(void) {
    delete_marker(1);
}

void T_RADAR_vHandleDeleteEblVrm(void) {
    if (s_bEblVrmInProgress) return;
    if (s_fEbl[0] != kAbsent)
        delete_marker(0);
    else if (s_fEbl[1] != kAbsent)
        delete_marker(1);
}

void T_RADAR_vHandleAdjustHeadingLine(void) {
    if (s_bHeadingLineAdjustmentInProgress) {
        click(true);
        return;
    }
    U32 offset = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(FCID("SRHA"), &offset, &valid, nullptr))
        s_u32HeadingLineAdjustment = offset;
    s_u32SavedHeadingLineAdjustment = s_u32HeadingLineAdjustment;
    s_bHeadingLineAdjustmentInProgress = TRUE;
    begin_adjustment();
}

void T_RADAR_vHandleSectorBlanking(void) {
    if (s_bSectorBlankingInProgress) {
        click(true);
        return;
    }
    U32 v = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(FCID("SRSB"), &v, &valid, nullptr)) s_u32SectorBlankingStart = v;
    if (H_DATABASE_bFetchU32(FCID("SRSE"), &v, &valid, nullptr)) s_u32SectorBlankingEnd = v;
    s_u32SavedSectorBlankingStart = s_u32SectorBlankingStart;
    s_u32SavedSectorBlankingEnd = s_u32SectorBlankingEnd;
    s_s8SectorFillDirection = 0;
    s_eSectorBlankingState = SECTOR_BLANKING_STATE_BEGIN;
    s_bSectorBlankingInProgress = TRUE;
    begin_adjustment();
}

void T_RADAR_vHandleClearSectorBlanking(void) {
    s_bSectorBlankingInProgress = FALSE;
    s_s8SectorFillDirection = 0;
    s_u32SectorBlankingStart = 0;
    s_u32SectorBlankingEnd = 0;
    H_DATABASE_bUpdateValueU32(FCID("SRSB"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SRSE"), 0, P_NORMAL);
    click(true);
}
