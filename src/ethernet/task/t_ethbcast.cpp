// The data-item broadcast task: receiving and checking gateway datagrams,
// the network GPS list and its choice, the broadcast socket, and the
// generator of simulated items.
#include "ethernet/task/t_ethbcast.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "ethernet/task/t_ethernet.h"
#include "core/runtime/net_address.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "ethernet/task/t_ethernet_sources.h"
#include "n2k/gui.h"
#include "n2k/nmea2ksource.h"
#include "n2k/u_nmea_adaptor.h"
#include "nmea/task/t_nmea.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr U32 kGpsSlots = 10;
constexpr U32 kGpsLostMs = 5000;
constexpr FOURCHARID kSGPP = FCID("SGPP"), kCCST = FCID("CCST"), kCSIM = FCID("CSIM");

struct GPS_INFO {
    char name[64];
    U32 u32serial;
    U8 u8slot;
    U32 u32LastUpdate;
    BOOLEAN bAvail;
};

struct POSITION {
    double lat;
    double lon;
};

// The GPS list, the chosen name and the position are shared by the task,
// the Ethernet task, the NMEA task and the view task.
std::recursive_mutex s_gpsLock;
GPS_INFO s_GPSinfo[kGpsSlots];
U8 s_u8GPSNum = 0;
U8 s_u8SelectedGPS = kGpsSlots;
char s_pSelectedGPSName[64];
POSITION s_GpsPosition = {26.3041, 78.47445};

std::atomic<int> s_sockBroadcast{0};
std::atomic<bool> s_bBroadcastReady{false};

// A wake takes up to this many datagrams in one call, and the socket holds
// a burst of a busy network's items while the task is away: a 96-byte item
// takes about 1 KiB of the receive buffer, so 4 MiB hold 4,000 of them.
constexpr unsigned kRxBatch = 32;
constexpr int kRxBufferBytes = 4 << 20;
// After a wake's datagrams are handled, the task lets the next ones gather
// this long before it looks again: under a steady stream a wake then takes
// a burst, not the one datagram that woke it, and the tasks it hands items
// on to are woken once for the burst. The items are instrument readings
// sent a few times a second; two milliseconds more do not age them.
constexpr S32 kGatherMs = 2;

U8 s_rxBuffer[kRxBatch][1024];
U8 s_workBuffer[1024];

// Datagrams the kernel dropped because the socket was full.
LOG_LIMIT s_droppedLog = {"T_ETHBCAST: datagrams dropped", 0, 0, 0};
U32 s_dropped = 0; // the kernel's count on the open socket, last seen

U32 now_ms() {
    return H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

// A pause that is also a point where the task can be ended.
void pause_ms(S32 ms) {
    L_SEMA_WaitTicks(SEMA_MBOX_ETHBCAST, ms);
}

// ---------------------------------------------------------------------------
// The simulated items
// ---------------------------------------------------------------------------

struct DATAID_TABLE {
    U32 dataid;
    F32 step;
    F32 start;
    F32 end;
    DATA_TYPE datatype;
    const char* name;
    U16 interval;
};

struct DATAID_FCID_MAP {
    U32 dataid;
    DATA_TYPE datatype;
    FOURCHARID registered_fcid;
    F32 step;
    F32 direction;
    F32 min;
    F32 max;
    F32 value;
    U16 interval;
};

#define SIM_DEVICE(maker_model, instance, number)                                                  \
    "SIMUDATA\n" maker_model ",Instance " instance "\n" number
const char* const kSimPlain = "SIMUDATA\nSimulation Data";
const char* const kSpeedLog = SIM_DEVICE("KVD,Speed Log", "0", "4100000001");
const char* const kSounder = SIM_DEVICE("KVD,Depth Sounder", "0", "4100000002");
const char* const kEngine0 = SIM_DEVICE("KVD,Engine Monitor", "0", "4100000003");
const char* const kEngine1 = SIM_DEVICE("KVD,Engine Monitor", "1", "4100000004");
const char* const kTank0 = SIM_DEVICE("KVD,Tank Sender", "0", "4100000005");
const char* const kTank1 = SIM_DEVICE("KVD,Tank Sender", "1", "4100000006");
const char* const kGps = SIM_DEVICE("KVD,GPS Compass", "0", "4100000007");
const char* const kWeather = SIM_DEVICE("KVD,Weather Station", "0", "4100000008");
const char* const kWind = SIM_DEVICE("KVD,Wind Vane", "0", "4100000009");
#undef SIM_DEVICE

constexpr DATA_TYPE F = D_FLOAT, U = D_UNSIGNED32;

// Row 0 is a placeholder; rows with step 0 are never sent. The date is
// seconds since 1970, as the unit's own date item: a day a step from 25
// January 2011 for 400 days (a float holds each of them exactly).
const DATAID_TABLE data_id_setting[105] = {
    {0, 0, 0, 0, F, kSimPlain, 10},                           // DI_NULL
    {1, 1, 10, 30, F, kSpeedLog, 10},                         // DI_SPEED_THROUGH_WATER
    {3, 0, 0, 0, F, kGps, 10},                                // DI_SPEED_OVER_GROUND_AVERAGE
    {4, 0, 0, 0, F, kGps, 10},                                // DI_SPEED_OVER_GROUND_MAX
    {5, 0, 0, 0, F, kSpeedLog, 10},                           // DI_SPEED_THROUGH_WATER_AVERAGE
    {6, 0, 0, 0, F, kSpeedLog, 10},                           // DI_SPEED_THROUGH_WATER_MAX
    {7, 0.5f, 5, 15, F, kSpeedLog, 10},                       // DI_SPEED_MADE_GOOD
    {8, 1, 20, 60, F, kSounder, 10},                          // DI_DEPTH
    {9, 1, 25, 65, F, kSounder, 10},                          // DI_DEPTH2
    {10, 0, 0, 0, F, kSounder, 10},                           // DI_DEPTH1_MIN
    {11, 0, 0, 0, F, kSounder, 10},                           // DI_DEPTH1_MAX
    {12, 1, 120, 150, F, kSounder, 10},                       // DI_DEPTH_BELOW_TRANSDUCER
    {42, 10, 0, 3000, F, kEngine0, 10},                       // DI_ENGINE0_RPM
    {42, 5, 3001, 4000, F, kEngine1, 10},                     //
    {42, 15, 4000, 5000, F, kEngine0, 10},                    //
    {42, 10, 5500, 8000, F, kEngine1, 10},                    //
    {71, 1, 20, 60, U, kEngine0, 10},                         // DI_ENGINE0_OIL_PRESSURE
    {71, 1, 25, 65, U, kEngine1, 10},                         //
    {71, 2, 30, 70, U, kEngine0, 10},                         //
    {71, 2, 35, 75, U, kEngine1, 10},                         //
    {75, 1, 80, 110, F, kEngine0, 10},                        // DI_ENGINE0_OIL_TEMPERATURE
    {75, 1, 85, 115, F, kEngine1, 10},                        //
    {75, 2, 90, 120, F, kEngine0, 10},                        //
    {75, 2, 95, 125, F, kEngine1, 10},                        //
    {95, 1, 60, 95, F, kEngine0, 20},                         // DI_ENGINE0_TEMPERATURE
    {95, 1, 65, 100, F, kEngine1, 10},                        //
    {95, 2, 70, 105, F, kEngine0, 10},                        //
    {95, 2, 75, 110, F, kEngine1, 10},                        //
    {67, 1, 223, 999, U, kEngine0, 600},                      // DI_ENGINE_HOURS
    {83, 1, 70, 95, F, kEngine0, 10},                         // DI_COOLANT_TEMPERATURE
    {87, 1, 10, 20, U, kEngine0, 10},                         // DI_COOLANT_PRESSURE
    {91, 1, 5, 25, U, kEngine0, 10},                          // DI_BOOST_PRESSURE
    {99, 0, 0, 0, U, kEngine0, 10},                           // DI_TRANSMISSION_GEAR
    {103, 1, 100, 140, U, kEngine0, 10},                      // DI_TRANSMISSION_OIL_PRESSURE
    {107, 1, 60, 90, F, kEngine0, 20},                        // DI_TRANSMISSION_OIL_TEMPERATURE
    {111, 1, -5, 15, F, kEngine0, 10},                        // DI_ENGINE_TRIM_ANGLE
    {115, 1, 10, 90, U, kEngine0, 10},                        // DI_ENGINE_LOAD_PERCENT
    {119, 1, 11, 15, U, kEngine0, 10},                        // DI_VOLTAGE_AT_THE_ENGINE
    {47, 0.05f, 0, 0.25f, F, kTank0, 10},                     // DI_TANK_FUEL0_LEVEL
    {47, 0.06f, 0.25f, 0.51f, F, kTank1, 10},                 //
    {47, 0.07f, 0.5f, 0.75f, F, kTank0, 10},                  //
    {47, 0.08f, 0.75f, 1, F, kTank1, 10},                     //
    {79, 0.05f, 0.2f, 0.9f, F, kTank0, 10},                   // DI_OIL_TANK_LEVEL
    {79, 0.05f, 0.3f, 0.8f, F, kTank1, 10},                   //
    {46, 0.05f, 0.1f, 0.95f, F, kTank0, 10},                  // DI_TOTAL_FUEL_LEVEL
    {51, 0, 0, 0, F, kTank0, 10},                             // DI_TOTAL_FUEL_CAPACITY
    {52, 0.5f, 2, 8, F, kEngine0, 20},                        // DI_FUEL_ECONOMY_MPG
    {56, 1, 30, 60, U, kEngine0, 10},                         // DI_FUEL_PRESSURE
    {60, 0.5f, 2, 15, F, kEngine0, 20},                       // DI_FUEL_RATE_GAL_PER_HR
    {64, 0.1f, 0, 50, F, kEngine0, 10},                       // DI_TRIP_FUEL_USED
    {65, 1, 20, 120, F, kEngine0, 20},                        // DI_DISTANCE_TO_EMPTY
    {66, 60, 3600, 36000, U, kEngine0, 20},                   // DI_TIME_TO_EMPTY
    {125, 1, 269, 264, F, kGps, 10},                          // DI_HEADING_TRUE
    {126, 1, 260, 265, F, kGps, 10},                          // DI_HEADING_MAGNETIC
    {127, 1, 0, 10, U, kEngine0, 10},                         // DI_TRIM_TABS_POSITION
    {131, 1, -5, 5, F, kGps, 10},                             // DI_RATE_OF_TURN
    {132, 1, 5, -5, F, kGps, 10},                             // DI_PITCH
    {133, 1, -8, 8, F, kGps, 10},                             // DI_ROLL
    {145, 0, 0, 0, U, kGps, 10},                              // DI_TIMER
    {146, 1, 14400, 79800, U, kGps, 10},                      // DI_CURRENT_LOCAL_TIME
    {147, 86400, 1296000000, 1330560000, U, kGps, 10},        // DI_CURRENT_LOCAL_DATE
    {149, 1, 14400, 79800, U, kGps, 10},                      // DI_UTC_TIME
    {151, 1, 0, 86400, U, kGps, 10},                          // DI_TRIP_ELAPSED_TIME
    {152, 0, 0, 0, F, kGps, 10},                              // DI_GPS_ODOMETER_LOG
    {134, 1, 0, 20, F, kGps, 10},                             // DI_ALTITUDE
    {124, 1, 250, 260, F, kGps, 10},                          // DI_COURSE_OVER_GROUND_MAGNETIC
    {129, 1, 26.30124f, 78.47445f, D_POSITION_LAT, kGps, 10}, // DI_POSITION_1
    {123, 1, 255, 265, F, kGps, 10},                          // DI_COURSE_OVER_GROUND_TRUE
    {2, 0.5f, 5, 25, F, kGps, 10},                            // DI_SPEED_OVER_GROUND_GPS_SPEED
    {154, 0.5f, 15, 28, F, kSounder, 10},                     // DI_SEA_TEMPERATURE
    {155, 0.5f, 18, 32, F, kWeather, 10},                     // DI_AIR_TEMPERATURE_OUTSIDE
    {156, 0.5f, 10, 25, F, kWeather, 10},                     // DI_WIND_CHILL_TRUE
    {157, 0.5f, 20, 35, F, kWeather, 10},                     // DI_HEAT_INDEX
    {158, 1, 980, 1040, U, kWeather, 10},                     // DI_BAROMETRIC_PRESSURE
    {159, 0.5f, 8, 20, F, kWeather, 10},                      // DI_DEW_POINT
    {160, 1, 40, 90, F, kWeather, 10},                        // DI_HUMIDITY_OUTSIDE
    {161, 0.5f, 5, 25, F, kWind, 10},                         // DI_APPARENT_WIND_SPEED
    {162, 2, 20, 160, F, kWind, 10},                          // DI_APPARENT_WIND_ANGLE
    {163, 0.5f, 4, 22, F, kWind, 10},                         // DI_TRUE_WIND_SPEED
    {164, 2, 30, 170, F, kWind, 10},                          // DI_TRUE_WIND_ANGLE
    {166, 1, 30, 50, F, kWind, 10},                           // DI_CLOSE_HAULED_WIND
    {167, 2, 0, 358, F, kWind, 10},                           // DI_GROUND_WIND_DIRECTION
    {168, 0, 0, 0, U, kWind, 10},                             // DI_BEAUFORT_SCALE
    {169, 0, 0, 0, U, kWind, 10},                             // DI_CARDINAL_WIND_DIRECTION
    {170, 0, 0, 0, F, kWind, 10},                             // DI_MINIMUM_APPARENT_WIND_ANGLE
    {171, 0, 0, 0, F, kWind, 10},                             // DI_MAXIMUM_APPARENT_WIND_ANGLE
    {172, 0, 0, 0, F, kWind, 10},                             // DI_MINIMUM_APPARENT_WIND_SPEED
    {173, 0, 0, 0, F, kWind, 10},                             // DI_MAXIMUM_APPARENT_WIND_SPEED
    {174, 0, 0, 0, F, kWind, 10},                             // DI_MINIMUM_TRUE_WIND_SPEED
    {175, 0, 0, 0, F, kWind, 10},                             // DI_MAXIMUM_TRUE_WIND_SPEED
    {176, 1, 80, 100, F, kWind, 10},                          // DI_OPPOSITE_TACK_HEADING
    {177, 0.5f, 2, 8, F, kWind, 10},                          // DI_VELOCITY_MADE_GOOD_WIND
    {139, 0, 0, 0, U, kSimPlain, 10},                         // DI_CURSOR
    {140, 0, 0, 0, U, kSimPlain, 10},                         // DI_DSC
    {178, 1, 0, 1, U, kEngine0, 300},                         // DI_CHECK_ENGINE
    {178, 1, 0, 1, U, kEngine1, 300},                         //
    {179, 1, 0, 1, U, kEngine0, 300},                         // DI_ENGINE_OVER_TEMPERATORE
    {180, 1, 0, 1, U, kEngine0, 400},                         // DI_ENGINE_LOW_OIL_PRESSURE
    {181, 1, 0, 1, U, kEngine0, 500},                         // DI_ENGINE_LOW_OIL_LEVEL
    {182, 1, 0, 1, U, kEngine0, 600},                         // DI_ENGINE_LOW_FUEL_PRESSURE
    {183, 1, 0, 1, U, kEngine0, 700},                         // DI_ENGIEN_LOW_SYSTEM_VOLTAGE
    {184, 1, 0, 1, U, kEngine0, 800},                         // DI_ENGIEN_LOW_COOLANT_LEVEL
    {185, 1, 0, 1, U, kEngine0, 650},                         // DI_ENGINE_WATER_FLOW
    {187, 1, 0, 1, U, kEngine0, 550},                         // DI_ENGINE_CHARGE_INDICATOR
    {333, 0, 0, 0, U, kSimPlain, 1000},                       // DI_MAX
};

DATAID_FCID_MAP s_ID_MAP[333];
U16 s_u16registeredID_num = 1;
std::atomic<bool> s_bSimulationMode{false};
std::atomic<bool> s_bSimInited{false};
U32 sim_counter = 0;
bool bGPSInited = false;

// ---------------------------------------------------------------------------
// Receiving
// ---------------------------------------------------------------------------

// The chosen GPS's name equals the source text (all 64 bytes).
bool is_chosen_gps(const char* sourceInfo) {
    std::lock_guard<std::recursive_mutex> lock(s_gpsLock);
    return s_u8SelectedGPS < kGpsSlots && std::memcmp(s_pSelectedGPSName, sourceInfo, 64) == 0;
}

void set_sgpp(U32 v) {
    H_DATABASE_bUpdateValueU32(kSGPP, v, P_NORMAL);
}

bool chosen_nmea2k(char* name) {
    return NMEA2kSource_bIsSelectedNMEA2kGPS(DI_POSITION_1, name) &&
           U_NMEA_Adaptor_bNMEA2kGPSSelected();
}

void gps_position_item(char* sourceInfo) {
    const U32 now = now_ms();
    std::lock_guard<std::recursive_mutex> lock(s_gpsLock);
    for (U8 i = 0; i < s_u8GPSNum; ++i) {
        GPS_INFO& g = s_GPSinfo[i];
        if (std::memcmp(g.name, sourceInfo, 64) != 0) continue;
        if (!g.bAvail) {
            T_ETHERNET_vHandleNMEA2kNetSourceStatus(TRUE, g.u8slot);
            g.u32LastUpdate = now;
            if (chosen_nmea2k(g.name)) set_sgpp(10);
            g.bAvail = TRUE;
            T_ETHBCAST_vSwtichGPS();
        } else {
            g.u32LastUpdate = now;
        }
    }
    for (U8 i = 0; i < s_u8GPSNum; ++i) {
        GPS_INFO& g = s_GPSinfo[i];
        if (!g.bAvail || H_TICK_u32ElapsedTime(g.u32LastUpdate, now) <= kGpsLostMs) continue;
        T_ETHERNET_vHandleNMEA2kNetSourceStatus(FALSE, g.u8slot);
        if (chosen_nmea2k(g.name)) set_sgpp(13);
        g.bAvail = FALSE;
        T_ETHBCAST_vSwtichGPS();
    }
}

// The chosen GPS's items feed the GPS adaptor, and its position is kept for
// the instruments' network position.
bool chosen_gps_item(U32 dataId, U32 value, const char* sourceInfo) {
    if (!is_chosen_gps(sourceInfo)) return false;
    const F32 f = std::bit_cast<F32>(value);
    std::lock_guard<std::recursive_mutex> lock(s_gpsLock);
    if (dataId == DI_POSITION_1) s_GpsPosition.lat = f;
    if (dataId == DI_POSITION_2) s_GpsPosition.lon = f;
    return true;
}

void process(ETH_SINGLE_DATA_ITEM_PACKET& item) {
    if (!NMEA2kSource_bTakeNetworkItem(item.dataId, item.dataType, item.value, item.sourceInfo,
                                       chosen_gps_item))
        return;
    if (item.dataId == DI_POSITION_1) gps_position_item(item.sourceInfo);
}

void open_broadcast_socket() {
    if (s_sockBroadcast.load() != 0) return;
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return;
    const int on = 1;
    s_sockBroadcast.store(s);
    s_bBroadcastReady.store(setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0);
}

void close_broadcast_socket() {
    s_bBroadcastReady.store(false);
    const int s = s_sockBroadcast.exchange(0);
    if (s > 0) close(s);
}

// A larger receive buffer than the system's default where the system
// allows it (forced when the unit may, else as far as the limit goes), and
// the kernel's count of drops on every datagram.
void size_for_bursts(int rx) {
    const int bytes = kRxBufferBytes;
    if (setsockopt(rx, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    const int on = 1;
    setsockopt(rx, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    s_dropped = 0;
}

// The kernel's running count of datagrams dropped on the socket, from a
// datagram's control data; `previous` when it carries none.
U32 drop_count(msghdr& h, U32 previous) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_RXQ_OVFL ||
            c->cmsg_len < CMSG_LEN(sizeof(U32)))
            continue;
        U32 n;
        std::memcpy(&n, CMSG_DATA(c), sizeof n);
        return n;
    }
    return previous;
}

void handle_datagram(const U8* data, size_t got) {
    std::memset(s_workBuffer, 0, sizeof s_workBuffer);
    std::memcpy(s_workBuffer, data, got);
    ETH_SINGLE_DATA_ITEM_PACKET item;
    if (T_ETHBCAST_bCheckPacket(s_workBuffer, static_cast<U32>(got), &item)) process(item);
}

// Waits for datagrams (a quarter second at most) and handles every one the
// socket holds, in batches: one wake for a burst rather than one for each
// datagram, the socket left to gather the next burst meanwhile. False when
// the socket failed and must be opened again.
bool receive_ready(int rx) {
    pollfd p = {rx, POLLIN, 0};
    const int ready = poll(&p, 1, 250);
    if (ready == 0) {
        pause_ms(1); // a point where the task can be ended
        return true;
    }
    if (ready < 0) {
        log_me("wrong packet got:%d\r\n", -1);
        return false;
    }
    static mmsghdr s_msgs[kRxBatch];
    static iovec s_iov[kRxBatch];
    alignas(cmsghdr) static U8 s_control[kRxBatch][CMSG_SPACE(sizeof(U32))];
    for (;;) {
        for (unsigned i = 0; i < kRxBatch; ++i) {
            s_iov[i] = {s_rxBuffer[i], sizeof s_rxBuffer[i]};
            s_msgs[i] = {};
            s_msgs[i].msg_hdr.msg_iov = &s_iov[i];
            s_msgs[i].msg_hdr.msg_iovlen = 1;
            s_msgs[i].msg_hdr.msg_control = s_control[i];
            s_msgs[i].msg_hdr.msg_controllen = sizeof s_control[i];
        }
        const int n = recvmmsg(rx, s_msgs, kRxBatch, MSG_DONTWAIT, nullptr);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
        if (n <= 0) {
            log_me("wrong packet got:%d\r\n", n);
            return false;
        }
        U32 dropped = s_dropped;
        for (int i = 0; i < n; ++i)
            dropped = drop_count(s_msgs[i].msg_hdr, dropped);
        if (dropped != s_dropped) {
            log_limited(&s_droppedLog, "T_ETHBCAST: %u datagrams dropped by a full socket\n",
                        dropped - s_dropped);
            s_dropped = dropped;
        }
        for (int i = 0; i < n; ++i) {
            // An empty datagram ends the socket as a failed read does.
            if (s_msgs[i].msg_len == 0) {
                log_me("wrong packet got:%d\r\n", 0);
                return false;
            }
            handle_datagram(s_rxBuffer[i], s_msgs[i].msg_len);
        }
        if (n < static_cast<int>(kRxBatch)) {
            pause_ms(kGatherMs);
            return true;
        }
    }
}

void receive_loop() {
    for (;;) {
        if (!T_ETHERNET_bIsAddressReady()) {
            pause_ms(500);
            continue;
        }
        pause_ms(500);
        if (T_ETHERNET_bIsAddressReady()) open_broadcast_socket();
        const int rx = socket(AF_INET, SOCK_DGRAM, 0);
        if (rx >= 0) {
            const int on = 1;
            setsockopt(rx, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in any = {};
            any.sin_family = AF_INET;
            any.sin_port = htons(ETH_BCAST_PORT);
            any.sin_addr.s_addr = htonl(INADDR_ANY);
            if (bind(rx, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
                log_me("T_ETHBCAST: port %u not bound\n", ETH_BCAST_PORT);
            size_for_bursts(rx);
            while (receive_ready(rx)) {
            }
            close(rx);
        }
        close_broadcast_socket();
        pause_ms(500);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The network GPS list
// ---------------------------------------------------------------------------

void T_ETHBCAST_vAddGPSinfo(const char* name, U32 serial, U8 slot) {
    std::lock_guard<std::recursive_mutex> lock(s_gpsLock);
    if (s_u8GPSNum >= kGpsSlots) {
        // The list is full: the receiver is not followed, and nothing past
        // the list is written.
        // Any host can broadcast new receivers without end.
        static LOG_LIMIT s_fullLog = {"T_ETHBCAST: GPS list full", 0, 0, 0};
        log_limited(&s_fullLog, "T_ETHBCAST_vAddGPSinfo: GPS list full, %.20s not kept\n", name);
        return;
    }
    GPS_INFO& g = s_GPSinfo[s_u8GPSNum++];
    std::memset(&g, 0, sizeof g);
    if (name != nullptr) std::memcpy(g.name, name, strnlen(name, sizeof g.name));
    g.u32serial = serial;
    g.u8slot = slot;
    g.u32LastUpdate = now_ms();
    g.bAvail = TRUE;
}

void T_ETHBCAST_vSwtichGPS(void) {
    std::lock_guard<std::recursive_mutex> lock(s_gpsLock);
    if (s_u8GPSNum == 0) return;
    int chosen = -1;
    const bool nmea2kInUse = U_NMEA_Adaptor_bNMEA2kGPSSelected();
    for (U8 i = 0; i < s_u8GPSNum && chosen < 0; ++i)
        if (s_GPSinfo[i].bAvail && nmea2kInUse &&
            NMEA2kSource_bIsSelectedNMEA2kGPS(DI_POSITION_1, s_GPSinfo[i].name))
            chosen = i;
    if (chosen < 0) {
        for (U8 i = 0; i < s_u8GPSNum; ++i)
            if (s_GPSinfo[i].bAvail &&
                (chosen < 0 || s_GPSinfo[i].u32serial > s_GPSinfo[chosen].u32serial))
                chosen = i;
    }
    if (chosen < 0 || chosen == s_u8SelectedGPS) return;
    s_u8SelectedGPS = static_cast<U8>(chosen);
    std::memcpy(s_pSelectedGPSName, s_GPSinfo[chosen].name, sizeof s_pSelectedGPSName);
    NMEA2kSource_vSelectNMEA2kGPS(s_pSelectedGPSName, FALSE);
}

void T_ETHBCAST_vRestoreDefault(void) {
    std::lock_guard<std::recursive_mutex> lock(s_gpsLock);
    std::memset(s_GPSinfo, 0, sizeof s_GPSinfo);
    s_u8GPSNum = 0;
    s_u8SelectedGPS = kGpsSlots;
    std::memset(s_pSelectedGPSName, 0, sizeof s_pSelectedGPSName);
}

U8 T_ETHBCAST_u8SelectedGPS(void) {
    std::lock_guard<std::recursive_mutex> lock(s_gpsLock);
    return s_u8SelectedGPS;
}

U8 T_ETHBCAST_u8GPSCount(void) {
    std::lock_guard<std::recursive_mutex> lock(s_gpsLock);
    return s_u8GPSNum;
}

void eth_broadcast_restore_default() {
    T_ETHBCAST_vRestoreDefault();
}

BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(F32* pfLat, F32* pfLon) {
    if (!NMEA2kSource_bGPSAvailable()) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(s_gpsLock);
    if (pfLat != nullptr) *pfLat = static_cast<F32>(s_GpsPosition.lat);
    if (pfLon != nullptr) *pfLon = static_cast<F32>(s_GpsPosition.lon);
    return TRUE;
}

BOOLEAN T_ETHBCAST_bBroadcastData(void* pData, U32 u32Length, U16 u16Port) {
    if (pData == nullptr || u32Length == 0 || !s_bBroadcastReady.load()) return FALSE;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(u16Port);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    return sendto(s_sockBroadcast.load(), pData, u32Length, 0, reinterpret_cast<sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(u32Length)
               ? TRUE
               : FALSE;
}

// ---------------------------------------------------------------------------
// Simulation
// ---------------------------------------------------------------------------

BOOLEAN T_SIMULATION_bGetSimulationMode(void) {
    return s_bSimInited.load() ? TRUE : FALSE;
}

void T_SIMULATION_vClearIDMAP(void) {
    std::memset(s_ID_MAP, 0, sizeof s_ID_MAP);
    s_u16registeredID_num = 1;
}

void T_SIMULATION_vTick(void) {
    if (!s_bSimInited.load()) s_bSimInited.store(true);
    if (s_u16registeredID_num == 1) {
        for (U32 i = 1; i < 105; ++i) {
            const DATAID_TABLE& row = data_id_setting[i];
            DATAID_FCID_MAP& m = s_ID_MAP[i];
            m.dataid = row.dataid;
            m.datatype = row.datatype;
            m.registered_fcid = 0xFFFFFFFE;
            m.step = row.step;
            m.direction = 1.0f;
            m.min = row.start < row.end ? row.start : row.end;
            m.max = row.start < row.end ? row.end : row.start;
            m.value = row.start;
            m.interval = row.interval;
            if ((row.dataid == DI_POSITION_1 || row.dataid == DI_POSITION_2) &&
                (row.datatype == D_POSITION_LAT || row.datatype == D_POINTER)) {
                std::lock_guard<std::recursive_mutex> lock(s_gpsLock);
                s_GpsPosition = {26.30124, -78.47445};
            }
        }
        s_u16registeredID_num = 105;
    }
    ++sim_counter;
    for (U32 i = 0; i < 104; ++i) {
        DATAID_FCID_MAP& m = s_ID_MAP[i];
        const DATAID_TABLE& row = data_id_setting[i];
        if (m.step == 0) continue;
        const F32 next = m.interval != 0 && sim_counter % m.interval == 0
                             ? m.value + m.step * m.direction
                             : m.value;
        if (next > m.max) {
            m.value = m.max;
            m.direction = -1.0f;
        } else if (next < m.min) {
            m.value = m.min;
            m.direction = 1.0f;
        } else {
            m.value = next;
        }
        U32 raw = 0;
        if (row.dataid == DI_POSITION_1) {
            std::lock_guard<std::recursive_mutex> lock(s_gpsLock);
            raw = std::bit_cast<U32>(static_cast<F32>(s_GpsPosition.lat));
        } else if (row.datatype == D_FLOAT) {
            raw = std::bit_cast<U32>(m.value);
        } else {
            raw = m.value > 0 ? static_cast<U32>(m.value) : 0;
        }
        char name[64] = {};
        std::memcpy(name, row.name, strnlen(row.name, sizeof name));
        U32 index = 0xFFFFFFFF;
        U8 instance = 0;
        NMEA2kSource_bSaveSource(row.dataid, name, &index, &instance);
        if (row.dataid == DI_SPEED_OVER_GROUND_GPS_SPEED && !bGPSInited) {
            NMEA2kSource_vSelectNMEA2kGPS(name, FALSE);
            bGPSInited = true;
        }
        NMEA2kSource_bUpdateData(index, instance, row.dataid, row.datatype, raw);
    }
}

F32 T_SIMULATION_fValue(U32 u32Row) {
    return u32Row < 105 ? s_ID_MAP[u32Row].value : 0;
}

void T_ETHBCAST_vMain(void) {
    for (;;) {
        bool valid = false;
        const U32 state = db_valid_u32(kCCST, 0, &valid);
        if (valid && (state == STATE_NORMAL_RUN || state == STATE_UPDATING_CODE)) {
            s_bSimulationMode.store(false);
            H_DATABASE_bUpdateValueBoolean(kCSIM, FALSE, P_NORMAL);
            receive_loop();
            return;
        }
        if (valid && (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE)) break;
        pause_ms(500);
    }
    s_bSimulationMode.store(true);
    H_DATABASE_bUpdateValueBoolean(kCSIM, TRUE, P_NORMAL);
    TIMER_INFO* timer = L_TIMER_Allocate();
    if (timer == nullptr) {
        log_me("T_ETHBCAST_vMain: no timer for the simulation\n");
        return;
    }
    L_TIMER_Start(timer, 100, 100, SEMA_SIMULATION_TIMER);
    for (;;) {
        if (L_SEMA_Wait(SEMA_SIMULATION_TIMER) != 0) continue;
        T_SIMULATION_vTick();
    }
}
