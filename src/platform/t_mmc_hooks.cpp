// The calls the owners above the card task hand it at start-up. They sit
// alone so that an owner, in registering one, pulls nothing else of the card
// task in.
#include "platform/t_mmc_internal.h"

namespace {
void (*s_pfMark)(const char*, U8, POINT*, BOOLEAN*) = nullptr;
void (*s_pfPrepareForPlayback)(void) = nullptr;
void (*s_pfColumnPingTimes)(BOOLEAN, U32*) = nullptr;
} // namespace

void T_MMC_vSetMarkHandler(void (*pfMark)(const char* sName, U8 u8Icon, POINT* ptMark,
                                          BOOLEAN* bMarkValid)) {
    s_pfMark = pfMark;
}

void mmc_mark(const char* name, U8 icon, POINT* pt, BOOLEAN* valid) {
    if (valid) *valid = FALSE;
    if (s_pfMark) s_pfMark(name, icon, pt, valid);
}

void T_MMC_vSetHistoryCalls(void (*pfPrepareForPlayback)(void),
                            void (*pfColumnPingTimes)(BOOLEAN bReverseScroll,
                                                      U32* pu32TimeStamps)) {
    s_pfPrepareForPlayback = pfPrepareForPlayback;
    s_pfColumnPingTimes = pfColumnPingTimes;
}

void mmc_history_prepare_for_playback(void) {
    if (s_pfPrepareForPlayback) s_pfPrepareForPlayback();
}

void mmc_history_column_ping_times(BOOLEAN bReverseScroll, U32* pu32TimeStamps) {
    if (s_pfColumnPingTimes) {
        s_pfColumnPingTimes(bReverseScroll, pu32TimeStamps);
    } else if (pu32TimeStamps) {
        for (int beam = 0; beam < 4; ++beam)
            pu32TimeStamps[beam] = 0;
    }
}
