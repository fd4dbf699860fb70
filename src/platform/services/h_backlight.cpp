// The backlight host module.
#include "platform/services/h_backlight.h"

#include "core/runtime/h_database.h"
#include "host/base/host_board.h"
#include "lang/system.h"

#include <cstdio>

const char* const H_BACKLIGHT_DEVICE =
    "/sys/devices/platform/omapdss/generic-bl/backlight/omap3evm-bklight/brightness";

namespace {

constexpr int kStandard[11] = {54, 53, 52, 51, 50, 45, 40, 30, 20, 10, 0};
constexpr int kNewer[11] = {62, 61, 60, 58, 56, 53, 48, 40, 30, 15, 0};
constexpr int kDimmer[11] = {62, 61, 60, 59, 57, 55, 53, 50, 46, 41, 34};

BOOLEAN s_bNewDisplayPanel = FALSE;
BOOLEAN s_bDimmerDisplayPanel = FALSE;
S32 s_BacklightLevelSaved = 0;

constexpr FOURCHARID kCBAK = FCID("CBAK");
constexpr FOURCHARID kCREV = FCID("CREV");

void write_pair(int value) {
    std::string path = host_map_path(H_BACKLIGHT_DEVICE);
    // On a PC the device is a plain file under the root.
    if (!host_root().empty()) host_make_dirs(path.substr(0, path.rfind('/')));
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return;
    fprintf(f, "%d %d", value, value);
    fclose(f);
}

} // namespace

void H_BACKLIGHT_vSetup(MBOX mailbox) {
    H_DATABASE_bRegisterForDataWithConditions(kCREV, mailbox, TRUE, FALSE, FALSE);
    U32 rev;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(kCREV, &rev, &valid, nullptr) && valid)
        H_BACKLIGHT_vProcessRevisionBits(rev);
    else
        s_bNewDisplayPanel = FALSE;
    H_DATABASE_bUpdateEverythingU32(kCBAK, 10, P_NORMAL, D_UNKNOWN, lang::Light, DB_NO_TIMEOUT);
    H_DATABASE_bRegisterForDataWithConditions(kCBAK, mailbox, TRUE, FALSE, FALSE);
    U32 level;
    valid = FALSE;
    bool present = H_DATABASE_bFetchU32(kCBAK, &level, &valid, nullptr);
    if (present && valid) {
        if (level <= 10) H_BACKLIGHT_vChangeIntensity(level);
    } else {
        write_pair(s_bDimmerDisplayPanel ? 34 : 0);
    }
}

void H_BACKLIGHT_vProcessRevisionBits(U32 u32Bits) {
    if (u32Bits & 4)
        s_bNewDisplayPanel = TRUE;
    else if (u32Bits & 8)
        s_bDimmerDisplayPanel = TRUE;
    else
        s_bNewDisplayPanel = FALSE;
}

void H_BACKLIGHT_vChangeIntensity(U32 u32Level) {
    if (u32Level > 10) return;
    const int* table = s_bDimmerDisplayPanel ? kDimmer : s_bNewDisplayPanel ? kNewer : kStandard;
    write_pair(table[u32Level]);
}

BOOLEAN H_BACKLIGHT_bChange(S32 s32Amount) {
    S32 level;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchS32(kCBAK, &level, &valid, nullptr) || !valid) return FALSE;
    S32 next;
    if (s32Amount > 0) {
        if (level > 9 || level < 0) return FALSE;
        next = level + s32Amount > 10 ? 10 : level + s32Amount;
    } else if (s32Amount == 0) {
        return FALSE;
    } else {
        if (level == 0) return FALSE;
        next = level + s32Amount < 0 ? 0 : level + s32Amount;
    }
    H_DATABASE_bUpdateValueS32(kCBAK, next, P_NORMAL);
    return TRUE;
}

void H_BACKLIGHT_vSave(void) {
    S32 level;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchS32(kCBAK, &level, &valid, nullptr) && valid)
        s_BacklightLevelSaved = level;
}

void H_BACKLIGHT_vRestore(void) {
    H_DATABASE_bUpdateValueS32(kCBAK, s_BacklightLevelSaved, P_NORMAL);
}
