// The autopilot link's payload descriptors. Member lists follow the records'
// declaration order; in memory each member sits at its natural alignment,
// which is what the standard operations expect.
#include "autopilot/link/u_quillon_msg.h"

#include "autopilot/link/u_qlcrypt.h"

namespace {

using DT = const G_DATA_TYPE*;

constexpr G_DATA_TYPE record(const char* name, int size, DT const* members) {
    return {name, G_DF_STRUCT,           G_DU_NONE, 1,      nullptr, nullptr, size,
            4,    DATATYPE_STANDARD_OPS, nullptr,   members};
}

constexpr G_DATA_TYPE array_of(const char* name, G_DATA_FORMAT format, int size,
                               DT const* members) {
    return {name,    format, G_DU_NONE, 0, nullptr, nullptr, size, 4, DATATYPE_STANDARD_OPS,
            nullptr, members};
}

#define U32_ &DT_UNSIGNED32
#define S32_ &DT_SIGNED32
#define U16_ &DT_UNSIGNED16
#define U8_ &DT_UNSIGNED8

DT const kU16[] = {U16_, nullptr};
DT const kU8[] = {U8_, nullptr};
DT const kS32[] = {S32_, nullptr};
DT const kRegister[] = {U32_, U32_, nullptr};
DT const kWaypoint[] = {
    U32_,   &DT_QUILN_U_WAYPOINT_NAME, U32_, U16_, U8_, U8_, S32_, S32_, U32_, U32_, S32_, S32_,
    nullptr};
// The origin of a path and the first point of a recording are described as
// unsigned; their four bytes are the same.
DT const kLorpath[] = {U32_,   &DT_QUILN_U_LORPATH_NAME,
                       U32_,   U32_,
                       U32_,   U16_,
                       U8_,    U8_,
                       U16_,   U16_,
                       U32_,   U32_,
                       U32_,   U32_,
                       U32_,   U32_,
                       U32_,   &DT_QUILN_U_COORDINATE_LIST,
                       nullptr};
DT const kLorpathEnv[] = {&uDT_QUILN_U_LORPATH, nullptr};
DT const kLorpathHdr[] = {U32_, &DT_QUILN_U_LORPATH_NAME, U32_, U32_, U32_, U32_, U32_, nullptr};
DT const kRouteList[] = {&DT_QUILN_U_WAYPOINT, nullptr};
DT const kRoute[] = {U32_, &DT_QUILN_U_ROUTE_NAME, U32_,   U32_, U32_, U32_, U32_, S32_, S32_, U32_,
                     U32_, &DT_QUILN_U_ROUTE_LIST, nullptr};
DT const kQuery[] = {U16_, U8_, U8_, S32_, S32_, nullptr};
DT const kQueryData[] = {
    &DT_QUILN_U_QUERY_NAME, U32_, U32_, U32_, U32_, U16_, U16_, U16_, U8_, U8_, nullptr};
DT const kQueryList[] = {&DT_QUILN_U_QUERY_DATA, nullptr};
DT const kStatus[] = {U8_, U8_, U8_, U8_, U8_, U16_, nullptr};
DT const kOpStatus[] = {U32_, S32_, S32_, U32_, U32_, U32_, U32_, nullptr};
DT const kThreeU32[] = {U32_, U32_, U32_, nullptr};
DT const kCommandEnv[] = {&uDT_QUILLON_COMMAND, nullptr};
DT const kDbConfig[] = {U32_, U32_, nullptr};
DT const kItemList[] = {&DT_QUILLON_DBCONFIG, nullptr};
DT const kCfgList[] = {U32_, U32_, &DT_QUILLON_CONFIG_ITEMLIST, nullptr};
DT const kSwUpd[] = {U8_, U8_, U16_, nullptr};
DT const kScreenshot[] = {U32_, U32_, &DT_ARRAY_U8, nullptr};
DT const kNameChange[] = {U32_, U32_, &DT_QUILN_U_LORPATH_NAME, nullptr};

constexpr int kNameBytes = QUILLON_NAME_UNITS * 2;

} // namespace

const G_DATA_TYPE DT_QUILLON_REGISTER =
    record("DT_QUILLON_REGISTER", sizeof(GMSG_QUILLON_REGISTER), kRegister);
const G_DATA_TYPE DT_QUILN_U_WAYPOINT_NAME =
    array_of("DT_QUILN_U_WAYPOINT_NAME", G_DF_FIXED_ARRAY, kNameBytes, kU16);
const G_DATA_TYPE DT_QUILN_U_WAYPOINT =
    record("DT_QUILN_U_WAYPOINT", sizeof(GMSG_QUILN_U_WAYPOINT), kWaypoint);
const G_DATA_TYPE DT_QUILN_U_LORPATH_NAME =
    array_of("DT_QUILN_U_LORPATH_NAME", G_DF_FIXED_ARRAY, kNameBytes, kU16);
const G_DATA_TYPE DT_QUILN_U_COORDINATE_LIST =
    array_of("DT_QUILN_U_COORDINATE_LIST", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), kS32);
const G_DATA_TYPE DT_QUILN_U_LORPATH_HDR =
    record("DT_QUILN_U_LORPATH_HDR", sizeof(GMSG_QUILN_U_LORPATH_HDR), kLorpathHdr);
const G_DATA_TYPE uDT_QUILN_U_LORPATH =
    record("uDT_QUILN_U_LORPATH", sizeof(GMSG_QUILN_U_LORPATH), kLorpath);
const G_DATA_TYPE DT_QUILN_U_LORPATH = U_QLCRYPT_tEnvelopeType("DT_QUILN_U_LORPATH", kLorpathEnv);
const G_DATA_TYPE DT_QUILN_U_ROUTE_NAME =
    array_of("DT_QUILN_U_ROUTE_NAME", G_DF_FIXED_ARRAY, QUILLON_ROUTE_NAME_UNITS * 2, kU16);
const G_DATA_TYPE DT_QUILN_U_ROUTE_LIST =
    array_of("DT_QUILN_U_ROUTE_LIST", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), kRouteList);
const G_DATA_TYPE DT_QUILN_U_ROUTE = record("DT_QUILN_U_ROUTE", sizeof(GMSG_QUILN_U_ROUTE), kRoute);
const G_DATA_TYPE DT_QUILLON_QUERY = record("DT_QUILLON_QUERY", sizeof(GMSG_QUILLON_QUERY), kQuery);
const G_DATA_TYPE DT_QUILN_U_QUERY_NAME =
    array_of("DT_QUILN_U_QUERY_NAME", G_DF_FIXED_ARRAY, kNameBytes, kU16);
const G_DATA_TYPE DT_QUILN_U_QUERY_DATA =
    record("DT_QUILN_U_QUERY_DATA", sizeof(QUERY_LIST_DATA), kQueryData);
const G_DATA_TYPE DT_QUILN_U_QUERY_LIST =
    array_of("DT_QUILN_U_QUERY_LIST", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), kQueryList);
const G_DATA_TYPE DT_QUILLON_STATUS =
    record("DT_QUILLON_STATUS", sizeof(GMSG_QUILLON_STATUS), kStatus);
const G_DATA_TYPE DT_QUILLON_OPSTATUS =
    record("DT_QUILLON_OPSTATUS", sizeof(GMSG_QUILLON_OPSTATUS), kOpStatus);
const G_DATA_TYPE uDT_QUILLON_COMMAND =
    record("uDT_QUILLON_COMMAND", sizeof(MSG_QUILLON_CMD), kThreeU32);
const G_DATA_TYPE DT_QUILLON_COMMAND = U_QLCRYPT_tEnvelopeType("DT_QUILLON_COMMAND", kCommandEnv);
const G_DATA_TYPE DT_QUILLON_CFGITEM =
    record("DT_QUILLON_CFGITEM", sizeof(GMSG_QUILLON_CFGITEM), kThreeU32);
const G_DATA_TYPE DT_QUILLON_DBCONFIG =
    record("DT_QUILLON_DBCONFIG", sizeof(GMSG_QUILLON_DBCONFIG), kDbConfig);
const G_DATA_TYPE DT_QUILLON_CONFIG_ITEMLIST =
    array_of("DT_QUILLON_CONFIG_ITEMLIST", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), kItemList);
const G_DATA_TYPE DT_QUILLON_CFGLIST =
    record("DT_QUILLON_CFGLIST", sizeof(GMSG_QUILLON_CFGLIST), kCfgList);
const G_DATA_TYPE DT_QUILLON_SWUPD = record("DT_QUILLON_SWUPD", sizeof(GMSG_QUILLON_SWUPD), kSwUpd);
const G_DATA_TYPE DT_ARRAY_U8 =
    array_of("DT_ARRAY_U8", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), kU8);
const G_DATA_TYPE DT_QUILLON_SCREENSHOT =
    record("DT_QUILLON_SCREENSHOT", sizeof(GMSG_QUILLON_SCREENSHOT), kScreenshot);
const G_DATA_TYPE DT_QUILLON_AUTH = {
    "DT_QUILLON_AUTH",     G_DF_OPAQUE, G_DU_NONE, 0, nullptr, nullptr, QLCRYPT_AUTH_SIZE, 4,
    DATATYPE_STANDARD_OPS, nullptr,     nullptr};
const G_DATA_TYPE DT_QUILN_U_NAME_CHANGE =
    record("DT_QUILN_U_NAME_CHANGE", sizeof(GMSG_QUILN_U_NAME_CHANGE), kNameChange);

namespace {

// Rounded as the autopilot reads it: + 0.5 and cut, its low 16 bits.
U32 rounded(double v) {
    if (!(v > 0)) return 0;
    if (v >= 65535.5) return 0xFFFF;
    return static_cast<U32>(v + 0.5) & 0xFFFF;
}

} // namespace

U32 U_QUILLON_u32StatusWord(BOOLEAN bDepthValid, double dDepthFeet, BOOLEAN bTempValid,
                            double dTempFahrenheit) {
    constexpr U32 kDepthNone = 0xFFF, kDepthMax = 0xFFE, kTempNone = 0x7F, kTempMax = 126;
    U32 word = 0x80000000u;
    if (bDepthValid) {
        const U32 ft = rounded(dDepthFeet);
        word |= ft > kDepthMax ? kDepthMax : ft;
    } else {
        word |= kDepthNone;
    }
    if (bTempValid) {
        const U32 f = rounded(dTempFahrenheit);
        word |= (f > kTempMax ? kTempMax : f) << 16;
    } else {
        word |= kTempNone << 16;
    }
    return word;
}
