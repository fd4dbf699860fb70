// What the Ethernet subsystem uses of subsystems that are built elsewhere:
// the sonar (transducers, network pings, temperature sensors), the NMEA
// task (GPS fix types and time-outs) and the start-up task. Weak
// references, so that a build without them links; an absent service
// answers as a unit without that hardware would (no transducer, no sensor,
// no GPS).
#pragma once

#include "core/types.h"

#define ETH_WEAK __attribute__((weak))

BOOLEAN T_STARTUP_bIsSonarTransducerDetected(void) ETH_WEAK;
BOOLEAN T_TEMP_bIsSensorPresent(U32 u32Sensor) ETH_WEAK;
U32 S_TRANSDUCER_u32GetSonarSources(U32 u32Transducer) ETH_WEAK;
U32 S_TRANSDUCER_u32GetBeamsForTransducerAndSource(U32 u32Transducer, U32 u32Source) ETH_WEAK;
U32 S_TRANSDUCER_u32GetBeamsSupportedByModel(void) ETH_WEAK;
U32 T_NMEA_u32GetExternalIPFI(void) ETH_WEAK;
U32 T_NMEA_u32GetInternalIPFI(void) ETH_WEAK;
U32 T_NMEA_u32GetExternalDataTimeout(void) ETH_WEAK;
void T_N_PING_vSetClientLost(BOOLEAN bLost) ETH_WEAK;
BOOLEAN T_N_PING_bActiveClients(void) ETH_WEAK;
void T_N_PING_vReset2DAdvClients(void) ETH_WEAK;

// Calls a weak service when it is linked, else yields `absent`.
#define ETH_CALL(absent, fn, ...) ((fn) ? (fn)(__VA_ARGS__) : (absent))
#define ETH_DO(fn, ...)                                                                            \
    do {                                                                                           \
        if (fn) (fn)(__VA_ARGS__);                                                                 \
    } while (0)
