// The platform bring-up and the thin host operations above the empty
// drivers, with the few decisions they still make.
#pragma once

#include "core/runtime/types.h"

typedef enum : U8 { TXPOWER_AUTO = 0, TXPOWER_LOW = 1, TXPOWER_MED = 2, TXPOWER_HI = 3 } TXPOWER;
typedef enum : U32 { SONAR_AREA = 1, ASSIGNABLE_AREA = 2 } NON_CACHEABLE_AREA;

// Run once by Main before the tick and the tasks start.
void H_PLATFORM_vSetup(void);

// The chart libraries stand above the platform: the chart views hand in at
// start-up the set-up of the chart card cache, the chart plotter's symbols
// and the photo toolkit, and the loan of the chart pool's pixel store to the
// flash-store compare. Until they do (a program without them), the set-up
// leaves those libraries alone and the compare borrows a store of the
// platform's own.
struct PLATFORM_CHART_CALLS {
    void (*pfInitChartCache)(void);
    void (*pfInstallChartSymbols)(void);
    void (*pfInitImageToolkit)(void);
    // The chart pool renders nothing until the store is given back.
    void* (*pfBorrowPixelStore)(void);
    void (*pfReturnPixelStore)(void);
};
// The borrowed store holds at least this many bytes.
constexpr U32 PLATFORM_BORROWED_STORE_BYTES = 2u << 20;
// Held, not copied: *pCalls lives as long as the program.
void H_PLATFORM_vSetChartCalls(const PLATFORM_CHART_CALLS* pCalls);
// The calls handed in, or the platform's own answers.
const PLATFORM_CHART_CALLS& platform_chart_calls(void);

// Transmit power for a depth: low below 15 m, medium to 55 m, high beyond.
TXPOWER H_XMITPOWER_eSelectTransmitPower(F32 fDepthInMetres);
// Beam 0 takes the high filter band, beams 1..3 and 255 the low one; any
// other beam is fatal.
void H_BPF_vSetReceiverCenterFrequency(U8 u8Beam, U32 u32Frequency);
// Beams 0, 1 and 255 dual, 2 left, 3 right; any other beam is fatal.
void H_RECSELECT_vConnectElementToReceiver(U8 u8Beam, U32 u32Frequency);
void H_CACHE_vSetNonCacheableArea(NON_CACHEABLE_AREA eArea, void* pAddress, U32 u32Size);
void H_CACHE_vReinstateCacheableArea(NON_CACHEABLE_AREA eArea);
void H_CACHE_vEnable(void);
void H_CACHE_vFlush(void);
// Never called on this board (nothing completes a conversion); kept for its
// callers' sake.
U16 H_ADC_u16Read(U8 u8Channel);
// Receiver bandwidth codes 0..3; a larger code is fatal.
void DD_MUTE_vRequestBandwidth(U8 u8Code);
void DD_MUTE_vSetBandwidth(U8 u8Code);
void DD_PING_vRestoreBandwidth(void);
void H_ACCPOWER_vPowerOn(void);
void H_ACCPOWER_vPowerOff(void);
void H_PWRDRIVE_vInit(void);
void H_PWRDRIVE_vSetup(F32 fDutyCycle);
void H_BDMA1_vSetupSourceAndDestination(void* pSource, void* pDestination);
void H_MMU_vInit(void);
void H_MMU_vSetMTT(void);
void H_MMU_vDisableAll(void);
// A device buffer from the system heap; the caller owns it for good.
U32* H_MMU_pu32AllocateNonCachedArea(U32 u32Size);
