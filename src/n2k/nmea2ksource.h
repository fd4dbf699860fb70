// The NMEA 2000 source manager: per kind of data the devices heard (newest
// first, behind a "None" placeholder for kinds 0 to 10), which one the user
// chose for the first and second instance of the kind, the gateway and
// data-flow flags, the loss check of the chosen sources and the chosen
// NMEA 2000 GPS. A device is named by its 64-byte source text, which a
// gateway may fill without a terminating zero.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"

#include <bit>
#include <cmath>

typedef enum : U32 {
    e_NMEA2kSourceEngine = 0,
    e_NMEA2kSourceTank = 1,
    e_NMEA2kSourceSpeed = 2,
    e_NMEA2kSourceDepth = 3,
    e_NMEA2kSourceAttitude = 4,
    e_NMEA2kSourceHeading = 5,
    e_NMEA2kSourceTempAir = 6,
    e_NMEA2kSourceTempWater = 7,
    e_NMEA2kSourceHumidity = 8,
    e_NMEA2kSourcePressure = 9,
    e_NMEA2kSourceWind = 10,
    e_NMEA2kSourceGPS = 11,
    e_NMEA2kSourceSatellite = 12,
    e_NMEA2kSourceMAX = 13,
} E_SOURCE_TYPE;

constexpr U32 N2K_SOURCE_TEXT = 64;
constexpr U32 N2K_GATEWAY_HEARTBEAT = 0xAA55A55Au;

// An item's 32 bits hold a float unless its type is one of the two whole
// ones.
inline bool n2k_is_float_type(U32 dataType) {
    return dataType != D_UNSIGNED32 && dataType != D_SIGNED32;
}
// A float item from the network that is not a finite number is not taken:
// a gateway has no business sending one, and every conversion and use after
// it would carry it on.
inline bool n2k_value_taken(U32 dataType, U32 u32Value) {
    return !n2k_is_float_type(dataType) || std::isfinite(std::bit_cast<F32>(u32Value));
}

// The kind of an item (e_NMEA2kSourceMAX for none).
U32 u32GetSourceType(U32 dataId);
// Items read as the second instance of the item before them.
BOOLEAN bIsForInstance2(U32 dataId);

// Empties the lists, puts the placeholders back and empties the store.
BOOLEAN NMEA2kSource_bInit(void);
// A gateway heartbeat (DI_MAX with the heartbeat value): recorded, TRUE.
BOOLEAN NMEA2kSource_bCheckNMEA2KGateway(U32 dataId, U32 u32Value, char* pCSourceInfo);
// Lists the device that sent the item. *pu32Index gets the source's stable
// number (what bUpdateData stores under), *pu8Instance its selection bits;
// both are left alone on failure. TRUE only when the device is new.
BOOLEAN NMEA2kSource_bSaveSource(U32 dataId, char* pSourceInfo, U32* pu32Index, U8* pu8Instance);
// Stores the value for each selected instance, with the user's offset;
// a non-finite float is dropped. FALSE for no instance or a failed store.
BOOLEAN NMEA2kSource_bUpdateData(U32 u32SourceIndex, U8 u8SelectedInstance, U32 dataId,
                                 DATA_TYPE dataType, U32 u32Value);
// Asked of each item taken from the network once its source is listed
// (listing a new GPS may change which one is chosen): TRUE when the source
// is the chosen GPS, whose items go on to the GPS adaptor. The caller may
// note the item there, as the broadcast task keeps the chosen GPS's
// position.
using N2kChosenGps = bool (*)(U32 dataId, U32 u32Value, const char* pSourceInfo);
// One data item a network gateway broadcast, handed over: a gateway
// heartbeat is recorded and a float that is not finite dropped; any other
// item lists its source, is stored, goes to the GPS adaptor when chosenGps
// says so, and marks the data as just heard. TRUE when the item was taken.
BOOLEAN NMEA2kSource_bTakeNetworkItem(U32 dataId, U32 dataType, U32 u32Value, char* pSourceInfo,
                                      N2kChosenGps chosenGps);
// tick != 0: data has just been stored. 0: the once-a-second expiry of the
// data and gateway flags (5 s).
BOOLEAN NMEA2kSource_bDataRefresh(U32 u32tick);
BOOLEAN NMEA2kSource_bIsSourceValid(void);
BOOLEAN NMEA2kSource_bIsNMEA2kGatewayConnected(void);
U32 NMEA2kSource_u32GetSourceCount(U32 kind);
U32 NMEA2kSource_u32GetEngineCount(void);
U32 NMEA2kSource_u32GetTankCount(void);
// Position (0 = front) of the source chosen for the instance; the count when
// none.
U32 NMEA2kSource_u32GetSourceIndex(U32 kind, U8 u8Instance);
// Copies at most u32Max texts, front first; the position of the last source
// chosen for the instance, 0xFF when none.
U32 NMEA2kSource_u32GetSourceInfo(U32 kind, U8 u8Instance, char (*pOut)[N2K_SOURCE_TEXT],
                                  U32 u32Max);
BOOLEAN NMEA2kSource_bSetSelectedSource(U32 kind, U8 u8Instance, U32 u32Position);
// The stable number of the source to read the item from.
BOOLEAN NMEA2kSource_bGetCurSelectedSource(U32 dataId, U32* pu32Source);
// TRUE once when the chosen source of the instance has been silent over 60 s.
BOOLEAN NMEA2kSource_bIsSourceLost(U32 kind, U8 u8Instance, U32 u32Now);
BOOLEAN NMEA2kSource_bGPSAvailable(void);
BOOLEAN NMEA2kSource_bIsSelectedNMEA2kGPS(U32 dataId, char* pSourceInfo);
void NMEA2kSource_vSelectNMEA2kGPS(char* pSourceInfo, BOOLEAN bSave);
void NMEA2kSource_vRemoveAllSouceList(void);
// Tells the network source lists again of every GPS they were told of: they
// are told of a GPS once, when it is first heard, and the Ethernet code
// empties its lists at its start and at a factory reset, while the gateways
// it heard before go on sending.
void NMEA2kSource_vTellGPSSourcesAgain(void);

// The upward calls the source manager makes of the Ethernet code, which
// hands them in at start-up; until it does, no source list is told of a GPS
// and there is no network position.
struct N2kNetCalls {
    void (*addNetSource)(const char* name, U32 modelName, U32 col3Val, U32 col4Val, U32 u32UniqueID,
                         U32 eType, BOOLEAN bSaved);
    void (*switchGps)(void);
    void (*netSourceStatus)(BOOLEAN bConnected, U8 u8col4);
    // The last NMEA 2000 network position in degrees; FALSE when none.
    BOOLEAN (*fetchPosition)(F32* pfLat, F32* pfLon);
};
// Where a waypoint's name comes from: the navigation store, which sits above
// this library, handed in at start-up by the user interface. Copies at most
// size - 1 characters and a terminator; FALSE when there is no such
// waypoint, as for every waypoint until it is handed in.
struct N2kUiCalls {
    BOOLEAN (*waypointName)(U32 u32Index, char* pOut, U32 u32Size);
};
// Held, not copied: *pCalls lives as long as the program.
void n2k_set_net_calls(const N2kNetCalls* pCalls);
void n2k_set_ui_calls(const N2kUiCalls* pCalls);
