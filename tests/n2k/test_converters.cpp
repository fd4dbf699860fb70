// Values in the user's display units and their unit texts, checked against
// the exact factors of the conversion (1 mile = 1.609344 km, 1 knot =
// 1.852 km/h, 1 ft = 0.3048 m, 1 fathom = 1.8288 m, 1 psi = 6.894757 kPa,
// 1 inHg = 33.8639 hPa, 1 US gallon = 3.785412 L).
#include "n2k_fixture.h"

#include "n2k/CNMEA2kData.h"

#include "lang/n2k.h"
#include "lang/units.h"

#include <cstring>
#include <string>

namespace {

struct Key {
    FOURCHARID key;
    U32 value;
};

void store(const Key& k) {
    if (k.key) H_DATABASE_bUpdateValueU32(k.key, k.value, P_NORMAL);
}

} // namespace

class ConverterTest : public N2kTest {
  protected:
    void SetUp() override {
        N2kTest::SetUp();
        data = CNMEA2kData::pGetInstance();
        data->vInitiaze();
    }
    CNMEA2kData* data = nullptr;

    std::string unit(U32 item) {
        char out[N2K_UNIT_TEXT] = "(untouched)";
        data->bGetUnit(item, out);
        return out;
    }
};

TEST_F(ConverterTest, ValuesInDisplayUnits) {
    struct Case {
        U32 item;
        U32 quantity; // D_UNKNOWN: no unit change
        U32 unit;
        Key setting;
        F32 in;
        double expected;
        double tolerance;
        const char* text;
    };
    const Case cases[] = {
        {DI_SPEED_THROUGH_WATER, D_SPEED, U_MPH, {}, 100, 100 / 1.609344, 0.02, "mph"},
        {DI_SPEED_THROUGH_WATER, D_SPEED, U_MPH, {}, 100, 62.150407, 1e-4, "mph"},
        {DI_SPEED_THROUGH_WATER, D_SPEED, U_KNOTS, {}, 100, 100 / 1.852, 1e-3, "kts"},
        {DI_SPEED_THROUGH_WATER, D_SPEED, U_KPH, {}, 100, 100, 0, "kph"},
        {DI_SEA_TEMPERATURE,
         D_TEMPERATURE,
         U_FAHRENHEIT,
         {},
         20,
         68.0000014,
         1e-5,
         lang::Degrees_F[0]},
        {DI_DEPTH, D_DEPTH, U_FEET, {}, 10, 10 / 0.3048, 1e-3, "ft"},
        {DI_DEPTH, D_DEPTH, U_FATHOMS, {}, 10, 10 / 1.8288, 1e-4, "Fathoms"},
        {DI_DEPTH, D_DEPTH, U_METRES, {}, 10, 10, 0, "m"},
        {DI_BAROMETRIC_PRESSURE,
         D_UNKNOWN,
         0,
         {FCID("SUPN"), U_PSI},
         1013,
         1013 / 33.8639,
         1e-3,
         "In.Hg"},
        {DI_BAROMETRIC_PRESSURE,
         D_UNKNOWN,
         0,
         {FCID("SUPN"), U_PSI},
         1013,
         29.91389,
         1e-4,
         "In.Hg"},
        {DI_BAROMETRIC_PRESSURE, D_UNKNOWN, 0, {FCID("SUPN"), U_KPA}, 1013, 1013, 0, "hPa"},
        {DI_ENGINE0_OIL_PRESSURE,
         D_UNKNOWN,
         0,
         {FCID("SUPN"), U_PSI},
         100,
         100 / 6.894757,
         0.01,
         "PSI"},
        {DI_ENGINE0_OIL_PRESSURE, D_UNKNOWN, 0, {FCID("SUPN"), U_KPA}, 100, 100, 0, "kpa"},
        {DI_FUEL_RATE_GAL_PER_HR,
         D_UNKNOWN,
         0,
         {FCID("SUFR"), U_USGALLONS},
         10,
         10 / 3.785412,
         0.01,
         "Gal/hr"},
        {DI_FUEL_RATE_GAL_PER_HR, D_UNKNOWN, 0, {FCID("SUFR"), U_LITRES}, 10, 10, 0, "L/hr"},
        {DI_TANK_FUEL0_LEVEL, D_UNKNOWN, 0, {}, 0.5f, 50, 1e-6, "%"},
        {DI_TANK_FUEL0_LEVEL, D_UNKNOWN, 0, {}, 1.2f, 100, 0, "%"},
        {DI_HEADING_TRUE,
         D_UNKNOWN,
         0,
         {FCID("SUHD"), U_DEG_TRUE},
         370,
         370,
         0,
         lang::Mid_Degree_T[0]},
        {DI_ENGINE0_RPM, D_UNKNOWN, 0, {}, 3100, 3100, 0, "RPM "},
        {DI_PITCH, D_UNKNOWN, 0, {}, -4.5f, -4.5, 0, lang::Degrees[0]},
    };
    for (const Case& c : cases) {
        data->vInitiaze(); // the catalogue's units again
        if (c.quantity != D_UNKNOWN) data->vHandleUnitChanged(c.quantity, c.unit);
        store(c.setting);
        DB_DATA_TYPE v{};
        v.fVal = c.in;
        ASSERT_TRUE(data->bGetValue(c.item, &v)) << c.item;
        EXPECT_NEAR(c.expected, v.fVal,
                    c.tolerance == 0 ? 1e-6 : c.tolerance * std::abs(c.expected) + 1e-6)
            << "item " << c.item << " in " << c.in;
        EXPECT_EQ(std::string(c.text), unit(c.item)) << c.item;
    }
}

TEST_F(ConverterTest, MagneticHeadingsTakeTheVariation) {
    struct Case {
        F32 in;
        F32 variation;
        F32 out;
    };
    const Case cases[] = {{10, 15, 355}, {10, 400, 10}, {359.95f, 0, 0}, {3e38f, 0, -1}};
    H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_MAGNETIC, P_NORMAL);
    for (const Case& c : cases) {
        H_DATABASE_bUpdateValueFloat(FCID("IMGV"), c.variation, P_NORMAL);
        F32 v = c.in;
        ASSERT_TRUE(data->bGetValue(DI_HEADING_TRUE, &v));
        if (c.out >= 0)
            EXPECT_NEAR(c.out, v, 1e-3) << c.in;
        else
            EXPECT_TRUE(v >= 0 && v < 360) << v;
    }
    EXPECT_EQ(lang::Mid_Degree_M[0], unit(DI_HEADING_TRUE));
}

TEST_F(ConverterTest, LocalTimeUnitText) {
    struct Case {
        U32 utc;
        S32 zoneMinutes;
        BOOLEAN dst;
        U32 format;
        const char* text;
    };
    const Case cases[] = {
        {23 * 3600 + 1800, -300, TRUE, 3, "PM"}, // 19:30
        {1 * 3600, -300, FALSE, 3, "PM"},        // 20:00 the day before
        {9 * 3600, 0, FALSE, 3, "AM"},
        {9 * 3600, 0, FALSE, 4, "24 hr"},
        {0, 0, FALSE, 3, "AM/PM"}, // no time known
    };
    for (const Case& c : cases) {
        H_DATABASE_bUpdateValueU32(FCID("IDTM"), c.utc, P_NORMAL);
        H_DATABASE_bUpdateValueS32(FCID("SLTZ"), c.zoneMinutes, P_NORMAL);
        H_DATABASE_bUpdateValueBoolean(FCID("SDST"), c.dst, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("SITF"), c.format, P_NORMAL);
        EXPECT_EQ(c.text, unit(DI_CURRENT_LOCAL_TIME)) << c.utc;
    }
    EXPECT_EQ("hr:min", unit(DI_ENGINE_HOURS));
}

TEST_F(ConverterTest, NoValueAndUncataloguedItems) {
    DB_DATA_TYPE v{};
    v.RawData = N2K_NO_VALUE;
    EXPECT_FALSE(data->bGetValue(DI_DEPTH, &v));
    EXPECT_EQ(N2K_NO_VALUE, v.u32Val);
    v.fVal = 1;
    EXPECT_FALSE(data->bGetValue(DI_DEPTH2, &v));
    char out[N2K_UNIT_TEXT] = "x";
    EXPECT_FALSE(data->bGetUnit(DI_DEPTH2, out));
    EXPECT_EQ(lang::Mid_Degree_sec[0], unit(DI_RATE_OF_TURN));
}
