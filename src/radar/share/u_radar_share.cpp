// The radar sharing payloads and the key sets both sides agree on.
#include "radar/share/u_radar_share.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "radar/tasks/t_radar_data.h"
#include "radar/proto/u_radar.h"

#include <cstring>

#include <algorithm>
#include <array>

namespace {

const G_DATA_TYPE* const DT_RADAR_SETTING_CHANGE_MEMBER_LIST[] = {
    &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_BOOLEAN, nullptr};
const G_DATA_TYPE* const DT_RADAR_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32,
                                                                nullptr};

constexpr std::array kClientKeys = {
    FCID("SRHA"), FCID("SRMB"), FCID("SRSB"), FCID("SRSE"), FCID("SRFC"),
    FCID("CRSC"), FCID("SRTD"), FCID("CRGN"), FCID("SRTP"), FCID("SRTR"),
    FCID("SRIR"), FCID("CRAT"), FCID("SRCT"), FCID("SRFT"), FCID("CRMT"),
    FCID("CRXM"), FCID("CRXT"), FCID("CRRG"), FCID("SRPP"),
};

} // namespace

const G_DATA_TYPE DT_RADAR_SETTING_CHANGE = {"DT_RADAR_SETTING_CHANGE",
                                             G_DF_STRUCT,
                                             G_DU_NONE,
                                             1,
                                             nullptr,
                                             nullptr,
                                             static_cast<int>(sizeof(RADAR_SETTING_CHANGE)),
                                             4,
                                             DATATYPE_STANDARD_OPS,
                                             nullptr,
                                             DT_RADAR_SETTING_CHANGE_MEMBER_LIST};
const G_DATA_TYPE DT_RADAR_REQUEST_DATA = {"DT_RADAR_REQUEST_DATA",
                                           G_DF_STRUCT,
                                           G_DU_NONE,
                                           1,
                                           nullptr,
                                           nullptr,
                                           static_cast<int>(sizeof(radarRequestDataType)),
                                           4,
                                           DATATYPE_STANDARD_OPS,
                                           nullptr,
                                           DT_RADAR_REQUEST_DATA_MEMBER_LIST};

bool radar_share_range_usable(F32 fRangeInNM) {
    // Written so that a NaN fails both comparisons.
    return fRangeInNM >= s_RadarRangeInNMTable[0] &&
           fRangeInNM <= s_RadarRangeInNMTable[RADAR_MAX_RANGE_IDX];
}

bool radar_share_is_float(FOURCHARID id) {
    return id == FCID("CRRG") || id == FCID("SRPP");
}

bool radar_share_is_flag(FOURCHARID id) {
    return id == FCID("CRXM") || id == FCID("CRXT");
}

bool radar_share_client_key(FOURCHARID id) {
    return std::find(kClientKeys.begin(), kClientKeys.end(), id) != kClientKeys.end();
}

BOOLEAN radar_share_send_gmsg(MBOX mbox, const GMSG_ADDRESS* to, GMSG_ID_TYPE id,
                              const G_DATA_TYPE* type, void* data, const GMSG_ALT_TRANSPORT* alt) {
    if (alt != nullptr) return U_GMSG_bSendMsgNoReplyAlt(mbox, to, id, type, data, 0, alt);
    return U_GMSG_bSendMsgNoReply(mbox, to, id, type, data, 0);
}

void radar_follow_items(MBOX mbox) {
    for (FOURCHARID id : RADAR_FOLLOWED_ITEMS) {
        const bool everyUpdate = id == FCID("SRSB") || id == FCID("SRSE");
        H_DATABASE_bRegisterForDataWithConditions(id, mbox, TRUE, FALSE,
                                                  everyUpdate ? TRUE : FALSE);
    }
}

FOURCHARID radar_table_key(char kind, U32 idx) {
    return MAKE_FOURCHARID('S', kind, static_cast<char>('0' + idx / 10),
                           static_cast<char>('0' + idx % 10));
}

const char* radar_state_name(U32 u32State) {
    static const char* const kNames[] = {"RADAR_STATE_NOT_PRESENT",
                                         "RADAR_STATE_WARMING_UP",
                                         "RADAR_STATE_STANDBY",
                                         "RADAR_STATE_READY",
                                         "RADAR_STATE_AUTO_TUNING_START",
                                         "RADAR_STATE_AUTO_TUNE",
                                         "RADAR_STATE_MANUAL_TUNING_START",
                                         "RADAR_STATE_MANUAL_TUNE",
                                         "RADAR_STATE_TUNING_DONE",
                                         "RADAR_STATE_ACTIVE",
                                         "RADAR_STATE_TUNE_FAIL"};
    return u32State < std::size(kNames) ? kNames[u32State] : "RADAR_STATE_UNKNOWN";
}

void radar_send_image(const U8* pPacket, U32 step, U32 position, U32 length, U32 perRotation,
                      U32 perPacket, U32 rangeIdx, U32 gain) {
    auto* m = static_cast<MSG_RADAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_RADAR_DATA)));
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_RADAR_DATA;
    m->u32Step = step;
    m->u32SweepPosition = position;
    m->u32DataLen = length;
    m->u32SweepsPerRevolution = perRotation;
    m->u32SweepsPerPacket = perPacket;
    m->u32RangeIdx = rangeIdx;
    m->u32Gain = gain;
    std::memcpy(m->u32Data, pPacket, length);
    if (L_MBOX_Send(M_RADAR_DATA, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0)
        H_MEMORY_vFree(m);
}

void radar_send_sector_blank(U32 u32Start, U32 u32End) {
    auto* m = static_cast<MSG_SECTOR_BLANK_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_SECTOR_BLANK_DATA)));
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_SECTOR_BLANK_DATA;
    m->u32SectorBlankStart = u32Start;
    m->u32SectorBlankEnd = u32End;
    if (L_MBOX_Send(M_RADAR_DATA, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0)
        H_MEMORY_vFree(m);
}
