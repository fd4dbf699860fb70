// The NMEA 2000 source manager. Sources are kept per kind in lists, newest
// first, as the menus show them; values are stored under each source's
// stable number, so a newcomer linked at the front moves no other source's
// values, and a kind lists at most 32 sources so a peer inventing source
// texts cannot grow the heap without end.
#include "n2k/nmea2ksource.h"

#include "core/runtime/log_limit.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "n2k/CNMEA2kData.h"
#include "n2k/NMEA2kDataOffset.h"
#include "n2k/dataMgr.h"
#include "n2k/datadict.h"
#include "n2k/n2k_internal.h"
#include "n2k/u_nmea_adaptor.h"
#include "ui/framework/t_alarm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr FOURCHARID kSNID = FCID("SNID"), kCSIM = FCID("CSIM");
constexpr U32 kFlagMs = 5000;
constexpr U32 kLostMs = 60000;
constexpr U32 kRearmMs = 10000;
constexpr U32 kPlaceholderStamp = 0xFFFFFFFFu;
constexpr U32 kGpsSourceType = 5; // the network source lists' GPS_SOURCE (TEMP_SOURCE is 4)
constexpr char kPlaceholder[] = "KWQ\nNone";

struct NMEA2kSourceInfo {
    char info[N2K_SOURCE_TEXT];
    U8 u8SelectedSourceInstance;
    U32 u32TimeStamp[2];
    U32 u32Id;
    // A GPS as the network source lists were told of it: the data item it
    // was first heard with (0: not told) and its place among the sources.
    U32 u32ToldItem;
    U32 u32ToldPlace;
};

struct NMEA2kSourceInstance {
    std::vector<std::unique_ptr<NMEA2kSourceInfo>> m_list; // front first
    U32 m_u32SourceCount;
    U8 m_u8RequestedSources;
    bool m_bFullLogged;
};

// The engine items the loss check starts from, then the 24 engine status
// flags in number order.
constexpr std::array<U32, 35> make_engine_ids() {
    std::array<U32, 35> a{
        DI_ENGINE0_RPM,         DI_ENGINE0_OIL_PRESSURE, DI_ENGINE0_OIL_TEMPERATURE,
        DI_COOLANT_TEMPERATURE, DI_COOLANT_PRESSURE,     DI_BOOST_PRESSURE,
        DI_ENGINE0_TEMPERATURE, DI_ENGINE_TRIM_ANGLE,    DI_FUEL_RATE_GAL_PER_HR,
        DI_ENGINE_HOURS,        DI_ENGINE_HOURS1};
    for (U32 i = 0; i < 24; ++i)
        a[11 + i] = DI_CHECK_ENGINE + i;
    return a;
}
constexpr std::array<U32, 35> EngineID = make_engine_ids();
static_assert(EngineID[34] == DI_ENGIEN_SHUTTING_DOWN);
const U32 EngineID1[] = {
    DI_ENGINE1_RPM,          DI_ENGINE1_OIL_PRESSURE, DI_ENGINE1_OIL_TEMPERATURE,
    DI_COOLANT_TEMPERATURE1, DI_COOLANT_PRESSURE1,    DI_BOOST_PRESSURE1,
    DI_ENGINE1_TEMPERATURE,  DI_ENGINE_TRIM_ANGLE1,   DI_FUEL_RATE_GAL_PER_HR1,
    DI_ENGINE_HOURS1};
const U32 TankID[] = {DI_TANK_FUEL0_LEVEL, DI_TOTAL_FUEL_LEVEL, DI_TOTAL_FUEL_CAPACITY,
                      DI_OIL_TANK_LEVEL};
const U32 TankID1[] = {DI_TANK_FUEL1_LEVEL, DI_TOTAL_FUEL_LEVEL, DI_TOTAL_FUEL_CAPACITY,
                       DI_OIL_TANK_LEVEL1};
const U32 SpeedID[] = {DI_SPEED_THROUGH_WATER};
const U32 DepthID[] = {DI_DEPTH, DI_DEPTH_BELOW_TRANSDUCER};
const U32 AttitudeID[] = {DI_PITCH, DI_ROLL};
const U32 HeadingID[] = {DI_HEADING_TRUE, DI_HEADING_MAGNETIC, DI_RATE_OF_TURN};
const U32 TempAirID[] = {DI_AIR_TEMPERATURE_OUTSIDE, DI_DEW_POINT};
const U32 TempWaterID[] = {DI_SEA_TEMPERATURE};
const U32 HumidityID[] = {DI_HUMIDITY_OUTSIDE};
const U32 PressureID[] = {DI_BAROMETRIC_PRESSURE};
const U32 WindID[] = {DI_APPARENT_WIND_SPEED, DI_APPARENT_WIND_ANGLE, DI_TRUE_WIND_SPEED,
                      DI_TRUE_WIND_ANGLE, DI_GROUND_WIND_DIRECTION};
const U32 GpsID[] = {DI_COURSE_OVER_GROUND_MAGNETIC,
                     DI_SPEED_OVER_GROUND_GPS_SPEED,
                     DI_CURRENT_LOCAL_TIME,
                     DI_COURSE_OVER_GROUND_TRUE,
                     DI_UTC_TIME,
                     DI_CURRENT_LOCAL_DATE,
                     DI_POSITION_2,
                     DI_POSITION_1,
                     DI_HORIZONTAL_DILUTION_OF_PRECISION,
                     DI_ALTITUDE,
                     DI_GPS_FIX_TYPE};

const U32 ForInstance2[] = {DI_ENGINE1_OIL_PRESSURE,
                            DI_ENGINE1_OIL_TEMPERATURE,
                            DI_ENGINE1_RPM,
                            DI_ENGINE_HOURS1,
                            DI_ENGINE1_OIL_PRESSURE,
                            DI_ENGINE1_OIL_TEMPERATURE,
                            DI_COOLANT_TEMPERATURE1,
                            DI_COOLANT_PRESSURE1,
                            DI_BOOST_PRESSURE1,
                            DI_ENGINE1_TEMPERATURE,
                            DI_TRANSMISSION_GEAR1,
                            DI_TRANSMISSION_OIL_PRESSURE1,
                            DI_TRANSMISSION_OIL_TEMPERATURE1,
                            DI_ENGINE_TRIM_ANGLE1,
                            DI_ENGINE_LOAD_PERCENT1,
                            DI_VOLTAGE_AT_THE_ENGINE1,
                            DI_TANK_FUEL1_LEVEL,
                            DI_FUEL_ECONOMY_MPG1,
                            DI_FUEL_PRESSURE1,
                            DI_FUEL_RATE_GAL_PER_HR1,
                            DI_OIL_TANK_LEVEL1,
                            DI_ENGINE_OVER_TEMPERATORE};
static_assert(std::size(ForInstance2) == 22);

template <typename List> bool in_list(const List& list, U32 id) {
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

NMEA2kSourceInstance s_NMEADataSources[e_NMEA2kSourceMAX];
bool m_bInited = false;
volatile BOOLEAN m_bNMEA2kSourceValid = FALSE;
volatile BOOLEAN m_bNMEA2kGatewayConnected = FALSE;
volatile U32 m_bNMEA2kDataUpdatedTick = 0;
volatile U32 m_bNMEA2kHeartBeatUpdatedTick = 0;
char NMEA2kSelectedGPSSource[N2K_SOURCE_TEXT];
U8 bIsSourceLostFirstTime[15];
U32 s_u32NextId = 0;

// Texts are compared and copied 64 bytes at most: a gateway may fill all 64.
bool same_text(const char* a, const char* b) {
    return std::strncmp(a, b, N2K_SOURCE_TEXT) == 0;
}
void copy_text(char* dst, const char* src) {
    std::memset(dst, 0, N2K_SOURCE_TEXT);
    std::memcpy(dst, src, strnlen(src, N2K_SOURCE_TEXT));
}

// For the kinds other than engine, tank and GPS one device is one source
// whatever instance it reports: the third comma field of its text is left
// out.
void reduce_text(const char* in, char* out) {
    std::memset(out, 0, N2K_SOURCE_TEXT);
    U32 i = 0, o = 0, commas = 0;
    for (; i < N2K_SOURCE_TEXT && in[i]; ++i) {
        if (in[i] == ',' && ++commas == 2) break;
        out[o++] = in[i];
    }
    if (i >= N2K_SOURCE_TEXT || !in[i]) return;
    ++i;
    while (i < N2K_SOURCE_TEXT && in[i] && in[i] != '\n' && in[i] != ',')
        ++i;
    for (; i < N2K_SOURCE_TEXT && in[i] && o < N2K_SOURCE_TEXT; ++i)
        out[o++] = in[i];
}

bool keeps_whole_text(U32 kind) {
    return kind == e_NMEA2kSourceEngine || kind == e_NMEA2kSourceTank || kind == e_NMEA2kSourceGPS;
}

NMEA2kSourceInfo* new_source(const char* text) {
    auto* s = new (std::nothrow) NMEA2kSourceInfo{};
    if (!s) return nullptr;
    std::memcpy(s->info, text, N2K_SOURCE_TEXT);
    s->u32Id = s_u32NextId++;
    return s;
}

BOOLEAN bSaveSourceNull(U32 kind) {
    char text[N2K_SOURCE_TEXT];
    copy_text(text, kPlaceholder);
    NMEA2kSourceInfo* s = new_source(text);
    if (!s) return FALSE;
    s->u32TimeStamp[0] = s->u32TimeStamp[1] = kPlaceholderStamp;
    s_NMEADataSources[kind].m_list.emplace(s_NMEADataSources[kind].m_list.begin(), s);
    s_NMEADataSources[kind].m_u32SourceCount++;
    return TRUE;
}

const U32* first_loss_item(U32 kind, U8 instance) {
    static const U32* const kFirst[] = {EngineID.data(), TankID,     SpeedID,   DepthID,
                                        AttitudeID,      HeadingID,  TempAirID, TempWaterID,
                                        HumidityID,      PressureID, WindID};
    if (kind == e_NMEA2kSourceEngine && instance == 2) return EngineID1;
    if (kind == e_NMEA2kSourceTank && instance == 2) return TankID1;
    return kind < std::size(kFirst) ? kFirst[kind] : nullptr;
}

void send_clear(U32 priority) {
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = static_cast<ALARM_PRIORITY>(priority);
    n2k_note_alarm(priority, false);
    if (L_MBOX_Send(M_ALARM, &m->header.msghdr, 2, 0) != 0) H_MEMORY_vFree(m);
}

// Whether the views read an item's stored value as a whole number (times,
// dates and counts) rather than as a float's bits; uncatalogued items (the
// engine's alarm states) are read whole.
bool read_whole(U32 item) {
    for (const DATA_SOURCE_PROPERTY& p : sNema2KDataProperty) {
        if (static_cast<U32>(p.DataId) != item) continue;
        switch (p.DataType) {
        case D_TIME:
        case D_DATETIME:
        case D_LONG_TIME:
        case D_SIGNED32:
        case D_UNSIGNED32:
        case D_POINTER:
        case D_POSITION_LAT:
        case D_POSITION_LON:
            return true;
        default:
            return false;
        }
    }
    return true;
}

// The value as the views read item `item`: a gateway sends counts and
// quantities such as pressures as whole numbers, which the store keeps as
// the float they stand for when the item is read as a float.
DB_DATA_TYPE stored_value(U32 item, DATA_TYPE dataType, U32 u32Value) {
    DB_DATA_TYPE v{};
    v.u32Val = u32Value;
    if (n2k_is_float_type(dataType) || read_whole(item)) return v;
    v.fVal = dataType == D_SIGNED32 ? static_cast<F32>(static_cast<S32>(u32Value))
                                    : static_cast<F32>(u32Value);
    return v;
}

// Under the source lock: the selection rule of a kind and instance.
void select_at(NMEA2kSourceInstance& k, U8 instance, U32 position) {
    const U8 bit = static_cast<U8>(instance == 2 ? 2 : 1);
    if (position < k.m_list.size() && (k.m_list[position]->u8SelectedSourceInstance & bit)) return;
    U32 changes = 0;
    for (U32 p = 0; p < k.m_list.size() && changes < 2; ++p) {
        NMEA2kSourceInfo* s = k.m_list[p].get();
        if (p == position) {
            s->u8SelectedSourceInstance |= bit;
            U32& stamp = s->u32TimeStamp[bit - 1];
            if (stamp != kPlaceholderStamp) stamp = n2k_now_ms();
            ++changes;
        } else if (s->u8SelectedSourceInstance & bit) {
            s->u8SelectedSourceInstance &= static_cast<U8>(~bit);
            ++changes;
        }
    }
}

} // namespace

U32 u32GetSourceType(U32 dataId) {
    if (in_list(GpsID, dataId) || (dataId >= DI_GNSS_NUMBER_OF_SVS && dataId <= DI_WASS_SNR_32))
        return e_NMEA2kSourceGPS;
    if (in_list(EngineID, dataId)) return e_NMEA2kSourceEngine;
    if (in_list(TankID, dataId)) return e_NMEA2kSourceTank;
    if (in_list(SpeedID, dataId)) return e_NMEA2kSourceSpeed;
    if (in_list(DepthID, dataId)) return e_NMEA2kSourceDepth;
    if (in_list(AttitudeID, dataId)) return e_NMEA2kSourceAttitude;
    if (in_list(HeadingID, dataId)) return e_NMEA2kSourceHeading;
    if (in_list(TempAirID, dataId)) return e_NMEA2kSourceTempAir;
    if (in_list(TempWaterID, dataId)) return e_NMEA2kSourceTempWater;
    if (in_list(HumidityID, dataId)) return e_NMEA2kSourceHumidity;
    if (in_list(PressureID, dataId)) return e_NMEA2kSourcePressure;
    if (dataId >= DI_APPARENT_WIND_SPEED && dataId <= DI_VELOCITY_MADE_GOOD_WIND)
        return e_NMEA2kSourceWind;
    return e_NMEA2kSourceMAX;
}

BOOLEAN bIsForInstance2(U32 dataId) {
    return in_list(ForInstance2, dataId) ? TRUE : FALSE;
}

BOOLEAN NMEA2kSource_bInit(void) {
    {
        MutexHold lock(RES_NMEASRC_MGR);
        for (U32 k = 0; k < e_NMEA2kSourceMAX; ++k) {
            s_NMEADataSources[k].m_list.clear();
            s_NMEADataSources[k].m_u32SourceCount = 0;
            s_NMEADataSources[k].m_bFullLogged = false;
            s_NMEADataSources[k].m_u8RequestedSources =
                (k == e_NMEA2kSourceEngine || k == e_NMEA2kSourceTank) ? 2 : 0;
        }
        std::memset(NMEA2kSelectedGPSSource, 0, sizeof NMEA2kSelectedGPSSource);
        std::memset(bIsSourceLostFirstTime, 1, sizeof bIsSourceLostFirstTime);
        s_u32NextId = 0;
        m_bInited = true;
        for (U32 k = 0; k <= e_NMEA2kSourceWind; ++k)
            if (!bSaveSourceNull(k)) break;
    }
    DataMgr_bInit();
    return TRUE;
}

BOOLEAN NMEA2kSource_bCheckNMEA2KGateway(U32 dataId, U32 u32Value, char*) {
    if (dataId != DI_MAX || u32Value != N2K_GATEWAY_HEARTBEAT) return FALSE;
    m_bNMEA2kHeartBeatUpdatedTick = n2k_now_ms();
    m_bNMEA2kGatewayConnected = TRUE;
    return TRUE;
}

namespace {

// The network source lists are told of a GPS (not while the simulator
// runs), and asked to choose again.
const N2kNetCalls* lists_to_tell() {
    BOOLEAN sim = FALSE;
    if (H_DATABASE_bFetchBoolean(kCSIM, &sim, nullptr, nullptr) && sim) return nullptr;
    return &n2k_net_calls();
}

void tell_gps_source(char* text, U32 item, U32 place) {
    const N2kNetCalls* net = lists_to_tell();
    if (net) net->addNetSource(text, 255, item, place, place, kGpsSourceType, 1);
}

void switch_gps() {
    const N2kNetCalls* net = lists_to_tell();
    if (net) net->switchGps();
}

} // namespace

BOOLEAN NMEA2kSource_bSaveSource(U32 dataId, char* pSourceInfo, U32* pu32Index, U8* pu8Instance) {
    if (!m_bInited) {
        printf("Fatal error not init \n");
        return FALSE;
    }
    if (!pSourceInfo) {
        printf("Fatal error pSourceInfo is NULL \n");
        return FALSE;
    }
    if (!m_bNMEA2kSourceValid) {
        m_bNMEA2kSourceValid = TRUE;
        H_DATABASE_bUpdateValueU32(kSNID, 1, P_NORMAL);
    }
    U32 snid = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(kSNID, &snid, &valid, nullptr) || !valid ||
        (snid == 0 && m_bNMEA2kSourceValid))
        H_DATABASE_bUpdateValueU32(kSNID, 1, P_NORMAL);

    const U32 kind = u32GetSourceType(dataId);
    if (kind >= e_NMEA2kSourceMAX) return FALSE;
    char text[N2K_SOURCE_TEXT];
    if (keeps_whole_text(kind)) {
        copy_text(text, pSourceInfo);
    } else {
        reduce_text(pSourceInfo, text);
    }

    std::optional<MutexHold> lock(std::in_place, RES_NMEASRC_MGR);
    NMEA2kSourceInstance& k = s_NMEADataSources[kind];
    for (const auto& s : k.m_list) {
        if (!same_text(s->info, text)) continue;
        if (pu8Instance) *pu8Instance = s->u8SelectedSourceInstance;
        if (pu32Index) *pu32Index = s->u32Id;
        const U32 now = n2k_now_ms();
        if (s->u8SelectedSourceInstance & 1) s->u32TimeStamp[0] = now;
        if (s->u8SelectedSourceInstance & 2) s->u32TimeStamp[1] = now;
        return FALSE;
    }
    if (k.m_u32SourceCount >= N2K_MAX_SOURCES_PER_KIND) {
        if (!k.m_bFullLogged) {
            k.m_bFullLogged = true;
            log_me("NMEA2kSource: %u sources of kind %u listed, further devices left out\n",
                   k.m_u32SourceCount, kind);
        }
        return FALSE;
    }
    NMEA2kSourceInfo* s = new_source(text);
    if (!s) return FALSE;
    const U32 before = k.m_u32SourceCount++;
    if (k.m_u32SourceCount == 2 && kind <= e_NMEA2kSourceWind)
        s->u8SelectedSourceInstance = 1;
    else if (k.m_u8RequestedSources == 2 && k.m_u32SourceCount == 3)
        s->u8SelectedSourceInstance = 2;
    const U32 now = n2k_now_ms();
    if (s->u8SelectedSourceInstance & 1) s->u32TimeStamp[0] = now;
    if (s->u8SelectedSourceInstance & 2) s->u32TimeStamp[1] = now;
    k.m_list.emplace(k.m_list.begin(), s);
    if (pu8Instance) *pu8Instance = s->u8SelectedSourceInstance;
    if (pu32Index) *pu32Index = s->u32Id;

    if (kind == e_NMEA2kSourceGPS) {
        if (NMEA2kSelectedGPSSource[0] == 0) copy_text(NMEA2kSelectedGPSSource, pSourceInfo);
        s->u32ToldItem = dataId;
        s->u32ToldPlace = before;
        // The source lists' lock comes before this one (the Ethernet task
        // holds it when it selects a GPS here): they are told after release.
        lock.reset();
        tell_gps_source(pSourceInfo, dataId, before);
        switch_gps();
    }
    return TRUE;
}

namespace {

// Stores a value already taken for each selected instance.
BOOLEAN store_taken(U32 u32SourceIndex, U8 u8SelectedInstance, U32 dataId, DATA_TYPE dataType,
                    U32 u32Value) {
    if ((u8SelectedInstance & 3) == 0 || dataId >= DI_MAX) return FALSE;
    const F32* offsets = GUI_pGetDataOffsetArray();
    BOOLEAN ok = TRUE;
    for (U32 n = 1; n <= 2; ++n) {
        if (!(u8SelectedInstance & n)) continue;
        // The second instance is read as the item after this one.
        DB_DATA_TYPE v = stored_value(dataId + n - 1, dataType, u32Value);
        if (GUI_bDataAdjustOffset(dataId)) v.fVal += offsets[dataId];
        if (dataId == DI_HEADING_TRUE || dataId == DI_HEADING_MAGNETIC) {
            F32 h = std::fmod(v.fVal, 360.0f);
            if (h < 0) h += 360.0f;
            if (h > 359.9f) h = 0;
            v.fVal = h;
        }
        if (!DataMgr_bSaveData(n2k_store_key(u32SourceIndex, dataId + n), dataType, &v)) ok = FALSE;
    }
    return ok;
}

} // namespace

BOOLEAN NMEA2kSource_bUpdateData(U32 u32SourceIndex, U8 u8SelectedInstance, U32 dataId,
                                 DATA_TYPE dataType, U32 u32Value) {
    if (!n2k_value_taken(dataType, u32Value)) return FALSE;
    return store_taken(u32SourceIndex, u8SelectedInstance, dataId, dataType, u32Value);
}

BOOLEAN NMEA2kSource_bTakeNetworkItem(U32 dataId, U32 dataType, U32 u32Value, char* pSourceInfo,
                                      N2kChosenGps chosenGps) {
    if (NMEA2kSource_bCheckNMEA2KGateway(dataId, u32Value, pSourceInfo)) return FALSE;
    // Dropped as it arrives: not even its source is recorded.
    if (!n2k_value_taken(dataType, u32Value)) return FALSE;
    U32 index = 0xFFFFFFFF;
    U8 instance = 0;
    NMEA2kSource_bSaveSource(dataId, pSourceInfo, &index, &instance);
    store_taken(index, instance, dataId, static_cast<DATA_TYPE>(dataType), u32Value);
    if (chosenGps(dataId, u32Value, pSourceInfo)) {
        DB_DATA_TYPE raw = {};
        raw.u32Val = u32Value;
        U_NMEA_Adaptor_vDataAdapt(FALSE, dataId, 0, &raw, static_cast<DATA_TYPE>(dataType),
                                  pSourceInfo);
    }
    NMEA2kSource_bDataRefresh(n2k_now_ms());
    return TRUE;
}

BOOLEAN NMEA2kSource_bDataRefresh(U32 u32tick) {
    if (u32tick != 0) {
        m_bNMEA2kDataUpdatedTick = u32tick;
        m_bNMEA2kSourceValid = TRUE;
        return TRUE;
    }
    const U32 now = n2k_now_ms();
    if (now - m_bNMEA2kDataUpdatedTick > kFlagMs) {
        m_bNMEA2kSourceValid = FALSE;
        if (now - m_bNMEA2kHeartBeatUpdatedTick > kFlagMs) m_bNMEA2kGatewayConnected = FALSE;
    }
    return TRUE;
}

BOOLEAN NMEA2kSource_bIsSourceValid(void) {
    return m_bNMEA2kSourceValid;
}
BOOLEAN NMEA2kSource_bIsNMEA2kGatewayConnected(void) {
    return m_bNMEA2kGatewayConnected;
}

U32 NMEA2kSource_u32GetSourceCount(U32 kind) {
    return kind < e_NMEA2kSourceMAX ? s_NMEADataSources[kind].m_u32SourceCount : 0;
}
U32 NMEA2kSource_u32GetEngineCount(void) {
    const U32 n = s_NMEADataSources[e_NMEA2kSourceEngine].m_u32SourceCount;
    return n ? n - 1 : 0;
}
U32 NMEA2kSource_u32GetTankCount(void) {
    const U32 n = s_NMEADataSources[e_NMEA2kSourceTank].m_u32SourceCount;
    return n ? n - 1 : 0;
}

U32 NMEA2kSource_u32GetSourceIndex(U32 kind, U8 u8Instance) {
    if (kind >= e_NMEA2kSourceMAX) return 0;
    MutexHold lock(RES_NMEASRC_MGR);
    const auto& list = s_NMEADataSources[kind].m_list;
    for (U32 p = 0; p < list.size(); ++p)
        if (list[p]->u8SelectedSourceInstance & u8Instance) return p;
    return static_cast<U32>(list.size());
}

U32 NMEA2kSource_u32GetSourceInfo(U32 kind, U8 u8Instance, char (*pOut)[N2K_SOURCE_TEXT],
                                  U32 u32Max) {
    if (kind >= e_NMEA2kSourceMAX || !pOut) return 0xFF;
    MutexHold lock(RES_NMEASRC_MGR);
    U32 selected = 0xFF;
    const auto& list = s_NMEADataSources[kind].m_list;
    for (U32 p = 0; p < list.size() && p < u32Max; ++p) {
        std::memcpy(pOut[p], list[p]->info, N2K_SOURCE_TEXT);
        if (list[p]->u8SelectedSourceInstance & u8Instance) selected = p;
    }
    return selected;
}

BOOLEAN NMEA2kSource_bSetSelectedSource(U32 kind, U8 u8Instance, U32 u32Position) {
    if (kind > e_NMEA2kSourceSatellite) return FALSE;
    MutexHold lock(RES_NMEASRC_MGR);
    NMEA2kSourceInstance& k = s_NMEADataSources[kind];
    if (u32Position > k.m_u32SourceCount) return FALSE;
    select_at(k, u8Instance, u32Position);
    return TRUE;
}

BOOLEAN NMEA2kSource_bGetCurSelectedSource(U32 dataId, U32* pu32Source) {
    U32 item = dataId;
    U8 instance = 1;
    if (bIsForInstance2(dataId)) {
        item = dataId - 1;
        instance = 2;
    }
    const U32 kind = u32GetSourceType(item);
    if (kind >= e_NMEA2kSourceMAX) return FALSE;
    MutexHold lock(RES_NMEASRC_MGR);
    const NMEA2kSourceInstance& k = s_NMEADataSources[kind];
    if ((kind == e_NMEA2kSourceGPS && k.m_u32SourceCount == 0) ||
        (kind != e_NMEA2kSourceGPS && k.m_u32SourceCount <= 1))
        return FALSE;
    for (const auto& s : k.m_list) {
        if (!(s->u8SelectedSourceInstance & instance)) continue;
        if (pu32Source) *pu32Source = s->u32Id;
        return TRUE;
    }
    return FALSE;
}

BOOLEAN NMEA2kSource_bIsSourceLost(U32 kind, U8 u8Instance, U32 u32Now) {
    if (u8Instance == 0 || u8Instance > 2 || kind >= e_NMEA2kSourceMAX) return FALSE;
    U32 t = 0;
    {
        MutexHold lock(RES_NMEASRC_MGR);
        const auto& list = s_NMEADataSources[kind].m_list;
        if (list.empty()) return FALSE;
        for (const auto& s : list) {
            if (s->u8SelectedSourceInstance & u8Instance) {
                t = s->u32TimeStamp[u8Instance - 1];
                break;
            }
        }
    }
    if (t == kPlaceholderStamp || t == 0 || t >= u32Now) return FALSE;
    U8& f = bIsSourceLostFirstTime[u8Instance == 1 ? kind : kind == e_NMEA2kSourceEngine ? 11 : 12];
    const U32 silent = u32Now - t;
    if (silent <= kLostMs) {
        if (f) return FALSE;
        if (silent <= kRearmMs) {
            const U32 priority = u8Instance == 1                ? DATASOURCE_ALARM_ENGINE + kind
                                 : kind == e_NMEA2kSourceEngine ? DATASOURCE_ALARM_ENGINE2
                                                                : DATASOURCE_ALARM_TANK2;
            send_clear(priority);
        }
        f = 1;
        return FALSE;
    }
    if (!f) return FALSE;
    const U32* items = first_loss_item(kind, u8Instance);
    // The loss check runs on every pass of the instruments: its lines are
    // limited, however long a source stays lost.
    static LOG_LIMIT s_lossLog{"N2K loss check", 0, 0, 0};
    if (!items) {
        log_limited(&s_lossLog, "pDataIDArray is NULL !!!");
        f = 0;
        return TRUE;
    }
    DB_DATA_TYPE v{};
    U32 stamp = 0;
    const bool read = DataMgr_bGetData(items[0], &v, &stamp) != FALSE;
    if (read && v.u32Val != N2K_NO_VALUE) return FALSE;
    if (!read) log_limited(&s_lossLog, "Invalid DataId !!!! ");
    f = 0;
    return TRUE;
}

BOOLEAN NMEA2kSource_bGPSAvailable(void) {
    return NMEA2kSelectedGPSSource[0] != 0 ? TRUE : FALSE;
}

BOOLEAN NMEA2kSource_bIsSelectedNMEA2kGPS(U32 dataId, char* pSourceInfo) {
    if (!pSourceInfo || u32GetSourceType(dataId) != e_NMEA2kSourceGPS) return FALSE;
    return same_text(pSourceInfo, NMEA2kSelectedGPSSource) ? TRUE : FALSE;
}

void NMEA2kSource_vSelectNMEA2kGPS(char* pSourceInfo, BOOLEAN bSave) {
    if (!pSourceInfo) return;
    MutexHold lock(RES_NMEASRC_MGR);
    NMEA2kSourceInstance& k = s_NMEADataSources[e_NMEA2kSourceGPS];
    for (U32 p = 0; p < k.m_list.size(); ++p) {
        if (!same_text(k.m_list[p]->info, pSourceInfo)) continue;
        select_at(k, 1, p);
        if (bSave) copy_text(NMEA2kSelectedGPSSource, pSourceInfo);
        return;
    }
    printf("Didn't find NMEA2k GPS!\n");
}

void NMEA2kSource_vTellGPSSourcesAgain(void) {
    struct Told {
        char text[N2K_SOURCE_TEXT];
        U32 item, place;
    };
    std::vector<Told> told;
    {
        MutexHold lock(RES_NMEASRC_MGR);
        const auto& list = s_NMEADataSources[e_NMEA2kSourceGPS].m_list;
        // Oldest first, as they were first heard.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if ((*it)->u32ToldItem == 0) continue;
            Told t{};
            std::memcpy(t.text, (*it)->info, N2K_SOURCE_TEXT);
            t.item = (*it)->u32ToldItem;
            t.place = (*it)->u32ToldPlace;
            told.push_back(t);
        }
    }
    if (told.empty()) return;
    for (Told& t : told)
        tell_gps_source(t.text, t.item, t.place);
    switch_gps();
}

void NMEA2kSource_vRemoveAllSouceList(void) {
    for (U32 k = 0; k < e_NMEA2kSourceMAX; ++k) {
        MutexHold lock(RES_NMEASRC_MGR);
        s_NMEADataSources[k].m_list.clear();
    }
}

void n2k_source_rows(U32 kind, const std::function<void(const N2kSourceRow&)>& fn) {
    if (kind >= e_NMEA2kSourceMAX) return;
    MutexHold lock(RES_NMEASRC_MGR);
    for (const auto& s : s_NMEADataSources[kind].m_list)
        fn(N2kSourceRow{s->info, s->u8SelectedSourceInstance, s->u32Id});
}
