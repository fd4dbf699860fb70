// The port-services database on cards written by portcard: the directory,
// site reads and filters, the name walk and search, closest sites and
// areas, service data, the service tree, descriptive fields, extra data and
// external file names, with the edges the formats have and the checks of
// card offsets that keep a bad card from reading astray.
#include "bp_test_support.h"

#include "nav/maths/nv_navig.h"
#include "chartinfo/ports/Gp_bluep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using bp_test::as_reader;
using bp_test::open_card;
using bp_test::site;
using bp_test::TABLE;
using portcard::BYTES;
using portcard::CARD;

uint32_t le32(const BYTES& b, uint32_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const BYTES& b, uint32_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
void put16(BYTES& b, uint32_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(BYTES& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The start of the first table with that id in a card whose directory is at
// the file's start (kind 3 without a data header).
uint32_t table_at(const BYTES& b, uint16_t id) {
    const uint16_t n = le16(b, 10);
    for (uint16_t e = 0; e < n; ++e) {
        const uint32_t t = le32(b, 12 + 4 * e);
        if (le16(b, t + 4) == id) return t;
    }
    ADD_FAILURE() << "no table " << id;
    return 0;
}

CARD plain(CARD c = bp_test::catalogue_card()) {
    c.frame = portcard::FRAME{3, false, 0};
    return c;
}

std::vector<SINT> codes(const SINT* list) {
    return std::vector<SINT>(list + 1, list + 1 + list[0]);
}

// ------------------------------------------------------------- directory

TEST(PortServicesDirectory, FramesOfTheThreeKindsRead) {
    struct CASE {
        portcard::FRAME frame;
        UCHAR read_as;
        ERRORCODE rc;
    };
    const CASE cases[] = {
        {{3, true, 0}, 3, BP_SUCCESS},       {{3, false, 0}, 3, BP_SUCCESS},
        {{2, true, 4096}, 2, BP_SUCCESS},    {{1, true, 0}, 1, BP_SUCCESS},
        {{3, true, 0}, 2, BP_BAD_SIGNATURE}, {{3, true, 0}, 1, BP_BAD_SIGNATURE},
    };
    for (const CASE& c : cases) {
        CARD card = bp_test::catalogue_card();
        card.frame = c.frame;
        card.sites = {site("Alpha", 100, 200)};
        const SINT id = open_card(portcard::write_card(card));
        TABLE t(id, portcard::FRAME{c.read_as, true, c.frame.address});
        EXPECT_EQ(t.rc, c.rc) << c.frame.kind << " read as " << int(c.read_as);
        if (t.rc != BP_SUCCESS) continue;
        char name[16];
        EXPECT_TRUE(
            as_reader([&] { EXPECT_EQ(bp_GetPortName(t, 1, name, sizeof name), BP_SUCCESS); }));
        EXPECT_STREQ(name, "Alpha");
    }
}

TEST(PortServicesDirectory, AWrongKind2SignatureRefusesEveryCallAndLeavesTheSlots) {
    CARD card = bp_test::catalogue_card();
    card.frame = portcard::FRAME{2, true, 512};
    card.sites = {site("Alpha", 100, 200)};
    BYTES bytes = portcard::write_card(card);
    const SINT good = open_card(bytes);
    TABLE t(good, card.frame);
    ASSERT_EQ(t.rc, BP_SUCCESS);
    const BPTABLE before = *t.t;
    bytes[4] ^= 1;
    const SINT bad = open_card(bytes);
    EXPECT_TRUE(as_reader([&] {
        EXPECT_EQ(bp_ReadBPTableAddr(t, bad), BP_BAD_SIGNATURE);
        EXPECT_EQ(std::memcmp(&t->SiteDataTab, &before.SiteDataTab, sizeof(INFOTABLE)), 0);
        t->ChartId = bad;
        SINT list[3];
        POINT p;
        EXPECT_EQ(bp_GetClosestPortCodes(t, 0, 0, list, 2), BP_BAD_SIGNATURE);
        EXPECT_EQ(bp_GetMainPort(t, 1, list), BP_BAD_SIGNATURE);
        EXPECT_EQ(bp_SetLanguage(t, 1), BP_BAD_SIGNATURE);
        PORTSERV nodes[4];
        EXPECT_EQ(bp_GetPortBPServices(t, 1, nodes, 4), BP_BAD_SIGNATURE);
        (void)p;
    }));
}

TEST(PortServicesDirectory, ShortDirectoriesAndMissingTablesAreRefused) {
    CARD card = plain();
    card.sites = {site("Alpha", 100, 200)};
    const BYTES good = portcard::write_card(card);
    // Eight entries: refused before any slot is filled.
    BYTES eight = good;
    put16(eight, 10, 8);
    // Nine or more but no table 5: slots filled, still refused.
    BYTES no5 = good;
    put16(no5, table_at(good, 5) + 4, 99);
    struct CASE {
        const BYTES* bytes;
        ERRORCODE rc;
        bool slots;
    };
    for (const CASE& c : {CASE{&eight, BP_ERR_DIRECTORY, false}, CASE{&no5, BP_ERR_DIRECTORY, true},
                          CASE{&good, BP_SUCCESS, true}}) {
        TABLE t(open_card(*c.bytes), card.frame);
        EXPECT_EQ(t.rc, c.rc);
        EXPECT_EQ(t->SiteDataTab.BeginOfTabAddr != 0, c.slots);
    }
}

TEST(PortServicesDirectory, ResetLanguagesAndTablesOfAnotherCard) {
    CARD full = plain();
    full.sites = {site("Alpha", 100, 200)};
    full.item_tables = {{16, 6}};
    full.files = {"a.pbp"};
    full.common = {{0, BYTES(12, 7)}};
    full.desc_tables = {{256, {}}};
    CARD bare = plain();
    bare.sites = full.sites;
    TABLE t(open_card(portcard::write_card(full)), full.frame);
    ASSERT_EQ(t.rc, BP_SUCCESS);
    EXPECT_NE(t->ItemToTableTab.BeginOfTabAddr, 0u);
    EXPECT_NE(t->FieldDescriptiveTab.BeginOfTabAddr, 0u);
    const SINT bare_id = open_card(portcard::write_card(bare));
    EXPECT_TRUE(as_reader([&] {
        ASSERT_EQ(bp_ReadBPTableAddr(t, bare_id), BP_SUCCESS);
        // A card without the optional tables leaves their slots empty, but
        // writes empty ones of its own for 11 to 16.
        EXPECT_EQ(t->FieldDescriptiveTab.BeginOfTabAddr, 0u);
        ASSERT_EQ(bp_SetLanguage(t, 2), BP_SUCCESS);
        const INFOTABLE tokens = t->TokenTab;
        EXPECT_EQ(bp_SetLanguage(t, 7), BP_NO_LANGUAGE);
        EXPECT_EQ(std::memcmp(&tokens, &t->TokenTab, sizeof tokens), 0);
        char text[32];
        EXPECT_EQ(bp_GetToken(t, 0, 1, text, sizeof text), BP_SUCCESS);
        EXPECT_STREQ(text, "Porto");
        // Capacity in words: "English" takes 1 + 7 + 1, after the count.
        SLONG list[32];
        EXPECT_EQ(bp_GetSupportedLanguage(t, list, 0), BP_MORE);
        EXPECT_EQ(bp_GetSupportedLanguage(t, list, 10), BP_MORE);
        EXPECT_EQ(list[0], 1);
        EXPECT_EQ(list[1], 1);
        EXPECT_EQ(list[2], 'E');
        EXPECT_EQ(bp_GetSupportedLanguage(t, list, 20), BP_SUCCESS);
        EXPECT_EQ(list[0], 2);
        EXPECT_EQ(list[10], 2);
        bp_ResetBPTable(t);
        EXPECT_EQ(bp_GetChartFormat(t), 2);
        EXPECT_EQ(t->ChartId, -1);
    }));
}

// ---------------------------------------------------------------- sites

TEST(PortServicesSites, ReadsFiltersAndRanges) {
    CARD card = plain();
    card.sites = {site("Portobello Bay", 100, 200, 0), site("Town", 300, 400, 2),
                  site("Secondary", 500, 600, 17), site("Odd", 700, 800, 3)};
    card.sites[0].range = 6;
    card.sites[1].range = 4;
    card.sites[2].main = 1;
    card.sites[0].icon_dx = -10;
    card.sites[0].icon_dy = 25;
    TABLE t(open_card(portcard::write_card(card)), card.frame);
    ASSERT_EQ(t.rc, BP_SUCCESS);
    EXPECT_TRUE(as_reader([&] {
        char name[5];
        EXPECT_EQ(bp_GetPortName(t, 1, name, sizeof name), BP_SUCCESS);
        EXPECT_STREQ(name, "Port");
        POINT p{0, 0};
        EXPECT_EQ(bp_GetPortIconCoord(t, 1, &p), BP_SUCCESS);
        EXPECT_EQ(p.x, 90);
        EXPECT_EQ(p.y, 225);
        // An unknown qualifier code ends every read of the site.
        SITE_QUALIFIER q;
        EXPECT_EQ(bp_GetSiteQualifier(t, 4, &q), BP_ERR_QUALIFIER);
        EXPECT_EQ(bp_GetPortCoord(t, 4, &p), BP_ERR_QUALIFIER);
        SINT n = -1;
        EXPECT_EQ(bp_GetPortsNumber(t, &n), BP_ERR_QUALIFIER);
        // A port code outside table 10 is refused, not read.
        for (SINT port : {0, -1, 5, 1000000})
            EXPECT_EQ(bp_GetPortCoord(t, port, &p), BP_ERR_BAD_OFFSET) << port;
        // A town filter and a port: filled, and filtered.
        t->SiteQual = TOWN;
        p = POINT{0, 0};
        EXPECT_EQ(bp_GetPortCoord(t, 1, &p), BP_FILTERED);
        EXPECT_EQ(p.x, 100);
        UINT16 flags;
        EXPECT_EQ(bp_GetPortFlag(t, 1, &flags), BP_FILTERED);
        EXPECT_EQ(bp_GetPortFlag(t, 2, &flags), BP_SUCCESS);
        DOUBLE range;
        // Every loop over the sites ends at the one with the unknown code.
        EXPECT_EQ(bp_GetMaxSiteRange(t, &range, 0), BP_ERR_QUALIFIER);
        t->SiteQual = GENERIC_SITE;
        // Main ports and the site type filter.
        SINT main = 0, pass = 0;
        EXPECT_EQ(bp_GetMainPort(t, 3, &main), BP_SUCCESS);
        EXPECT_EQ(main, 1);
        EXPECT_EQ(bp_GetMainPort(t, 1, &main), BP_NO_MAIN_PORT);
        struct TYPE_CASE {
            SITE_TYPE type;
            SINT port;
            SINT pass;
        };
        for (const TYPE_CASE& c : {TYPE_CASE{PRIMARY_SITES, 1, 1}, TYPE_CASE{SECONDARY_SITES, 1, 0},
                                   TYPE_CASE{PRIMARY_SITES, 3, 0}, TYPE_CASE{SECONDARY_SITES, 3, 1},
                                   TYPE_CASE{ALL_SITES, 3, 1}}) {
            t->SiteType = c.type;
            EXPECT_EQ(bp_SelectSiteByType(t, c.port, &pass), BP_SUCCESS);
            EXPECT_EQ(pass, c.pass) << c.type << " " << c.port;
        }
        t->SiteType = ALL_SITES;
    }));
}

TEST(PortServicesSites, LargestRangeAndCounts) {
    struct CASE {
        std::vector<uint16_t> classes;
        double range;
    };
    for (const CASE& c : {CASE{{0, 4, 6}, 4.0}, CASE{{0, 0}, 0.0}, CASE{{1}, 0.125}}) {
        CARD card = plain();
        for (uint16_t k : c.classes) {
            card.sites.push_back(site("S" + std::to_string(card.sites.size()), 0, 0));
            card.sites.back().range = k;
        }
        TABLE t(open_card(portcard::write_card(card)), card.frame);
        DOUBLE range = -1;
        SINT n = 0;
        EXPECT_TRUE(as_reader([&] {
            EXPECT_EQ(bp_GetMaxSiteRange(t, &range, 1), BP_SUCCESS);
            EXPECT_EQ(bp_GetPortsNumber(t, &n), BP_SUCCESS);
        }));
        EXPECT_EQ(range, c.range);
        EXPECT_EQ(n, static_cast<SINT>(c.classes.size()));
    }
}

TEST(PortServicesSites, AServiceListReachingTheTableEndIsRefused) {
    CARD card = plain();
    card.sites = {site("Alpha", 0, 0, 0, {1, 2})};
    BYTES bytes = portcard::write_card(card);
    // Shorten table 10 so that the list ends exactly at its end.
    const uint32_t t10 = table_at(bytes, 10);
    put32(bytes, t10, le32(bytes, t10) - 4);
    TABLE t(open_card(bytes), card.frame);
    EXPECT_TRUE(as_reader([&] {
        SINT flag;
        EXPECT_EQ(bp_PortSupportItem(t, t->SiteDataTab.BeginOfTabAddr + 12, 1, &flag),
                  BP_ERR_PAST_END);
        U32 offset;
        EXPECT_EQ(bp_CheckPortDataService(t, 1, 1, &offset), BP_ERR_PAST_END);
        PORTSERV nodes[8];
        EXPECT_EQ(bp_GetPortBPServices(t, 1, nodes, 8), BP_ERR_PAST_END);
    }));
}

TEST(PortServicesSites, SecondarySitesOfAMainPortContinueAfterAFullList) {
    CARD card = plain();
    card.sites = {site("Main", 0, 0), site("Beta", 0, 0), site("Alpha", 0, 0), site("Gamma", 0, 0),
                  site("Other", 0, 0)};
    for (int i : {1, 2, 3})
        card.sites[i].main = 1;
    TABLE t(open_card(portcard::write_card(card)), card.frame);
    EXPECT_TRUE(as_reader([&] {
        BP_RANGE range;
        SINT list[3];
        EXPECT_EQ(bp_GetSecondaryPortCodesByMainPortCode(t, 1, &range, TRUE, list, 2), BP_MORE);
        EXPECT_EQ(codes(list), (std::vector<SINT>{3, 2}));
        EXPECT_EQ(bp_GetSecondaryPortCodesByMainPortCode(t, 1, &range, FALSE, list, 2), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{4}));
        EXPECT_EQ(bp_GetSecondaryPortCodesByMainPortCode(t, 2, &range, TRUE, list, 2), BP_NO_SITE);
    }));
}

// ------------------------------------------------------------ name index

CARD named(const std::vector<std::pair<std::string, uint16_t>>& sites) {
    CARD card = plain();
    for (const auto& [name, q] : sites)
        card.sites.push_back(site(name, 0, 0, q));
    return card;
}

TEST(PortServicesNames, PagesAreCircularAndBackwardPagesKeepNameOrder) {
    std::vector<std::pair<std::string, uint16_t>> sites;
    for (int i = 0; i < 16; ++i)
        sites.push_back({"Site " + std::string(1, static_cast<char>('A' + i)),
                         i < 10 ? uint16_t{2} : uint16_t{0}});
    CARD card = named(sites);
    TABLE t(open_card(portcard::write_card(card)), card.frame);
    EXPECT_TRUE(as_reader([&] {
        // Ports are records 10 to 15.
        ASSERT_EQ(bp_SetSiteFilters(t, PORT, ALL_SITES, nullptr), BP_SUCCESS);
        EXPECT_EQ(t->WalkNameInd.FirstIdx, 10);
        EXPECT_EQ(t->WalkNameInd.LastIdx, 15);
        SINT list[4];
        // A backward page of 3 from record 13.
        t->WalkNameInd.PrevIdx = 13;
        EXPECT_EQ(bp_GetSiteCodesByNameIdx(t, 3, list, 3), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{12, 13, 14}));
        EXPECT_EQ(t->WalkNameInd.PrevIdx, 10);
        // Forward pages wrap to the first passing record.
        EXPECT_EQ(bp_GetSiteCodesByNameIdx(t, 0, list, 3), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{11, 12, 13}));
        EXPECT_EQ(bp_GetSiteCodesByNameIdx(t, 2, list, 3), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{14, 15, 16}));
        EXPECT_EQ(bp_GetSiteCodesByNameIdx(t, 2, list, 3), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{11, 12, 13}));
        // Filters no site passes, on a cleared walk.
        WALKINFOTABLE cleared{};
        ASSERT_EQ(bp_SetSiteFilters(t, PARK, ALL_SITES, &cleared), BP_SUCCESS);
        EXPECT_EQ(cleared.FirstIdx, 0);
        EXPECT_EQ(cleared.LastIdx, 0);
        EXPECT_EQ(cleared.PrevIdx, 0);
        ASSERT_EQ(bp_SetSiteFilters(t, PARK, ALL_SITES, nullptr), BP_SUCCESS);
        EXPECT_EQ(bp_GetSiteCodesByNameIdx(t, 0, list, 3), BP_NO_NAME);
    }));
}

// Names in name order: Alpha (7), Pórto (6), Poole (4), porthcawl (3),
// Portland (1), PORTO (2, a tide station), Zeta (5).
TABLE ports_card() {
    CARD card = named({{"Portland", 0},
                       {"PORTO", 17},
                       {"porthcawl", 0},
                       {"Poole", 0},
                       {"Zeta", 0},
                       {"Pórto", 0},
                       {"Alpha", 0}});
    return TABLE(open_card(portcard::write_card(card)), card.frame);
}

TEST(PortServicesNames, SearchFoldsAToZAndContinuesAfterAFullList) {
    TABLE t = ports_card();
    EXPECT_TRUE(as_reader([&] {
        SINT list[9];
        BP_RANGE range;
        struct CASE {
            const char* text;
            SITE_QUALIFIER filter;
            bool first_only;
            ERRORCODE rc;
            std::vector<SINT> codes;
        };
        const std::string long_text(51, 'a');
        const CASE cases[] = {
            {"port", GENERIC_SITE, false, BP_SUCCESS, {3, 1, 2}},
            {"PORT", GENERIC_SITE, false, BP_SUCCESS, {3, 1, 2}},
            {"po", GENERIC_SITE, false, BP_SUCCESS, {4, 3, 1, 2}},
            {"portl", GENERIC_SITE, false, BP_SUCCESS, {1}},
            {"pó", GENERIC_SITE, false, BP_SUCCESS, {6}},
            {"portx", GENERIC_SITE, false, BP_NO_NAME, {}},
            {long_text.c_str(), GENERIC_SITE, false, BP_NO_NAME, {}},
            // Bytes above 127 compare as signed, before the letters.
            {"", GENERIC_SITE, false, BP_SUCCESS, {7, 6, 4, 3, 1, 2, 5}},
            // The first match is a port; the filter asks for tide stations.
            {"port", SITE_QUALIFIER_TIDE_STATION, true, BP_FILTERED, {}},
            {"port", SITE_QUALIFIER_TIDE_STATION, false, BP_SUCCESS, {2}},
        };
        for (const CASE& c : cases) {
            t->SiteQual = c.filter;
            EXPECT_EQ(bp_GetPortCodesByName(t, c.text, c.first_only, &range, TRUE, list, 8), c.rc)
                << c.text;
            EXPECT_EQ(codes(list), c.codes) << c.text;
        }
        t->SiteQual = GENERIC_SITE;
        EXPECT_EQ(bp_GetPortCodesByName(t, "p", FALSE, &range, TRUE, list, 2), BP_MORE);
        EXPECT_EQ(codes(list), (std::vector<SINT>{6, 4}));
        EXPECT_EQ(bp_GetPortCodesByName(t, "p", FALSE, &range, FALSE, list, 2), BP_MORE);
        EXPECT_EQ(codes(list), (std::vector<SINT>{3, 1}));
        EXPECT_EQ(bp_GetPortCodesByName(t, "p", FALSE, &range, FALSE, list, 2), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{2}));
    }));
}

TEST(PortServicesNames, ASearchByPagesMovesTheCallersWalk) {
    TABLE t = ports_card();
    EXPECT_TRUE(as_reader([&] {
        WALKINFOTABLE walk{};
        ASSERT_EQ(bp_SetSiteFilters(t, GENERIC_SITE, ALL_SITES, &walk), BP_SUCCESS);
        EXPECT_EQ(walk.FirstIdx, 0);
        EXPECT_EQ(walk.LastIdx, 6);
        SINT list[3];
        EXPECT_EQ(bp_GetSiteCodesByName(t, "po", FALSE, &walk, 0, list, 2), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{4, 3}));
        EXPECT_EQ(walk.NextIdx, 4);
        EXPECT_EQ(walk.PrevIdx, 1);
        EXPECT_EQ(bp_GetSiteCodesByName(t, "po", FALSE, &walk, 2, list, 2), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{1, 2}));
        EXPECT_EQ(walk.NextIdx, 6);
    }));
}

// ------------------------------------------------------- closest and area

TEST(PortServicesGeography, ClosestSitesTiesEdgesAndTheSmartWrap) {
    CARD card = plain();
    card.sites = {site("East", 1000, 0), site("West", -1000, 0),    site("Here", 0, 0),
                  site("Far", 10000, 0), site("Wrap", 20000000, 0), site("Polar", 0, 15700000)};
    TABLE t(open_card(portcard::write_card(card)), card.frame);
    EXPECT_TRUE(as_reader([&] {
        SINT list[61];
        // West comes first in the geographic index (ordered by x).
        EXPECT_EQ(bp_GetClosestPortCodes(t, 0, 0, list, 1), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{3}));
        EXPECT_EQ(bp_GetClosestPortCodes(t, 0, 0, list, 3), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{3, 2, 1}));
        EXPECT_EQ(bp_GetClosestPortCodes(t, 0, 0, list, 0), BP_NO_SITE);
        // The polar site cannot be measured: passed over, not an error.
        EXPECT_EQ(bp_GetClosestPortCodes(t, 0, 0, list, 60), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{3, 2, 1, 4, 5}));
        // Smart: from -20000000 the site at +20000000 is 76600 m away.
        EXPECT_EQ(bp_SmartGetClosestPortCodes(t, -20000000, 0, list, 1), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{5}));
        EXPECT_EQ(bp_SmartGetClosestPortCodes(t, 0, 0, list, 60), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{3, 2, 1, 4, 6, 5}));
        t->SiteQual = TOWN;
        EXPECT_EQ(bp_GetClosestPortCodes(t, 0, 0, list, 5), BP_NO_SITE);
    }));
}

TEST(PortServicesGeography, AClosestSearchServesAtMostFiftySlots) {
    CARD card = plain();
    for (int i = 0; i < 60; ++i)
        card.sites.push_back(site("S" + std::to_string(i), 100 * i, 0));
    TABLE t(open_card(portcard::write_card(card)), card.frame);
    std::vector<SINT> list(101, -7);
    EXPECT_TRUE(as_reader(
        [&] { EXPECT_EQ(bp_SmartGetClosestPortCodes(t, 0, 0, list.data(), 100), BP_SUCCESS); }));
    EXPECT_EQ(list[0], 50);
    EXPECT_EQ(list[50], 50);
    EXPECT_EQ(list[51], -7);
}

TEST(PortServicesGeography, AnInvalidQualifierEndsTheSearchAndAreasContinue) {
    CARD card = plain();
    card.sites = {site("A", 10, 10), site("B", 20, 20), site("C", 30, 30), site("D", 40, 90)};
    TABLE t(open_card(portcard::write_card(card)), card.frame);
    EXPECT_TRUE(as_reader([&] {
        SINT list[3];
        BP_AREA area{0, 0, 100, 50};
        BP_RANGE range;
        EXPECT_EQ(bp_GetPortCodesByArea(t, &area, TRUE, &range, list, 2), BP_MORE);
        EXPECT_EQ(codes(list), (std::vector<SINT>{1, 2}));
        EXPECT_EQ(bp_GetPortCodesByArea(t, &area, FALSE, &range, list, 2), BP_SUCCESS);
        EXPECT_EQ(codes(list), (std::vector<SINT>{3}));
        BP_AREA empty{50, 0, 60, 50};
        EXPECT_EQ(bp_GetPortCodesByArea(t, &empty, TRUE, &range, list, 2), BP_NO_AREA_SITE);
    }));
    card.sites[1].qualifier = 3;
    TABLE bad(open_card(portcard::write_card(card)), card.frame);
    EXPECT_TRUE(as_reader([&] {
        SINT list[3];
        EXPECT_EQ(bp_GetClosestPortCodes(bad, 0, 0, list, 2), BP_ERR_QUALIFIER);
        EXPECT_EQ(bp_SmartGetClosestPortCodes(bad, 0, 0, list, 2), BP_ERR_QUALIFIER);
    }));
}

// ---------------------------------------------------------- service data

TEST(PortServicesData, StationRecordsAndCommonDataAreCheckedAgainstTheirTables) {
    CARD card = plain();
    card.item_tables = {{13, 1}, {13, 2}, {14, 3}};
    card.tide_stations = {{0x11, 5, 77, BYTES(8, 9)}, {0x12, 0, 0, {1, 2, 3}}};
    card.common = {{0, BYTES(40, 3)}, {4, {1, 2}}};
    card.sites = {site("Tide", 0, 0, 17), site("Bare", 0, 0)};
    card.sites[0].services = {{1, 13, 0}};
    BYTES bytes = portcard::write_card(card);
    const uint32_t t13 = table_at(bytes, 13), t12 = table_at(bytes, 12);
    TABLE t(open_card(bytes), card.frame);
    EXPECT_TRUE(as_reader([&] {
        U16 item = 0;
        EXPECT_EQ(bp_GetItemId(t, 13, &item), BP_SUCCESS);
        EXPECT_EQ(item, 1);
        EXPECT_EQ(bp_GetItemId(t, 99, &item), BP_NO_ITEM_FOR_TABLE);
        U32 offset = 7;
        EXPECT_EQ(bp_CheckPortDataService(t, 2, 1, &offset), BP_SUCCESS);
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(bp_CheckPortDataService(t, 1, 1, &offset), BP_SUCCESS);
        EXPECT_EQ(offset, 12u);
        U16 method, length, kind;
        U32 reference;
        EXPECT_EQ(bp_GetPortServiceDataInfo(t, 1, 12, &method, &length, &kind, &reference),
                  BP_SUCCESS);
        EXPECT_EQ(method, 0x11);
        EXPECT_EQ(length, 8);
        EXPECT_EQ(kind, 5);
        EXPECT_EQ(reference, 77u);
        EXPECT_EQ(bp_GetPortServiceDataInfo(t, 1, 12 + 2 * 6, &method, &length, &kind, &reference),
                  BP_ERR_BAD_OFFSET);
        UC_BUFFER buffer;
        U32 position = 10;
        EXPECT_EQ(bp_GetPortServiceDataOffset(t, 1, 12, &position, &buffer, 100), BP_SUCCESS);
        EXPECT_EQ(buffer.Count, 0);
        EXPECT_EQ(position, 8u);
        EXPECT_EQ(bp_GetCommonData(t, 0, &buffer, 12), BP_SUCCESS);
        EXPECT_EQ(buffer.Count, 12);
        EXPECT_EQ(bp_GetnCommonData(t, 0, 38, 12, &buffer), BP_SUCCESS);
        EXPECT_EQ(buffer.Count, 2);
        EXPECT_EQ(bp_GetCommonData(t, 9, &buffer, 12), BP_ERR_NOT_FOUND);
    }));
    // A station record offset and a data length that leave the table, and
    // common data past table 12: refused, not read.
    struct CASE {
        uint32_t at;
        uint32_t value;
        bool wide;
    };
    for (const CASE& c :
         {CASE{t13 + 12 + 2, 0x7FFFFFF0u, true}, CASE{t13 + 12 + 2, 0xFFFFFFF8u, true},
          CASE{le32(bytes, t13 + 14) + t13 + 6, 0xFFFF, false},
          CASE{t12 + 12 + 4, 0xFFFFFF00u, true}, CASE{t12 + 12 + 2, 0xFFFF, false}}) {
        BYTES bad = bytes;
        if (c.wide)
            put32(bad, c.at, c.value);
        else
            put16(bad, c.at, static_cast<uint16_t>(c.value));
        TABLE b(open_card(bad), card.frame);
        EXPECT_TRUE(as_reader([&] {
            U16 method, length, kind;
            U32 reference;
            UC_BUFFER buffer;
            const ERRORCODE info =
                bp_GetPortServiceDataInfo(b, 1, 12, &method, &length, &kind, &reference);
            const ERRORCODE common = bp_GetCommonData(b, 0, &buffer, 12);
            EXPECT_TRUE(info == BP_ERR_BAD_OFFSET || common == BP_ERR_BAD_OFFSET)
                << std::hex << c.at;
        }));
    }
}

// --------------------------------------------------------- service tree

TEST(PortServicesTree, TheTreeExampleAndItsCapacities) {
    CARD card = plain();
    card.sites = {site("Nested", 0, 0, 0, {4, 5}), site("Principal", 0, 0, 0, {1}),
                  site("None", 0, 0)};
    TABLE t(open_card(portcard::write_card(card)), card.frame);
    EXPECT_TRUE(as_reader([&] {
        PORTSERV nodes[10];
        ASSERT_EQ(bp_GetPortBPServices(t, 1, nodes, 10), BP_SUCCESS);
        // root -> group 1 -> group 2 -> items 5 and 4, newest first.
        const PORTSERV* g1 = nodes[0].Children;
        ASSERT_NE(g1, nullptr);
        EXPECT_EQ(g1->ServType, 0);
        EXPECT_EQ(g1->ServCode, 1);
        const PORTSERV* g2 = g1->Children;
        EXPECT_EQ(g2->ServCode, 2);
        EXPECT_EQ(g2->Children->ServCode, 5);
        EXPECT_EQ(g2->Children->Brothers->ServCode, 4);
        SINT list[21];
        EXPECT_EQ(bp_GetPortPrincipalServices(nodes, list, 10), BP_SUCCESS);
        EXPECT_EQ(codes(list).size(), 1u);
        EXPECT_EQ(list[1], 0);
        EXPECT_EQ(list[2], 1);
        EXPECT_EQ(bp_GetPortSubServices(nodes, 0, 1, list, 10), BP_SUCCESS);
        EXPECT_EQ(list[0], 1);
        EXPECT_EQ(list[2], 2);
        EXPECT_EQ(bp_GetPortSubServices(nodes, 1, 4, list, 10), BP_NO_TREE_SERVICES);
        // A principal item hangs under the root.
        ASSERT_EQ(bp_GetPortBPServices(t, 2, nodes, 10), BP_SUCCESS);
        EXPECT_EQ(nodes[0].Children->ServType, 1);
        EXPECT_EQ(nodes[0].Children->ServCode, 1);
        // Capacity c holds c - 1 nodes: root, group 2, group 1 and item 4
        // need 4 nodes, so capacity 4 leaves the item out.
        EXPECT_EQ(bp_GetPortBPServices(t, 1, nodes, 4), BP_LIST_FULL);
        EXPECT_EQ(bp_GetPortBPServices(t, 3, nodes, 4), BP_NO_SERVICES);
        char text[8];
        EXPECT_EQ(bp_GetToken(t, 1, 1, text, 1), BP_SUCCESS);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(bp_GetToken(t, 1, 7, text, sizeof text), BP_CODE_RANGE);
        EXPECT_EQ(bp_GetAllSubServices(t, 1, 1, list, 10), BP_ITEM_NOT_GROUP);
        EXPECT_EQ(bp_GetAllSubServices(t, 0, 2, list, 10), BP_SUCCESS);
        EXPECT_EQ(list[0], 2);
        list[0] = 0;
        EXPECT_EQ(bp_GetItemsDown(t, 2, list, 2), BP_LIST_FULL);
        EXPECT_EQ(list[0], 2);
        EXPECT_EQ(bp_GetAllPrincipalServices(t, list, 10), BP_SUCCESS);
        EXPECT_EQ(list[0], 5);
        UCHAR icon[16];
        EXPECT_EQ(bp_SetGrphMode(t, 1), BP_SUCCESS);
        EXPECT_EQ(bp_GetIcon(t, 1, 2, icon, sizeof icon), BP_SUCCESS);
        EXPECT_EQ(icon[8], 5);
        EXPECT_EQ(bp_GetIcon(t, 1, 2, icon, 11), BP_LIST_FULL);
        EXPECT_EQ(bp_GetStandardIcon(t, 9, icon, sizeof icon), BP_NO_ICON);
    }));
}

TEST(PortServicesTree, TokenAndIconNumbersOutsideTheirTablesAreRefused) {
    CARD card = plain();
    card.items.push_back({9, 99, 0}); // item 7: icon 9, token 99
    TABLE t(open_card(portcard::write_card(card)), card.frame);
    EXPECT_TRUE(as_reader([&] {
        char text[16];
        EXPECT_EQ(bp_GetToken(t, 1, 7, text, sizeof text), BP_ERR_BAD_OFFSET);
        UCHAR icon[16];
        ASSERT_EQ(bp_SetGrphMode(t, 1), BP_SUCCESS);
        EXPECT_EQ(bp_GetIcon(t, 1, 7, icon, sizeof icon), BP_ERR_BAD_OFFSET);
    }));
}

// ------------------------------------------------------- descriptive data

struct FIELD_CASE {
    portcard::FIELD field;
    BYTES value;
    ERRORCODE rc;
    ATTRIBUTETYPE type;
    std::string text; // or the number printed
};

std::string shown(const OTHERDATA& d) {
    const ATTRIBUTEVALUE& v = d.AttribValue[0];
    switch (d.AttributeType) {
    case ATTRIB_STRING:
        return reinterpret_cast<const char*>(v.String);
    case ATTRIB_FLOAT:
        return std::to_string(v.Float);
    case ATTRIB_INTEGER:
        return std::to_string(v.SignedInteger);
    default:
        return std::to_string(v.UnSignedInteger);
    }
}

TEST(PortServicesOtherData, EachTypeAndKindOfValue) {
    const std::string long_text(200, 'x');
    const FIELD_CASE cases[] = {
        {{1, 0, 8, {}},
         portcard::VALUES().text("+39 0586 123").bytes(),
         BP_SUCCESS,
         ATTRIB_STRING,
         "+39 0586 123"},
        {{1, 6, 8, {}},
         portcard::VALUES().text(long_text).bytes(),
         BP_SUCCESS,
         ATTRIB_STRING,
         long_text.substr(0, 127)},
        {{1, 1, 8, {}}, portcard::VALUES().u16(3).bytes(), BP_SUCCESS, ATTRIB_STRING, "Fuel"},
        {{1, 1, 8, {}}, portcard::VALUES().u16(0xFFFF).bytes(), BP_ABSENT, ATTRIB_STRING, ""},
        {{2, 0x23, 8, {}},
         portcard::VALUES().u16(0xFFC0).bytes(),
         BP_SUCCESS,
         ATTRIB_FLOAT,
         std::to_string(-2.0)},
        {{2, 3, 8, {}},
         portcard::VALUES().u16(0x7FFE).bytes(),
         BP_NOT_APPLICABLE,
         ATTRIB_INTEGER,
         ""},
        {{2, 3, 8, {}}, portcard::VALUES().u16(0xFFFF).bytes(), BP_SUCCESS, ATTRIB_INTEGER, "-1"},
        {{2, 2, 8, {}},
         portcard::VALUES().u32(4000000000u).bytes(),
         BP_SUCCESS,
         ATTRIB_UNSIGNED,
         "4000000000"},
        {{2, 4, 8, {}}, portcard::VALUES().u32(0x7FFFFFFF).bytes(), BP_ABSENT, ATTRIB_INTEGER, ""},
        {{4, 1, 8, {}}, portcard::VALUES().u16(1234).bytes(), BP_SUCCESS, ATTRIB_IDNUMBER, "1234"},
        {{0, 0, 8, {3, 4}}, portcard::VALUES().u8(2).bytes(), BP_SUCCESS, ATTRIB_STRING, "Water"},
        {{0, 0, 8, {3, 4}}, portcard::VALUES().u8(3).bytes(), BP_ERR_BAD_OFFSET, ATTRIB_STRING, ""},
        {{3, 0, 8, {}}, portcard::VALUES().u8(0).bytes(), BP_ERR_ATTRIBUTE, ATTRIB_STRING, ""},
    };
    for (const FIELD_CASE& c : cases) {
        CARD card = plain();
        card.items.push_back({1, 8, 0});
        card.item_tables = {{256, 7}};
        card.desc_tables = {{256, {c.field}}};
        card.sites = {site("A", 0, 0)};
        card.sites[0].services = {{7, 256, 0}};
        card.sites[0].values[256] = c.value;
        TABLE t(open_card(portcard::write_card(card)), card.frame);
        EXPECT_TRUE(as_reader([&] {
            OTHERDATA d{};
            const ERRORCODE rc = bp_GetOtherDataByName(t, 1, "Tel.", &d);
            EXPECT_EQ(rc, c.rc) << int(c.field.type) << "/" << int(c.field.kind);
            if (c.field.type != 3) {
                EXPECT_STREQ(reinterpret_cast<const char*>(d.AttributeName), "Tel.");
            }
            if (rc == BP_SUCCESS) {
                EXPECT_EQ(d.AttributeType, c.type);
                EXPECT_EQ(shown(d), c.text);
            }
        }));
    }
}

TEST(PortServicesOtherData, IterationSkipsScaledAndListFieldsAndCrossesTables) {
    CARD card = plain();
    card.items.push_back({1, 8, 0}); // 7: first table's item
    card.items.push_back({1, 6, 0}); // 8: second table's item
    card.item_tables = {{256, 7}, {257, 8}};
    card.desc_tables = {{256, {{2, 0x21, 3, {}}, {2, 0x81, 4, {}}, {1, 0, 8, {}}}},
                        {257, {{2, 1, 6, {}}}}};
    card.sites = {site("Both", 0, 0), site("Second", 0, 0)};
    card.sites[0].services = {{7, 256, 0}, {8, 257, 0}};
    card.sites[0].values[256] = portcard::VALUES().u16(64).u8(2).u16(1).u16(2).text("555").bytes();
    card.sites[0].values[257] = portcard::VALUES().u16(12).bytes();
    card.sites[1].services = {{8, 257, 0}};
    card.sites[1].values[257] = portcard::VALUES().u16(13).bytes();
    TABLE t(open_card(portcard::write_card(card)), card.frame);
    EXPECT_TRUE(as_reader([&] {
        OTHERDATA d{};
        EXPECT_EQ(bp_GetOtherDataByName(t, 1, "Tel.", &d), BP_SUCCESS);
        EXPECT_EQ(shown(d), "555");
        EXPECT_EQ(bp_GetOtherDataByName(t, 1, "Lift", &d), BP_SUCCESS);
        EXPECT_EQ(shown(d), "12");
        EXPECT_EQ(bp_GetOtherDataByName(t, 1, "None", &d), BP_NOTHING);
        OTHERDATA_INFO info{};
        std::vector<std::string> seen;
        for (SINT first = 1;; first = 0) {
            const ERRORCODE rc = bp_GetOtherData(t, 1, first, &info);
            if (rc != BP_MORE && rc != BP_SUCCESS) break;
            seen.push_back(std::string(reinterpret_cast<char*>(info.OtherData.AttributeName)) +
                           "=" + shown(info.OtherData));
            ASSERT_LT(seen.size(), 10u);
        }
        EXPECT_EQ(seen,
                  (std::vector<std::string>{"Fuel=" + std::to_string(2.0), "Tel.=555", "Lift=12"}));
        // The second site lacks the first table's item.
        EXPECT_EQ(bp_GetOtherData(t, 2, 1, &info), BP_NOTHING);
        EXPECT_EQ(bp_GetOtherData(t, 2, 0, &info), BP_SUCCESS);
        EXPECT_EQ(shown(info.OtherData), "13");
        EXPECT_EQ(bp_GetOtherDataByName(t, 2, "Lift", &d), BP_NOTHING);
    }));
}

// ----------------------------------------------- extra data and file names

TEST(PortServicesExtraData, BatchesOfTenAndTheirContinuations) {
    CARD card = plain();
    card.items.push_back({1, 1, 0}); // 7: extra data
    card.items.push_back({1, 2, 0}); // 8: files
    card.item_tables = {{15, 7}, {16, 8}};
    card.files = {"one.pbp", "two.pbp", std::string(126, 'n'), std::string(127, 'n')};
    auto group = [](uint16_t s57, int n) {
        portcard::EXTRA_GROUP g{s57, {}};
        for (int i = 0; i < n; ++i)
            g.entities.push_back(
                {static_cast<uint16_t>(1 + i % 2), static_cast<uint32_t>(100 * s57 + i)});
        return g;
    };
    card.sites = {site("Photos", 0, 0), site("Mixed", 0, 0), site("Plain", 0, 0)};
    card.sites[0].extra = {group(215, 12)};
    card.sites[0].services = {{7, 15, 0}, {8, 16, 0}, {8, 16, 1}};
    card.sites[1].extra = {group(100, 7), group(101, 8)};
    card.sites[1].services = {{7, 15, 0}};
    TABLE t(open_card(portcard::write_card(card)), card.frame);
    EXPECT_TRUE(as_reader([&] {
        SERVICEDATA_INFO info{};
        struct STEP {
            SINT port;
            UINT16 code;
            SINT first;
            ERRORCODE rc;
            UINT32 count;
        };
        const STEP steps[] = {
            {1, 215, 1, BP_MORE, 10}, {1, 215, 0, BP_SUCCESS, 2}, {1, 215, 0, BP_NO_MORE, 0},
            {2, 0, 1, BP_MORE, 10},   {2, 0, 0, BP_SUCCESS, 5},   {1, 9, 1, BP_NOTHING, 0},
        };
        for (const STEP& s : steps) {
            EXPECT_EQ(bp_GetXF2ServiceData(t, s.port, s.code, s.first, &info), s.rc)
                << s.port << "/" << s.code;
            EXPECT_EQ(info.ServiceData.uNoOfEntites, s.count) << s.port << "/" << s.code;
        }
        EXPECT_EQ(bp_GetXF2ServiceData(t, 1, 215, 1, &info), BP_MORE);
        EXPECT_STREQ(reinterpret_cast<char*>(info.ServiceData.XF2Data[1].FileName), "two.pbp");
        EXPECT_EQ(info.ServiceData.XF2Data[1].UniqueID, 21501u);
        EXPECT_EQ(info.ServiceData.XF2Data[1].S57Code, 215);
        EXPECT_EQ(bp_GetXF2ServiceData(t, 3, 0, 1, &info), BP_ABSENT);
        EXTERNALFILENAME_INFO files{};
        EXPECT_EQ(bp_GetExternFileName(t, 1, 1, &files), BP_MORE);
        EXPECT_STREQ(reinterpret_cast<char*>(files.ExtFileName), "one.pbp");
        EXPECT_EQ(bp_GetExternFileName(t, 1, 0, &files), BP_SUCCESS);
        EXPECT_STREQ(reinterpret_cast<char*>(files.ExtFileName), "two.pbp");
        EXPECT_EQ(bp_GetExternFileName(t, 1, 0, &files), BP_NO_MORE);
        EXPECT_EQ(bp_GetExternFileName(t, 3, 1, &files), BP_NO_SERVICES);
        EXPECT_STREQ(reinterpret_cast<char*>(files.ExtFileName), "");
        UCHAR name[128];
        EXPECT_EQ(bp_GetExtFileName(t, 3, name, 0), BP_SUCCESS);
        EXPECT_EQ(std::strlen(reinterpret_cast<char*>(name)), 126u);
        EXPECT_EQ(bp_GetExtFileName(t, 4, name, 0), BP_ERR_NAME_TOO_LONG);
        EXPECT_EQ(bp_GetExtFileName(t, 5, name, 0), BP_ERR_BAD_OFFSET);
    }));
}

TEST(PortServicesExtraData, AnEntityCountPastItsSectionIsRefused) {
    CARD card = plain();
    card.items.push_back({1, 1, 0});
    card.item_tables = {{15, 7}, {16, 7}};
    card.files = {"one.pbp"};
    card.sites = {site("Photos", 0, 0)};
    card.sites[0].extra = {{215, {{1, 5}, {1, 6}}}};
    card.sites[0].services = {{7, 15, 0}};
    BYTES bytes = portcard::write_card(card);
    const uint32_t t15 = table_at(bytes, 15);
    put32(bytes, t15 + le32(bytes, t15 + 12), 0x7FFF);
    TABLE t(open_card(bytes), card.frame);
    EXPECT_TRUE(as_reader([&] {
        SERVICEDATA_INFO info{};
        EXPECT_EQ(bp_GetXF2ServiceData(t, 1, 0, 1, &info), BP_ERR_PAST_END);
        EXPECT_EQ(bp_GetXF2ServiceData(t, 1, 215, 1, &info), BP_ERR_PAST_END);
    }));
}

// -------------------------------------------------------------- the card

TEST(PortServicesCard, APulledCardAbandonsTheCall) {
    CARD card = plain();
    for (int i = 0; i < 200; ++i)
        card.sites.push_back(site("S" + std::to_string(i), 100 * i, 0));
    TABLE t(open_card(portcard::write_card(card)), card.frame);
    ASSERT_EQ(t.rc, BP_SUCCESS);
    bp_test::remove_last_card();
    SINT list[6];
    EXPECT_FALSE(as_reader([&] { bp_GetClosestPortCodes(t, 0, 0, list, 5); }));
}

} // namespace
