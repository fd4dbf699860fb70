// The internal flash chart store: which chart content it holds (from
// "movinand.sig" in its root) and the service procedures a card asks for
// with "movinand.inf" (copy, compare, image).
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "platform/movinand_inf/movinand_inf.h"
#include "ui/client/u_view.h"

#include <string>

typedef enum : U32 {
    MOVINAND_STATE_BLANK = 1,
    MOVINAND_STATE_INCOMPLETE = 2,
    MOVINAND_STATE_CARTHEL = 3,
    MOVINAND_STATE_RHX = 4,
    MOVINAND_STATE_SHOALMARK = 5,
} MOVINAND_STATE;

MOVINAND_STATE U_MOVINAND_eGetMovinandState(U32 u32DeviceId);
const char* U_MOVINAND_pcGetMovinandStateText(MOVINAND_STATE eState);
// FALSE when the card holds no applicable control file; otherwise the unit
// is taken over and the call does not return.
BOOLEAN U_MOVINAND_bUpdateMoviNAND(U32 numID);
BOOLEAN U_MOVINAND_bCompareDirectory(const char* pcDir1, const char* pcDir2, BOOLEAN bRecursive);
void U_MOVINAND_vDrawProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);

// The method step of the procedure on its own: runs the control file's
// method for the card root and returns its outcome; the texts go to the
// progress and outcome fields.
BOOLEAN U_MOVINAND_bRunMethod(const MOVINAND_INF_DATA* pData, const char* pcCardRoot);
// The progress and outcome texts.
const char* U_MOVINAND_pcProgressText(void);
const char* U_MOVINAND_pcOutcomeText(void);
// Every progress text as it is set (the view redraw stands in for tests).
void U_MOVINAND_vSetProgressObserver(void (*pfn)(const char* pcText));
// Forgets what the module learnt (the store's state is read once) and its
// texts and observer, as a fresh process has them: each test reads the
// store it made.
void U_MOVINAND_vResetForTests(void);
// The raw store device the image methods read and write: the device that
// KORVID_FLASH_DEVICE names, else an image file on the host board
// ($KORVID_ROOT/dev/mmcblk0); empty without either, and then refused.
const char* U_MOVINAND_pcRawDevice(void);
// The same choice for a root folder (empty: none) and a configured device.
std::string movinand_raw_device(const std::string& root, const char* configured);
