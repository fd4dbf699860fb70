// What the platform tasks ask of the user interface, which stands above
// them: the card service tells the review view that a save or delete ended,
// PC Connect and a software update restore the factory settings, and the
// speed task draws and places its readout boxes. The user interface hands
// its calls in at start-up. Until it does, the notices reach no one, no
// factory restore runs, and no readout box is placed or drawn.
#pragma once

#include "core/runtime/l_errors.h"
#include "core/runtime/types.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_view.h"

struct PLATFORM_UI_CALLS {
    // The card service's completion calls (made in the card service's thread).
    void (*pfSetSRViewState)(SR_VIEW_STATE eNewViewState);
    void (*pfSnapshotSaveComplete)(void);
    void (*pfRecordingSaveComplete)(void);
    void (*pfDeleteComplete)(void);
    void (*pfDeleteAllComplete)(void);
    ERC (*pfRestoreFactoryDefaults)(void);
    BOOLEAN (*pfDisplayInInfoBox)(FOURCHARID fcidItemToBeDisplayed, U32 u32Desired_window);
    void (*pfDrawInfoBar)(BITMAP* pBitmap, S32 nBoxWidth, S32 nHeight, S32 nXPosition,
                          S32 nYPosition, INFO_BOX_STYLE eBoxStyle);
    // The box's width, 0 when the item does not exist.
    decltype(&T_INFO_nDrawInfoBox) pfDrawInfoBox;
};

// Held, not copied: *pCalls lives as long as the program.
void U_PLATFORM_vSetUICalls(const PLATFORM_UI_CALLS* pCalls);
// The calls handed in, or those of a unit without its user interface.
const PLATFORM_UI_CALLS& platform_ui(void);
