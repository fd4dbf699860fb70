// Test view of the TrueType module: how often a glyph had to be fetched from
// FreeType rather than from the module's own glyph list.
#pragma once

#include "core/runtime/types.h"

U32 g_truetype_u32FreeTypeLookups(void);
// Number of glyphs in the module's own list.
U32 g_truetype_u32CachedGlyphs(void);
// Index of the face's current character map (-1 before start-up).
int g_truetype_nCurrentCharmap(void);
