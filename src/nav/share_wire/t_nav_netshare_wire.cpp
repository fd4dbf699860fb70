// Waypoint sharing's payloads: the descriptors of the request and the
// slice for the GMSG serializer, and a slice's records decoded.
#include "nav/share_wire/t_nav_netshare_wire.h"

#include "navstore/codec/nav_codec.h"

namespace {
const G_DATA_TYPE* const DT_NAV_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32,
                                                              nullptr};
const G_DATA_TYPE* const DT_DYNAMIC_WAYPOINT_ARRAY_TYPE_MEMBER_LIST[] = {&DT_WAYPOINT_TYPE,
                                                                         nullptr};
const G_DATA_TYPE* const DT_DYNAMIC_WAYPOINT_ARRAY_SLICE_MEMBER_LIST[] = {
    &DT_SIGNED32, &DT_SIGNED32, &DT_SIGNED32, &DT_DYNAMIC_WAYPOINT_ARRAY_TYPE, nullptr};
} // namespace

const G_DATA_TYPE DT_NAV_REQUEST_DATA = {"DT_NAV_REQUEST_DATA",
                                         G_DF_STRUCT,
                                         G_DU_NONE,
                                         1,
                                         nullptr,
                                         nullptr,
                                         static_cast<int>(sizeof(NAVRequestDataType)),
                                         4,
                                         DATATYPE_STANDARD_OPS,
                                         nullptr,
                                         DT_NAV_REQUEST_DATA_MEMBER_LIST};
const G_DATA_TYPE DT_WAYPOINT_TYPE = {"DT_WAYPOINT_TYPE",
                                      G_DF_OPAQUE,
                                      G_DU_NONE,
                                      1,
                                      nullptr,
                                      nullptr,
                                      static_cast<int>(NAV_WAYPOINT_BYTES),
                                      4,
                                      DATATYPE_STANDARD_OPS,
                                      nullptr,
                                      nullptr};
const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_ARRAY_TYPE = {"DT_DYNAMIC_WAYPOINT_ARRAY_TYPE",
                                                    G_DF_DYNAMIC_ARRAY,
                                                    G_DU_NONE,
                                                    0,
                                                    nullptr,
                                                    nullptr,
                                                    static_cast<int>(sizeof(DYNAMIC_ARRAY)),
                                                    4,
                                                    DATATYPE_STANDARD_OPS,
                                                    nullptr,
                                                    DT_DYNAMIC_WAYPOINT_ARRAY_TYPE_MEMBER_LIST};
const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_ARRAY_SLICE = {
    "DT_DYNAMIC_WAYPOINT_ARRAY_SLICE",
    G_DF_STRUCT,
    G_DU_NONE,
    1,
    nullptr,
    nullptr,
    static_cast<int>(sizeof(DynamicWaypointArraySlice)),
    4,
    DATATYPE_STANDARD_OPS,
    nullptr,
    DT_DYNAMIC_WAYPOINT_ARRAY_SLICE_MEMBER_LIST};

std::vector<WAYPOINT> nav_share_slice_records(const DynamicWaypointArraySlice* pSlice) {
    const DYNAMIC_ARRAY& a = pSlice->dwtDynamicArray;
    const int n = a.pData != nullptr && a.nMembers > 0 ? a.nMembers : 0;
    std::vector<WAYPOINT> records(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        nav_get_slot(static_cast<const U8*>(a.pData) + static_cast<size_t>(i) * NAV_WAYPOINT_BYTES,
                     &records[static_cast<size_t>(i)], NavOrder::Little);
    return records;
}
