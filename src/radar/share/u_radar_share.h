// What the radar master and its client units say to each other over GMSG:
// a setting change (both ways) and a client's registration, with their
// payload descriptors for the standard serializer, and the ports.
#pragma once

#include "core/runtime/datatype.h"
#include "core/runtime/gmsg_info.h"
#include "core/runtime/message.h"
#include "core/runtime/types.h"

constexpr U16 RADAR_MASTER_PORT = 50112;    // the master's TCP mailbox for clients
constexpr U16 RADAR_CLIENT_PORT = 50113;    // each client's TCP mailbox
constexpr U16 RADAR_MULTICAST_PORT = 50881; // image packets to the master's group

// 0xF0042: 17 bytes on the wire (version, three words, one byte).
typedef struct {
    U32 Cmd;        // CMD_ID_RADAR_SETTING_CHANGE
    U32 FourCharId; // the settings key
    U32 dbValue;    // a U32, the bits of a float (CRRG, SRPP) or 0/1 (CRXM, CRXT)
    BOOLEAN bValid;
} RADAR_SETTING_CHANGE;

// 0xF0043: 12 bytes on the wire.
typedef struct {
    U32 registerFlag;  // non-zero: register; 0: unregister
    U32 u32MacAddress; // the client unit's identity (its SMAC)
} radarRequestDataType;

extern const G_DATA_TYPE DT_RADAR_SETTING_CHANGE;
extern const G_DATA_TYPE DT_RADAR_REQUEST_DATA;

// The keys that travel as the bits of a float, and those the master sends as
// one byte of a local BOOLEAN.
bool radar_share_is_float(FOURCHARID id);
bool radar_share_is_flag(FOURCHARID id);
// The keys a client forwards to the master: the only ones the master takes
// from the network.
bool radar_share_client_key(FOURCHARID id);
// A range from another unit (the bits of CRRG), in nautical miles: taken
// only when finite and within the tables' 0.125 to 48 NM, since every
// picture and readout scales by it.
bool radar_share_range_usable(F32 fRangeInNM);

// The radar items the server and client tasks follow, in the order they
// register them (SRSB and SRSE on every update, the others on change).
inline constexpr FOURCHARID RADAR_FOLLOWED_ITEMS[] = {
    FCID("CVEW"), FCID("CRXM"), FCID("CRXT"), FCID("SRTR"), FCID("SRTP"),
    FCID("SRTD"), FCID("SRMB"), FCID("CRGN"), FCID("SRHA"), FCID("CRAT"),
    FCID("CRMT"), FCID("SRCT"), FCID("SRFT"), FCID("SRSB"), FCID("SRSE"),
    FCID("SRPP"), FCID("SRIR"), FCID("CRSC"), FCID("SRFC"), FCID("CRRG"),
};
// Registers a task's mailbox for RADAR_FOLLOWED_ITEMS.
void radar_follow_items(MBOX mbox);
// SG00-SG16 (kind 'G') or SS00-SS16 ('S').
FOURCHARID radar_table_key(char kind, U32 idx);
// The name of a radar state for the log; any value has one.
const char* radar_state_name(U32 u32State);
// One image packet mailed to the image task with the range index and gain it
// was taken at; the caller has bounded the length by 4272.
void radar_send_image(const U8* pPacket, U32 step, U32 position, U32 length, U32 perRotation,
                      U32 perPacket, U32 rangeIdx, U32 gain);
// The blanked sector, spokes 0 to 1023, mailed to the image task.
void radar_send_sector_blank(U32 u32Start, U32 u32End);

// What a sharing side sends goes through one call, which tests replace with
// a recorder: GMSG without a reply, or with alt set the segmented-UDP sender.
using RadarShareSendFn = BOOLEAN (*)(MBOX mbox, const GMSG_ADDRESS* to, GMSG_ID_TYPE id,
                                     const G_DATA_TYPE* type, void* data,
                                     const GMSG_ALT_TRANSPORT* alt);
BOOLEAN radar_share_send_gmsg(MBOX mbox, const GMSG_ADDRESS* to, GMSG_ID_TYPE id,
                              const G_DATA_TYPE* type, void* data, const GMSG_ALT_TRANSPORT* alt);
