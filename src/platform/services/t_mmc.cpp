// The card service task.
#include "platform/services/t_mmc.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_file.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "host/base/host_board.h"
#include "host/devices/host_cards.h"
#include "lang/navstore.h"
#include "lang/system.h"
#include "navstore/store/t_nav_data.h"
#include "platform/services/t_mmc_internal.h"
#include "platform/services/u_movinand.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>

CARD_FLAGS s_sCardFlags[2];
std::atomic<SAVE_STATUS> s_eSuccess{BUSY};
char s_cFileName[25];
std::atomic<BOOLEAN> s_bRegistered{FALSE};
std::atomic<U32> s_u32SystemStateSaved{3};
std::atomic<U32> s_u32ScreenRows{0};

namespace {

constexpr FOURCHARID kCSD[2] = {FCID("CSD0"), FCID("CSD1")};
constexpr FOURCHARID kCCH[2] = {FCID("CCHA"), FCID("CCH1")};
constexpr FOURCHARID kCTCU = FCID("CTCU"), kCCST = FCID("CCST"), kINIP = FCID("INIP");

TIMER_INFO* s_pStartTimer = nullptr;
bool s_bShutdown = false;
bool s_bFirstCheck = true;
// The driver's removal count of each slot when its card was set up.
U32 s_u32RemovalsSeen[2] = {0, 0};
U64 s_u64MessageShown = 0;
U64 s_u64ImportShown = 0;

void no_card_flags(CARD_FLAGS& f) {
    f = CARD_FLAGS{};
    f.bHardwareWP = 1;
    f.bZididezivWP = 1;
}

std::string root_of(U32 slot) {
    char buf[128];
    return mmc_card_root(slot, buf, sizeof buf) ? std::string(buf) : std::string();
}

bool is_directory(const std::string& p) {
    return FS_GetFileAttributes(p.c_str()) == FS_ATTR_DIRECTORY;
}

// Any file with extension "QT" or "QWR" in the card's "KORVID" folder.
bool has_navigation_data(U32 slot) {
    std::string dir = root_of(slot) + "/KORVID";
    KORVID_DIR* d = FS_OpenDir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (KORVID_DIRENT* e = FS_ReadDir(d)) {
        const char* n = e->pDirent->d_name;
        if (U_FILE_bCheckExtension(n, "QT") || U_FILE_bCheckExtension(n, "QWR")) {
            found = true;
            break;
        }
    }
    FS_CloseDir(d);
    return found;
}

// Texts of this task, from the unit's text table.
LANG_TEXT& txtImport = lang::Import_while_navigating;

void T_MMC_vDrawImportMessage(BITMAP* bm, WINDOW_SPECIFICATION_POINTER) {
    if (bm)
        U_DIALOG_vDrawDialog(bm, txtImport[0], mmc_font_11x14(), 2, 426, nullptr, nullptr,
                             JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
    if (L_CLOCK_qwGetTimeInMillis() - s_u64ImportShown > 10000) {
        U_VIEW_bUnRegisterLayer(MMC_MESSAGE_LAYER);
    }
}

void card_check() {
    for (U32 slot = 0; slot < 2; ++slot) {
        CARD_FLAGS& f = s_sCardFlags[slot];
        if (f.bCardPresent) {
            // A card that went and is back (the same or another) went too:
            // its mount and everything read from it are gone with it.
            if (!DD_SD_bIsCardPresent(slot) || DD_SD_u32Removals(slot) != s_u32RemovalsSeen[slot]) {
                no_card_flags(f);
                log_me("MMC card in slot %u gone", slot);
                H_DATABASE_bUpdateValueBoolean(kCSD[slot], FALSE, P_NORMAL);
                H_DATABASE_bUpdateValueVoidPointer(kCCH[slot], nullptr, P_NORMAL);
                T_MMC_vInvalidateThumbNailList();
                L_CLOCK_Sleep(1000);
                DD_SD_vUmount(slot);
            }
            continue;
        }
        no_card_flags(f);
        // Read first: a removal while the card is set up is seen next time.
        const U32 removals = DD_SD_u32Removals(slot);
        if (!DD_SD_bInitCard(slot)) continue;
        s_u32RemovalsSeen[slot] = removals;
        f.bCardPresent = 1;
        if (DD_SD_bIsHardwareWriteEnabled(slot)) {
            f.bHardwareWP = 0;
            bool z = is_directory(root_of(slot) + "/DIZEVUZO");
            f.bCardZidideziv = z;
            f.bZididezivWP = z;
        }
        f.bWriteEnabled = !f.bHardwareWP && !f.bZididezivWP;
        U32 state = 0;
        bool have_state = mmc_read_state(state);
        if (have_state && state != STATE_UPDATING_CODE) s_u32SystemStateSaved = state;
        if (!(have_state && (state == STATE_BURN_IN || state == STATE_DIAGNOSTIC ||
                             state == STATE_INLINE_TEST)) &&
            !f.bCardZidideziv)
            T_MMC_vHandleProfile(slot);
        T_MMC_vUpdateFlash(slot);
        U_MOVINAND_bUpdateMoviNAND(slot);
        if (!s_bFirstCheck) {
            bool nav = has_navigation_data(slot);
            L_CLOCK_Sleep(1000);
            if (nav) {
                U32 inip = 1;
                BOOLEAN valid = FALSE;
                if (H_DATABASE_bFetchU32(kINIP, &inip, &valid, nullptr) && inip == 0) {
                    T_NAV_DATA_vImportFromMMC(static_cast<int>(slot));
                } else {
                    s_u64ImportShown = L_CLOCK_qwGetTimeInMillis();
                    U_VIEW_bRegisterLayer(T_MMC_vDrawImportMessage, MMC_MESSAGE_LAYER, USED_BY_ALL,
                                          0, 0, TRUE, nullptr, nullptr, nullptr);
                }
            }
        }
        H_DATABASE_bUpdateValueBoolean(kCSD[slot], TRUE, P_NORMAL);
        log_me("MMC card in slot %u ready (%s)", slot,
               f.bWriteEnabled ? "writable" : "write-protected");
        T_MMC_vInvalidateThumbNailList();
    }
    // Both slots have been looked at once: what the cards hold is known.
    if (s_bFirstCheck) view_owner_started(ViewOwner::Cards);
    s_bFirstCheck = false;
}

void handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        if (s_pStartTimer) {
            L_TIMER_Stop(s_pStartTimer);
            L_TIMER_Release(s_pStartTimer);
            s_pStartTimer = nullptr;
        }
        L_SEMA_WaitTicks(SEMA_TIMER_MMC, 1);
        DD_SD_vUmount(0);
        DD_SD_vUmount(1);
        s_bShutdown = true;
        break;
    case CMD_ID_KEY_CHANGE: {
        auto* k = reinterpret_cast<MSG_KEY_CHANGE*>(m);
        if (k->key == KEY_MASK_EXIT) {
            L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
            U_KEYBOARD_bUnregisterKeys(M_MMC, KEY_MASK_EXIT);
            U_VIEW_bUnRegisterLayer(MMC_MESSAGE_LAYER);
            s_bRegistered = FALSE;
        }
        break;
    }
    case CMD_ID_EXPORT_NAV_DATA:
        T_NAV_DATA_vExportAllTracksWaypointsRoutes();
        break;
    case CMD_ID_EXPORT_SELECTED_NAV_DATA:
        T_NAV_DATA_vExportSelectedTracksWaypointsRoutes();
        break;
    case CMD_ID_SCREEN_DUMP:
        T_MMC_vScreenDump(reinterpret_cast<MSG_GET_SCREEN_DUMP*>(m)->pBitmap);
        break;
    case CMD_ID_QUILLON_SCREENSHOT: {
        auto* q = reinterpret_cast<MSG_QUILLON_SCREENSHOT*>(m);
        T_MMC_vQuillonScreenshot(q->u32Length, q->pData);
        q->pData = nullptr;
        break;
    }
    case CMD_ID_DELETE_IMAGE: {
        auto* d = reinterpret_cast<MSG_DELETE_IMAGE*>(m);
        d->FileName[sizeof d->FileName - 1] = 0;
        T_MMC_vDeleteImages(d->FileName);
        break;
    }
    case CMD_ID_LOAD_THUMBNAIL: {
        auto* t = reinterpret_cast<MSG_LOAD_THUMBNAIL*>(m);
        T_MMC_vLoad_Snapshot_Thumbnail(t->pFilename, t->pThumbnailDestination);
        break;
    }
    case CMD_ID_LOAD_RECORDING: {
        auto* t = reinterpret_cast<MSG_LOAD_THUMBNAIL*>(m);
        T_MMC_vLoad_Recording_Header(t->pFilename, t->pThumbnailDestination);
        break;
    }
    case CMD_ID_LOAD_BMP: {
        auto* b = reinterpret_cast<MSG_LOAD_BITMAP*>(m);
        T_MMC_vReadBMP16(b->pFileName, b->pBitmap, b->u32RequestID, b->pu32LatestRequestID);
        if (m->msghdr.sema != 0) {
            SEMA s = m->msghdr.sema;
            m->msghdr.sema = 0;
            L_SEMA_Signal(s);
        }
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        break;
    }
    case CMD_ID_LOAD_XMWEATHER_IMAGE: {
        auto* w = reinterpret_cast<MSG_LOAD_XMWEATHER_IMAGE*>(m);
        L_MUTEX_LockWait(RES_XMWEATHER_POS_IMAGE);
        if (w->ppBitmap && *w->ppBitmap) {
            T_MMC_vReadWeatherBMP(*w->ppBitmap);
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
        }
        L_MUTEX_Unlock(RES_XMWEATHER_POS_IMAGE);
        break;
    }
    case CMD_ID_LOAD_TARNWELL_IMAGE: {
        auto* t = reinterpret_cast<MSG_LOAD_TARNWELL_IMAGE*>(m);
        L_MUTEX_LockWait(RES_CHART_IMAGES);
        T_MMC_vReadTarnwellBMP(t->pBitmap);
        L_MUTEX_Unlock(RES_CHART_IMAGES);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        break;
    }
    default:
        break;
    }
}

BOOLEAN volume_info(const char* path, VOL_INFO* p, bool raw) {
    if (!p) return FALSE;
    *p = VOL_INFO{};
    struct statvfs v;
    if (!path || host_statvfs(path, &v) != 0) return FALSE;
    const U32 bs = static_cast<U32>(v.f_bsize);
    p->u32BytesPerBlock = bs;
    if (raw) {
        p->u32TotalKB = static_cast<U32>(v.f_blocks);
        p->u32FreeKB = static_cast<U32>(v.f_bfree);
    } else if (bs != 0 && bs % 1024 == 0) {
        p->u32TotalKB = static_cast<U32>(v.f_blocks * (bs / 1024));
        p->u32FreeKB = static_cast<U32>(v.f_bfree * (bs / 1024));
    } else {
        p->u32TotalKB = static_cast<U32>((static_cast<U64>(v.f_blocks) * bs) >> 10);
        p->u32FreeKB = static_cast<U32>((static_cast<U64>(v.f_bfree) * bs) >> 10);
    }
    return bs != 0 ? TRUE : FALSE;
}

BOOLEAN slot_volume(U32 slot, VOL_INFO* p, bool raw) {
    char* dev = U_FILE_psCreateDeviceName("mmc", static_cast<int>(slot));
    BOOLEAN ok = volume_info(dev, p, raw);
    H_MEMORY_vFree(dev);
    return ok;
}

LANG_TEXT &txtSuccess = lang::Successfully_saved, &txtFailure = lang::Failure_Saving,
          &txtSaving = lang::Saving, &txtNoMmc = lang::No_writable_card,
          &txtNoRoom = lang::Card_full, &txtDeletingAllImages = lang::Deleting_all_images,
          &txtDeletingAllRecordings = lang::Deleting_all_recordings, &txtDeleting = lang::Deleting,
          &txtDeletedAllImages = lang::Successfully_deleted_all_images,
          &txtDeletedAllRecordings = lang::Successfully_deleted_all_recordings,
          &txtDeleted = lang::Successfully_deleted,
          &txtZidideziv = lang::Writing_to_Zidideziv_not_allowed, &txtAcquiring = lang::Acquiring,
          &txtFull = lang::Memory_Card_Full, &txtCreate = lang::Error_creating_file,
          &txtWrite = lang::Error_writing_to_card, &txtTooBig = lang::Recording_too_long;

void draw_message(BITMAP* bm, SAVE_STATUS st) {
    char text[128];
    T_MMC_vStatusText(text, sizeof text);
    if (!bm || !text[0]) return;
    const COLOR* table = gCOLOR_pcolColorTable;
    if (st == MMC_FILE_TOO_BIG) {
        U_DIALOG_vDrawDialog(bm, text, mmc_font_16x17(), 2, 400, nullptr, nullptr,
                             JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
        return;
    }
    const bool small = st == MMC_FULL || st == MMC_CREATE_ERROR || st == MMC_WRITE_ERROR;
    const FONT_DEF* font = small ? mmc_font_11x14() : mmc_font_16x17();
    if (!font || !table) return;
    text[63] = 0; // one message line
    const S32 tw =
        static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text)));
    S32 width, x;
    if (tw + 10 <= bm->pixels_wide - 20) {
        width = tw + 10;
        x = (bm->pixels_wide - tw + 150) / 2;
    } else {
        width = bm->pixels_wide - 20;
        x = 90;
    }
    POINT at{x, bm->pixels_high / 3};
    U_DIALOG_vDrawMessageBlockOutlined(bm, text, font, 0, JUSTIFICATION_CENTER,
                                       JUSTIFICATION_BOTTOM, &at, static_cast<U32>(width),
                                       table[35], table[32], table[32]);
}

void T_MMC_vDrawMessage(BITMAP* bm, WINDOW_SPECIFICATION_POINTER) {
    if (!s_bRegistered) return;
    SAVE_STATUS st = s_eSuccess;
    draw_message(bm, st);
    if (st == BUSY || st == DELETING || st == BUSY_ENDFILL) {
        s_u64MessageShown = 0;
    } else if (st != MMC_FILE_TOO_BIG) {
        U64 now = L_CLOCK_qwGetTimeInMillis();
        if (s_u64MessageShown == 0) s_u64MessageShown = now;
        if (now - s_u64MessageShown > 2999) {
            U_VIEW_bUnRegisterLayer(MMC_MESSAGE_LAYER);
            s_bRegistered = FALSE;
            s_u64MessageShown = 0;
        }
    }
}

} // namespace

void mmc_set_file_name(const char* name) {
    snprintf(s_cFileName, sizeof s_cFileName, "%s", name ? name : "");
}

void mmc_set_status(SAVE_STATUS status, const char* name, bool show_layer) {
    if (name) mmc_set_file_name(name);
    s_eSuccess = status;
    if (show_layer && !s_bRegistered) {
        s_bRegistered = TRUE;
        U_VIEW_bRegisterLayer(T_MMC_vDrawMessage, MMC_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                              nullptr, nullptr, nullptr);
    }
}

bool mmc_writable_card_present() {
    for (const CARD_FLAGS& f : s_sCardFlags)
        if (f.bCardPresent && f.bWriteEnabled && !f.bCardZidideziv) return true;
    return false;
}

bool mmc_card_root(U32 slot, char* out, size_t size) {
    char* dev = U_FILE_psCreateDeviceName("mmc", static_cast<int>(slot));
    if (!dev) return false;
    size_t n = strlen(dev);
    if (n > 0 && dev[n - 1] == '/') dev[--n] = 0;
    bool ok = n < size;
    if (ok) memcpy(out, dev, n + 1);
    H_MEMORY_vFree(dev);
    return ok;
}

std::string card_host_path(const char* path) {
    if (!path) return std::string();
    if (strncmp(path, "/mnt/mmc", 8) == 0) return host_map_path(path);
    return path;
}

const FONT_DEF* mmc_font_16x17() {
    return std_16x17_font_def_ptr;
}
const FONT_DEF* mmc_font_11x14() {
    return std_11x14_font_def_ptr;
}

bool mmc_read_state(U32& state) {
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchU32(kCCST, &state, &valid, nullptr) && valid;
}

SAVE_STATUS T_MMC_eSaveStatus(void) {
    return s_eSuccess;
}
const char* T_MMC_pcStatusFileName(void) {
    return s_cFileName;
}

void T_MMC_vStatusText(char* out, U32 size) {
    if (!out || size == 0) return;
    out[0] = 0;
    if (!s_bRegistered) return;
    const char* name = s_cFileName;
    char buf[128]; // the dialog text of a full recording is longer than a message line
    switch (s_eSuccess.load()) {
    case SUCCESS:
        snprintf(buf, sizeof buf, "%s %s", txtSuccess[0], name);
        break;
    case FAILURE:
        snprintf(buf, sizeof buf, "%s %s", txtFailure[0], name);
        break;
    case BUSY:
        snprintf(buf, sizeof buf, "%s %s: %u%%", txtSaving[0], name, s_u32ScreenRows * 100 / 480);
        break;
    case NO_MMC:
        snprintf(buf, sizeof buf, "%s", txtNoMmc[0]);
        break;
    case MMC_NO_ROOM:
        snprintf(buf, sizeof buf, "%s", txtNoRoom[0]);
        break;
    case DELETING:
        if (strcmp(name, "all images") == 0)
            snprintf(buf, sizeof buf, "%s", txtDeletingAllImages[0]);
        else if (strcmp(name, "all recordings") == 0)
            snprintf(buf, sizeof buf, "%s", txtDeletingAllRecordings[0]);
        else
            snprintf(buf, sizeof buf, "%s %s", txtDeleting[0], name);
        break;
    case DELETED:
        if (strcmp(name, "all images") == 0)
            snprintf(buf, sizeof buf, "%s", txtDeletedAllImages[0]);
        else if (strcmp(name, "all recordings") == 0)
            snprintf(buf, sizeof buf, "%s", txtDeletedAllRecordings[0]);
        else
            snprintf(buf, sizeof buf, "%s %s", txtDeleted[0], name);
        break;
    case ZIDIDEZIV_WRITE_DISABLE:
        snprintf(buf, sizeof buf, "%s", txtZidideziv[0]);
        break;
    case BUSY_ENDFILL:
    case BUSY_ENDFILL_DONE: {
        U32 ctcu = 0;
        H_DATABASE_bFetchU32(kCTCU, &ctcu, nullptr, nullptr);
        if (ctcu > 818) s_eSuccess = BUSY_ENDFILL_DONE;
        snprintf(buf, sizeof buf, "%s : %u%%", txtAcquiring[0], ctcu * 100 / 818);
        break;
    }
    case MMC_FULL:
        snprintf(buf, sizeof buf, "%s", txtFull[0]);
        break;
    case MMC_CREATE_ERROR:
        snprintf(buf, sizeof buf, "%s", txtCreate[0]);
        break;
    case MMC_WRITE_ERROR:
        snprintf(buf, sizeof buf, "%s", txtWrite[0]);
        break;
    case MMC_FILE_TOO_BIG:
        snprintf(buf, sizeof buf, "%s", txtTooBig[0]);
        break;
    }
    snprintf(out, size, "%s", buf);
}

BOOLEAN T_MMC_bIsCardWriteable(S32 slot) {
    if (slot < 0 || slot > 1) return FALSE;
    return s_sCardFlags[slot].bWriteEnabled ? TRUE : FALSE;
}

BOOLEAN T_MMC_bDeviceSpaceCheck(S32 slot, const U32* sizes) {
    if (slot < 0 || slot > 1) return FALSE;
    char root[128];
    if (!mmc_card_root(static_cast<U32>(slot), root, sizeof root)) return FALSE;
    struct statvfs v;
    if (host_statvfs(root, &v) != 0 || v.f_bsize == 0) return FALSE;
    U64 need = 1;
    for (const U32* p = sizes; p && *p; ++p)
        need += (*p + v.f_bsize - 1) / v.f_bsize;
    return v.f_bfree >= need ? TRUE : FALSE;
}

CARD_PRESENT T_MMC_eReadMMCCardType(U32 slot) {
    return DD_SD_eReadCardType(slot);
}
U32 T_MMC_vFindMMCSlot(U32 u32DeviceIndex) {
    return u32DeviceIndex;
}

BOOLEAN T_MMC_bGetVolumeInfoFromDeviceIndex(U32 slot, VOL_INFO* p) {
    return slot_volume(slot, p, false);
}
BOOLEAN T_MMC_bGetVolumeInfoFromDeviceName(const char* path, VOL_INFO* p) {
    return volume_info(path, p, false);
}
BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceIndex(U32 slot, VOL_INFO* p) {
    return slot_volume(slot, p, true);
}
BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceName(const char* path, VOL_INFO* p) {
    return volume_info(path, p, true);
}

void T_MMC_vDrawErrorMessage(void) {
    if (!s_bRegistered) mmc_set_status(MMC_CREATE_ERROR, nullptr, true);
}

char* T_MMC_pcDeviceMakeDirectory(const char* const* folders, const U32* sizes) {
    s_eSuccess = SUCCESS;
    if (!folders || !folders[0]) return nullptr;
    bool any = false;
    for (S32 slot = 0; slot < 2; ++slot) {
        CARD_FLAGS& f = s_sCardFlags[slot];
        bool cand = f.bCardPresent &&
                    (f.bWriteEnabled || (f.bCardZidideziv && !f.bHardwareWP && !f.bQuestionAsked));
        if (cand && sizes && !T_MMC_bDeviceSpaceCheck(slot, sizes)) cand = false;
        f.bWriteCandidate = cand;
        any = any || cand;
    }
    if (!any) return nullptr;
    auto result = [](const std::string& p) -> char* {
        if (p.size() >= U_FILE_NAME_BUFFER) return nullptr;
        char* out = static_cast<char*>(H_MEMORY_pvMalloc(U_FILE_NAME_BUFFER));
        memcpy(out, p.c_str(), p.size() + 1);
        return out;
    };
    // Never write to a Zidideziv card, whatever its flags say.
    auto usable = [](U32 slot) {
        const CARD_FLAGS& f = s_sCardFlags[slot];
        return f.bWriteCandidate && !f.bCardZidideziv &&
               FS_GetFileAttributes((root_of(slot) + "/DIZEVUZO").c_str()) != FS_ATTR_DIRECTORY;
    };
    for (U32 slot = 0; slot < 2; ++slot) {
        if (!usable(slot)) continue;
        for (const char* const* d = folders; *d; ++d) {
            std::string p = root_of(slot) + "/" + *d;
            if (is_directory(p)) return result(p);
        }
    }
    for (U32 slot = 0; slot < 2; ++slot) {
        if (!usable(slot)) continue;
        std::string p = root_of(slot) + "/" + folders[0];
        if (FS_MakeDir(p.c_str()) == 0) return result(p);
    }
    for (U32 slot = 0; slot < 2; ++slot) {
        CARD_FLAGS& f = s_sCardFlags[slot];
        if (f.bWriteCandidate && !f.bHardwareWP && f.bCardZidideziv && !f.bQuestionAsked) {
            f.bWriteEnabled = 0;
            f.bWriteCandidate = 0;
            f.bQuestionAsked = 1;
            f.bZididezivWP = 1;
            L_SEMA_Signal(SEMA_KEYCLICK_BAD);
            mmc_set_status(ZIDIDEZIV_WRITE_DISABLE, nullptr, true);
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
        }
    }
    return nullptr;
}

void T_MMC_vAwaitPassingMessage(void) {
    // The message leaves 3 s after the first frame that draws it, and a
    // frame is drawn at least every second; the bound only keeps the card
    // task from waiting on a screen that is drawn no more.
    constexpr U64 kBoundMs = 10000;
    const U64 start = L_CLOCK_qwGetTimeInMillis();
    const auto passing = [] {
        const SAVE_STATUS st = s_eSuccess;
        return s_bRegistered && st != BUSY && st != DELETING && st != BUSY_ENDFILL &&
               st != MMC_FILE_TOO_BIG;
    };
    while (passing() && L_CLOCK_qwGetTimeInMillis() - start < kBoundMs)
        L_CLOCK_Sleep(100);
}

void T_MMC_vMain(void) {
    if (db_task_mailbox(FCID("TMMC")) != 0) {
        ERROR_error(__FILE_NAME__, __LINE__, "Somebody else registered the MMC Task Maibox");
        U_RESET_vReset(FALSE, FALSE);
    }
    // A task started again (a kernel restarted, as between tests) starts as
    // the unit does: no save reported, no message shown, the first check to
    // come.
    s_eSuccess = BUSY;
    mmc_set_file_name("");
    s_bRegistered = FALSE;
    s_bShutdown = false;
    s_bFirstCheck = true;
    s_u64MessageShown = 0;
    s_u64ImportShown = 0;
    L_MBOX_DefineSema(M_MMC, SEMA_MBOX_MMC);
    db_publish_task_mailbox(FCID("TMMC"), M_MMC, "MMC Task Mailbox");
    for (U32 slot = 0; slot < 2; ++slot) {
        H_DATABASE_bUpdateEverythingBoolean(kCSD[slot], FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingVoidPointer(kCCH[slot], nullptr, P_NORMAL, D_POINTER, nullptr,
                                                DB_NO_TIMEOUT);
        no_card_flags(s_sCardFlags[slot]);
    }
    H_DATABASE_bUpdateEverythingU32(kCTCU, 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    s_pStartTimer = L_TIMER_Allocate();
    if (s_pStartTimer) L_TIMER_Start(s_pStartTimer, 2, 0, SEMA_TIMER_MMC);
    const SEMA list[] = {SEMA_MBOX_MMC, SEMA_TIMER_MMC, 0};
    for (;;) {
        ERC which = L_SEMA_WaitMultiple(list);
        if (which == SEMA_MBOX_MMC) {
            while (MSGHEADER* h = L_MBOX_Receive(M_MMC)) {
                handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
                H_MEMORY_vDumpMail(h);
            }
        } else if (which == SEMA_TIMER_MMC) {
            if (!s_bShutdown) card_check();
        } else {
            L_CLOCK_Sleep(100);
        }
    }
}
