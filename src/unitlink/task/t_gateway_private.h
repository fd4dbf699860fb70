// Shared by the gateway link task's files (its thread): the items, bits and
// timings it works with, its state, and the calls between its files.
#pragma once

#include "core/runtime/l_timer.h"
#include "core/runtime/datatypes.h"
#include "nmea/task/t_nmea.h"
#include "ui/framework/menu_priority.h"
#include "unitlink/regs/gateway_sharing.h"
#include "unitlink/task/t_gateway_internal.h"

#include <atomic>

namespace gwtask {

constexpr FOURCHARID kTX03 = FCID("TX03"), kXX03 = FCID("XX03"), kCCST = FCID("CCST"),
                     kSPAL = FCID("SPAL"), kCNLC = FCID("CNLC"), kNLSS = FCID("NLSS"),
                     kSGNC = FCID("SGNC"), kSGSQ = FCID("SGSQ"), kRMNU = FCID("RMNU"),
                     kRNLC = FCID("RNLC"), kRONL = FCID("RONL"), kNLUF = FCID("NLUF"),
                     kSNLF = FCID("SNLF"), kSRDE = FCID("SRDE"), kSRTE = FCID("SRTE"),
                     kSRXE = FCID("SRXE"), kSRCE = FCID("SRCE"), kGPSG = FCID("GPSG"),
                     kNLEF = FCID("NLEF"), kSFEF = FCID("SFEF"), kGPSE = FCID("GPSE"),
                     kGPSI = FCID("GPSI"), kSGPP = FCID("SGPP"), kSSEN = FCID("SSEN"),
                     kSATX = FCID("SATX"), kSATM = FCID("SATM"), kSRTM = FCID("SRTM"),
                     kSRTX = FCID("SRTX"), kIDEP = FCID("IDEP"), kYSDA = FCID("YSDA"),
                     kCRDA = FCID("CRDA"), kCMNU = FCID("CMNU"), kCVEW = FCID("CVEW"),
                     kSMDL = FCID("SMDL"), kSENU = FCID("SENU"), kSEIU = FCID("SEIU"),
                     kSEDU = FCID("SEDU"), kITMP = FCID("ITMP"), kITMS = FCID("ITMS"),
                     kGPSR = FCID("GPSR"), kGPSX = FCID("GPSX"), kCGPS = FCID("CGPS"),
                     kIDTM = FCID("IDTM"), kIPFI = FCID("IPFI"), kIGSM = FCID("IGSM"),
                     kIHDP = FCID("IHDP"), kIEPE = FCID("IEPE"), kIALT = FCID("IALT"),
                     kISOG = FCID("ISOG"), kISAN = FCID("ISAN"), kIDGA = FCID("IDGA"),
                     kIDGS = FCID("IDGS"), kIDER = FCID("IDER"), kIRTP = FCID("IRTP"),
                     kIRTS = FCID("IRTS");
constexpr FOURCHARID kSatKeys[12] = {FCID("ISA1"), FCID("ISA2"), FCID("ISA3"), FCID("ISA4"),
                                     FCID("ISA5"), FCID("ISA6"), FCID("ISA7"), FCID("ISA8"),
                                     FCID("ISA9"), FCID("ISAA"), FCID("ISAB"), FCID("ISAC")};

constexpr U32 kPriority = 2;
constexpr U32 kGpsTimeout = 4;
constexpr S32 kTickMs = 500;
constexpr S32 kFirstTickMs = 3000;
constexpr S32 kSlowTickMs = 1000;
constexpr S32 kRetryPauseMs = 20;
constexpr S32 kStatusRetryMs = 1000;
constexpr U32 kMaxRetries = 2; // three tries in all
constexpr U16 kCurrentVersion = 4900;
constexpr U16 kOldestVersion = 4000;
constexpr U32 kMessageHoldUnits = 15000;
constexpr U32 kSourceInvalid = 0; // no position source

// Host status bits.
constexpr U16 HS_ONLINE = 0x0001, HS_MODE = 0x000E, HS_INTERNAL_GPS = 0x0010,
              HS_EXTERNAL_GPS = 0x0020, HS_BIT6 = 0x0040, HS_BIT7 = 0x0080, HS_SYNC = 0x0100,
              HS_TEMP = 0x0400, HS_AUX_TEMP = 0x0800, HS_DEPTH = 0x1000, HS_DOWNRIGGER = 0x2000,
              HS_BAROMETER = 0x8000;
constexpr U16 kStatusReset = 10; // offline, connection mode unknown

// Data request bits.
constexpr U16 DR_GATEWAY_GPS = 0x01, DR_REMOTE_EXT_GPS = 0x02, DR_REMOTE_INT_GPS = 0x04,
              DR_SATELLITES = 0x08, DR_DEPTH = 0x10, DR_TEMP = 0x20, DR_AUX_TEMP = 0x40,
              DR_DOWNRIGGER = 0x80;
constexpr U16 DR_POSITION = DR_GATEWAY_GPS | DR_REMOTE_EXT_GPS | DR_REMOTE_INT_GPS;

// Attention word bits.
constexpr U16 AT_PRESENT = 0x0001, AT_REMOTE_STATUS = 0x0004, AT_STORAGE = 0x0200,
              AT_ACK_ONLY = 0x4000, AT_RESTART = 0x8000, AT_SECONDARY = 0x0D7C,
              AT_WRITE_BACK = 0xF283;

// Position sources in the sources set.
constexpr U32 SRC_GATEWAY = 1u << ID_GATEWAY_ATTACHED_GPS, SRC_EXTERNAL = 1u << ID_EXTERNAL_GPS,
              SRC_REMOTE_EXTERNAL = 1u << ID_REMOTE_EXTERNAL_GPS,
              SRC_REMOTE_INTERNAL = 1u << ID_REMOTE_INTERNAL_GPS;

// Echo flags of the shared items.
constexpr U16 EF_YSDA = 0x0100, EF_CRDA = 0x0200, EF_SATM = 0x1000, EF_SRTM = 0x4000,
              EF_SATX = 0x2000, EF_SRTX = 0x8000;

// The items watched once the handshake ends, and forgotten when the link
// is removed.
constexpr FOURCHARID kWatchedChanges[] = {kSATX, kSATM, kSRTM, kSRTX, kSRCE,
                                          kSRDE, kSRTE, kSRXE, kYSDA, kCRDA};

// One shared sensor with the items and calls of this unit around it.
struct SharedSensor {
    const GwSensor& regs;
    U16* word; // its attention and pending bits
    FOURCHARID value;
    FOURCHARID ownAlarm;
    FOURCHARID remoteAlarm;
    FOURCHARID remoteValue;
    DATA_TYPE type;
    LANG_TEXT* valueLabel;
    LANG_TEXT* ownLabel;
    LANG_TEXT* remoteLabel;
    U16 ownEcho;
    U16 remoteEcho;
    void (*cancelOwn)(void);
    void (*cancelRemote)(void);
    U16 hostBit;
    FOURCHARID enable;
    MENU_PRIORITY menu;
    LANG_TEXT* menuLabel;
    void (*announce)(BOOLEAN);
    U16 attnAck; // its bits of the attention register
    U16 ackRegister;
    GATEWAY_RESPONSE_TYPE ackKind;
    GATEWAY_RESPONSE_TYPE sendKind;
    GATEWAY_RESPONSE_TYPE recvKind;
    GwCounter counter;
};

extern std::atomic<GW_ACCESSORY_STATUS> s_eStatus;
extern bool s_bFound;
extern bool s_bRunSystem;
extern bool s_bFirstReset;
extern U32 s_au32Retries[C_COUNT];
extern U16 s_u16Version;
extern void* s_pvDownload;
extern U16 s_u16LocalStatus;
extern bool s_bLockedOut;
extern U32 s_u32GPS_Sources;
extern TIMER_INFO* s_pTimer;
extern U32 s_u32SystemState;
extern U16 s_u16LocalRequest;
extern U16 s_u16RemoteRequest;
extern U32 s_u32Tick;
extern U16 s_U16DatabaseFlags;
extern GATEWAY_GPS_POSITION_DATA s_sPosition;
extern GATEWAY_SATELLITE_DATA s_sSatellites;
extern GwDepthAverage s_sDepth;
extern SharedSensor s_aSensors[3];
extern SharedSensor& s_rDepth;
extern SharedSensor& s_rTemp;
extern SharedSensor& s_rAuxTemp;

// Of the task (t_gateway.cpp).
void put_bool(FOURCHARID key, bool value);
void watch(FOURCHARID key, bool changes, bool invalid, bool updates);
void free_reply(MSG_SEND_2_ACCESSORY* m);
void write_host_status(GATEWAY_RESPONSE_TYPE kind);
void reset_remote_status();
U16 requested_start(const MSG_SEND_2_ACCESSORY* m);
int requested_count(const MSG_SEND_2_ACCESSORY* m);
U8 extra_of(const MSG_SEND_2_ACCESSORY* m);
bool reply_registers(const MSG_SEND_2_ACCESSORY* m, U16* out, int count);

// The sharing chain of the tick (t_gateway_share.cpp): its steps, sends
// first, from a step on, and the replies of its reads.
enum Step { S1, S2, S3, S4, S5, R1, R2, R3, R4, R5, R6, STEP_END };
void run_chain(Step from);
void T_GATEWAY_vProcessGpsPosition(MSG_SEND_2_ACCESSORY* m);
void T_GATEWAY_vProcessGpsSatellite(MSG_SEND_2_ACCESSORY* m);
void process_sensor(SharedSensor& s, MSG_SEND_2_ACCESSORY* m);
SharedSensor* sensor_of_kind(U32 kind);

// The gateway's announcement, removal and firmware (t_gateway_update.cpp).
void stop_timer();
void start_timer(S32 first);
void T_GATEWAY_vRestartAfterReset();
void T_GATEWAY_vTransmitReset();
void T_GATEWAY_vRemovePeerweave(bool sendStatusChange);
void T_GATEWAY_vHandleUnitFound(bool state, U16 unittype, U16 version);
void handle_programming(MSG_SEND_2_ACCESSORY* m);

} // namespace gwtask
