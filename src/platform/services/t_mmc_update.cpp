// Software update from a card.
#include "platform/services/t_mmc_update.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/t_nvram.h"
#include "core/runtime/u_file.h"
#include "core/runtime/u_system.h"
#include "host/base/host_board.h"
#include "nav/note/t_nav_note.h"
#include "platform/services/t_mmc_internal.h"
#include "platform/services/u_platform_ui.h"
#include "ui/framework/t_keyboard.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"
#include "graphics/color.h"
#include "graphics/graphics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <vector>

namespace {

constexpr FOURCHARID kSMDL = FCID("SMDL"), kCCST = FCID("CCST"), kSSRD = FCID("SSRD"),
                     kCMMC = FCID("CMMC"), kCVEW = FCID("CVEW");
constexpr U32 KEY_MASK_ALL_BUT_POWER_AND_SOFT1 = 64510;

// The models this program runs on and the names their update files carry.
struct UpdateModel {
    U32 u32Model;
    const char* pcName;
};
constexpr UpdateModel s_UpdateModels[] = {{288, "K414R"}, {289, "K414RI"}};

std::atomic<REFLASH_STATUS> s_eReflashState{REFLASH_ABORT};
char s_cMessage[300];
typedef struct {
    const char* pcStartOfText;
    U8 u8NumberOfCharsInLine;
    U16 u16WidthOfLine;
} LINEOFTEXT;

std::atomic<int> s_numLines{0};
LINEOFTEXT s_sTextLines[15];

// Splits the message into lines no wider than `limit`, ending each line in
// place (the text is redrawn from the same buffer).
template <typename W> void split_lines(S32 limit, W width_of) {
    int n = 0;
    char* p = s_cMessage;
    while (*p && n < 15) {
        while (*p == ' ')
            ++p;
        if (!*p) break;
        char* end = p;
        char* lastFit = nullptr;
        for (;;) {
            char* next = end;
            while (*next && *next != ' ')
                ++next;
            const char keep = *next;
            *next = 0;
            const bool fits = width_of(p) <= limit;
            *next = keep;
            if (!fits && lastFit) break;
            lastFit = next;
            end = next;
            if (!fits || !*next) break;
            ++end;
        }
        char* stop = lastFit ? lastFit : end;
        const bool more = *stop != 0;
        *stop = 0;
        s_sTextLines[n].pcStartOfText = p;
        s_sTextLines[n].u8NumberOfCharsInLine = static_cast<U8>(std::min<size_t>(255, strlen(p)));
        s_sTextLines[n].u16WidthOfLine = static_cast<U16>(width_of(p));
        ++n;
        p = more ? stop + 1 : stop;
    }
    s_numLines = n;
}
U32 s_u32NewVersion = 0;

// Fills every "#.###" of the text with the next version. A major number of
// two or more digits widens the text rather than losing its leading digits.
void format_message(const char* text, const U32* versions, int count) {
    std::string out = text;
    int used = 0;
    size_t at;
    while (used < count && (at = out.find("#.###")) != std::string::npos) {
        char v[16];
        snprintf(v, sizeof v, "%1u.%03u", versions[used] / 1000, versions[used] % 1000);
        out.replace(at, 5, v);
        ++used;
    }
    snprintf(s_cMessage, sizeof s_cMessage, "%s", out.c_str());
    s_numLines = 0;
}

const char* model_name(U32 model) {
    for (const auto& m : s_UpdateModels)
        if (m.u32Model == model) return m.pcName;
    return nullptr;
}

void restore_state(U32 state) {
    H_DATABASE_bUpdateValueU32(kCCST, state, P_NORMAL);
}

void unregister_question() {
    s_numLines = -1;
    U_VIEW_bUnRegisterLayer(MMC_MESSAGE_LAYER);
    U_KEYBOARD_bUnregisterKeys(M_MMC, KEY_MASK_ALL_BUT_POWER_AND_SOFT1);
}

void wait_while(REFLASH_STATUS st) {
    while (s_eReflashState == st)
        T_MMC_vReflashWait();
}

void write_update_name(const std::string& path) {
    const std::string name = host_map_path("/tmp/up_fname.txt");
    host_make_dirs(host_map_path("/tmp"));
    FILE* f = fopen(name.c_str(), "w");
    if (!f) {
        fprintf(stderr, "fprintf failed: %s\n", name.c_str());
        return;
    }
    if (fprintf(f, "%s", path.c_str()) < 0) fprintf(stderr, "fprintf failed:\n");
    if (fflush(f) != 0) fprintf(stderr, "fflush failed:\n");
    if (fclose(f) != 0) fprintf(stderr, "fclose failed:\n");
}

[[noreturn]] void proceed(U32 slot, const std::string& path) {
    H_DATABASE_bUpdateValueBoolean(kSSRD, TRUE, P_NORMAL);
    platform_ui().pfRestoreFactoryDefaults();
    write_update_name(path);
    s_eReflashState = REFLASH_STARTING;
    format_message("Updating software to version #.###. Do not interrupt this operation!",
                   &s_u32NewVersion, 1);
    U_KEYBOARD_bRegisterKeys(M_MMC, 0xFFFF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_REFLASH);
    H_DATABASE_bUpdateEverythingBoolean(kCMMC, TRUE, P_HIGHEST, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    U_VIEW_bRegisterLayer(T_MMC_vDrawReflashProgressScreen, MMC_FULL_SCREEN, USED_BY_NONE, 0, kCMMC,
                          TRUE, nullptr, nullptr, nullptr);
    H_DATABASE_bUpdateEverythingU32(kCVEW, MMC_FULL_SCREEN, P_HIGHEST, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    sched_yield();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    L_CLOCK_Sleep(1000);
    static const FOURCHARID keep[] = {FCID("TMMC"), FCID("TVUE"), FCID("TDSP"), 0};
    U_SHUTDOWN_vShutdown(keep);
    lm_exit(__FILE_NAME__, __LINE__, 20 + static_cast<int>(slot));
}

void offer(U32 slot, const std::string& path, U32 current, U32 newer) {
    U32 saved = 0;
    mmc_read_state(saved);
    H_DATABASE_bUpdateValueU32(kCCST, STATE_UPDATING_CODE, P_NORMAL);
    U_KEYBOARD_bRegisterKeys(M_MMC, KEY_MASK_ALL_BUT_POWER_AND_SOFT1, KEY_DOWN, FALSE, FALSE,
                             CURSOR_4, REGISTER_REFLASH);
    const U32 both[] = {current, newer};
    format_message(
        "Replacing the software on this unit will restore the factory defaults.  Losing power "
        "during this process may corrupt the unit and require shipment to Vexmar Service which is "
        "not covered under the warranty.  Replace software version #.### with version #.### from "
        "MMC/SD card?",
        both, 2);
    U_VIEW_bRegisterLayer(T_MMC_vDrawConfirmMessage, MMC_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
    s_eReflashState = REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    sched_yield();
    wait_while(REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE);
    if (s_eReflashState == REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE) {
        if (newer < current)
            format_message("Abort replacing Software version #.### with older version #.###", both,
                           2);
        else
            format_message("Abort software update to version #.###", &newer, 1);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        wait_while(REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE);
    }
    restore_state(s_u32SystemStateSaved);
    unregister_question();
    if (s_eReflashState == REFLASH_PROCEED) proceed(slot, path);
    restore_state(saved);
}

} // namespace

U32 T_MMC_u32CurrentVersion(void) {
    VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion();
    if (!v) return 0;
    char text[21] = {};
    memcpy(text, v->version, 20);
    return static_cast<U32>(atof(text) * 1000.0 + 1e-6);
}

const char* T_MMC_pcReflashMessage(void) {
    return s_cMessage;
}
REFLASH_STATUS T_MMC_eReflashState(void) {
    return s_eReflashState;
}

void T_MMC_vUpdateFlash(U32 slot) {
    char root[128];
    if (!mmc_card_root(slot, root, sizeof root)) return;
    KORVID_DIR* d = FS_OpenDir(root);
    if (!d) return;
    std::vector<std::string> files;
    while (KORVID_DIRENT* e = FS_ReadDir(d))
        if (!(e->attr & FS_ATTR_DIRECTORY) && U_FILE_bCheckExtension(e->pDirent->d_name, "BIN"))
            files.push_back(e->full_name);
    FS_CloseDir(d);
    for (const std::string& path : files) {
        U8 trailer[UPDATE_TRAILER_BYTES];
        FILE* f = fs_open_regular(path.c_str(), "rb");
        if (!f) continue;
        bool ok = fseek(f, -static_cast<long>(UPDATE_TRAILER_BYTES), SEEK_END) == 0 &&
                  fread(trailer, 1, sizeof trailer, f) == sizeof trailer;
        fclose(f);
        if (!ok) continue;
        U32 model = 0;
        if (!H_DATABASE_bFetchU32(kSMDL, &model, nullptr, nullptr)) continue;
        const char* name = model_name(model);
        char value[64];
        if (!name || !bGetUpdateString(trailer, "model", value)) continue;
        if (strcmp(value, name) != 0 && strcmp(value, "all") != 0) continue;
        if (!bGetUpdateString(trailer, "version", value)) continue;
        const U32 newer = static_cast<U32>(strtoul(value, nullptr, 10));
        if (newer == 0) continue;
        s_u32NewVersion = newer;
        const U32 current = T_MMC_u32CurrentVersion();
        if (newer == current) {
            const U32 both[] = {current, newer};
            format_message("Current software version #.###, MMC/SD card version #.###. No update "
                           "required.",
                           both, 2);
            log_me("%s", s_cMessage);
            T_NAV_ALARM_vSetNavUIRawNote(s_cMessage);
            continue;
        }
        offer(slot, path, current, newer);
    }
}

void T_MMC_vReflashWait(void) {
    L_SEMA_Wait(SEMA_MBOX_MMC);
    while (MSGHEADER* h = L_MBOX_Receive(M_MMC)) {
        auto* m = reinterpret_cast<GENERIC_MESSAGE*>(h);
        switch (m->Cmd) {
        case CMD_ID_KEY_CHANGE: {
            auto* k = reinterpret_cast<MSG_KEY_CHANGE*>(m);
            REFLASH_STATUS st = s_eReflashState;
            bool good = true;
            if (st == REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE) {
                if (k->key == KEY_MASK_EXIT)
                    s_eReflashState = REFLASH_ABORT;
                else if (k->key == KEY_MASK_CURSOR && k->cursor == CURSOR_EAST)
                    s_eReflashState = REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE;
                else if (k->key == KEY_MASK_CURSOR && k->cursor == CURSOR_WEST)
                    s_eReflashState = REFLASH_ABORT;
                else
                    good = false;
            } else if (st == REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE) {
                if (k->key == KEY_MASK_EXIT ||
                    (k->key == KEY_MASK_CURSOR && k->cursor == CURSOR_EAST))
                    s_eReflashState = REFLASH_ABORT;
                else if (k->key == KEY_MASK_CURSOR && k->cursor == CURSOR_WEST)
                    s_eReflashState = REFLASH_PROCEED;
                else
                    good = false;
            } else {
                good = false;
            }
            L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
            break;
        }
        case CMD_ID_SCREEN_DUMP:
            L_SEMA_Signal(SEMA_KEYCLICK_BAD);
            // The view task may reuse its bitmap at once.
            L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
            break;
        case CMD_ID_SHUTDOWN:
            s_eReflashState = REFLASH_ABORT;
            DD_SD_vUmount(0);
            DD_SD_vUmount(1);
            break;
        default:
            break;
        }
        H_MEMORY_vDumpMail(h);
    }
}

void T_MMC_vDrawConfirmMessage(BITMAP* bm, WINDOW_SPECIFICATION_POINTER) {
    if (s_numLines < 0 || !bm || !gCOLOR_pcolColorTable) return;
    const FONT_DEF* font = mmc_font_16x17();
    if (!font) return;
    auto width_of = [font](const char* t) {
        return static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(t)));
    };
    if (s_numLines == 0) split_lines(bm->pixels_wide - 348, width_of);
    const COLOR* c = gCOLOR_pcolColorTable;
    const COLOR fill = c[s_eReflashState == REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE ? 36 : 71];
    S32 widest = 0;
    for (int i = 0; i < s_numLines; ++i)
        widest = std::max<S32>(widest, s_sTextLines[i].u16WidthOfLine);
    const S32 w = std::max(widest + 4, width_of("Confirm:")) + 16;
    const S32 h = 24 * s_numLines + 78;
    const S32 left = (bm->pixels_wide - w) / 2, bottom = (bm->pixels_high - h) / 2;
    const S32 top = bottom + h - 1;
    U_DIALOG_vDrawConfirmFrame(bm, c[67], fill, left, bottom, w, h);
    const S32 ascender = static_cast<S32>(G_FONTS_u32GetAscenderHeight(font));
    POINT title{left + (w - width_of("Confirm:")) / 2, top - 18 - ascender / 2};
    G_STRING_vPut(bm, c[68], &title, font, reinterpret_cast<const BYTE*>("Confirm:"));
    for (int i = 0; i < s_numLines; ++i) {
        POINT p{left + (w - s_sTextLines[i].u16WidthOfLine) / 2, top - 60 - 24 * i};
        G_STRING_vPut(bm, c[68], &p, font,
                      reinterpret_cast<const BYTE*>(s_sTextLines[i].pcStartOfText));
    }
    U_DIALOG_vDrawNoYesRow(bm, c[68], left, w, bottom + 10, font, "No", "Yes");
}

void T_MMC_vDrawReflashProgressScreen(BITMAP* bm, WINDOW_SPECIFICATION_POINTER) {
    if (s_eReflashState != REFLASH_STARTING || !bm) return;
    U_DIALOG_vDrawDialog(bm, s_cMessage, mmc_font_16x17(), 2,
                         static_cast<U16>(bm->pixels_wide * 2 / 3), nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
}
