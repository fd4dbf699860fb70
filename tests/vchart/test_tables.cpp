// The S-57 tables: the rows the card fixes, the rest checked against
// gdal-data's catalogue by the rule that generated it, and the lookups.
#include "vchart/Gp2Chart.h"
#include "vchart/Pl_priv.h"
#include "vchart/ch2_tables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A CSV file of gdal-data (quoted fields may hold commas and quotes
// escaped by a backslash) as rows of fields, the header row left out.
std::vector<std::vector<std::string>> read_csv(const std::string& name) {
    std::ifstream in(std::string(GDAL_DATA_DIR) + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f(1);
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\\' && i + 1 < line.size())
                f.back() += line[++i]; // an escaped quote
            else if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                f.emplace_back();
            else if (c != '\r')
                f.back() += c;
        }
        rows.push_back(f);
    }
    return rows;
}

std::vector<std::string> split_set(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string a;
    while (std::getline(in, a, ';'))
        if (!a.empty()) out.push_back(a);
    return out;
}

std::vector<UINT16> list_of(UCHAR object) {
    std::vector<UINT16> out;
    for (SINT p = 0; p < 64 && ch2_AttributeAtPositionForS57(object, p) != 0; ++p)
        out.push_back(ch2_AttributeAtPositionForS57(object, p));
    return out;
}

std::map<std::string, UINT16> card_codes() {
    std::map<std::string, UINT16> out;
    for (SINT c = 1; c <= 257; ++c)
        out[sglAttributeEncodingTable[c].cAcronym] = static_cast<UINT16>(c);
    return out;
}

TEST(S57Tables, TheCardsOwnRowsAreKept) {
    const std::map<int, std::vector<UINT16>> fixed = {
        {41, {191, 82, 83, 84, 117, 130, 149, 98, 188, 193, 194}},
        {42, {191, 138, 149, 84, 98, 188, 193, 194}},
        {71, {191, 35,  72,  80,  81,  87,  90,  96,  101, 102, 103, 104, 109, 110,
              122, 123, 127, 128, 129, 131, 142, 144, 149, 98,  152, 188, 193, 194}},
        {136, {191, 84, 88, 109, 117, 130, 131, 134, 149, 98, 188, 193, 194}},
        {159, {191, 70,  76,  77,  84,  88,  90, 96,  109, 117, 130,
               131, 134, 143, 144, 149, 151, 98, 188, 193, 194}},
        {201, {191, 109, 98, 164, 188, 199, 193, 194}},
        {214, {191, 109, 98,  204, 205, 223, 224, 225, 226, 202,
               106, 221, 212, 211, 210, 222, 206, 188, 193, 194}},
        {215, {191, 109, 98, 110, 118, 188, 213, 214, 85, 96, 193, 194}},
        {203, {}},
    };
    for (const auto& [object, list] : fixed)
        EXPECT_EQ(list_of(static_cast<UCHAR>(object)), list) << object;

    struct OBJECT {
        int code;
        const char* acronym;
    };
    for (const OBJECT& o : {OBJECT{0, "undef"},
                            {1, "ACHARE"},
                            {14, "BOYLAT"},
                            {41, "DEPARE"},
                            {74, "LNDARE"},
                            {136, "SOUNDG"},
                            {159, "WRECKS"},
                            {160, "undef"},
                            {199, "undef"},
                            {200, "addare"},
                            {203, "c_mast"},
                            {217, "vlybot"},
                            {218, "undef"},
                            {255, "undef"}})
        EXPECT_STREQ(ch2_GetS57CodeTextPointer(static_cast<UCHAR>(o.code))->cAcronym, o.acronym);
    for (int c = 0; c < 256; ++c) {
        const bool undefined = c == 0 || (c >= 160 && c <= 199) || c >= 218;
        EXPECT_EQ(sglS57CodeTranslationTable[c].ucS57Code, c);
        if (undefined) {
            EXPECT_TRUE(list_of(static_cast<UCHAR>(c)).empty()) << c;
        }
    }

    struct NUMERIC {
        int code;
        const char* acronym;
        char letter;
        int unit, klass, divisor;
    };
    const NUMERIC numeric[] = {
        {4, "BURDEP", 'J', 2, 1, 10},     {82, "DRVAL1", 'M', 2, 2, 10},
        {83, "DRVAL2", 'M', 2, 2, 10},    {85, "ELEVAT", 'K', 2, 1, 10},
        {110, "ORIENT", 'J', 5, 0, 100},  {114, "POSACC", 'K', 11, 3, 10},
        {125, "SIGFRQ", 'P', 12, 0, 1},   {128, "SIGPER", 'J', 10, 0, 100},
        {138, "VALDCO", 'M', 2, 2, 10},   {140, "VALMAG", 'H', 5, 0, 100},
        {143, "VALSOU", 'M', 2, 2, 100},  {182, "realen", 'F', 0, 0, 1000},
        {243, "roalen", 'K', 2, 4, 1000}, {164, "dspcnt", 'D', 0, 0, 1},
        {191, "uniqid", 'P', 0, 0, 0},    {109, "OBJNAM", 'T', 0, 0, 0},
        {215, "ofsetx", 'I', 0, 0, 0},    {244, "onsnos", 'N', 0, 0, 0},
    };
    for (const NUMERIC& n : numeric) {
        UINT16 divisor = 0xFFFF;
        UCHAR details[2] = {0xFF, 0xFF};
        ASSERT_EQ(ch2_GetAttributeDetailsFromAttributeCode(static_cast<UINT16>(n.code), &divisor,
                                                           details),
                  0);
        EXPECT_STREQ(ch2_GetAttributeCodeTextPointer(static_cast<UINT16>(n.code)), n.acronym);
        EXPECT_EQ(ch2_GetAttributeStorageType(static_cast<UINT16>(n.code)), n.letter) << n.acronym;
        EXPECT_EQ(details[0], n.unit) << n.acronym;
        EXPECT_EQ(details[1], n.klass) << n.acronym;
        EXPECT_EQ(divisor, n.divisor) << n.acronym;
    }
    // The blank ends and every code in order.
    EXPECT_EQ(sglAttributeEncodingTable[0].usAttributeCode, 0);
    EXPECT_EQ(sglAttributeEncodingTable[258].usAttributeCode, 258);
    for (int c = 1; c <= 257; ++c) {
        const ATTRIBUTEENCODING2& e = sglAttributeEncodingTable[c];
        EXPECT_EQ(e.usAttributeCode, c);
        EXPECT_TRUE(e.cStorageType >= 'A' && e.cStorageType <= 'T') << c;
        if (e.cStorageType == 'E' || e.cStorageType == 'L') {
            EXPECT_EQ(e.ucUnit, 0) << c;
            EXPECT_NE(e.usTextIndexOrDivisor, 0) << c;
        }
        if (std::string("ASTBG").find(e.cStorageType) != std::string::npos) {
            EXPECT_EQ(e.usTextIndexOrDivisor, 0) << c;
        }
    }

    struct TEXT {
        int index;
        const char* text;
    };
    for (const TEXT& t : {TEXT{0, "ERROR TEXT (ENGLISH)"},
                          {1, "Data not available"},
                          {2, "Unknown"},
                          {3, "Stake, pole, perch, post"},
                          {4, "Withy"},
                          {5, "Beacon tower"},
                          {10, "Conical (nun, ogival)"},
                          {2855, "Unknown code"},
                          {2856, "UNKNOWN S57 CODE"}})
        EXPECT_STREQ(cglSystemTextResourcesEnglish[t.index], t.text);
    EXPECT_EQ(sglAttributeEncodingTable[1].usTextIndexOrDivisor, 3);
    EXPECT_EQ(sglAttributeEncodingTable[2].usTextIndexOrDivisor, 10);
}

TEST(S57Tables, GeneratedListsFollowTheCatalogue) {
    const auto codes = card_codes();
    std::map<std::string, std::vector<std::string>> catalogue; // acronym: fields
    for (const auto& row : read_csv("s57objectclasses.csv"))
        catalogue[row.at(2)] = row;
    const std::set<int> fixed = {41, 42, 71, 136, 159, 201, 203, 214, 215};
    int checked = 0;
    for (int c = 1; c <= 217; ++c) {
        if ((c >= 160 && c <= 199) || fixed.count(c) != 0) continue;
        const S57CODE2* o = ch2_GetS57CodeTextPointer(static_cast<UCHAR>(c));
        const auto entry = catalogue.find(o->cAcronym);
        std::vector<UINT16> want = {191};
        if (c >= 200 || entry == catalogue.end()) {
            want.insert(want.end(), {109, 98, 188, 193, 194});
        } else {
            std::set<UINT16> own;
            for (const std::string& a : split_set(entry->second.at(3)))
                if (codes.count(a) != 0) own.insert(codes.at(a));
            want.insert(want.end(), own.begin(), own.end());
            for (const std::string& a : split_set(entry->second.at(4)))
                if (a == "INFORM") want.push_back(98);
            want.insert(want.end(), {188, 193, 194});
            const std::vector<std::string> prims = split_set(entry->second.at(7));
            const auto has = [&](const char* p) {
                return std::find(prims.begin(), prims.end(), p) != prims.end() ? 1 : 0;
            };
            EXPECT_EQ(o->ucPoint, has("Point")) << o->cAcronym;
            EXPECT_EQ(o->ucLine, has("Line")) << o->cAcronym;
            EXPECT_EQ(o->ucArea, has("Area")) << o->cAcronym;
        }
        EXPECT_EQ(list_of(static_cast<UCHAR>(c)), want) << o->cAcronym;
        ++checked;
    }
    EXPECT_EQ(checked, 159 + 18 - 9); // every defined class but the fixed ones

    // Value texts: each enumerated attribute's catalogue meanings, first
    // letter capitalised, at its text index (the quoted ones replace them).
    std::map<std::string, std::string> attribute_of;
    for (const auto& row : read_csv("s57attributes.csv"))
        attribute_of[row.at(0)] = row.at(2);
    const std::set<int> quoted = {3, 4, 5, 10};
    int texts = 0;
    for (const auto& row : read_csv("s57expectedinput.csv")) {
        const std::string acronym = attribute_of.at(row.at(0));
        if (codes.count(acronym) == 0) continue;
        const ATTRIBUTEENCODING2& e = sglAttributeEncodingTable[codes.at(acronym)];
        if (e.cStorageType != 'E' && e.cStorageType != 'L') continue;
        const int index = e.usTextIndexOrDivisor + std::stoi(row.at(1)) - 1;
        std::string meaning = row.at(2);
        meaning[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(meaning[0])));
        if (quoted.count(index) == 0) {
            EXPECT_EQ(cglSystemTextResourcesEnglish[index], meaning) << acronym;
        }
        EXPECT_STREQ(
            ch2_GetAttributeEnumText(e.usAttributeCode, static_cast<UINT16>(std::stoi(row.at(1)))),
            cglSystemTextResourcesEnglish[index]);
        ++texts;
    }
    EXPECT_GT(texts, 900);
}

TEST(S57Tables, LookupsAnswerUnknownCodesQuietly) {
    EXPECT_EQ(ch2_PositionOfAttributeInList(136, 88), 2);
    EXPECT_EQ(ch2_PositionOfAttributeInList(136, 82), -1);
    EXPECT_EQ(ch2_PositionOfAttributeInList(0, 191), -1);
    EXPECT_EQ(ch2_AttributeAtPositionForS57(136, 64), 0);
    EXPECT_EQ(ch2_AttributeAtPositionForS57(136, -1), 0);
    EXPECT_EQ(ch2_AttributeAtPositionForS57(136, 0), 191);
    EXPECT_EQ(ch2_GetAttributeStorageType(300), 0);
    EXPECT_EQ(ch2_GetAttributeCodeTextPointer(300), nullptr);
    EXPECT_STREQ(ch2_GetAttributeTextDescription(143), "VALSOU");
    UINT16 divisor = 0;
    UCHAR details[2];
    EXPECT_EQ(ch2_GetAttributeDetailsFromAttributeCode(259, &divisor, details), -1);

    struct ENUM_TEXT {
        UINT16 code, value;
        const char* text; // null: none
    };
    const ENUM_TEXT cases[] = {
        {1, 254, "Data not available"},
        {1, 255, "Unknown"},
        {1, 0, nullptr},
        {1, 2, "Withy"},
        {1, 7, "Buoyant beacon"},
        // Past the attribute's own texts: not the next attribute's value.
        {1, 8, "Unknown code"},
        {1, 253, "Unknown code"},
        {2, 1, "Conical (nun, ogival)"},
        {143, 1, nullptr}, // a number has no texts
        {300, 1, nullptr}, // no such attribute
    };
    for (const ENUM_TEXT& c : cases) {
        const char* t = ch2_GetAttributeEnumText(c.code, c.value);
        if (c.text == nullptr)
            EXPECT_EQ(t, nullptr) << c.code << " " << c.value;
        else
            EXPECT_STREQ(t, c.text) << c.code << " " << c.value;
    }
    // The last attribute with texts stays inside the table.
    for (int c = 1; c <= 257; ++c)
        EXPECT_NE(ch2_GetAttributeEnumText(static_cast<UINT16>(c), 253),
                  cglSystemTextResourcesEnglish[2856]);

    struct LAYER {
        UCHAR code;
        const char* name;
    };
    for (const LAYER& l : {LAYER{0, "ILLEGAL Point"},
                           {3, "ILLEGAL Other"},
                           {38, "Depth"},
                           {36, ""},
                           {37, "Depth"},
                           {52, ""},
                           {55, "Group"},
                           {140, "Spot Sounding"},
                           {182, "Swept Area"},
                           {183, ""},
                           {200, ""}})
        EXPECT_STREQ(ch2_GetLayerTextDescription(l.code), l.name) << int(l.code);
    EXPECT_EQ(ch2_GetLayerIDFromLayerCode(39), 36);
    EXPECT_EQ(ch2_GetLayerTypeFromLayerCode(39), 3);

    MAPCONTEXT2 map{};
    ch2_SetAllLayersOff(&map);
    ch2_SetLayerOn(&map, 37);
    EXPECT_EQ(map.ulLayerOnOffFlags[1], 1u << 5);
    EXPECT_TRUE(ch2_IsLayerOn(&map, 37));
    EXPECT_FALSE(ch2_IsLayerOn(&map, 36));
    MAPCONTEXT2 copy{};
    ch2_CopyLayerOnOffFlags(&copy, &map);
    EXPECT_TRUE(ch2_IsLayerOn(&copy, 37));
    ch2_SetAllLayersOn(&map);
    ch2_SetLayerOff(&map, 255);
    EXPECT_FALSE(ch2_IsLayerOn(&map, 255));
    EXPECT_TRUE(ch2_IsLayerOn(&map, 254));
}

} // namespace

// The attribute look-ups are indexed once: they must find what a search of
// the table finds. By code, the first of rows 2..257 (codes 0 and 1 are
// their own rows); by acronym, the first stored entry, with prefixes,
// longer names, another case and an embedded end of string found nowhere.
TEST(S57Tables, IndexedAttributeLookUpsFindWhatASearchFinds) {
    const auto by_code = [](UINT16 code) -> const ATTRIBUTEENCODING2* {
        if (code <= 1) return &sglAttributeEncodingTable[code];
        for (SINT i = 2; i <= 257; ++i)
            if (sglAttributeEncodingTable[i].usAttributeCode == code)
                return &sglAttributeEncodingTable[i];
        return nullptr;
    };
    for (SINT code = 0; code <= 1024; ++code)
        ASSERT_EQ(ch2_attribute_entry(static_cast<UINT16>(code)),
                  by_code(static_cast<UINT16>(code)))
            << code;
    EXPECT_EQ(ch2_attribute_entry(0xFFFF), nullptr);
    const auto by_acronym = [](std::string_view a) -> UINT16 {
        for (const ATTRIBUTEENCODING2& e : sglAttributeEncodingTable)
            if (e.cStorageType != 0 && a == e.cAcronym) return e.usAttributeCode;
        return 0;
    };
    std::vector<std::string> names = {"",         "VALSO",     "VALSOUX", "valsou",
                                      "ABCDEFGH", "ABCDEFGHI", "RESTRN"};
    names.push_back(std::string("VALSOU\0", 7));
    for (const ATTRIBUTEENCODING2& e : sglAttributeEncodingTable)
        names.push_back(e.cAcronym);
    for (const std::string& n : names)
        ASSERT_EQ(pl_attribute_code(n), by_acronym(n)) << n;
    EXPECT_NE(pl_attribute_code("VALSOU"), 0);
}
