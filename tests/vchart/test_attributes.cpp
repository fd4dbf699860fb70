// Feature attributes: every storage form with its unknown and
// not-available markers as stored bytes, the walks by position and by
// code, and display-control entries.
#include "vchart/Gp2Chart.h"
#include "vchart_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using chartcard::BYTES;
using vchart_test::open_card;
using vchart_test::read_card;

class Attributes : public ::testing::Test {
  protected:
    void SetUp() override { U_CHART_CACHE_vInit(); }
    void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }
};

// The value as the listing of the card tools shows it.
std::string value_of(const ATTRIBUTEINFO2& a) {
    const auto& v = a.uAttributeValue;
    char buf[64];
    switch (a.ucAttributeType) {
    case CH2_ATTR_ENUM:
        return "e " + std::to_string(v.ucEnum);
    case CH2_ATTR_LIST: {
        std::string out = "l";
        for (SINT i = 0; i < (v.sList.iNoInList > 15 ? 0 : v.sList.iNoInList); ++i)
            out += " " + std::to_string(v.sList.ucAttributeListValue[i]);
        return out + " #" + std::to_string(v.sList.iNoInList);
    }
    case CH2_ATTR_FLOAT:
        std::snprintf(buf, sizeof buf, "f %.4f", v.fFloat);
        return buf;
    case CH2_ATTR_SIGNED:
        return "i " + std::to_string(v.slSignedInteger);
    case CH2_ATTR_UNSIGNED:
        return "u " + std::to_string(v.ulUnsignedInteger);
    case CH2_ATTR_RESOURCE:
        return "g " + std::to_string(v.ulResourceId);
    case CH2_ATTR_TEXT:
        return "t " + std::to_string(v.ulResourceId);
    case CH2_ATTR_STRING:
        if (v.sString.iNoOfCharsInString > 14)
            return "s #" + std::to_string(v.sString.iNoOfCharsInString);
        return "s " + std::string(v.sString.cString) + " #" +
               std::to_string(v.sString.iNoOfCharsInString);
    case CH2_ATTR_DISPLAY_CONTROL:
        return "d " + std::to_string(v.sDisplayControl.iNoInDisplayControl);
    default:
        return "-";
    }
}

BYTES hex(std::string h) {
    h.erase(std::remove(h.begin(), h.end(), ' '), h.end());
    BYTES b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoul(h.substr(i, 2), nullptr, 16)));
    return b;
}

TEST_F(Attributes, EveryStorageFormDecodesWithItsMarkers) {
    struct CASE {
        UINT16 code;
        const char* stored; // hex
        ERRORCODE result;
        const char* value;
        UCHAR unit;
    };
    const std::string long_text = "14" + std::string(36, '4') + "4142"; // 20 characters
    const std::string long_list = "14" + std::string(36, '0') + "0102";
    const CASE cases[] = {
        {106, "03414243", GP_OK, "s ABC #3", 0}, // NATION, A
        {106, "ff", CH2_WARN_VALUE_UNKNOWN, "s #255", 0},
        {106, "fe", CH2_WARN_VALUE_NOT_AVAILABLE, "s #254", 0},
        {167, long_text.c_str(), GP_OK, "s DDDDDDDDDDDDDD #14", 0}, // fropen, S: 14 kept
        {72, "020103", GP_OK, "l 1 3 #2", 0},                       // COLOUR, L
        {72, "ff", CH2_WARN_VALUE_UNKNOWN, "l #255", 0},
        {72, "fe", CH2_WARN_VALUE_NOT_AVAILABLE, "l #254", 0},
        {72, long_list.c_str(), GP_OK, "l 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 #15", 0}, // 15 kept
        {1, "02", GP_OK, "e 2", 0},                                               // BCNSHP, E
        {1, "ff", CH2_WARN_VALUE_UNKNOWN, "e 255", 0},
        {1, "fe", CH2_WARN_VALUE_NOT_AVAILABLE, "e 254", 0},
        {193, "3412", GP_OK, "g 4660", 0}, // atrb1, G
        {193, "0100", CH2_WARN_VALUE_UNKNOWN, "g 1", 0},
        {193, "0200", CH2_WARN_VALUE_NOT_AVAILABLE, "g 2", 0},
        {74, "0900", GP_OK, "t 9", 0},                   // COMCHA, B
        {109, "0100", CH2_WARN_VALUE_UNKNOWN, "t 1", 0}, // OBJNAM, T
        {109, "0200", CH2_WARN_VALUE_NOT_AVAILABLE, "t 2", 0},
        {140, "6aff", GP_OK, "f -1.5000", 5}, // VALMAG, H / 100
        {140, "ff7f", CH2_WARN_VALUE_UNKNOWN, "f 0.0000", 5},
        {140, "fe7f", CH2_WARN_VALUE_NOT_AVAILABLE, "f 0.0000", 5},
        {128, "fa00", GP_OK, "f 2.5000", 10}, // SIGPER, J / 100
        {128, "ffff", CH2_WARN_VALUE_UNKNOWN, "f 0.0000", 10},
        {128, "feff", CH2_WARN_VALUE_NOT_AVAILABLE, "f 0.0000", 10},
        {85, "d2040000", GP_OK, "f 123.4000", 2}, // ELEVAT, K / 10
        {85, "ffffffff", CH2_WARN_VALUE_UNKNOWN, "f 0.0000", 2},
        {85, "feffffff", CH2_WARN_VALUE_NOT_AVAILABLE, "f 0.0000", 2},
        {143, "d2040000", GP_OK, "f 12.3400", 2}, // VALSOU, M / 100
        {143, "ffffff7f", CH2_WARN_VALUE_UNKNOWN, "f 0.0000", 2},
        {143, "feffff7f", CH2_WARN_VALUE_NOT_AVAILABLE, "f 0.0000", 2},
        {215, "fbffffff", GP_OK, "i -5", 0}, // ofsetx, I
        {215, "ffffff7f", CH2_WARN_VALUE_UNKNOWN, "i 0", 0},
        {215, "feffff7f", CH2_WARN_VALUE_NOT_AVAILABLE, "i 0", 0},
        {244, "ffff", GP_OK, "i 65535", 0}, // onsnos, N: no markers
        {188, "4d00", GP_OK, "u 77", 0},    // sourid, O
        {188, "ffff", CH2_WARN_VALUE_UNKNOWN, "u 0", 0},
        {188, "feff", CH2_WARN_VALUE_NOT_AVAILABLE, "u 0", 0},
        {191, "05000000", GP_OK, "u 5", 0}, // uniqid, P
        {191, "ffffffff", CH2_WARN_VALUE_UNKNOWN, "u 0", 0},
        {191, "feffffff", CH2_WARN_VALUE_NOT_AVAILABLE, "u 0", 0},
        {125, "e8030000", GP_OK, "u 1000", 12},               // SIGFRQ, P / 1
        {164, "211001 05fbffff", GP_OK, "d 3", 0},            // dspcnt, D
        {182, "01020304", CH2_ERR_ATTRIBUTE_STORAGE, "-", 0}, // realen, F
        {300, "00", CH2_ERR_ATTRIBUTE_CODE, "-", 0},
        {0, "00", CH2_ERR_ATTRIBUTE_STORAGE, "-", 0},
    };
    for (const CASE& c : cases) {
        BYTES card = hex(c.stored);
        const size_t stored = card.size();
        card.resize(stored + 8, 0xAA);
        const SINT id = open_card(card);
        FEATURECONTEXT2 f{};
        f.sFeatureRecordInfo.cMinZoomLevel = 2;
        f.sFeatureRecordInfo.cMaxZoomLevel = 4;
        ATTRIBUTEINFO2 a{};
        ERRORCODE e = 0;
        UINT32 end = 0;
        ASSERT_TRUE(read_card([&] {
            CHARTCONTEXT2 c2;
            SetRecordContext(&c2, id, 0);
            e = GetAttributeIntoAttributeInfo(&c2, &f, c.code, &a);
            end = c2.Address;
        }));
        EXPECT_EQ(e, c.result) << c.code << " " << c.stored;
        EXPECT_EQ(value_of(a), c.value) << c.code << " " << c.stored;
        if (!gp_is_error(e)) {
            EXPECT_EQ(end, stored) << c.code << " " << c.stored;
            EXPECT_EQ(a.ucUnitOfMeasure, c.unit) << c.code;
            EXPECT_EQ(a.usAttributeCode, c.code);
        }
        U_CHART_CACHE_vCloseAllChartFiles();
    }
}

TEST_F(Attributes, DisplayControlEntriesRepeatAndUnpack) {
    const SINT id = open_card(hex("211001 05fb ff ff 00000000"));
    FEATURECONTEXT2 f{};
    f.sFeatureRecordInfo.cMinZoomLevel = 2;
    f.sFeatureRecordInfo.cMaxZoomLevel = 4;
    ATTRIBUTEINFO2 a{};
    ASSERT_TRUE(read_card([&] {
        CHARTCONTEXT2 c;
        SetRecordContext(&c, id, 0);
        ASSERT_EQ(GetAttributeIntoAttributeInfo(&c, &f, 164, &a), GP_OK);
    }));
    const auto& d = a.uAttributeValue.sDisplayControl;
    ASSERT_EQ(d.iNoInDisplayControl, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.sForZoomLevel[i].ucDirectionAlignmentAndJustification, 0x21);
        EXPECT_EQ(d.sForZoomLevel[i].iSymbolSizeAndRotation, 0x0110);
        EXPECT_EQ(d.sForZoomLevel[i].cOffsetX, 5);
        EXPECT_EQ(d.sForZoomLevel[i].cOffsetY, -5);
    }
    ATTRIBUTEDSPCNT2 e{0xF5, 0x3E0F, -3, 7};
    SINT out[8];
    EXPECT_EQ(ch2_DecodeAttributeDisplayControl(&e, &out[0], &out[1], &out[2], &out[3], &out[4],
                                                &out[5], &out[6], &out[7]),
              GP_OK);
    const SINT want[8] = {3, 5, 1, 1, 31, 15, -3, 7};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], want[i]) << i;
}

// Presence masks with the bits of the positions set.
ATTRIBUTESPRESENT2 mask(std::initializer_list<int> positions) {
    ATTRIBUTESPRESENT2 m{0, 0};
    for (int p : positions) {
        if (p < 32)
            m.ulAttributeBitMask1 |= 1u << (31 - p);
        else
            m.ulAttributeBitMask2 |= 1u << (63 - p);
    }
    return m;
}

TEST_F(Attributes, WalksByPositionAndByCode) {
    // A sounding: uniqid (position 0, P), EXPSOU (2, E), QUASOU (4, L) and
    // a presence bit at 40, a position the class has no attribute for.
    const BYTES block = hex("07000000"
                            "03"
                            "020506");
    BYTES card = block;
    card.resize(card.size() + 4, 0);
    const SINT id = open_card(card);
    MAPCONTEXT2 map{};
    map.sRecordContext.sChartContext.ChartId = id;
    FEATURECONTEXT2 f{};
    f.sFeatureRecordInfo.ucS57Type = 136;
    f.usLengthOfAttributeData = static_cast<UINT16>(block.size());
    f.ulAddressOfStartOfAttributes = 0;
    f.sAttributesPresentMask = mask({0, 2, 4, 40});
    ASSERT_TRUE(read_card([&] {
        ATTRIBUTEINFO2 a{};
        struct STEP {
            ERRORCODE result;
            UINT16 code;
            const char* value;
        };
        const STEP walk[] = {{GP_OK, 191, "u 7"},
                             {GP_OK, 88, "e 3"},
                             {GP_OK, 117, "l 5 6 #2"},
                             {CH2_ERR_ATTRIBUTE_POSITION, 0, "-"},
                             {CH2_WARN_END_OF_ATTRIBUTES, 0, "-"}};
        for (size_t i = 0; i < std::size(walk); ++i) {
            EXPECT_EQ(ch2_GetAttribute(&map, &f, &a, i == 0 ? 1 : 0), walk[i].result) << i;
            EXPECT_EQ(a.usAttributeCode, walk[i].code) << i;
            EXPECT_EQ(value_of(a), walk[i].value) << i;
        }
        // By code, the walk's cursor untouched.
        const UINT32 cursor = f.ulAddressOfNextAttribute;
        EXPECT_EQ(ch2_GetSpecificAttribute(&map, &f, &a, 88), GP_OK);
        EXPECT_EQ(value_of(a), "e 3");
        EXPECT_EQ(ch2_GetSpecificAttribute(&map, &f, &a, 117), GP_OK);
        EXPECT_EQ(value_of(a), "l 5 6 #2");
        EXPECT_EQ(f.ulAddressOfNextAttribute, cursor);
        EXPECT_EQ(ch2_GetSpecificAttribute(&map, &f, &a, 109), CH2_WARN_ATTRIBUTE_ABSENT);
        EXPECT_EQ(ch2_GetSpecificAttribute(&map, &f, &a, 82), CH2_WARN_ATTRIBUTE_ABSENT);
        FEATURECONTEXT2 empty = f;
        empty.usLengthOfAttributeData = 0;
        EXPECT_EQ(ch2_GetSpecificAttribute(&map, &empty, &a, 88), CH2_WARN_NO_ATTRIBUTES);
        empty.sAttributesPresentMask = mask({});
        EXPECT_EQ(ch2_GetAttribute(&map, &empty, &a, 1), CH2_WARN_END_OF_ATTRIBUTES);
    }));
}

TEST_F(Attributes, DepthsTakeTheLayersUnit) {
    const SINT id = open_card(hex("64000000"
                                  "00000000"));
    FEATURECONTEXT2 f{};
    ATTRIBUTEINFO2 a{};
    for (UCHAR unit : {0, 2, 3, 4}) {
        f.ucUnitOfMeasure = unit;
        ASSERT_TRUE(read_card([&] {
            CHARTCONTEXT2 c;
            SetRecordContext(&c, id, 0);
            ASSERT_EQ(GetAttributeIntoAttributeInfo(&c, &f, 82, &a), GP_OK); // DRVAL1
        }));
        EXPECT_EQ(a.ucUnitOfMeasure, unit == 0 ? 2 : unit);
        EXPECT_NEAR(a.uAttributeValue.fFloat, 10.0, 1e-6);
        ASSERT_TRUE(read_card([&] {
            CHARTCONTEXT2 c;
            SetRecordContext(&c, id, 0);
            ASSERT_EQ(GetAttributeIntoAttributeInfo(&c, &f, 110, &a), GP_OK); // ORIENT, not a depth
        }));
        EXPECT_EQ(a.ucUnitOfMeasure, 5);
    }
}

} // namespace
