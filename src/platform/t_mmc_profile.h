// "profile.txt" in a card's root: the unit's version, identity values and
// the owner's four personal text lines.
#pragma once

#include "core/t_nvram.h"
#include "core/types.h"

typedef struct {
    int numVerNumX1000;
    VERSION_INFO sVersionInfo;
    U32 u32IdVals[12];
    char PersonalizationData[4][21];
} MMC_PROFILE_DATA;

BOOLEAN T_MMC_bFillProfileStruct(MMC_PROFILE_DATA* pProfile);
BOOLEAN T_MMC_bWriteProfileFile(U32 slot);
BOOLEAN T_MMC_bComparePersonalizationData(char pcTexts[4][21]);
void T_MMC_vUpdatePersonalizationData(char pcTexts[4][21]);
// The profile text of a record (what the unit writes).
int T_MMC_nFormatProfile(const MMC_PROFILE_DATA* pProfile, char* pcOut, int nSize);
// Parses a profile text; FALSE when malformed or incomplete.
BOOLEAN T_MMC_bParseProfile(const char* pcText, int nLength, MMC_PROFILE_DATA* pProfile);
