// The calls the owners above the card task hand it at start-up. They sit
// alone so that an owner, in handing them in, pulls nothing else of the card
// task in.
#include "core/runtime/handed_calls.h"
#include "platform/services/t_mmc_internal.h"

namespace {
constexpr MMC_ENGINE_CALLS kNoEngine = {
    [](const char*, U8, POINT*, BOOLEAN*) {},
};
constexpr MMC_HISTORY_CALLS kNoHistory = {
    [] {},
    [](BOOLEAN, U32* pu32TimeStamps) {
        if (pu32TimeStamps)
            for (int beam = 0; beam < 4; ++beam)
                pu32TimeStamps[beam] = 0;
    },
};
constinit HandedCalls<MMC_ENGINE_CALLS> s_engine{kNoEngine};
constinit HandedCalls<MMC_HISTORY_CALLS> s_history{kNoHistory};
} // namespace

void T_MMC_vSetEngineCalls(const MMC_ENGINE_CALLS* pCalls) {
    s_engine.hand_in(pCalls);
}

void T_MMC_vSetHistoryCalls(const MMC_HISTORY_CALLS* pCalls) {
    s_history.hand_in(pCalls);
}

void mmc_mark(const char* name, U8 icon, POINT* pt, BOOLEAN* valid) {
    if (valid) *valid = FALSE;
    s_engine.get().pfMark(name, icon, pt, valid);
}

void mmc_history_prepare_for_playback(void) {
    s_history.get().pfPrepareForPlayback();
}

void mmc_history_column_ping_times(BOOLEAN bReverseScroll, U32* pu32TimeStamps) {
    s_history.get().pfColumnPingTimes(bReverseScroll, pu32TimeStamps);
}
