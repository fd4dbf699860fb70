// Helpers of the NMEA tests: sentences and binary frames (nmea_frames.h),
// fresh source slots, reading the keys the parsers write and the mails they
// send to the unit link.
#pragma once

#include "nmea/task/t_nmea.h"
#include "nmea/task/t_nmea_internal.h"
#include "nmea_frames.h"

#include "support/wait.h"

#include "core/runtime/h_database.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ntest {

// Parses one sentence text (without '$') on a source, as the framing does.
inline void parse(const std::string& text, NMEA_PORT_INFO* p) {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    T_NMEA_vParseSentence(copy.data(), p);
}

// A freshly initialised source slot.
inline NMEA_PORT_INFO* fresh(GPS_SOURCE_ID id) {
    return T_NMEA_pInitPortInfo(id);
}

inline bool has(FOURCHARID k) {
    DB_DATA_TYPE v;
    return H_DATABASE_bFetch(k, &v, nullptr, nullptr) == TRUE;
}
inline U32 u32(FOURCHARID k) {
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(k, &v, nullptr, nullptr);
    return v;
}
inline S32 s32(FOURCHARID k) {
    S32 v = -123456789;
    H_DATABASE_bFetchS32(k, &v, nullptr, nullptr);
    return v;
}
inline F32 f32(FOURCHARID k) {
    F32 v = -999.0f;
    H_DATABASE_bFetchFloat(k, &v, nullptr, nullptr);
    return v;
}
// Forgets a key's value, so a test sees whether it is written again.
inline void forget(FOURCHARID k) {
    H_DATABASE_vDeleteEntry(k);
}

// Forgets what earlier sources wrote (with their priority and time-out), so
// a test starts as if no source had spoken yet.
inline void forget_source_keys() {
    for (const char* k : {"ILAT", "ILON", "IPFI", "CGPS", "ISOG", "IHDG", "IDTM", "ITME", "IEPE",
                          "IMGV", "IHDP", "ISAN", "IALT", "IGSM"})
        forget(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
}

struct GatewayMail {
    GATEWAY_DATA_IDS kind;
    U32 source;
    std::vector<unsigned char> payload;
};
// Takes every mail waiting for the unit link.
std::vector<GatewayMail> gateway_mails();

// What the unit sent on serial port 0 since the last call: a thread drains
// the port's transmit queue as the serial task would.
std::string port0_sent();
void drain_port0(); // the thread's loop, started by main

using support::eventually;

} // namespace ntest
