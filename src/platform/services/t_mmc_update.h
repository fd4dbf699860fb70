// Software update from a memory card: a "BIN" file in the card root whose
// 512-byte trailer names this model and another version is offered, asked
// twice, and on confirmation the program ends with status 20 + slot after
// writing the file's path to "/tmp/up_fname.txt".
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "platform/update_trailer/t_mmc_update_trailer.h"
#include "ui/client/u_view.h"

typedef enum : U32 {
    REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE = 1,
    REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE = 2,
    REFLASH_ABORT = 3,
    REFLASH_PROCEED = 4,
    REFLASH_STARTING = 5,
    REFLASH_IN_PROGRESS = 6,
    REFLASH_COMPLETING = 7,
    REFLASH_MMC_READ_FAILURE = 8,
} REFLASH_STATUS;

void T_MMC_vReflashWait(void);
void T_MMC_vDrawConfirmMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_MMC_vDrawReflashProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// The question or note text shown last (for tests and the layers).
const char* T_MMC_pcReflashMessage(void);
REFLASH_STATUS T_MMC_eReflashState(void);
// The running version x 1000.
U32 T_MMC_u32CurrentVersion(void);
