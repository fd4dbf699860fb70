// Entry functions of the AIS library: the pool, and the decode of one VDM
// sentence into it.
#include "nmea/ais/ais_types.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "nmea/ais/AIS_Manager.h"

#include <cstring>

using ais_manager::AISManager;

namespace {

void init_entry(ais_DeviceInfo& e) {
    e = ais_DeviceInfo{};
    e.aisInfo.NavStatus = NAV_STATUS_NOT_DEFINED;
    e.aisInfo.PosAccuracy = LOWER_TEN_METERS;
}

// Moves `count` entries from `first` on by one slot, up (+1) or down (-1),
// as one block: each carries its target record, receive time and alarm
// flags, while the alarm texts stay with their slots (the alarm task shows
// them through a pointer to the slot). Every text of a pool target was
// written zero-filled behind its end (the decoder and ais_CopyTarget write
// them so), so the record's bytes are what ais_CopyTarget's copy by strings
// gives.
void shift_entries(AISPOOL& pool, UINT first, UINT count, int by) {
    if (count == 0) return;
    ais_DeviceInfo* const entries = pool.TargetStruct;
    const UINT lo = by > 0 ? first : first - 1; // the slots touched: lo .. lo + count
    char texts[AIS_MAX_TARGETS][sizeof entries[0].sAlarmString];
    for (UINT i = 0; i <= count; ++i)
        std::memcpy(texts[i], entries[lo + i].sAlarmString, sizeof texts[i]);
    std::memmove(&entries[static_cast<int>(first) + by], &entries[first],
                 count * sizeof(ais_DeviceInfo));
    for (UINT i = 0; i <= count; ++i)
        std::memcpy(entries[lo + i].sAlarmString, texts[i], sizeof texts[i]);
}

// The first entry whose MMSI is not below `mmsi` (the pool is in strictly
// ascending MMSI order), or NumOfTargets.
UINT lower_bound_mmsi(const AISPOOL& pool, ULONG mmsi) {
    UINT lo = 0, hi = pool.NumOfTargets;
    while (lo < hi) {
        const UINT mid = lo + (hi - lo) / 2;
        if (pool.TargetStruct[mid].aisInfo.MMSI < mmsi)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void copy_text(UCHAR* dst, const UCHAR* src, size_t size) {
    std::memset(dst, 0, size);
    std::memcpy(dst, src, strnlen(reinterpret_cast<const char*>(src), size - 1));
}

// With the pool full: the entry heard longest ago (by receive time, modulo
// 2^32) whose alarm is not raised, or -1 when every target is in alarm.
int oldest_quiet_entry(const AISPOOL& pool, U32 now) {
    int best = -1;
    U32 bestAge = 0;
    for (UINT i = 0; i < pool.NumOfTargets; ++i) {
        const ais_DeviceInfo& e = pool.TargetStruct[i];
        if (e.bAisAlarmActive) continue;
        const U32 age = H_TICK_u32ElapsedTime(static_cast<U32>(e.ReceiveLastTime), now);
        if (best < 0 || age > bestAge) {
            best = static_cast<int>(i);
            bestAge = age;
        }
    }
    return best;
}

} // namespace

ERRORCODE ais_InitStruct(AISPOOL* pPool) {
    if (pPool == nullptr) return AIS_ERR_NULL;
    pPool->NumOfTargets = 0;
    for (ais_DeviceInfo& e : pPool->TargetStruct)
        init_entry(e);
    return AIS_OK;
}

ERRORCODE ais_ResetABM(AISPOOL* pPool, unsigned*, unsigned*, char*) {
    return ais_InitStruct(pPool);
}

ERRORCODE ais_CopyData(const AISPOOL* pSource, AISPOOL* pDestination) {
    if (pSource == nullptr || pDestination == nullptr) return AIS_ERR_NULL;
    *pDestination = *pSource;
    return AIS_OK;
}

ERRORCODE ais_CopyTarget(aisTargetINFO* pDestination, const aisTargetINFO* pSource) {
    if (pDestination == nullptr || pSource == nullptr) return AIS_ERR_NULL;
    if (!pSource->validTarget) {
        pDestination->validTarget = FALSE;
        return AIS_OK;
    }
    aisTargetINFO& d = *pDestination;
    const aisTargetINFO& s = *pSource;
    d.MMSI = s.MMSI;
    d.LastMsg = s.LastMsg;
    d.NavStatus = s.NavStatus;
    d.Rot = s.Rot;
    d.Sog = s.Sog;
    d.PosAccuracy = s.PosAccuracy;
    d.Latitude = s.Latitude;
    d.Longitude = s.Longitude;
    d.Cog = s.Cog;
    d.TrueHeading = s.TrueHeading;
    d.TimeStamp_UTCsec = s.TimeStamp_UTCsec;
    d.Altitude = s.Altitude;
    copy_text(d.Name, s.Name, sizeof d.Name);
    d.ShipType = s.ShipType;
    d.ShipDimension = s.ShipDimension;
    d.IMO = s.IMO;
    copy_text(d.CallSign, s.CallSign, sizeof d.CallSign);
    d.Eta = s.Eta;
    copy_text(d.Destination, s.Destination, sizeof d.Destination);
    d.Draught = s.Draught;
    d.CPA = s.CPA;
    d.TCPA = s.TCPA;
    std::memcpy(d.validityFlag, s.validityFlag, sizeof d.validityFlag);
    d.validTarget = TRUE;
    return AIS_OK;
}

ERRORCODE ais_RemoveTarget(AISPOOL* pPool, UINT nIndex) {
    if (pPool == nullptr) return AIS_ERR_NULL;
    if (nIndex >= pPool->NumOfTargets) return AIS_OK;
    shift_entries(*pPool, nIndex + 1, pPool->NumOfTargets - nIndex - 1, -1);
    pPool->TargetStruct[pPool->NumOfTargets - 1].aisInfo.validTarget = FALSE;
    --pPool->NumOfTargets;
    return AIS_OK;
}

namespace {
// Any vessel in radio range makes a full pool say so: counted, not logged each.
LOG_LIMIT s_poolFullLog = {"AIS: pool full", 0, 0, 0};
} // namespace

ERRORCODE ais_InsertTarget(AISPOOL* pPool, const aisTargetINFO* pInfo, U32 u32Time) {
    if (pPool == nullptr || pInfo == nullptr) return AIS_ERR_NULL;
    UINT at = lower_bound_mmsi(*pPool, pInfo->MMSI);
    if (pPool->NumOfTargets >= AIS_MAX_TARGETS) {
        const int victim = oldest_quiet_entry(*pPool, u32Time);
        if (victim < 0) {
            log_limited(&s_poolFullLog, "AIS: pool full of targets in alarm, MMSI %u not kept",
                        static_cast<unsigned>(pInfo->MMSI));
            return AIS_ERR_POOL_FULL;
        }
        log_limited(&s_poolFullLog, "AIS: pool full, MMSI %u replaces MMSI %u",
                    static_cast<unsigned>(pInfo->MMSI),
                    static_cast<unsigned>(pPool->TargetStruct[victim].aisInfo.MMSI));
        // The victim's removal and the new target's insertion as one move:
        // only the entries between the two places shift, each by one, and
        // the pool ends as the removal followed by the insertion leaves it.
        const UINT v = static_cast<UINT>(victim);
        if (v < at) {
            shift_entries(*pPool, v + 1, at - v - 1, -1);
            --at;
        } else {
            shift_entries(*pPool, at, v - at, +1);
        }
    } else {
        shift_entries(*pPool, at, pPool->NumOfTargets - at, +1);
        ++pPool->NumOfTargets;
    }
    ais_DeviceInfo& e = pPool->TargetStruct[at];
    ais_CopyTarget(&e.aisInfo, pInfo);
    e.ReceiveLastTime = static_cast<UT_TIMEOFS>(u32Time);
    e.bAisAlarmActive = FALSE;
    e.bAisAlarmCleared = FALSE;
    return AIS_OK;
}

ERRORCODE ais_DecodeVDM(AISPOOL* pPool, U32* pTotal, U32* pNum, char* pSentence, U32* pTime,
                        U32 u32Source) {
    // One decoder for the unit; its reassembly state lives as long as the
    // program and is guarded by the caller's RES_AIS_DATA.
    static AISManager s_manager;
    if (pPool == nullptr || pSentence == nullptr) return AIS_ERR_NULL;

    ais_manager::aisDataVDM vdm;
    unsigned total = 0, number = 0;
    const ERRORCODE r = s_manager.ais_DecodeSentence(pSentence, total, number, vdm, u32Source);
    if (pTotal != nullptr) *pTotal = total;
    if (pNum != nullptr) *pNum = number;
    if (r != AIS_OK) return r;
    if (!vdm.message || total != number) return AIS_OK;

    aisTargetINFO info{};
    info.NavStatus = NAV_STATUS_NOT_DEFINED;
    info.PosAccuracy = LOWER_TEN_METERS;
    const ERRORCODE decoded = AISManager::DecodeData(vdm.message.get(), info);
    // Only a type the reader never makes fails here; such a record must not
    // become a pool entry without a target.
    if (decoded != AIS_OK) return decoded;
    info.validTarget = TRUE;
    const U32 now = pTime != nullptr ? *pTime : 0;

    // Each MMSI occurs once, in ascending order: the entry with this one, if
    // any, is where a search by halves ends.
    for (UINT i = lower_bound_mmsi(*pPool, info.MMSI);
         i < pPool->NumOfTargets && pPool->TargetStruct[i].aisInfo.MMSI == info.MMSI; ++i) {
        ais_DeviceInfo& e = pPool->TargetStruct[i];
        if (e.aisInfo.validityFlag[MMSI_FLAG_INDEX]) {
            // A merge that found nothing valid is no failure of the sentence.
            AISManager::UpdateData(vdm.message->type, vdm.message->partNumber, info, e.aisInfo);
            e.ReceiveLastTime = static_cast<UT_TIMEOFS>(now);
            return decoded;
        }
    }
    return ais_InsertTarget(pPool, &info, now);
}

ERRORCODE ais_MsgCheck(char* pSentence, ais_manager::enCode_ais* pCode) {
    const ERRORCODE r = AISManager::ais_MsgCheck(pSentence, pCode);
    if (r != AIS_ERR_CHECKSUM) return r;
    // A mismatch is checked once more with each '?' of the payload read as
    // '<', in place.
    char* payload = nullptr;
    if (AISManager::ais_GetEncaplsulatedString(pSentence, payload) != AIS_OK) return r;
    bool replaced = false;
    for (char* c = payload; *c != '\0' && *c != ',' && *c != '\n'; ++c) {
        if (*c == '?') {
            *c = '<';
            replaced = true;
        }
    }
    if (!replaced) return r;
    const ERRORCODE again = AISManager::ais_MsgCheck(pSentence, pCode);
    return again == AIS_OK || again == AIS_ERR_NO_CHECKSUM ? AIS_OK : again;
}
