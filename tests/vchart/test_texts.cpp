// Card languages, text resources and the port-services directory, on cards
// our writer makes.
#include "vchart/Gp2Chart.h"
#include "vchart_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using chartcard::LANGUAGE;
using chartcard::SCENE;
using vchart_test::open_card;
using vchart_test::read_card;

class Texts : public ::testing::Test {
  protected:
    void SetUp() override { U_CHART_CACHE_vInit(); }
    void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }
};

LANGUAGE language(const char* code, bool unicode, std::map<int, std::string> texts,
                  int per_record = 4) {
    LANGUAGE l;
    l.code = code;
    l.unicode = unicode;
    l.texts = std::move(texts);
    l.per_record = per_record;
    return l;
}

// A resource context on the card with the language selected and indexed.
std::unique_ptr<RESOURCECONTEXT2> select(SINT id, const char* code, ERRORCODE* indexed = nullptr) {
    auto r = std::make_unique<RESOURCECONTEXT2>();
    r->iChartDeviceId = id;
    EXPECT_TRUE(read_card([&] {
        SINT n = 0;
        ASSERT_EQ(ch2_LoadLanguageDirectory(id, r.get(), &n), GP_OK);
        ASSERT_EQ(ch2_SetLanguage(code, r.get()), GP_OK);
        const ERRORCODE e = ch2_LoadTextResourceTable(r.get());
        if (indexed != nullptr) *indexed = e;
    }));
    return r;
}

struct TEXT {
    ERRORCODE result;
    UINT16 size;
    std::string bytes;
};

TEXT text(const RESOURCECONTEXT2* r, UINT16 id, UINT16 room = 200) {
    TEXT t{0, room, {}};
    UCHAR buffer[256] = {0x55};
    EXPECT_TRUE(read_card([&] { t.result = ch2_GetResourceText(id, r, buffer, &t.size); }));
    if (t.result == GP_OK) t.bytes.assign(reinterpret_cast<char*>(buffer), t.size);
    if (t.result == CH2_WARN_TEXT_ID) {
        EXPECT_EQ(buffer[0], 0);
    }
    return t;
}

TEST_F(Texts, TextsComeFromTheSelectedLanguageOrTheFirst) {
    SCENE s;
    s.languages = {language("en", false,
                            {{10, "Harbour"},
                             {11, "Light"},
                             {12, "0123456789"},
                             {14, "Buoy"},
                             {20, "Rock"},
                             {40, "Pier"}}),
                   language("de", true, {{10, "Hafen"}, {11, "Feuer"}, {14, "Tonne \xc3\xbc"}})};
    const SINT id = open_card(chartcard::write_card(s));
    const auto en = select(id, "en");
    const auto de = select(id, "de");
    const std::string hafen("H\0a\0f\0e\0n\0", 10);
    struct CASE {
        const RESOURCECONTEXT2* r;
        UINT16 id, room;
        TEXT want;
    };
    const CASE cases[] = {
        {en.get(), 10, 200, {GP_OK, 7, "Harbour"}},
        {en.get(), 12, 4, {GP_OK, 4, "0123"}}, // cut to the room
        {en.get(), 40, 200, {GP_OK, 4, "Pier"}},
        {en.get(), 8, 200, {CH2_WARN_TEXT_ID, 200, ""}},
        {en.get(), 13, 200, {CH2_WARN_TEXT_NOT_FOUND, 200, ""}}, // in a record's range, absent
        {en.get(), 41, 200, {CH2_WARN_TEXT_NOT_FOUND, 200, ""}}, // above every record
        {de.get(), 10, 200, {GP_OK, 10, hafen}},
        {de.get(), 10, 7, {GP_OK, 6, hafen.substr(0, 6)}}, // whole characters only
        {de.get(), 14, 200, {GP_OK, 14, std::string("T\0o\0n\0n\0e\0 \0\xfc\0", 14)}},
        {de.get(), 20, 200, {GP_OK, 4, "Rock"}}, // from the first language
        {de.get(), 40, 200, {GP_OK, 4, "Pier"}}, // above de's records: first
        {de.get(), 13, 200, {CH2_WARN_TEXT_NOT_FOUND, 200, ""}},
    };
    for (const CASE& c : cases) {
        const TEXT t = text(c.r, c.id, c.room);
        EXPECT_EQ(t.result, c.want.result) << c.id;
        EXPECT_EQ(t.size, c.want.size) << c.id;
        EXPECT_EQ(t.bytes, c.want.bytes) << c.id;
    }
    char code[2];
    ch2_GetLanguage(code, de.get());
    EXPECT_EQ(std::string(code, 2), "de");
    RESOURCECONTEXT2 r{};
    EXPECT_EQ(ch2_SetLanguage("fr", &r), CH2_WARN_UNKNOWN_LANGUAGE);
}

TEST_F(Texts, AnUnindexedRunIsSearchedLinearly) {
    // 5,010 records of one text each: 5,000 indexed, the rest (the first
    // that did not fit among them) found after the table's last record.
    std::map<int, std::string> many;
    for (int i = 0; i < 5010; ++i)
        many[100 + 2 * i] = "t" + std::to_string(i);
    SCENE s;
    s.languages = {language("en", false, many, 1)};
    const SINT id = open_card(chartcard::write_card(s));
    ERRORCODE indexed = 0;
    const auto en = select(id, "en", &indexed);
    EXPECT_EQ(indexed, CH2_WARN_TEXT_TABLE_FULL);
    EXPECT_EQ(en->sTextResourceTable.iNumOfEntries, 5000);
    for (int i : {0, 1, 2499, 4999, 5000, 5009}) {
        const TEXT t = text(en.get(), static_cast<UINT16>(100 + 2 * i));
        EXPECT_EQ(t.result, GP_OK) << i;
        EXPECT_EQ(t.bytes, "t" + std::to_string(i)) << i;
    }
    for (int missing : {101, 99 + 2 * 4999, 100 + 2 * 5010})
        EXPECT_EQ(text(en.get(), static_cast<UINT16>(missing)).result, CH2_WARN_TEXT_NOT_FOUND)
            << missing;
}

TEST_F(Texts, TheLanguageListKeepsTenLanguages) {
    SCENE s;
    for (int i = 0; i < 12; ++i)
        s.languages.push_back(
            language(std::string{'a', static_cast<char>('a' + i)}.c_str(), i % 2 == 1, {{9, "x"}}));
    const SINT id = open_card(chartcard::write_card(s));
    auto r = std::make_unique<RESOURCECONTEXT2>();
    r->iChartDeviceId = id;
    ASSERT_TRUE(read_card([&] {
        SINT n = 0;
        EXPECT_EQ(ch2_LoadLanguageDirectory(id, r.get(), &n), GP_OK);
        EXPECT_EQ(n, 10);
        EXPECT_EQ(r->sLanguageDirectory.iNumOfLanguages, 10);
        EXPECT_EQ(r->sLanguageDirectory.sLanglist[9].cLanguage[1], 'j');
        EXPECT_EQ(r->sLanguageDirectory.sLanglist[9].ucUnicodeIndicator, 1);
        EXPECT_EQ(ch2_SetLanguage("ak", r.get()), CH2_WARN_UNKNOWN_LANGUAGE);
        EXPECT_EQ(ch2_SetLanguage("aj", r.get()), GP_OK);
        EXPECT_EQ(ch2_LoadTextResourceTable(r.get()), GP_OK);
        r->usCurrentlySelectedLanguage = 10;
        EXPECT_EQ(ch2_LoadTextResourceTable(r.get()), CH2_ERR_LANGUAGE_INDEX);
    }));
    U_CHART_CACHE_vCloseAllChartFiles();
    const SINT none = open_card(chartcard::write_card(SCENE{}));
    ASSERT_TRUE(read_card([&] {
        SINT n = 5;
        EXPECT_EQ(ch2_LoadLanguageDirectory(none, r.get(), &n), CH2_ERR_NO_LANGUAGE_DIRECTORY);
        EXPECT_EQ(n, 0);
    }));
}

TEST_F(Texts, ARunThatLoopsEnds) {
    // The language's end record (the card's last 3 bytes) replaced by a
    // record whose length wraps the address round to the first text record.
    SCENE s;
    s.languages = {language("en", false, {{10, "a"}, {11, "b"}, {12, "c"}}, 1)};
    chartcard::BYTES card = chartcard::write_card(s);
    const SINT plain = open_card(card);
    UINT32 first = 0;
    ASSERT_TRUE(read_card([&] {
        RESOURCECONTEXT2 r{};
        SINT n = 0;
        ASSERT_EQ(ch2_LoadLanguageDirectory(plain, &r, &n), GP_OK);
        first = r.sLanguageDirectory.sLanglist[0].ulAddressOfTheResourceTable;
    }));
    U_CHART_CACHE_vCloseAllChartFiles();
    card.erase(card.end() - 3, card.end());
    const uint32_t at = static_cast<uint32_t>(card.size());
    chartcard::put_u16(&card, 0x0080 | 47); // no text record, 4-byte length
    chartcard::put_u32(&card, first - (at + 6));
    const SINT id = open_card(card);
    const auto en = select(id, "en");
    // The loop is seen within two rounds of it.
    EXPECT_GE(en->sTextResourceTable.iNumOfEntries, 3);
    EXPECT_LE(en->sTextResourceTable.iNumOfEntries, 6);
    EXPECT_EQ(text(en.get(), 11).bytes, "b");
    // Past the indexed records the linear search walks the loop too.
    en->sTextResourceTable.iNumOfEntries = 0;
    EXPECT_EQ(text(en.get(), 13).result, CH2_WARN_TEXT_NOT_FOUND);
    EXPECT_EQ(text(en.get(), 12).bytes, "c");
}

TEST_F(Texts, ThePortDirectoryListsItsAddresses) {
    SCENE s;
    s.port_directory = true;
    s.ports = {0x1000, 0x2345, 0xABCDEF};
    const SINT id = open_card(chartcard::write_card(s));
    ASSERT_TRUE(read_card([&] {
        BLUEPAGESCONTEXT2 b{};
        ASSERT_EQ(ch2_LoadBluePagesDirectory(id, &b), GP_OK);
        ULONG a = 0;
        EXPECT_EQ(ch2_GetBluePagesAddress(&b, &a, 0), CH2_WARN_END_OF_PORT_DIRECTORY);
        for (ULONG want : {0x1000u, 0x2345u, 0xABCDEFu}) {
            EXPECT_EQ(ch2_GetBluePagesAddress(&b, &a, want == 0x1000u ? 1 : 0), GP_OK);
            EXPECT_EQ(a, want);
        }
        EXPECT_EQ(ch2_GetBluePagesAddress(&b, &a, 0), CH2_WARN_END_OF_PORT_DIRECTORY);
        EXPECT_EQ(a, 0xFFFFFFFFu);
    }));
    U_CHART_CACHE_vCloseAllChartFiles();
    const SINT none = open_card(chartcard::write_card(SCENE{}));
    ASSERT_TRUE(read_card([&] {
        BLUEPAGESCONTEXT2 b{};
        EXPECT_EQ(ch2_LoadBluePagesDirectory(none, &b), CH2_WARN_NO_PORT_DIRECTORY);
        EXPECT_EQ(b.iChartId, -1);
        ULONG a = 0;
        EXPECT_EQ(ch2_GetBluePagesAddress(&b, &a, 1), CH2_WARN_NO_PORT_DIRECTORY);
    }));
}

} // namespace
