// What the modules of the NMEA task share inside the task, and what its
// tests look at. Everything here belongs to the NMEA task's thread.
#pragma once

#include "nmea/sentences/nmea_sentences.h"
#include "nmea/task/t_nmea.h"

#include "core/runtime/gmsg_info.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "ui/client/u_view.h"

#include <string>

// The task's state (the state the sentences keep is theirs:
// nmea/sentences/nmea_sentences.h).
extern NMEA_PORT_INFO* s_NMEAPortInfo[PORT_INDEX_MAX];
extern BOOLEAN s_bIgnoreInput;
extern BOOLEAN s_sbNmeaOutOn;
extern S8 s_s8AcquisitionPeriod;
extern BOOLEAN s_balready_disconnected;

// The slot index of a source, PORT_INDEX_INVALID when it has none.
PORT_INDEX nmea_port_index(U32 eSourceID);
// The slot of a source, NULL when it has none or it was never created.
NMEA_PORT_INFO* nmea_port(U32 eSourceID);

// The NMEA 2000 sentence synthesis (CMD_ID_NMEA2K_MESSAGE).
void nmea_handle_nmea2k(const NMEA2K_MESSAGE* pMsg);
// The NMEA 2000 network's position (T_NMEA_vSetNetworkCalls).
bool nmea_fetch_network_position(F32* pfLat, F32* pfLon);

// Logs a dropped frame or stray bytes of a source, at most once a second per
// source with the count of what was dropped since.
void nmea_log_drop(NMEA_PORT_INFO* pPort, const char* why);
// The "nmea-rx" dump: per serial source since start, a line
// "source ID uart N frames F dropped D stray S queue-drops Q": whole frames
// its framing gave, frames and stray bytes it dropped, and bytes its port's
// full receive queue turned away.
std::string nmea_rx_text(void);

// One output cycle, once a second.
void T_NMEA_vHandleTransmit(void);

// Receiver detection and set-up (t_nmea_gps.cpp).
void T_NMEA_vIdentifyGPS(NMEA_PORT_INFO* pPort);
void T_NMEA_vInitializeGPS(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pPort);
void T_NMEA_vSetupSentences(NMEA_PORT_INFO* pPort, S32 eView);
void T_NMEA_vSetupUBloxSentences(NMEA_PORT_INFO* pPort);
void T_NMEA_vSetupNavmanSentences(NMEA_PORT_INFO* pPort);
void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pPort);
void T_NMEA_vTransmitNavmanInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pPort);
void T_NMEA_vNavmanSwitchToBinary(NMEA_SERIAL_INFO* pSerial);
void T_NMEA_vNavmanSwitchToNMEA(NMEA_SERIAL_INFO* pSerial);
// The SiRF switch to NMEA at 38400 on a port, and the wait until it is sent.
void nmea_switch_to_nmea(U8 u8Port);
// The SiRF SBAS source frame, and the wait until it is sent.
void nmea_send_sbas_source(NMEA_SERIAL_INFO* pSerial);
// Waits (100 ms polls, at most 5 s) until the port's transmit queue is
// empty, then 100 ms more, reading the ports meanwhile (nmea_pause).
void nmea_wait_sent(U8 u8Port);
// The task's pause between commands to a receiver: the receive queues the
// task serves are read every 10 ms of it, so that no port overflows while
// the task waits (an AIS port at 38400 baud fills its queue in 67 ms).
void nmea_pause(U32 u32Ms);
// Fill the two checksum bytes at the end of a whole UBX frame (Fletcher
// over class .. payload) or SiRF frame (15-bit payload sum, high byte first).
void nmea_ubx_checksum(U8* pFrame, size_t size);
void nmea_sirf_checksum(U8* pFrame, size_t size);
extern const U8 u8SwitchToNMEAMsg[32];
// GPSC = 0, the compass forgotten (once, until it is found again).
void nmea_compass_disconnected(void);
// Records that the external GPS has delivered a fix sentence since start.
void nmea_set_ext_gps_connected(void);

// NMEA 0183 output (t_nmea_out.cpp).
// A waypoint name of up to 12 characters and its terminator.
constexpr size_t kNameChars = 12;

// The output cycle's snapshot of the settings database.
typedef struct {
    BOOLEAN bNMEAOutEnabled;
    BOOLEAN bGPSOutEnabled;
    BOOLEAN bGPSValid;
    char sPosition[32];
    char sTime[12];
    char sDate[12];
    U32 nFixIndicator;
    float fHeading;
    float fMagneticVariation;
    float fSpeed;
    S32 nLocalTimeZone;
    S32 nCentury; // of the fix's year, for ZDA's four-digit year; 0 reads as 20
    BOOLEAN bNavOutEnabled;
    BOOLEAN bNavValid;
    BOOLEAN bACE;
    BOOLEAN bPPD;
    char sOrigName[kNameChars + 1];
    char sDestName[kNameChars + 1];
    char sDestPosition[32];
    float fTRK;
    float fBRG;
    float fXTE;
    float fDTG;
    float fDCV;
    BOOLEAN bDepthValid;
    float fDepth;
    float fDepthOffset;
    BOOLEAN bTempValid;
    float fTemp;
    float fHeadingTrue;
    float fMagneticSensorHeading;
    // The headings above hold a live value (a compass, or heading sentences
    // received); otherwise their fields go out empty.
    BOOLEAN bHeadingTrueValid;
    BOOLEAN bMagneticHeadingValid;
} NMEA_OUT_DATA;

void T_NMEA_vTransmitAPB(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitBWR(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitMTW(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitRMB(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitRMC(const NMEA_OUT_DATA* pData);

// Baud rates.
void T_NMEA_vHandleScanBaudRate(NMEA_SERIAL_INFO* pSerialInfo, int nMinShift, int nMaxShift);
void T_NMEA_vChangeBaudRate(NMEA_PORT_INFO* pPort, int nBaudRate);
void T_NMEA_vSendBaudRateCommand(int nTargetRate, NMEA_SERIAL_INFO* pSerial, const char* pCommand);

// The compass mails (CMD_ID_COMPASS_...), handled in the task.
void nmea_handle_compass_mail(CMD_ID cmd, S32 s32Value);
// The override menu's entries of the last rebuild: their count, and the
// source ids.
U32 nmea_override_choices(const U32** ppValues);

// The GPS diagnostic view's sky plot (t_nmea_diag.cpp).
typedef struct {
    U8 u8Number;
    U8 u8Elevation; // degrees
    U16 u16Azimuth; // degrees
    U8 u8Ratio;     // signal to noise, dB
    U8 u8InUse;
    U16 u16Label; // angle of the number label, 0..359
} DIAG_SATELLITE;
// Label spacing by label angle: where the next label may stand at the
// earliest, the previous one at the latest (360 entries each).
extern const S16* const s_nUpperLimit;
extern const S16* const s_nLowerLimit;
// The satellite list of the packed items ISA1 .. ISAK (pValid: fetched and
// valid): empty and invalid slots skipped, a satellite number seen again
// takes the later values in its first place, the rest sorted by azimuth.
// pList has room for nSlots entries; returns the count.
int nmea_diag_satellites(const U32* pSlots, const BOOLEAN* pValid, int nSlots,
                         DIAG_SATELLITE* pList);
// The label angles: evenly spread, then (five or more satellites) pulled
// toward their satellites within the spacing limits and balanced.
void nmea_diag_label_angles(DIAG_SATELLITE* pList, int n);

// The GPS diagnostic view (t_nmea_diag_draw.cpp): its draw function, one
// card row, and its registration as the view layer switched by SVGD with
// the banner texts of playback, simulation and point of sale.
void T_NMEA_vDrawDiagnosticView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_NMEA_vDrawMMCCardInfo(BITMAP* pBitmap, POINT pt, int nDeviceIdx, U32 u32TextOffset,
                             U32 u32ValueOffset, const FONT_DEF* pTextFont,
                             const FONT_DEF* pValueFont, const FONT_DEF* pAltFont, U32 nLang);
// The card row's "free/total" text of a volume, in kilobytes.
void nmea_card_volume_text(U32 u32TotalKB, U32 u32FreeKB, char* pText, size_t size);
// The fix row's text, from IPFI, IGSM and GPSC.
LANG_TEXT* nmea_diag_fix_text(void);
void nmea_register_diag_view(LANG_TEXT* pPlayback, LANG_TEXT* pSimulation, LANG_TEXT* pPOS);

// Network GPS sharing: TRUE while a client of this source asked for the
// diagnostic sentence set.
BOOLEAN nmea_has_diag_client(U32 eSourceID);
// A client of the GPS service: the source it follows, whether it asked for
// the diagnostic sentence set, and its own count of failed sends in a row.
typedef struct {
    GPS_SOURCE_ID gpsSourceID;
    BOOLEAN bDiagMode;
    U32 u32Failures;
} NMEA_CLIENT_DATA_TYPE;
// Counts one send to a client; TRUE when the client is to be dropped (its
// twelfth failure in a row).
BOOLEAN nmea_client_send_result(NMEA_CLIENT_DATA_TYPE* pClient, BOOLEAN bSent);
// A client that uses another unit's GPS unregisters from it.
void nmea_network_shutdown(void);

// Calls into the output, network sharing, remote and compass parts of this
// subsystem.
void T_NMEA_vRequestGPSMessageDetail(BOOLEAN bDetail);
void T_NMEA_vRegenerateGPSSourcePriorityMenu(void);
BOOLEAN T_NMEA_bSendToNetworkDestinations(const char* pSentence, GPS_SOURCE_ID eSourceID);
void T_NMEA_SetupNetworkInterface(void);
BOOLEAN T_NMEA_bHandlePeerDisconnect(const GENERIC_MESSAGE* pMsg, BOOLEAN bServer);
BOOLEAN T_NMEA_bHandleServerConnection(const GENERIC_MESSAGE* pMsg);
// A client's request for GPS data or its end (GMSG handler of the service).
BOOLEAN T_NMEA_bHandleNewDataRequest(MBOX, GMSG_INFO* pMsgInfo, void*, void*);
void T_NMEA_vHandleDongleSentence(char* pSentence, NMEA_PORT_INFO* pPort);
void T_NMEA_vSendDongleSentence(const GENERIC_MESSAGE* pMsg);
void T_NMEA_vSetupCompassMenus(void);
