// The text of "profile.txt" in a card's root: the record of the unit's
// version, identity values and the owner's four personal text lines, into
// text and back.
#pragma once

#include "core/runtime/t_nvram.h"
#include "core/runtime/types.h"

#include <cstddef>

typedef struct {
    int numVerNumX1000;
    VERSION_INFO sVersionInfo;
    U32 u32IdVals[12];
    char PersonalizationData[4][21];
} MMC_PROFILE_DATA;

// The settings keys of the twelve identity values, in the file's order.
extern const char* const MMC_PROFILE_IDS[12];
// Copies at most n characters of pcText into a field of size bytes, ended
// by a zero.
void mmc_profile_copy_field(char* pcOut, size_t size, const char* pcText, size_t n);
// The profile text of a record (what the unit writes).
int T_MMC_nFormatProfile(const MMC_PROFILE_DATA* pProfile, char* pcOut, int nSize);
// Parses a profile text; FALSE when malformed or incomplete.
BOOLEAN T_MMC_bParseProfile(const char* pcText, int nLength, MMC_PROFILE_DATA* pProfile);
