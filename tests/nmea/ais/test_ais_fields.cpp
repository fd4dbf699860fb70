// The message reader's raw fields, their conversion into target fields with
// validity, the rate of turn, and the merge into a known target.
#include "ais_test.h"

#include "nmea/ais/AIS_Manager.h"
#include "nmea/ais/AISReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace aistest;

namespace {

AISMessagePtr read(const Bits& b) {
    const Armoured a = armour(b);
    return AISReader().ReadAISBlob(a.payload.c_str(), a.fill);
}

template <class T> const T& as(const AISMessagePtr& m) {
    return static_cast<const T&>(*m);
}

TEST(AisReader, RawFieldsComeBackAsTransmitted) {
    PosA a;
    a.mmsi = 366000123;
    a.rot = -20;
    a.lon = minutes(-122.5);
    a.lat = minutes(37.75);
    a.status = 7;
    AISMessagePtr m = read(msg(a));
    ASSERT_TRUE(m);
    const auto& r = as<AISClassAPositionReport>(m);
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.mmsi, 366000123);
    EXPECT_EQ(r.rot, 236) << "the 8-bit code is held unsigned";
    EXPECT_EQ(r.longitude, -73500000);
    EXPECT_EQ(r.latitude, 22650000);
    EXPECT_EQ(r.navigationStatus, 7);

    PosB b;
    b.mmsi = 211000001;
    b.sog = 567;
    b.heading = 259;
    b.second = 37;
    m = read(msg(b));
    ASSERT_TRUE(m);
    EXPECT_EQ(as<AISClassBPositionReport>(m).sog, 567);
    EXPECT_EQ(as<AISClassBPositionReport>(m).trueHeading, 259);
    EXPECT_EQ(as<AISClassBPositionReport>(m).timeStamp, 37);

    Aircraft9 c;
    c.mmsi = 111232511;
    c.alt = 1500;
    c.sog = 250;
    m = read(msg(c));
    ASSERT_TRUE(m);
    EXPECT_EQ(as<AISAircraftPositionReport>(m).altitude, 1500);
    EXPECT_EQ(as<AISAircraftPositionReport>(m).sog, 250);

    PosB e;
    e.type = 19;
    e.mmsi = 244000002;
    e.shiptype = 37;
    e.bow = 100;
    e.stern = 25;
    e.port = 10;
    e.starboard = 12;
    e.name = "SEA SPRITE";
    m = read(msg(e));
    ASSERT_TRUE(m);
    const auto& x = as<AISClassBExtendedPositionReport>(m);
    EXPECT_EQ(x.shipType, 37);
    EXPECT_EQ(x.dimension, (100 << 21) | (25 << 12) | (10 << 6) | 12);
    EXPECT_STREQ(x.text, "SEA SPRITE");

    Static24 s;
    s.mmsi = 244000003;
    s.part = 1;
    s.shiptype = 36;
    s.callsign = "PD1234";
    s.bow = 6;
    s.stern = 4;
    s.port = 1;
    s.starboard = 2;
    m = read(msg(s));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->partNumber, 1);
    EXPECT_EQ(as<AISClassBExtendedPositionReport>(m).shipType, 36);
    EXPECT_STREQ(as<AISClassBExtendedPositionReport>(m).text + AIS_TEXT_CALLSIGN, "PD1234");

    s.part = 0;
    s.name = "";
    m = read(msg(s));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->partNumber, 0);
    EXPECT_STREQ(as<AISClassBExtendedPositionReport>(m).text, "") << "padding only: no name";
}

TEST(AisReader, SixBitTextUsesTheWholeCharacterSet) {
    Static24 s;
    s.mmsi = 1;
    s.name = "AZ[\\]^_ !\"#-./09:?"; // both halves of the table
    const AISMessagePtr m = read(msg(s));
    ASSERT_TRUE(m);
    EXPECT_STREQ(as<AISClassBExtendedPositionReport>(m).text, s.name.c_str());
}

// What one decoded report leaves in a fresh target.
aisTargetINFO decoded(const std::vector<std::string>& sentences) {
    static AISPOOL pool;
    ais_InitStruct(&pool);
    for (const std::string& s : sentences)
        EXPECT_EQ(decode(pool, s, 1), AIS_OK);
    EXPECT_EQ(pool.NumOfTargets, 1u);
    return pool.TargetStruct[0].aisInfo;
}

template <class F> std::vector<std::string> with(F f, const std::function<void(F&)>& change) {
    change(f);
    return sentences(f);
}

TEST(AisFields, RawCodesBecomeUnitsOrNotAvailable) {
    const PosA a{.type = 1, .mmsi = 211000001};
    const PosB b{.type = 18, .mmsi = 211000002};
    const PosB b19{.type = 19, .mmsi = 211000003};
    const Aircraft9 c{.mmsi = 111211000};
    const Static5 s{.mmsi = 211000004};
    struct Case {
        const char* name;
        std::vector<std::string> sentence;
        int flag;
        bool valid;
        std::function<double(const aisTargetINFO&)> value;
        double expected;
    };
    auto sog = [](const aisTargetINFO& t) { return t.Sog; };
    auto cog = [](const aisTargetINFO& t) { return t.Cog; };
    auto lat = [](const aisTargetINFO& t) { return t.Latitude; };
    auto lon = [](const aisTargetINFO& t) { return t.Longitude; };
    auto hdg = [](const aisTargetINFO& t) { return double(t.TrueHeading); };
    auto sec = [](const aisTargetINFO& t) { return double(t.TimeStamp_UTCsec); };
    auto alt = [](const aisTargetINFO& t) { return double(t.Altitude); };
    auto type = [](const aisTargetINFO& t) { return double(t.ShipType); };
    auto bow = [](const aisTargetINFO& t) { return double(t.ShipDimension.DimBow_A); };
    auto date = [](const aisTargetINFO& t) { return double(t.Eta.Date); };
    auto time = [](const aisTargetINFO& t) { return double(t.Eta.Time); };
    auto draught = [](const aisTargetINFO& t) { return t.Draught; };
    auto imo = [](const aisTargetINFO& t) { return double(t.IMO); };
    auto status = [](const aisTargetINFO& t) { return double(t.NavStatus); };
    auto acc = [](const aisTargetINFO& t) { return double(t.PosAccuracy); };
    const Case cases[] = {
        {"sog 1023", with<PosA>(a, [](PosA& f) { f.sog = 1023; }), SOG_FLAG_INDEX, false, sog, 0},
        {"sog 1022 class A", with<PosA>(a, [](PosA& f) { f.sog = 1022; }), SOG_FLAG_INDEX, true,
         sog, 102.2},
        {"sog 1022 class B", with<PosB>(b, [](PosB& f) { f.sog = 1022; }), SOG_FLAG_INDEX, true,
         sog, 102.2},
        {"sog 1022 type 19", with<PosB>(b19, [](PosB& f) { f.sog = 1022; }), SOG_FLAG_INDEX, true,
         sog, 102.2},
        {"sog 1022 aircraft", with<Aircraft9>(c, [](Aircraft9& f) { f.sog = 1022; }),
         SOG_FLAG_INDEX, true, sog, 1022.0},
        {"sog 0", with<PosA>(a, [](PosA& f) { f.sog = 0; }), SOG_FLAG_INDEX, true, sog, 0.0},
        {"cog 3600", with<PosA>(a, [](PosA& f) { f.cog = 3600; }), COG_FLAG_INDEX, false, cog, 0},
        {"cog 3599", with<PosA>(a, [](PosA& f) { f.cog = 3599; }), COG_FLAG_INDEX, true, cog,
         359.9},
        {"cog aircraft", with<Aircraft9>(c, [](Aircraft9& f) { f.cog = 1234; }), COG_FLAG_INDEX,
         true, cog, 123.4},
        {"latitude 91", with<PosA>(a, [](PosA& f) { f.lat = kNoLat, f.lon = 0; }),
         SHIPPOS_FLAG_INDEX, false, lat, 0},
        {"longitude 181", with<PosA>(a, [](PosA& f) { f.lat = 0, f.lon = kNoLon; }),
         SHIPPOS_FLAG_INDEX, false, lon, 0},
        {"latitude 95", with<PosA>(a, [](PosA& f) { f.lat = minutes(95), f.lon = 0; }),
         SHIPPOS_FLAG_INDEX, false, lat, 95.0},
        {"south-west latitude", with<PosA>(a, [](PosA& f) { f.lat = -20250000, f.lon = -1; }),
         SHIPPOS_FLAG_INDEX, true, lat, -33.75},
        {"south-west longitude", with<PosA>(a, [](PosA& f) { f.lat = -1, f.lon = -107999999; }),
         SHIPPOS_FLAG_INDEX, true, lon, -179.9999983333333},
        {"class B position", with<PosB>(b, [](PosB& f) { f.lat = minutes(60.1), f.lon = 3; }),
         SHIPPOS_FLAG_INDEX, true, lat, 60.1},
        {"heading 511", with<PosA>(a, [](PosA& f) { f.heading = 511; }), TRUEHEAD_FLAG_INDEX, false,
         hdg, 0},
        {"heading 360", with<PosB>(b, [](PosB& f) { f.heading = 360; }), TRUEHEAD_FLAG_INDEX, false,
         hdg, 0},
        {"heading 359", with<PosB>(b, [](PosB& f) { f.heading = 359; }), TRUEHEAD_FLAG_INDEX, true,
         hdg, 359},
        {"second 59", with<PosA>(a, [](PosA& f) { f.second = 59; }), UTCSEC_FLAG_INDEX, true, sec,
         59},
        {"second 60", with<Aircraft9>(c, [](Aircraft9& f) { f.second = 60; }), UTCSEC_FLAG_INDEX,
         false, sec, 0},
        {"altitude 4094", with<Aircraft9>(c, [](Aircraft9& f) { f.alt = 4094; }),
         ALTITUDE_FLAG_INDEX, true, alt, 4094},
        {"altitude 4095", with<Aircraft9>(c, [](Aircraft9& f) { f.alt = 4095; }),
         ALTITUDE_FLAG_INDEX, false, alt, 0},
        {"ship type 0", with<Static5>(s, [](Static5& f) { f.shiptype = 0; }), SHIPTYPE_FLAG_INDEX,
         false, type, 0},
        {"ship type 100", with<PosB>(b19, [](PosB& f) { f.shiptype = 100; }), SHIPTYPE_FLAG_INDEX,
         false, type, 0},
        {"ship type 99", with<Static5>(s, [](Static5& f) { f.shiptype = 99; }), SHIPTYPE_FLAG_INDEX,
         true, type, 99},
        {"ship type 1", with<PosB>(b19, [](PosB& f) { f.shiptype = 1; }), SHIPTYPE_FLAG_INDEX, true,
         type, 1},
        {"no bow or stern", with<Static5>(s, [](Static5& f) { f.port = 3, f.starboard = 4; }),
         SHIPDIM_FLAG_INDEX, false, bow, 0},
        {"no port or starboard", with<Static5>(s, [](Static5& f) { f.bow = 3, f.stern = 4; }),
         SHIPDIM_FLAG_INDEX, false, bow, 0},
        {"bow only and port only", with<Static5>(s, [](Static5& f) { f.bow = 511, f.port = 1; }),
         SHIPDIM_FLAG_INDEX, true, bow, 511},
        {"eta none", with<Static5>(s, [](Static5&) {}), ETA_FLAG_INDEX, false, date, 0},
        {"eta date only: date", with<Static5>(s, [](Static5& f) { f.month = 7, f.day = 15; }),
         ETA_FLAG_INDEX, true, date, 150700},
        {"eta date only: time", with<Static5>(s, [](Static5& f) { f.month = 7, f.day = 15; }),
         ETA_FLAG_INDEX, true, time, 0},
        {"eta time only", with<Static5>(s, [](Static5& f) { f.hour = 23, f.minute = 59; }),
         ETA_FLAG_INDEX, true, time, 235900},
        {"eta month 13", with<Static5>(s, [](Static5& f) { f.month = 13, f.day = 1; }),
         ETA_FLAG_INDEX, false, date, 0},
        {"eta day 0", with<Static5>(s, [](Static5& f) { f.month = 2, f.day = 0; }), ETA_FLAG_INDEX,
         false, date, 0},
        {"draught 0", with<Static5>(s, [](Static5& f) { f.draught = 0; }), DRAUGHT_FLAG_INDEX,
         false, draught, 0},
        {"draught 255", with<Static5>(s, [](Static5& f) { f.draught = 255; }), DRAUGHT_FLAG_INDEX,
         true, draught, 25.5},
        {"imo 0", with<Static5>(s, [](Static5& f) { f.imo = 0; }), IMO_FLAG_INDEX, false, imo, 0},
        {"imo 999999999", with<Static5>(s, [](Static5& f) { f.imo = 999999999; }), IMO_FLAG_INDEX,
         true, imo, 999999999},
        {"imo 2^30 - 1", with<Static5>(s, [](Static5& f) { f.imo = (1 << 30) - 1; }),
         IMO_FLAG_INDEX, false, imo, 0},
        {"status 15", with<PosA>(a, [](PosA& f) { f.status = 15; }), NAVSTATUS_FLAG_INDEX, true,
         status, 15},
        {"status 0", with<PosA>(a, [](PosA& f) { f.status = 0; }), NAVSTATUS_FLAG_INDEX, true,
         status, 0},
        {"accuracy 0", with<PosA>(a, [](PosA& f) { f.acc = 0; }), POSACC_FLAG_INDEX, true, acc,
         GREATER_TEN_METERS},
        {"accuracy 1", with<PosB>(b, [](PosB& f) { f.acc = 1; }), POSACC_FLAG_INDEX, true, acc,
         LOWER_TEN_METERS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const aisTargetINFO t = decoded(c.sentence);
        EXPECT_EQ(t.validityFlag[c.flag] != FALSE, c.valid);
        if (c.valid) {
            EXPECT_NEAR(c.value(t), c.expected, 1e-9);
        }
        EXPECT_TRUE(t.validityFlag[MMSI_FLAG_INDEX]);
        EXPECT_TRUE(t.validityFlag[LASTMSG_FLAG_INDEX]);
    }
}

TEST(AisFields, TextsStopAtPaddingAndKeepTheirBlanks) {
    Static5 s{.mmsi = 211000009};
    s.name = "TWO WORDS  ";
    s.callsign = "";
    s.destination = "A";
    const aisTargetINFO t = decoded(sentences(s));
    EXPECT_STREQ(reinterpret_cast<const char*>(t.Name), "TWO WORDS  ");
    EXPECT_TRUE(t.validityFlag[NAME_FLAG_INDEX]);
    EXPECT_FALSE(t.validityFlag[CALLSIGN_FLAG_INDEX]);
    EXPECT_STREQ(reinterpret_cast<const char*>(t.Destination), "A");
    s.name = "ABCDEFGHIJKLMNOPQRST";
    s.callsign = "ABCDEFG";
    const aisTargetINFO full = decoded(sentences(s));
    EXPECT_STREQ(reinterpret_cast<const char*>(full.Name), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(reinterpret_cast<const char*>(full.CallSign), "ABCDEFG");
}

// Rate of turn as ITU-R M.1371 codes it: signed, 4.733 x sqrt(degrees per
// minute); +-127 faster than 5 degrees per 30 s; -128 not available.
TEST(AisFields, RateOfTurnIsSignedAndQuadratic) {
    struct Case {
        int code;
        bool valid;
        double value;
        bool right;
    };
    const Case cases[] = {
        {0, true, 0.0, true},
        {1, true, std::pow(1 / 4.733, 2), true},
        {10, true, std::pow(10 / 4.733, 2), true},
        {126, true, std::pow(126 / 4.733, 2), true},
        {127, true, 10.0, true},
        {-1, true, std::pow(1 / 4.733, 2), false},
        {-20, true, std::pow(20 / 4.733, 2), false},
        {-126, true, std::pow(126 / 4.733, 2), false},
        {-127, true, 10.0, false},
        {-128, false, 0.0, false},
    };
    for (const Case& c : cases) {
        PosA a{.mmsi = 211000010};
        a.rot = c.code;
        const aisTargetINFO t = decoded(sentences(a));
        EXPECT_EQ(t.validityFlag[ROT_FLAG_INDEX] != FALSE, c.valid) << c.code;
        if (!c.valid) continue;
        EXPECT_NEAR(t.Rot.Value, c.value, 1e-9) << c.code;
        EXPECT_EQ(t.Rot.Right != FALSE, c.right) << c.code;
    }

    // Not available keeps the target's last rate of turn, and says so.
    AISPOOL pool;
    ais_InitStruct(&pool);
    PosA a{.mmsi = 211000011};
    a.rot = -50;
    ASSERT_EQ(decode(pool, sentence(a), 1), AIS_OK);
    a.rot = -128;
    ASSERT_EQ(decode(pool, sentence(a), 2), AIS_OK);
    const aisTargetINFO& t = pool.TargetStruct[0].aisInfo;
    EXPECT_FALSE(t.validityFlag[ROT_FLAG_INDEX]);
    EXPECT_NEAR(t.Rot.Value, std::pow(50 / 4.733, 2), 1e-9);
    EXPECT_FALSE(t.Rot.Right);
}

class AisMerge : public ::testing::Test {
  protected:
    void SetUp() override { ais_InitStruct(&pool); }
    const aisTargetINFO& target() { return pool.TargetStruct[0].aisInfo; }
    AISPOOL pool;
};

TEST_F(AisMerge, StaticReportLeavesMotionAlone) {
    PosA a{.mmsi = 235000001,
           .status = 5,
           .rot = 0,
           .sog = 55,
           .lon = minutes(-1.5),
           .lat = minutes(50.25),
           .cog = 1800,
           .heading = 181,
           .second = 30};
    ASSERT_EQ(decode(pool, sentence(a), 1), AIS_OK);
    Static5 s{.mmsi = 235000001,
              .imo = 1234567,
              .callsign = "GABC",
              .name = "FERRY",
              .destination = "PORTSMOUTH",
              .shiptype = 60,
              .bow = 50,
              .stern = 50,
              .port = 10,
              .starboard = 10,
              .month = 1,
              .day = 2,
              .hour = 3,
              .minute = 4,
              .draught = 45};
    for (const std::string& p : vdm_parts(armour(msg(s)), "2"))
        ASSERT_EQ(decode(pool, p, 2), AIS_OK);
    const aisTargetINFO& t = target();
    EXPECT_EQ(t.LastMsg, 5);
    EXPECT_NEAR(t.Sog, 5.5, 1e-9);
    EXPECT_NEAR(t.Latitude, 50.25, 1e-9);
    EXPECT_EQ(t.NavStatus, MOORED);
    for (int f : {SOG_FLAG_INDEX, COG_FLAG_INDEX, SHIPPOS_FLAG_INDEX, TRUEHEAD_FLAG_INDEX,
                  UTCSEC_FLAG_INDEX, ROT_FLAG_INDEX, NAVSTATUS_FLAG_INDEX, NAME_FLAG_INDEX,
                  CALLSIGN_FLAG_INDEX, DEST_FLAG_INDEX, SHIPTYPE_FLAG_INDEX, SHIPDIM_FLAG_INDEX,
                  IMO_FLAG_INDEX, ETA_FLAG_INDEX, DRAUGHT_FLAG_INDEX})
        EXPECT_TRUE(t.validityFlag[f]) << f;
    EXPECT_FALSE(t.validityFlag[ALTITUDE_FLAG_INDEX]);
    EXPECT_STREQ(reinterpret_cast<const char*>(t.Destination), "PORTSMOUTH");
    EXPECT_EQ(t.Eta.Date, 20100u);
    EXPECT_EQ(t.Eta.Time, 30400u);
}

TEST_F(AisMerge, ClassBStaticPartsComplementEachOther) {
    Static24 partA{.mmsi = 244000010, .part = 0, .name = "BLUE HERON"};
    Static24 partB{.mmsi = 244000010,
                   .part = 1,
                   .callsign = "PH1234",
                   .shiptype = 37,
                   .bow = 8,
                   .stern = 4,
                   .port = 2,
                   .starboard = 2};
    ASSERT_EQ(decode(pool, sentence(partA), 1), AIS_OK);
    ASSERT_EQ(decode(pool, sentence(partB), 2), AIS_OK);
    const aisTargetINFO& t = target();
    EXPECT_TRUE(t.validityFlag[NAME_FLAG_INDEX]);
    EXPECT_TRUE(t.validityFlag[CALLSIGN_FLAG_INDEX]);
    EXPECT_TRUE(t.validityFlag[SHIPTYPE_FLAG_INDEX]);
    EXPECT_TRUE(t.validityFlag[SHIPDIM_FLAG_INDEX]);
    EXPECT_STREQ(reinterpret_cast<const char*>(t.Name), "BLUE HERON");
    EXPECT_STREQ(reinterpret_cast<const char*>(t.CallSign), "PH1234");
    EXPECT_EQ(t.LastMsg, 24);
    // A later part A without a name turns the name invalid but keeps its text.
    partA.name = "";
    ASSERT_EQ(decode(pool, sentence(partA), 3), AIS_OK);
    EXPECT_FALSE(target().validityFlag[NAME_FLAG_INDEX]);
    EXPECT_STREQ(reinterpret_cast<const char*>(target().Name), "BLUE HERON");
    EXPECT_TRUE(target().validityFlag[CALLSIGN_FLAG_INDEX]);
}

TEST_F(AisMerge, MissingValueTurnsItsFieldInvalidAndKeepsTheOldValue) {
    PosA a{.mmsi = 257000001,
           .sog = 120,
           .lon = minutes(10.5),
           .lat = minutes(59.5),
           .cog = 450,
           .heading = 44};
    ASSERT_EQ(decode(pool, sentence(a), 1), AIS_OK);
    PosB b{.type = 18, .mmsi = 257000001};
    ASSERT_EQ(decode(pool, sentence(b), 2), AIS_OK);
    const aisTargetINFO& t = target();
    EXPECT_FALSE(t.validityFlag[SOG_FLAG_INDEX]);
    EXPECT_FALSE(t.validityFlag[SHIPPOS_FLAG_INDEX]);
    EXPECT_NEAR(t.Sog, 12.0, 1e-9);
    EXPECT_NEAR(t.Latitude, 59.5, 1e-9);
    EXPECT_EQ(t.LastMsg, 18);
    EXPECT_EQ(pool.TargetStruct[0].ReceiveLastTime, 2);
}

TEST(AisMergeRule, ReportsWhetherAnythingValidWasMerged) {
    aisTargetINFO target{}, none{};
    EXPECT_EQ(ais_manager::AISManager::UpdateData(1, 0, none, target), AIS_ERR_NOTHING_MERGED);
    EXPECT_EQ(ais_manager::AISManager::UpdateData(4, 0, none, target), AIS_ERR_NOTHING_MERGED);
    aisTargetINFO altitude{};
    altitude.Altitude = 300;
    altitude.validityFlag[ALTITUDE_FLAG_INDEX] = TRUE;
    EXPECT_EQ(ais_manager::AISManager::UpdateData(18, 0, altitude, target), AIS_ERR_NOTHING_MERGED)
        << "type 18 carries no altitude";
    EXPECT_EQ(target.Altitude, 0u);
    EXPECT_EQ(ais_manager::AISManager::UpdateData(9, 0, altitude, target), AIS_OK);
    EXPECT_EQ(target.Altitude, 300u);
}

} // namespace
