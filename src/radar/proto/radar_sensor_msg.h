// The radar sensor's datagrams as the unit reads them: replies to its
// commands ('#'), messages the sensor starts ('$' or '&': warm-up, error
// reports, auto-tune done) and image packets ('{'). Bytes in, one record
// out; no kernel behind it.
//
// Every message needs the bytes its fields lie in: a datagram shorter than
// its kind's layout, and an image packet whose sweeps would run past the
// datagram or past the 4272 bytes a packet may hold, are refused whole.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>

// The image packet's own header, and the most a packet may hold.
constexpr U32 RADAR_IMAGE_HEADER_SIZE = 44;
constexpr U32 RADAR_IMAGE_MAX_SIZE = 4272;
// The status reply is read up to its antenna park position, bytes 65 and 66.
constexpr U32 RADAR_STATUS_REPLY_SIZE = 67;

enum class RadarSensorMsgKind : U8 {
    Reply,        // '#' and a command code
    Warmup,       // '$'/'&' 'a' n: n = 0x11 done, 0xA5 ignored, else seconds left
    Error,        // '$'/'&' 'e' letter
    AutoTuneDone, // '$'/'&' 'A' '3'
    Image,        // '{'
    Other,        // a well-formed datagram the unit does not act on
};

// Status reply fields (high byte first for the 16-bit ones).
typedef struct {
    U8 u8Flags; // bit 0 standby (warm-up over), bit 1 image data being sent
    U8 u8SystemErrors;
    U8 u8ImageErrors;
    U8 u8TuneMode; // bit 0 manual
    U8 u8TriggerDelay;
    U16 u16HeadingLine; // 0 to 0x3FF a turn
    U8 au8Range[2];
    U8 au8Gain[2];
    U8 au8FTC[2];
    U8 au8STC[2];
    U8 u8IR;
    U8 u8EXP;
    U8 u8ImageMode; // 0 HU, 1 NU, 2 CU
    U16 u16HeadLine;
    U16 u16Tuning;
    U16 u16ParkPosition;
} RADAR_STATUS_REPLY;

// The image packet's header fields the unit reads.
typedef struct {
    U8 u8ImageErrors;         // byte 15
    U8 u8Sweeps;              // byte 37
    U16 u16Samples;           // bytes 38, 39, little-endian
    U16 u16SweepsPerRotation; // bytes 40, 41
    U16 u16Position;          // bytes 42, 43: the first sweep
    U32 u32Length;            // 44 + sweeps x (samples / 2)
} RADAR_IMAGE_HEADER;

typedef struct {
    RadarSensorMsgKind eKind;
    U8 u8Lead;
    U8 u8Code;          // byte 1
    U8 u8Value;         // byte 2, where the message has one
    U8 au8Address[4];   // IP address and subnet mask replies
    U16 u16SectorStart; // sector-blank reply, as sent
    U16 u16SectorEnd;
    RADAR_STATUS_REPLY status; // '#' 0x9A
    RADAR_IMAGE_HEADER image;  // '{'
} RADAR_SENSOR_MSG;

// Reads one datagram. FALSE when it is refused (empty, unknown lead, or
// shorter than its layout); the record is then cleared.
BOOLEAN radar_sensor_msg_parse(const U8* pData, size_t size, RADAR_SENSOR_MSG* pMsg);

// What a client unit reads of the datagrams the master forwards to its
// group: image packets, sector blanks ('#' 0x9C, the spokes as the sensor
// sent them) and keep-alives ('&').
enum class RadarShareKind : U8 { KeepAlive, Image, SectorBlank, Ignored, Unknown };
// An image packet is drawn only when it is Good: its header whole, its
// first sweep inside the rotation, and its sweeps within the datagram and
// the 4272 bytes a packet may hold (TooLong: its length as it claims it).
enum class RadarShareImage : U8 { Short, OutsideRotation, TooLong, Good };
typedef struct {
    RadarShareKind eKind;
    U8 u8Lead;
    RadarShareImage eImage;
    RADAR_IMAGE_HEADER image;
    U16 u16SectorStart;
    U16 u16SectorEnd;
} RADAR_SHARE_MSG;
void radar_share_msg_parse(const U8* pData, size_t size, RADAR_SHARE_MSG* pMsg);
// A sector-blank spoke (0 to 1023) from its raw value with the heading
// line's adjustment.
U32 radar_sector_spoke(U16 u16Raw, U32 u32HeadingAdjustment);

// The sender the radar master takes the sensor's datagrams from. Any host
// on the link can send to the sensor port, so the sensor is the one that
// answered the IP-address request with the address it sends from; from then
// on only datagrams from that address and port are the sensor's. While no
// sensor is present (none found yet, or the one found fell silent) such an
// answer finds the sensor anew: a sensor replaced, or given another address.
typedef struct {
    BOOLEAN bFound;
    U32 u32Address; // network byte order
    U32 u32Port;
} RADAR_SENSOR_SOURCE;

// TRUE when the datagram read into *pMsg, from u32Address (network byte
// order) and u32Port, is the sensor's; it may find the sensor (bSearching:
// no sensor is present now).
BOOLEAN radar_sensor_source_take(RADAR_SENSOR_SOURCE* pSource, U32 u32Address, U32 u32Port,
                                 const RADAR_SENSOR_MSG* pMsg, BOOLEAN bSearching);
