// "profile.txt" in a card's root: the unit's version, identity values and
// the owner's four personal text lines.
#pragma once

#include "platform/profile_text/mmc_profile_text.h"
#include "core/runtime/types.h"

#include <cstddef>

BOOLEAN T_MMC_bFillProfileStruct(MMC_PROFILE_DATA* pProfile);
BOOLEAN T_MMC_bWriteProfileFile(U32 slot);
BOOLEAN T_MMC_bComparePersonalizationData(char pcTexts[4][21]);
void T_MMC_vUpdatePersonalizationData(char pcTexts[4][21]);
