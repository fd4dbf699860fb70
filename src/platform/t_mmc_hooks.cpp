// The calls the owners above the card task hand it at start-up. They sit
// alone so that an owner, in registering one, pulls nothing else of the card
// task in.
#include "platform/t_mmc_internal.h"

namespace {
void (*s_pfMark)(const char*, U8, POINT*, BOOLEAN*) = nullptr;
} // namespace

void T_MMC_vSetMarkHandler(void (*pfMark)(const char* sName, U8 u8Icon, POINT* ptMark,
                                          BOOLEAN* bMarkValid)) {
    s_pfMark = pfMark;
}

void mmc_mark(const char* name, U8 icon, POINT* pt, BOOLEAN* valid) {
    if (valid) *valid = FALSE;
    if (s_pfMark) s_pfMark(name, icon, pt, valid);
}
