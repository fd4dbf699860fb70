// Grey-scale tables: the 256 colours a column of 8-bit echo samples is drawn
// in, built from the sensitivity, the transducer, the bottom-view mode and,
// for side-scan pictures, clip tables with gamma and contrast shaping; and
// the categorisation that colours a column through such a table. No state of
// their own and no locks: a column coloured during a rebuild may mix old and
// new colours until the next redraw.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"

typedef enum : U32 {
    POST_PROCESS_NONE = 0,
    POST_PROCESS_WHITE_LINE = 1,
    POST_PROCESS_BOTTOM_BLACK = 2,
    POST_PROCESS_INVERSE = 3,
    POST_PROCESS_SIDESCAN = 4,
} POST_PROCESS_MODE;

typedef struct {
    COLOR acColor[256];
    POST_PROCESS_MODE ePostProcessMode;
} GRAYSCALE_TABLE;

// Levels of every table the unit builds.
constexpr U8 GRAYSCALE_LEVELS = 32;
// Colour-table entries the tables take their colours from.
constexpr U32 GRAYSCALE_ENTRY_BACKGROUND = 0;
constexpr U32 GRAYSCALE_ENTRY_STRONGEST_2D = 31;
constexpr U32 GRAYSCALE_ENTRY_BOTTOM_BLACK = 32;
constexpr U32 GRAYSCALE_ENTRY_WHITE_LINE = 35;
constexpr U32 GRAYSCALE_ENTRY_IMAGING = 200; // strongest imaging colour

// The one table of the 2D views, rebuilt by the history task.
extern GRAYSCALE_TABLE StandardBeamGrayScaleTable;

// Builds a 2D or side-scan table from a sensitivity of 1 to 20 and the
// settings (CCST, SSTS, YSSF, CPTS, CPFS, YTVG). Gamma 10 and contrast 9
// leave a side-scan curve unshaped; u8Flags has no effect.
void S_GRAYSCALE_vRecalulateGrayScaleTable(GRAYSCALE_TABLE* pTable, U8 u8Sensitivity, U8 u8Gamma,
                                           U8 u8Contrast, POST_PROCESS_MODE ePostProcessMode,
                                           U8 u8WhiteLineLevel, U8 u8Flags);
// The same with the clip points given (side-scan: gamma 10, contrast 10).
void S_GRAYSCALE_vRecalulateGrayScaleTableDirect(GRAYSCALE_TABLE* pTable,
                                                 POST_PROCESS_MODE ePostProcessMode, U8 u8LowerClip,
                                                 U8 u8UpperClip, U8 u8WhiteLineLevel);
// The three builders; each fills all 256 entries.
void S_GRAYSCALE_vCreateGrayScaleTable(COLOR* pcolorGrayScaleLookUpTable, U8 u8NumberOfLevels,
                                       U8 u8LowerClip, U8 u8UpperClip);
void S_GRAYSCALE_vCreateWhiteLineGrayScaleTable(COLOR* pcolorGrayScaleLookUpTable,
                                                U8 u8NumberOfLevels, U8 u8LowerClip, U8 u8UpperClip,
                                                U8 u8WhiteLineLevel);
void S_GRAYSCALE_vCreateSideScanTable(COLOR* pcolorGrayScaleLookUpTable, U8 u8NumberOfLevels,
                                      U8 u8LowerClip, U8 u8UpperClip, U8 u8Gamma, U8 u8Contrast);
// Colours u32Length samples; in bottom-black mode the samples from
// u32BottomBlackStartIndex on (when it is non-zero and inside the column) get
// the bottom-black colour. A non-zero gain lifts every sample but silence.
void S_GRAYSCALE_vCategorize(const U8* pu8ReturnData, COLOR* pCategorizedData, U32 u32Length,
                             const GRAYSCALE_TABLE* pTable, U32 u32BottomBlackStartIndex,
                             S8 s8GainAdjustment);
// The side-scan lower and upper clip for a side-view frequency key (SSF5
// 800 kHz, anything else 455 kHz) and a sensitivity of 1 to 20.
U8 S_GRAYSCALE_pu8GetSSSensitivityLE(FOURCHARID fcidSideViewFreq, U8 u8Sensitivity);
U8 S_GRAYSCALE_pu8GetSSSensitivityUE(FOURCHARID fcidSideViewFreq, U8 u8Sensitivity);
