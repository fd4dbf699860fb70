// The NMEA sentence library: the sentence table and its parsers, the
// readers of the binary frames, and the state they keep of the sources.
// Everything here runs in the NMEA task's thread (or a program that drives
// the parsers alone: a fuzz target, a test).
#pragma once

#include "nmea/framing/nmea_framing.h"
#include "nmea/task/t_nmea.h"

// Every key a source writes lives 4 s after its last write, so that a
// weaker source takes over 4 s after a stronger one falls silent.
constexpr U32 kSourceTimeout = 4;

typedef struct {
    BOOLEAN bLocked; // the baud scan leaves this UART alone
    BOOLEAN bTimedOutLock;
} PORT_SCAN_STATUS;

// What the sentences keep of the sources and the unit.
extern PORT_SCAN_STATUS s_aPortStatusArray[4];
extern U32 s_u32SystemState;
extern BOOLEAN s_bAisMenuSetup;
extern BOOLEAN s_bcompassIdentified;
extern BOOLEAN s_bNMEA2kGPSAlive;
extern U32 u32NMEA2kTimeOut;

// One sentence (without its start character, possibly ending "*hh"); the
// text is cut into fields in place.
void T_NMEA_vParseSentence(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo);
// Completes a sentence to send: the XOR of the characters between the first
// '$' and the first '*' as two upper-case hex digits after the '*', then CR
// LF NUL. The buffer must have room for five bytes after the '*'.
void T_NMEA_vAppendChecksum(char* pSentence);

// Position, course and speed.
BOOLEAN T_NMEA_bParseLatLon(char** ppSentence, ITEM_PRIORITY GPSSourceWritePriority,
                            double* pf_ParsedLat, double* pf_ParsedLon);
BOOLEAN T_NMEA_bUpdateLatLon(const POSITION* NewPos, U32 TimeOfPos, ITEM_PRIORITY DBWritePriority);
void T_NMEA_vParseRMC(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo);
F32 T_NMEA_fUpdateHeading(BOOLEAN bCOGValid, F32 fCourseOvrGnd, F32 fSpeedOvrGnd,
                          ITEM_PRIORITY GPSSourceWritePriority);
F32 T_NMEA_fUpdateHeading_RMC(BOOLEAN bCOGValid, F32 fCourseOvrGnd, F32 fSpeedOvrGnd,
                              NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vCalulateMovingAvgSOGAndCOG(F32 fSpeedOvrGnd, U8 Number_Samples, U32 i,
                                        F32* SOG_Samples, F32* SOG_avg);
// "ddmm.mmmm,N,dddmm.mmmm,E," into string (at least 32 bytes).
void T_NMEA_vPrintPosition(POSITION pos, char* string);

// Satellites and fix type.
void T_NMEA_vParseGSA(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vParseGSV(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo);
LANG_TEXT* T_NMEA_pFixTypeFromEnum(GPSFixType fixEnum);
GPSFixType T_NMEA_pFixTypeEnum(void);
LANG_TEXT* T_NMEA_pFixType(void);

// Heading.
void T_NMEA_vParseHDG(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo);

// Writes of the keys a source owns: its priority, no label, the 4 s time-out.
void nmea_put_u32(FOURCHARID key, U32 value, U32 priority, DATA_TYPE type);
void nmea_put_s32(FOURCHARID key, S32 value, U32 priority, DATA_TYPE type);
void nmea_put_float(FOURCHARID key, F32 value, U32 priority, DATA_TYPE type);

// Sends a copy of one part of the source's link record to the unit link;
// nothing when the source has no link record.
void nmea_send_gateway(const NMEA_PORT_INFO* pPort, GATEWAY_DATA_IDS eKind, const void* pPart,
                       U32 u32Size);

// Fields of a sentence, cut in place at their separators. A field counts
// only when its terminating separator is present; the parse stops at the
// first one missing.
class NmeaFields {
  public:
    explicit NmeaFields(char* p) : p_(p) {}
    // The next field ended by ',' (NULL when no ',' follows).
    char* next();
    // The next field ended by any of the separators or by the end of the
    // text (NULL when nothing is left); *pEnd gets the separator found (0 at
    // the end).
    char* next_any(const char* seps, char* pEnd);
    // What is left after the fields taken.
    char* rest() const { return p_; }
    void skip_to(char* p) { p_ = p; }

  private:
    char* p_;
};

// Numbers of a field as the C library reads them (empty or malformed: 0).
double nmea_atof(const char* s);
int nmea_atoi(const char* s);

// Handlers of the dispatch table.
void nmea_parse_gga(char* pFields, NMEA_PORT_INFO* pPort);
void nmea_parse_hdt(char* pFields, NMEA_PORT_INFO* pPort);
void nmea_parse_hdm(char* pFields, NMEA_PORT_INFO* pPort);
void nmea_parse_rot(char* pFields, NMEA_PORT_INFO* pPort);
// The estimated position error of "PUBXEPE" (text up to '*') or "PSRFEPE".
void nmea_parse_epe(char* pFields, NMEA_PORT_INFO* pPort, BOOLEAN bSirf);
// Proprietary heading compass sentences 151 and 160.
void nmea_parse_compass(char* pFields, NMEA_PORT_INFO* pPort, int nSentence);

// Forgets the heading samples (tests start each sequence afresh; the task
// itself never resets them).
void nmea_reset_heading_smoothing(void);

// A whole frame of a serial source, checked by the framing, to its reader.
void nmea_take_frame(NMEA_PORT_INFO* pPort, const NmeaFrame& frame);

// The deviation of the last heading sentence and its letter ('E', 'W', or
// 0 before any).
F32 nmea_last_deviation(void);
char nmea_last_deviation_letter(void);
