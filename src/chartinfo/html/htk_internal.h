// What the toolkit's modules share.
#pragma once

#include "chartinfo/html/gp3_html.h"

// The font entry of a format word (level and style).
HTK_FONT_ENTRY htk_fontOf(DISPLAY_FORMAT f);
// The wrap mode the toolkit was started with.
HTK_WRAP_MODE htk_wrapMode(void);
