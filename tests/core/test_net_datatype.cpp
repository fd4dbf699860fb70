// Type descriptors: wire bytes, round trips, hostile input, versions, units.
#include "core/runtime/database_msg.h"
#include "core/runtime/datatype.h"
#include "core/runtime/gmsg_info.h"
#include "core/runtime/h_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<U8>;

Bytes serialize(void* value, const G_DATA_TYPE* t) {
    void* out = nullptr;
    int remaining = 0, size = 0;
    int r = t->pfSerialize(value, &out, &remaining, &size, t);
    EXPECT_GE(r, 0) << t->pTypeId;
    Bytes b;
    if (r >= 0) b.assign(static_cast<U8*>(out), static_cast<U8*>(out) + r);
    H_MEMORY_vFree(out);
    return b;
}

// Deserializes into a new value; returns the operation's result.
int deserialize(const Bytes& in, const G_DATA_TYPE* t, void** value) {
    *value = nullptr;
    int remaining = static_cast<int>(in.size()), size = 0;
    return t->pfDeserialize(value, const_cast<U8*>(in.data()), &remaining, &size, t);
}

TEST(NetDatatype, GmsgStatusGoldenBytes) {
    GMSG_STATUS s = {3, 0x30001, 5};
    const Bytes expected = {0x01, 0, 0,    0, 0x03, 0, 0, 0, 0x01, 0,
                            0x03, 0, 0x05, 0, 0,    0, 0, 0, 0,    0};
    EXPECT_EQ(serialize(&s, &DT_GMSG_STATUS), expected);
    void* back = nullptr;
    ASSERT_EQ(deserialize(expected, &DT_GMSG_STATUS, &back), 20);
    EXPECT_EQ(std::memcmp(back, &s, sizeof(s)), 0);
    DT_GMSG_STATUS.pfDeallocate(back, TRUE, &DT_GMSG_STATUS);
}

TEST(NetDatatype, DatabaseFetchGoldenBytesAndNullString) {
    GMSG_DATABASE_FETCH f = {const_cast<char*>("ABCD")};
    const Bytes abcd = {0x01, 0, 0, 0, 0x21, 0x43, 0x65, 0x87, 'A', 'B', 'C', 'D', 0};
    EXPECT_EQ(serialize(&f, &D_GMSG_DATABASE_FETCH), abcd);
    void* back = nullptr;
    ASSERT_EQ(deserialize(abcd, &D_GMSG_DATABASE_FETCH, &back), 13);
    EXPECT_STREQ(static_cast<GMSG_DATABASE_FETCH*>(back)->pDataId, "ABCD");
    D_GMSG_DATABASE_FETCH.pfDeallocate(back, TRUE, &D_GMSG_DATABASE_FETCH);

    GMSG_DATABASE_FETCH none = {nullptr};
    const Bytes null_form = {0x01, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(serialize(&none, &D_GMSG_DATABASE_FETCH), null_form);
    ASSERT_EQ(deserialize(null_form, &D_GMSG_DATABASE_FETCH, &back), 8);
    EXPECT_EQ(static_cast<GMSG_DATABASE_FETCH*>(back)->pDataId, nullptr);
    D_GMSG_DATABASE_FETCH.pfDeallocate(back, TRUE, &D_GMSG_DATABASE_FETCH);

    GMSG_DATABASE_FETCH empty = {const_cast<char*>("")};
    EXPECT_EQ(serialize(&empty, &D_GMSG_DATABASE_FETCH),
              (Bytes{1, 0, 0, 0, 0x21, 0x43, 0x65, 0x87, 0}));
}

TEST(NetDatatype, DatabaseNotificationValue) {
    U32 value = 0xCAFE;
    void* bytes = nullptr;
    int remaining = 0, size = 0;
    ASSERT_EQ(DT_UNSIGNED32.pfSerialize(&value, &bytes, &remaining, &size, &DT_UNSIGNED32), 4);
    GMSG_DATABASE_NEW_DATA note = {const_cast<char*>("SPAL"), 1, {4, bytes}};
    void* got = nullptr;
    ASSERT_TRUE(DATABASE_bGetNewData(&note, &got, &DT_UNSIGNED32));
    EXPECT_EQ(*static_cast<U32*>(got), 0xCAFEu);
    EXPECT_TRUE(DATABASE_bFreeNewData(&note, got, &DT_UNSIGNED32));
    note.Buffer.nSize = 0;
    EXPECT_FALSE(DATABASE_bGetNewData(&note, &got, &DT_UNSIGNED32));
    EXPECT_EQ(got, nullptr);
    note.Buffer.nSize = 2; // shorter than the value
    EXPECT_FALSE(DATABASE_bGetNewData(&note, &got, &DT_UNSIGNED32));
    H_MEMORY_vFree(bytes);
}

// A structure that exercises every container format.
struct Inner {
    U16 a;
    U64 b;
};
const G_DATA_TYPE* const kInnerMembers[] = {&DT_UNSIGNED16, &DT_UNSIGNED64, nullptr};
const G_DATA_TYPE kInner = {
    "Inner", G_DF_STRUCT,  G_DU_NONE, 1, nullptr, nullptr, sizeof(Inner), 4, DATATYPE_STANDARD_OPS,
    nullptr, kInnerMembers};
const G_DATA_TYPE* const kDynMembers[] = {&kInner, nullptr};
const G_DATA_TYPE kDyn = {
    "Dyn", G_DF_DYNAMIC_ARRAY,    G_DU_NONE, 0,          nullptr, nullptr, sizeof(DYNAMIC_ARRAY),
    4,     DATATYPE_STANDARD_OPS, nullptr,   kDynMembers};
const G_DATA_TYPE kSkip = {"Skip", G_DF_EXCLUDED,         G_DU_NONE, 0,      nullptr, nullptr, 4,
                           4,      DATATYPE_STANDARD_OPS, nullptr,   nullptr};
const G_DATA_TYPE* const kFixedMembers[] = {&DT_SIGNED16, nullptr};
const G_DATA_TYPE kFixed3 = {
    "Fixed3", G_DF_FIXED_ARRAY, G_DU_NONE, 0, nullptr, nullptr, 6, 4, DATATYPE_STANDARD_OPS,
    nullptr,  kFixedMembers};
const G_DATA_TYPE* const kListMembers[] = {&DT_PTR_TO_STRING, nullptr};
const G_DATA_TYPE kList = {
    "List", G_DF_NULL_TERM_PTR_ARRAY, G_DU_NONE, 0,           nullptr, nullptr, sizeof(void*),
    4,      DATATYPE_STANDARD_OPS,    nullptr,   kListMembers};

struct Outer {
    U8 flag;
    DYNAMIC_ARRAY items;
    U32 skipped;
    S16 fixed[3];
    C_BUFFER buf;
    char** names;
    double d;
};
const G_DATA_TYPE* const kOuterMembers[] = {&DT_BOOLEAN, &kDyn,  &kSkip,     &kFixed3,
                                            &DT_BUFFER,  &kList, &DT_DOUBLE, nullptr};
const G_DATA_TYPE kOuter = {
    "Outer", G_DF_STRUCT,  G_DU_NONE, 1, nullptr, nullptr, sizeof(Outer), 4, DATATYPE_STANDARD_OPS,
    nullptr, kOuterMembers};

TEST(NetDatatype, NestedRoundTripFollowsHostLayout) {
    Inner items[2] = {{7, 0x1122334455667788ull}, {9, 1}};
    U8 bytes[3] = {1, 2, 3};
    const char* names[] = {"x", "yz", nullptr};
    Outer o = {};
    o.flag = 1;
    o.items = {2, items};
    o.skipped = 0xDEADBEEF;
    o.fixed[0] = -1, o.fixed[1] = 2, o.fixed[2] = 3;
    o.buf = {3, bytes};
    o.names = const_cast<char**>(names);
    o.d = 2.5;
    Bytes wire = serialize(&o, &kOuter);
    // version, flag, count + 2 x (version, u16, u64), 3 x s16, size + 3, count + 2 pointers, double
    EXPECT_EQ(wire.size(), 4u + 1 + 4 + 2 * 14 + 6 + 7 + 4 + (4 + 2) + (4 + 3) + 8);
    void* back = nullptr;
    ASSERT_EQ(deserialize(wire, &kOuter, &back), static_cast<int>(wire.size()));
    auto* b = static_cast<Outer*>(back);
    EXPECT_EQ(b->flag, 1);
    ASSERT_EQ(b->items.nMembers, 2);
    EXPECT_EQ(static_cast<Inner*>(b->items.pData)[0].b, 0x1122334455667788ull);
    EXPECT_EQ(static_cast<Inner*>(b->items.pData)[1].a, 9);
    EXPECT_EQ(b->skipped, 0u); // excluded members never travel and come back zeroed
    EXPECT_EQ(b->fixed[0], -1);
    ASSERT_EQ(b->buf.nSize, 3);
    EXPECT_EQ(static_cast<U8*>(b->buf.pData)[2], 3);
    ASSERT_NE(b->names, nullptr);
    EXPECT_STREQ(b->names[1], "yz");
    EXPECT_EQ(b->names[2], nullptr);
    EXPECT_EQ(b->d, 2.5);
    kOuter.pfDeallocate(back, TRUE, &kOuter);
}

TEST(NetDatatype, EmptyDynamicArrayAndTooSmallBuffer) {
    DYNAMIC_ARRAY none = {0, nullptr};
    EXPECT_EQ(serialize(&none, &kDyn), (Bytes{0, 0, 0, 0}));
    void* back = nullptr;
    ASSERT_EQ(deserialize(Bytes{0, 0, 0, 0}, &kDyn, &back), 4);
    EXPECT_EQ(static_cast<DYNAMIC_ARRAY*>(back)->pData, nullptr);
    kDyn.pfDeallocate(back, TRUE, &kDyn);

    GMSG_STATUS s = {1, 2, 3};
    U8 dst[19];
    std::memset(dst, 0xAA, sizeof dst);
    void* at = dst;
    int remaining = 19, size = 0;
    EXPECT_EQ(DT_GMSG_STATUS.pfSerialize(&s, &at, &remaining, &size, &DT_GMSG_STATUS),
              DT_ERR_NO_ROOM);
    EXPECT_EQ(size, 0);
    for (U8 c : dst)
        EXPECT_EQ(c, 0xAA);
}

// Hostile and malformed inputs: each is refused with a negative code, and
// nothing is read beyond the bytes given (ASan checks the buffers are exact).
TEST(NetDatatype, HostileInputsAreRefused) {
    struct Case {
        const char* what;
        const G_DATA_TYPE* type;
        Bytes wire;
        int expected;
    };
    const std::vector<Case> cases = {
        {"truncated status", &DT_GMSG_STATUS, {1, 0, 0, 0, 3, 0, 0, 0, 1, 0}, DT_ERR_NO_ROOM},
        {"empty input", &DT_GMSG_STATUS, {}, DT_ERR_NO_ROOM},
        {"unknown version",
         &DT_GMSG_STATUS,
         {2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 3, 0, 5, 0, 0, 0, 0, 0, 0, 0},
         DT_ERR_VERSION},
        {"string without end",
         &D_GMSG_DATABASE_FETCH,
         {1, 0, 0, 0, 0x21, 0x43, 0x65, 0x87, 'A', 'B'},
         DT_ERR_NO_ROOM},
        {"pointer marker only",
         &D_GMSG_DATABASE_FETCH,
         {1, 0, 0, 0, 0x21, 0x43, 0x65, 0x87},
         DT_ERR_NO_ROOM},
        {"buffer size beyond data", &DT_BUFFER, {0xFF, 0xFF, 0x00, 0x00, 1, 2, 3}, DT_ERR_NO_ROOM},
        {"negative buffer size", &DT_BUFFER, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}, DT_ERR_NO_ROOM},
        {"array count beyond data", &kDyn, {0xFF, 0xFF, 0xFF, 0x0F, 1, 0, 0, 0}, DT_ERR_NO_ROOM},
        {"array count one too many",
         &kDyn,
         {2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 1, 2, 3, 4, 5, 6, 7, 8},
         DT_ERR_NO_ROOM},
        {"pointer list count beyond data",
         &kList,
         {0x00, 0x00, 0x10, 0x00, 0, 0, 0, 0},
         DT_ERR_NO_ROOM},
        {"update with short buffer",
         &D_GMSG_DATABASE_UPDATE,
         {1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 2},
         DT_ERR_NO_ROOM},
    };
    for (const auto& c : cases) {
        // An exact-size heap copy, so any read past it is caught.
        std::vector<U8>* exact = new std::vector<U8>(c.wire);
        void* value = nullptr;
        int remaining = static_cast<int>(exact->size()), size = 0;
        int r = c.type->pfDeserialize(&value, exact->empty() ? nullptr : exact->data(), &remaining,
                                      &size, c.type);
        EXPECT_EQ(r, c.expected) << c.what;
        EXPECT_EQ(value, nullptr) << c.what;
        delete exact;
    }
}

// A NULL element inside a pointer list would hide the elements behind it
// from the deallocator: it is dropped on reading.
TEST(NetDatatype, NullElementInPointerListIsDropped) {
    const Bytes wire = {3,    0,    0,    0,                  // three elements
                        0x21, 0x43, 0x65, 0x87, 'a', 0,       // "a"
                        0,    0,    0,    0,                  // NULL
                        0x21, 0x43, 0x65, 0x87, 'b', 'c', 0}; // "bc"
    void* value = nullptr;
    ASSERT_EQ(deserialize(wire, &kList, &value), static_cast<int>(wire.size()));
    char** names = *static_cast<char***>(value);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "bc");
    EXPECT_EQ(names[2], nullptr);
    kList.pfDeallocate(value, TRUE, &kList);
}

// Excluded elements take no wire bytes, so their count is bounded by the
// largest block rather than by the data.
TEST(NetDatatype, ZeroWidthElementsCannotClaimHugeArrays) {
    const G_DATA_TYPE* const members[] = {&kSkip, nullptr};
    const G_DATA_TYPE dyn = {"DynSkip",
                             G_DF_DYNAMIC_ARRAY,
                             G_DU_NONE,
                             0,
                             nullptr,
                             nullptr,
                             sizeof(DYNAMIC_ARRAY),
                             4,
                             DATATYPE_STANDARD_OPS,
                             nullptr,
                             members};
    void* value = nullptr;
    EXPECT_EQ(deserialize(Bytes{0xFF, 0xFF, 0xFF, 0x7F}, &dyn, &value), DT_ERR_ALLOC);
    EXPECT_EQ(value, nullptr);
}

// An older layout read through the version chain and its converter.
struct V1 {
    U16 speed;
};
struct V2 {
    U32 speed;
    U32 extra;
};
int convert_v1(void* pvNew, void* pvOld, const G_DATA_TYPE*, const G_DATA_TYPE*) {
    static_cast<V2*>(pvNew)->speed = static_cast<V1*>(pvOld)->speed * 10u;
    static_cast<V2*>(pvNew)->extra = 42;
    return 0;
}
const G_DATA_TYPE* const kV1Members[] = {&DT_UNSIGNED16, nullptr};
const G_DATA_TYPE kV1 = {
    "V1", G_DF_STRUCT,           G_DU_NONE, 1,         nullptr, convert_v1, sizeof(V1),
    4,    DATATYPE_STANDARD_OPS, nullptr,   kV1Members};
const G_DATA_TYPE* const kV2Members[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE kV2 = {
    "V2", G_DF_STRUCT,           G_DU_NONE, 2,         &kV1, nullptr, sizeof(V2),
    4,    DATATYPE_STANDARD_OPS, nullptr,   kV2Members};

TEST(NetDatatype, OlderVersionIsConverted) {
    void* value = nullptr;
    ASSERT_EQ(deserialize(Bytes{1, 0, 0, 0, 5, 0}, &kV2, &value), 6);
    EXPECT_EQ(static_cast<V2*>(value)->speed, 50u);
    EXPECT_EQ(static_cast<V2*>(value)->extra, 42u);
    kV2.pfDeallocate(value, TRUE, &kV2);
    EXPECT_EQ(deserialize(Bytes{3, 0, 0, 0, 5, 0}, &kV2, &value), DT_ERR_VERSION);
}

TEST(NetDatatype, CompatibilityAndAlignment) {
    EXPECT_TRUE(DATATYPE_bCompatibleTypes(&DT_DEPTH, &DT_FLOAT)); // units are not compared
    EXPECT_FALSE(DATATYPE_bCompatibleTypes(&DT_FLOAT, &DT_UNSIGNED32));
    EXPECT_TRUE(DATATYPE_bCompatibleTypes(&DT_GSOCKET_ADDRESS, &DT_GMSG_STATUS) == FALSE);
    EXPECT_FALSE(DATATYPE_bCompatibleTypes(&DT_DEFAULT, &DT_DEFAULT) == FALSE); // same descriptor
    EXPECT_EQ(DT_GMSG_STATUS.pfAlignment(ALIGN_STRUCT, &DT_GMSG_STATUS), 8);
    EXPECT_EQ(DT_GMSG_STATUS.pfAlignment(ALIGN_MEMORY, &DT_GMSG_STATUS), 4);
    EXPECT_EQ(DT_DEFAULT.pfAlignment(ALIGN_MEMORY, &DT_DEFAULT), DT_ERR_FORMAT);
    U32 v = 1;
    void* out = nullptr;
    int remaining = 0, size = 0;
    EXPECT_EQ(DT_DEFAULT.pfSerialize(&v, &out, &remaining, &size, &DT_DEFAULT), DT_ERR_FORMAT);
    EXPECT_EQ(DT_UNSIGNED32.pfXmlWrite(&v, nullptr, "x", &DT_UNSIGNED32), DT_ERR_XML_WRITE);
}

TEST(NetDatatype, UnitConversion) {
    EXPECT_NEAR(DATATYPE_dConvertUnitToUnit(212.0, G_DU_FAHRENHEIT, G_DU_CELSIUS), 100.0, 1e-4);
    EXPECT_NEAR(DATATYPE_dConvertDataToUnit(10.0, &DT_SPEED, G_DU_KNOTS), 19.4384, 1e-3);
    EXPECT_NEAR(DATATYPE_dConvertUnitToData(1.0, G_DU_NAUT_MILES, &DT_DISTANCE), 1852.0, 1e-9);
    EXPECT_EQ(DATATYPE_dConvertUnitToUnit(3.0, G_DU_METERS, G_DU_KNOTS), 0.0);
    EXPECT_STREQ(gDATATYPE_DataUnitString[G_DU_FAHRENHEIT], "DegreesFahrenheit");
    EXPECT_EQ(gDATATYPE_BaseDataUnit[G_DD_SPEED], G_DU_MPS);
}

} // namespace
