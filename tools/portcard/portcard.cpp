// Writer of port-services cards.
#include "portcard.h"

#include "core/runtime/byte_cursor.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <numeric>
#include <stdexcept>

namespace portcard {

namespace {

enum : uint16_t {
    DIRECTORY = 1,
    LANGUAGES = 2,
    TOKENS = 3,
    ICON_SETS = 4,
    ICON_DATA = 5,
    GROUPS = 6,
    ITEMS = 7,
    GEO_INDEX = 8,
    NAME_INDEX = 9,
    SITE_DATA = 10,
    ITEM_TABLES = 11,
    COMMON = 12,
    TIDE_STATIONS = 13,
    CURRENT_STATIONS = 14,
    EXTRA_DATA = 15,
    FILE_NAMES = 16,
    FIELDS = 17,
};

constexpr uint32_t SIGNATURE = 0x081273ABu;
constexpr uint32_t DATA_HEADER = 16; // u16 length, u32 signature, room to spare

[[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error(why);
}

uint16_t u16_of(size_t v, const char* what) {
    if (v > 0xFFFF) fail(std::string(what) + " does not fit 16 bits");
    return static_cast<uint16_t>(v);
}

// A table: 12-byte header {length, id, 0, record size, record count}, then
// its records and whatever follows them.
BYTES table(uint16_t id, uint16_t record_size, size_t count, const BYTES& body) {
    BYTES t;
    ByteWriter w(t);
    w.u32le(static_cast<uint32_t>(12 + body.size()));
    w.u16le(id);
    w.u16le(0);
    w.u16le(record_size);
    w.u16le(u16_of(count, "a record count"));
    w.write(body);
    return t;
}

// Zero-terminated texts after fixed records: their offsets from the
// table's start, in order.
std::vector<uint32_t> place_texts(uint32_t first, const std::vector<std::string>& texts,
                                  BYTES* out) {
    std::vector<uint32_t> at;
    for (const std::string& s : texts) {
        at.push_back(first + static_cast<uint32_t>(out->size()));
        out->insert(out->end(), s.begin(), s.end());
        out->push_back(0);
    }
    return at;
}

BYTES languages_table(const CARD& c, const std::vector<uint32_t>& token_at) {
    const uint32_t first = 12 + 8 * static_cast<uint32_t>(c.languages.size());
    std::vector<std::string> names;
    for (const LANGUAGE& l : c.languages)
        names.push_back(l.name);
    BYTES texts;
    const std::vector<uint32_t> at = place_texts(first, names, &texts);
    BYTES body;
    ByteWriter w(body);
    for (size_t i = 0; i < c.languages.size(); ++i) {
        w.u16le(c.languages[i].code);
        w.u32le(token_at[i]);
        w.u16le(u16_of(at[i], "a language name offset"));
    }
    w.write(texts);
    return table(LANGUAGES, 8, c.languages.size(), body);
}

BYTES tokens_table(const CARD& c, size_t language) {
    std::vector<std::string> texts;
    for (const std::vector<std::string>& t : c.tokens) {
        if (t.size() != c.languages.size()) fail("a token lacks a text in some language");
        texts.push_back(t[language]);
    }
    const uint32_t first = 12 + 2 * static_cast<uint32_t>(texts.size());
    BYTES strings;
    const std::vector<uint32_t> at = place_texts(first, texts, &strings);
    BYTES body;
    ByteWriter w(body);
    for (uint32_t a : at)
        w.u16le(u16_of(a, "a token offset"));
    w.write(strings);
    return table(TOKENS, 2, texts.size(), body);
}

BYTES icon_sets_table(const CARD& c, const std::vector<uint32_t>& data_at) {
    BYTES body;
    ByteWriter w(body);
    for (size_t i = 0; i < c.icon_sets.size(); ++i) {
        w.u16le(c.icon_sets[i].mode);
        w.u32le(data_at[i]);
    }
    return table(ICON_SETS, 6, c.icon_sets.size(), body);
}

BYTES icon_data_table(const ICON_SET& s) {
    BYTES body;
    ByteWriter w(body);
    for (const ICON& i : s.icons) {
        if (i.bytes.size() != s.icon_bytes) fail("an icon's bytes differ from its set's size");
        w.u16le(i.code);
        w.write(i.bytes);
    }
    return table(ICON_DATA, u16_of(2u + s.icon_bytes, "an icon size"), s.icons.size(), body);
}

BYTES catalogue_table(uint16_t id, const std::vector<CATALOGUE_ENTRY>& entries) {
    BYTES body;
    ByteWriter w(body);
    for (const CATALOGUE_ENTRY& e : entries) {
        w.u16le(e.icon);
        w.u16le(e.token);
        w.u16le(e.parent);
    }
    return table(id, 6, entries.size(), body);
}

// Names compare as the reader's search does: letters A to Z folded.
int fold(char ch) {
    return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : static_cast<signed char>(ch);
}

bool name_before(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
    return a.size() < b.size();
}

struct INDEX_RECORDS {
    std::vector<size_t> geo_order, name_order;
    std::vector<uint32_t> geo_of_site, name_of_site; // record offsets
};

INDEX_RECORDS index_records(const CARD& c) {
    INDEX_RECORDS r;
    const size_t n = c.sites.size();
    r.geo_order.resize(n);
    r.name_order.resize(n);
    std::iota(r.geo_order.begin(), r.geo_order.end(), size_t{0});
    std::iota(r.name_order.begin(), r.name_order.end(), size_t{0});
    std::stable_sort(r.geo_order.begin(), r.geo_order.end(),
                     [&](size_t a, size_t b) { return c.sites[a].x < c.sites[b].x; });
    std::stable_sort(r.name_order.begin(), r.name_order.end(), [&](size_t a, size_t b) {
        return name_before(c.sites[a].name, c.sites[b].name);
    });
    r.geo_of_site.resize(n);
    r.name_of_site.resize(n);
    for (size_t i = 0; i < n; ++i) {
        r.geo_of_site[r.geo_order[i]] = 12 + 12 * static_cast<uint32_t>(i);
        r.name_of_site[r.name_order[i]] = 12 + 12 * static_cast<uint32_t>(i);
    }
    return r;
}

uint32_t header_offset(size_t site) {
    return 12 + 12 * static_cast<uint32_t>(site);
}

BYTES geo_table(const CARD& c, const INDEX_RECORDS& r) {
    BYTES body;
    ByteWriter w(body);
    for (size_t s : r.geo_order) {
        w.u32le(static_cast<uint32_t>(c.sites[s].x));
        w.u32le(static_cast<uint32_t>(c.sites[s].y));
        w.u32le(header_offset(s));
    }
    return table(GEO_INDEX, 12, c.sites.size(), body);
}

BYTES name_table(const CARD& c, const INDEX_RECORDS& r) {
    std::vector<std::string> names;
    for (size_t s : r.name_order)
        names.push_back(c.sites[s].name);
    BYTES texts;
    const std::vector<uint32_t> at =
        place_texts(12 + 12 * static_cast<uint32_t>(names.size()), names, &texts);
    BYTES body;
    ByteWriter w(body);
    for (size_t i = 0; i < r.name_order.size(); ++i) {
        const SITE& s = c.sites[r.name_order[i]];
        if (s.main < 0 || s.main > static_cast<int>(c.sites.size()))
            fail("a main port that is no site");
        w.u32le(at[i]);
        w.u32le(s.main == 0 ? 0 : header_offset(static_cast<size_t>(s.main - 1)));
        w.u32le(header_offset(r.name_order[i]));
    }
    w.write(texts);
    return table(NAME_INDEX, 12, names.size(), body);
}

// The index record size of each data table, to turn a site's record
// number into its data offset.
uint32_t data_offset(const CARD& c, const SERVICE& s, const std::vector<uint32_t>& extra_of_site,
                     size_t site) {
    auto within = [](size_t index, size_t count) {
        if (index >= count) fail("a service names a record its table lacks");
    };
    switch (s.table) {
    case 0:
        return 0;
    case TIDE_STATIONS:
        within(s.index, c.tide_stations.size());
        return 12 + 6 * s.index;
    case CURRENT_STATIONS:
        within(s.index, c.current_stations.size());
        return 12 + 6 * s.index;
    case EXTRA_DATA:
        if (extra_of_site[site] == 0) fail("a site links extra data it has none of");
        return extra_of_site[site];
    case FILE_NAMES:
        within(s.index, c.files.size());
        return 12 + 4 * s.index;
    default:
        break;
    }
    // A descriptive table: the site's place among those that have values.
    uint32_t k = 0;
    for (size_t i = 0; i < c.sites.size(); ++i) {
        if (!c.sites[i].values.count(s.table)) continue;
        if (i == site) return 12 + 8 * k;
        ++k;
    }
    fail("a site links a descriptive table it has no values in");
}

std::vector<uint32_t> extra_records(const CARD& c) {
    std::vector<uint32_t> of_site(c.sites.size(), 0);
    uint32_t k = 0;
    for (size_t i = 0; i < c.sites.size(); ++i)
        if (!c.sites[i].extra.empty()) of_site[i] = 12 + 4 * k++;
    return of_site;
}

BYTES site_table(const CARD& c, const INDEX_RECORDS& r) {
    const std::vector<uint32_t> extra_of_site = extra_records(c);
    BYTES blocks;
    const uint32_t first = 12 + 12 * static_cast<uint32_t>(c.sites.size());
    std::vector<uint32_t> block_at;
    for (size_t i = 0; i < c.sites.size(); ++i) {
        const SITE& s = c.sites[i];
        block_at.push_back(first + static_cast<uint32_t>(blocks.size()));
        ByteWriter w(blocks);
        if (s.range > 31 || s.qualifier > 127 || s.high_flags > 15) fail("site flags out of range");
        w.u16le(static_cast<uint16_t>(s.range | (s.qualifier << 5) | (s.high_flags << 12)));
        w.u16le(static_cast<uint16_t>(s.icon_dx));
        w.u16le(static_cast<uint16_t>(s.icon_dy));
        w.u16le(u16_of(s.services.size(), "a service count"));
        for (const SERVICE& v : s.services) {
            w.u16le(v.item);
            w.u32le(data_offset(c, v, extra_of_site, i));
        }
    }
    // The readers refuse a service list that reaches the table's end.
    blocks.resize(blocks.size() + 4, 0);
    BYTES body;
    ByteWriter w(body);
    for (size_t i = 0; i < c.sites.size(); ++i) {
        w.u32le(block_at[i]);
        w.u32le(r.geo_of_site[i]);
        w.u32le(r.name_of_site[i]);
    }
    w.write(blocks);
    return table(SITE_DATA, 12, c.sites.size(), body);
}

BYTES item_tables_table(const CARD& c) {
    BYTES body;
    ByteWriter w(body);
    for (const auto& [id, item] : c.item_tables) {
        w.u16le(u16_of(id, "a data table id"));
        w.u16le(item);
    }
    return table(ITEM_TABLES, 4, c.item_tables.size(), body);
}

BYTES common_table(const CARD& c) {
    BYTES body, data;
    ByteWriter w(body);
    const uint32_t first = 12 + 8 * static_cast<uint32_t>(c.common.size());
    for (const auto& [key, bytes] : c.common) {
        w.u16le(key);
        w.u16le(u16_of(bytes.size(), "common data"));
        w.u32le(first + static_cast<uint32_t>(data.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    // Records of key, length and offset: 8 bytes.
    w.write(data);
    return table(COMMON, 8, c.common.size(), body);
}

BYTES station_table(uint16_t id, const std::vector<STATION>& stations) {
    BYTES index, records;
    const uint32_t first = 12 + 6 * static_cast<uint32_t>(stations.size());
    ByteWriter ix(index), rw(records);
    for (const STATION& s : stations) {
        ix.u16le(s.method);
        ix.u32le(first + static_cast<uint32_t>(records.size()));
        rw.u16le(s.reference_kind);
        rw.u32le(s.reference);
        rw.u16le(u16_of(s.data.size(), "station data"));
        rw.write(s.data);
    }
    index.insert(index.end(), records.begin(), records.end());
    return table(id, 6, stations.size(), index);
}

BYTES extra_table(const CARD& c) {
    std::vector<const SITE*> with;
    for (const SITE& s : c.sites)
        if (!s.extra.empty()) with.push_back(&s);
    BYTES index, sections;
    const uint32_t first = 12 + 4 * static_cast<uint32_t>(with.size());
    ByteWriter ix(index), sw(sections);
    for (const SITE* s : with) {
        ix.u32le(first + static_cast<uint32_t>(sections.size()));
        for (const EXTRA_GROUP& g : s->extra) {
            sw.u32le(static_cast<uint32_t>(g.entities.size()));
            sw.u16le(g.s57);
            for (const ENTITY& e : g.entities) {
                sw.u16le(e.file);
                sw.u32le(e.uid);
            }
        }
    }
    // The last section ends 4 bytes before the table does.
    sections.resize(sections.size() + 4, 0);
    index.insert(index.end(), sections.begin(), sections.end());
    return table(EXTRA_DATA, 4, with.size(), index);
}

BYTES files_table(const CARD& c) {
    BYTES texts;
    const std::vector<uint32_t> at =
        place_texts(12 + 4 * static_cast<uint32_t>(c.files.size()), c.files, &texts);
    BYTES body;
    ByteWriter w(body);
    for (uint32_t a : at)
        w.u32le(a);
    w.write(texts);
    return table(FILE_NAMES, 4, c.files.size(), body);
}

BYTES desc_data_table(const CARD& c, const DESC_TABLE& d) {
    std::vector<const BYTES*> values;
    for (const SITE& s : c.sites) {
        auto it = s.values.find(d.id);
        if (it != s.values.end()) values.push_back(&it->second);
    }
    BYTES index, data;
    const uint32_t first = 12 + 8 * static_cast<uint32_t>(values.size());
    ByteWriter ix(index);
    for (const BYTES* v : values) {
        ix.u32le(first + static_cast<uint32_t>(data.size()));
        data.insert(data.end(), v->begin(), v->end());
        ix.u32le(first + static_cast<uint32_t>(data.size()));
    }
    index.insert(index.end(), data.begin(), data.end());
    if (d.id > 0xFFFF) fail("a descriptive table id does not fit 16 bits");
    return table(static_cast<uint16_t>(d.id), 8, values.size(), index);
}

BYTES fields_table(const CARD& c) {
    BYTES records, sections;
    const uint32_t first = 12 + 8 * static_cast<uint32_t>(c.desc_tables.size() + 1);
    ByteWriter rw(records), sw(sections);
    for (const DESC_TABLE& d : c.desc_tables) {
        rw.u32le(d.id);
        rw.u32le(first + static_cast<uint32_t>(sections.size()));
        sw.u16le(0);
        for (const FIELD& f : d.fields) {
            sw.u8(f.type);
            sw.u8(f.kind);
            sw.u16le(f.token);
            if (f.choices.size() > 255) fail("more than 255 choices");
            sw.u8(static_cast<uint8_t>(f.choices.size()));
            if (f.type == 0)
                for (uint16_t t : f.choices)
                    sw.u16le(t);
        }
    }
    // A closing record gives the last section its end, and 8 bytes follow
    // it for readers that stop 8 bytes before the table's end.
    rw.u32le(0);
    rw.u32le(first + static_cast<uint32_t>(sections.size()));
    sections.resize(sections.size() + 8, 0);
    records.insert(records.end(), sections.begin(), sections.end());
    return table(FIELDS, 8, c.desc_tables.size() + 1, records);
}

} // namespace

BYTES write_card(const CARD& c) {
    if (c.languages.empty()) fail("a card needs a language");
    if (c.frame.kind < 1 || c.frame.kind > 3) fail("the kind is 1, 2 or 3");
    // The tables after the directory, each with the offset (from B) where it
    // will stand; the directory comes first, so offsets are known once the
    // count of tables is.
    std::vector<BYTES> tables;
    CARD card = c;
    if (card.icon_sets.empty()) card.icon_sets.push_back(ICON_SET{1, 0, {}});
    const size_t language_tables = card.languages.size(), icon_tables = card.icon_sets.size();
    const bool has_desc = !card.desc_tables.empty();
    const size_t count = 1 + language_tables + 1 + icon_tables + 5 + 1 + 1 + 1 + 1 + 1 + 1 +
                         (has_desc ? 1 + card.desc_tables.size() : 0);
    uint32_t lead = 0; // bytes before the directory, from B
    if (card.frame.kind == 3 && card.frame.data_header) lead = DATA_HEADER;
    const uint32_t directory_size = 12 + 4 * static_cast<uint32_t>(count);

    // Tables whose records hold other tables' offsets are built last.
    const INDEX_RECORDS r = index_records(card);
    std::vector<BYTES> tokens, icon_data;
    for (size_t l = 0; l < language_tables; ++l)
        tokens.push_back(tokens_table(card, l));
    for (const ICON_SET& s : card.icon_sets)
        icon_data.push_back(icon_data_table(s));
    std::vector<BYTES> rest = {catalogue_table(GROUPS, card.groups),
                               catalogue_table(ITEMS, card.items),
                               geo_table(card, r),
                               name_table(card, r),
                               site_table(card, r),
                               item_tables_table(card),
                               common_table(card),
                               station_table(TIDE_STATIONS, card.tide_stations),
                               station_table(CURRENT_STATIONS, card.current_stations),
                               extra_table(card),
                               files_table(card)};
    if (has_desc) {
        rest.push_back(fields_table(card));
        for (const DESC_TABLE& d : card.desc_tables)
            rest.push_back(desc_data_table(card, d));
    }
    // Sizes of the languages and icon sets tables do not depend on the
    // offsets they hold.
    const std::vector<uint32_t> zeros_l(language_tables, 0), zeros_i(icon_tables, 0);
    const size_t languages_size = languages_table(card, zeros_l).size();
    const size_t icon_sets_size = icon_sets_table(card, zeros_i).size();
    uint32_t at = lead + directory_size;
    std::vector<uint32_t> offsets;
    offsets.push_back(at);
    at += static_cast<uint32_t>(languages_size);
    std::vector<uint32_t> token_at, icon_at;
    for (const BYTES& t : tokens) {
        token_at.push_back(at);
        offsets.push_back(at);
        at += static_cast<uint32_t>(t.size());
    }
    offsets.push_back(at);
    at += static_cast<uint32_t>(icon_sets_size);
    for (const BYTES& t : icon_data) {
        icon_at.push_back(at);
        offsets.push_back(at);
        at += static_cast<uint32_t>(t.size());
    }
    for (const BYTES& t : rest) {
        offsets.push_back(at);
        at += static_cast<uint32_t>(t.size());
    }
    tables.push_back(languages_table(card, token_at));
    tables.insert(tables.end(), tokens.begin(), tokens.end());
    tables.push_back(icon_sets_table(card, icon_at));
    tables.insert(tables.end(), icon_data.begin(), icon_data.end());
    tables.insert(tables.end(), rest.begin(), rest.end());
    if (tables.size() != count || offsets.size() != count) fail("internal: table count");

    BYTES section;
    ByteWriter w(section);
    if (lead != 0) {
        w.u16le(static_cast<uint16_t>(lead));
        w.u32le(SIGNATURE);
        w.fill(0, lead - 6);
    }
    BYTES directory;
    ByteWriter dw(directory);
    for (uint32_t o : offsets)
        dw.u32le(o);
    w.write(table(DIRECTORY, 4, count, directory));
    for (const BYTES& t : tables)
        w.write(t);

    BYTES file;
    ByteWriter fw(file);
    switch (card.frame.kind) {
    case 1:
        // A header of 58 bytes: its length, the two signature words, and the
        // base at 54.
        fw.u16le(0x3A);
        fw.u16le(0);
        fw.u16le(0x9753);
        fw.u16le(0x8642);
        fw.fill(0, 54 - 8);
        fw.u32le(58);
        break;
    case 2:
        if (card.frame.address < 8) fail("a kind 2 section starts at address 8 or later");
        fw.u32le(0);
        fw.u32le(SIGNATURE);
        fw.fill(0, card.frame.address - 8);
        break;
    default:
        break;
    }
    fw.write(section);
    return file;
}

VALUES& VALUES::u8(uint8_t v) {
    ByteWriter(bytes_).u8(v);
    return *this;
}
VALUES& VALUES::u16(uint16_t v) {
    ByteWriter(bytes_).u16le(v);
    return *this;
}
VALUES& VALUES::u32(uint32_t v) {
    ByteWriter(bytes_).u32le(v);
    return *this;
}
VALUES& VALUES::f32(float v) {
    return u32(std::bit_cast<uint32_t>(v));
}
VALUES& VALUES::text(const std::string& s) {
    if (s.size() > 255) fail("an inline text of more than 255 bytes");
    u8(static_cast<uint8_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
}
VALUES& VALUES::raw(const BYTES& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
}

} // namespace portcard
