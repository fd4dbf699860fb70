// The catalogue, gauge scales, slot masks, the keyed table and the view
// framework's bookkeeping.
#include "n2k_fixture.h"

#include "n2k/CDataSource.h"
#include "n2k/CMap.h"
#include "n2k/CNMEA2kData.h"
#include "n2k/CViewMgr.h"
#include "n2k/gGaugeRange.h"

#include <set>

TEST(Catalogue, RowsAreDistinctDisplayableItemsWithTheirSlotMasks) {
    std::set<U32> seen;
    for (const DATA_SOURCE_PROPERTY& r : sNema2KDataProperty) {
        EXPECT_TRUE(seen.insert(r.DataId).second) << r.DataId;
        EXPECT_GE(r.DataId, 1u);
        EXPECT_LE(r.DataId, 332u);
        EXPECT_NE(nullptr, r.pName);
        const U64 m = r.u64C400TemplateViewMask;
        EXPECT_TRUE(m == 0x7FFFFCFF || m == 0x7FD8630F || m == 0x7FD8600F) << r.DataId;
        EXPECT_EQ(0u, m >> 31);
        EXPECT_LE(r.s32DefaultMin, r.s32DefaultMax) << r.DataId;
    }
    EXPECT_EQ(45u, seen.size());
    // A few rows as the views rely on them.
    struct Row {
        U32 index;
        DATA_ID id;
        DATA_TYPE type;
        S32 max;
        S32 min;
        U32 unit;
    };
    const Row rows[] = {{0, DI_SEA_TEMPERATURE, D_TEMPERATURE, 140, -40, U_CELSIUS},
                        {7, DI_DEPTH, D_DEPTH, 0, 0, U_METRES},
                        {21, DI_BAROMETRIC_PRESSURE, D_PRESSURE, 1050, 950, U_HECTOPASCALS},
                        {26, DI_ENGINE0_RPM, D_UNKNOWN, 7000, 0, U_NONE},
                        {28, DI_FUEL_RATE_GAL_PER_HR, D_VOLUME, 800, 0, U_USGALLONS},
                        {44, DI_UTC_TIME, D_TIME, 0, 0, U_NONE}};
    for (const Row& r : rows) {
        const DATA_SOURCE_PROPERTY& p = sNema2KDataProperty[r.index];
        EXPECT_EQ(r.id, p.DataId);
        EXPECT_EQ(r.type, p.DataType);
        EXPECT_EQ(r.max, p.s32DefaultMax);
        EXPECT_EQ(r.min, p.s32DefaultMin);
        EXPECT_EQ(r.unit, p.UnitType);
    }
}

TEST(Catalogue, ViewShiftsAndWidths) {
    CNMEA2kData* d = CNMEA2kData::pGetInstance();
    struct Case {
        U32 view;
        bool known;
        U32 shift;
        U32 width;
    };
    const Case cases[] = {{67, true, 22, 0x1FF},
                          {68, true, 0, 0x3FF},
                          {69, true, 10, 0x3F},
                          {70, true, 16, 0x3F},
                          {71, false, 0, 0}};
    for (const Case& c : cases) {
        U32 shift = 99, width = 99;
        EXPECT_EQ(c.known, d->bGetViewShift(c.view, &shift) == TRUE) << c.view;
        d->bGetViewMask(c.view, &width);
        EXPECT_EQ(c.known ? c.shift : 99, shift);
        EXPECT_EQ(c.known ? c.width : 99, width);
    }
}

TEST(GaugeRange, TheTableAndItsLookUp) {
    struct Case {
        U32 item;
        U32 unit;
        bool found;
        S32 min;
        S32 max;
    };
    const Case cases[] = {
        {DI_SPEED_THROUGH_WATER, U_MPH, true, 0, 120},
        {DI_SPEED_OVER_GROUND_GPS_SPEED, U_KNOTS, true, 0, 100},
        {DI_TRUE_WIND_SPEED, U_MPH, true, 0, 60},
        {DI_AIR_TEMPERATURE_OUTSIDE, U_CELSIUS, true, -30, 50},
        {DI_BAROMETRIC_PRESSURE, U_PSI, true, 28, 32},
        {DI_ENGINE1_OIL_PRESSURE, U_KPA, true, 0, 500},
        {DI_FUEL_RATE_GAL_PER_HR1, U_USGALLONS, true, 0, 20},
        {DI_DEPTH, U_FEET, false, 7, 7},
        {DI_SPEED_THROUGH_WATER, U_FEET, false, 7, 7},
    };
    for (const Case& c : cases) {
        S32 lo = 7, hi = 7;
        EXPECT_EQ(c.found, bGetRange(c.item, c.unit, &lo, &hi) == TRUE) << c.item;
        EXPECT_EQ(c.min, lo) << c.item;
        EXPECT_EQ(c.max, hi) << c.item;
    }
}

TEST(GaugeRange, AUnitChangeRescalesOnlyItemsWithARow) {
    CNMEA2kData* d = CNMEA2kData::pGetInstance();
    d->vInitiaze();
    d->vHandleUnitChanged(D_SPEED, U_MPH);
    struct Case {
        U32 item;
        S32 min;
        S32 max;
    };
    const Case cases[] = {{DI_SPEED_THROUGH_WATER, 0, 120},
                          {DI_SPEED_OVER_GROUND_GPS_SPEED, 0, 120},
                          {DI_TRUE_WIND_SPEED, 0, 60},
                          {DI_APPARENT_WIND_SPEED, 0, 120}};
    for (const Case& c : cases) {
        S32 lo = 0, hi = 0;
        d->bGetMin(c.item, &lo);
        d->bGetMax(c.item, &hi);
        EXPECT_EQ(c.min, lo) << c.item;
        EXPECT_EQ(c.max, hi) << c.item;
    }
    d->vHandleUnitChanged(D_VOLUME, U_USGALLONS);
    S32 hi = 0;
    d->bGetMax(DI_FUEL_RATE_GAL_PER_HR1, &hi);
    EXPECT_EQ(20, hi);
    d->vHandleUnitChanged(D_DEPTH, U_FEET);
    d->bGetMax(DI_DEPTH, &hi);
    EXPECT_EQ(0, hi);
    d->vInitiaze();
}

TEST(KeyedTable, KeepsInsertionOrderAndOneNodePerKey) {
    map<unsigned int, int> m;
    m[40] = 1;
    m[3] = 2;
    m[40] = 3;
    m[332] = 4;
    m[333] = 9; // beyond the keys: not stored
    EXPECT_EQ(3u, m.size());
    std::vector<unsigned int> order;
    for (auto* n = m.begin(); n; n = n->pNext)
        order.push_back(n->first);
    EXPECT_EQ((std::vector<unsigned int>{40, 3, 332}), order);
    EXPECT_EQ(3, m[40]);
    EXPECT_EQ(nullptr, m.find(333));
}

class FrameworkTest : public N2kTest {};

TEST_F(FrameworkTest, SlotsTakeOnlyDisplayableItems) {
    CDataSource* s = new CDataSource;
    EXPECT_EQ(0u, s->m_u32SourceCnt); // zeroed by the allocator
    EXPECT_FALSE(s->SetSource(DI_NULL, 0));
    EXPECT_FALSE(s->SetSource(DI_MAX, 0));
    EXPECT_FALSE(s->SetSource(DI_DEPTH, 16));
    EXPECT_TRUE(s->SetSource(DI_DEPTH, 3));
    EXPECT_EQ(4u, s->m_u32SourceCnt);
    EXPECT_EQ(N2K_NO_VALUE, s->GetData(3)->u32Val);
    delete s;
}

TEST_F(FrameworkTest, OffsetsLoadFromTheSettings) {
    struct Case {
        F32 sot0;
        F32 sotp;
        F32 water;
    };
    const Case cases[] = {{1.5f, 0.5f, 0.5f}, {1.5f, 0, 1.5f}};
    for (const Case& c : cases) {
        H_DATABASE_bUpdateValueFloat(FCID("SOT0"), c.sot0, P_NORMAL);
        H_DATABASE_bUpdateValueFloat(FCID("SOTP"), c.sotp, P_NORMAL);
        CDataSource::Init();
        EXPECT_FLOAT_EQ(c.water, CDataSource::s_Offset[DI_SEA_TEMPERATURE]);
    }
    // SOD1 never stored: created as a depth item holding 0.
    DB_ATTRIBUTES a{};
    F32 v = 9;
    BOOLEAN valid = FALSE;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SOD1"), &v, &valid, &a));
    EXPECT_EQ(0, v);
    EXPECT_EQ(D_DEPTH, a.DataType);
    EXPECT_EQ(0, CDataSource::s_Offset[DI_DEPTH]);
}

TEST_F(FrameworkTest, ViewListAddAndRemove) {
    // Through CObject's allocator, which hands out zeroed objects.
    CViewMgr& m = *new CViewMgr;
    CView* a = reinterpret_cast<CView*>(0x10);
    CView* b = reinterpret_cast<CView*>(0x20);
    EXPECT_TRUE(m.AddDisplayView(a));
    EXPECT_TRUE(m.RemoveDisplayView(a));
    EXPECT_FALSE(m.RemoveDisplayView(a));
    EXPECT_EQ(0, m.m_cntDisplayView);
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE(m.AddDisplayView(b));
    EXPECT_FALSE(m.AddDisplayView(a));
    delete &m;
}
