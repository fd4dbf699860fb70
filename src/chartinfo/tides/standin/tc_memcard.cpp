// In-memory port-services stand-in over a packed file of stations.

#include "chartinfo/tides/standin/tc_memcard.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr ERRORCODE OK = 0x80000000u;
constexpr ERRORCODE BAD_SITE = 0x1000Au;
constexpr ERRORCODE BAD_OFFSET = 0x10009u;
constexpr ERRORCODE NO_ITEM = 0x10010020u;
constexpr ERRORCODE NO_DATA = 0x10011u;
constexpr ERRORCODE FILTERED = 0x10010012u;
constexpr ERRORCODE NOT_FOUND = 0x10010014u;

U32 rd16(const U8* p) {
    return (U32)p[0] | ((U32)p[1] << 8);
}
U32 rd32(const U8* p) {
    return rd16(p) | (rd16(p + 2) << 16);
}

void put16(std::vector<U8>& v, U32 x) {
    v.push_back((U8)x);
    v.push_back((U8)(x >> 8));
}
void put32(std::vector<U8>& v, U32 x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

const std::vector<U8>* table_of(const BPTABLE* t, U16 item) {
    if (t->card == nullptr) return nullptr;
    if (item == 13) return &t->card->tide_table;
    if (item == 14) return &t->card->current_table;
    return nullptr;
}

// The station record behind an index record, every offset checked.
ERRORCODE locate(const BPTABLE* t, U16 item, U32 offset, U32* record, U32* length) {
    const std::vector<U8>* tab = table_of(t, item);
    if (tab == nullptr || tab->size() < 12) return NO_DATA;
    const U8* b = tab->data();
    U32 size = (U32)tab->size();
    U32 recsize = rd16(b + 8), count = rd16(b + 10);
    if (recsize < 6 || offset < 12 || offset >= 12 + count * recsize || offset + 6 > size)
        return BAD_OFFSET;
    U32 r = rd32(b + offset + 2);
    if (r > size || size - r < 8) return BAD_OFFSET;
    U32 l = rd16(b + r + 6);
    if (size - r - 8 < l) return BAD_OFFSET;
    *record = r;
    *length = l;
    return OK;
}

const TC_CARD_SITE* site_of(const BPTABLE* t, SINT port) {
    if (t->card == nullptr) return nullptr;
    for (const TC_CARD_SITE& s : t->card->sites)
        if (s.port == port) return &s;
    return nullptr;
}

bool table_ok(const std::vector<U8>& tab, U16 id, std::string* error) {
    if (tab.empty()) return true;
    if (tab.size() < 12 || rd32(tab.data()) != tab.size() || rd16(tab.data() + 4) != id) {
        *error = "station table " + std::to_string(id) + " has a bad header";
        return false;
    }
    U32 recsize = rd16(tab.data() + 8), count = rd16(tab.data() + 10);
    if (recsize < 6 || 12 + (size_t)recsize * count > tab.size()) {
        *error = "station table " + std::to_string(id) + " index runs past its end";
        return false;
    }
    return true;
}

} // namespace

HARMONICINFOTABLE* bp_HarmonicInfoTable(BPTABLE* table) {
    return &table->HarmonicInfoTable;
}

void tc_card_bind(BPTABLE* table, const TC_CARD* card) {
    std::memset(&table->HarmonicInfoTable, 0, sizeof table->HarmonicInfoTable);
    table->card = card;
    table->SiteQual = GENERIC_SITE;
}

ERRORCODE bp_GetItemId(BPTABLE*, U16 data_table_id, U16* item) {
    if (data_table_id != 13 && data_table_id != 14) return NO_ITEM;
    *item = data_table_id;
    return OK;
}

ERRORCODE bp_SetFilterQualifier(BPTABLE* table, SITE_QUALIFIER qualifier) {
    table->SiteQual = qualifier;
    return OK;
}

ERRORCODE bp_CheckPortDataService(BPTABLE* table, SINT port, U16 item, U32* data_offset) {
    *data_offset = 0;
    const TC_CARD_SITE* s = site_of(table, port);
    if (s == nullptr) return BAD_SITE;
    U32 off = item == 13 ? s->tide_offset : item == 14 ? s->current_offset : 0;
    *data_offset = off;
    if (table->SiteQual != GENERIC_SITE && table->SiteQual != s->qualifier) return FILTERED;
    (void)NOT_FOUND;
    return OK;
}

ERRORCODE bp_GetPortServiceDataInfo(BPTABLE* table, U16 item, U32 data_offset, U16* method,
                                    U16* length, U16* reference_kind, U32* reference) {
    U32 r, l;
    ERRORCODE rc = locate(table, item, data_offset, &r, &l);
    if (rc != OK) return rc;
    const U8* b = table_of(table, item)->data();
    *method = (U16)rd16(b + data_offset);
    *reference_kind = (U16)rd16(b + r);
    *reference = rd32(b + r + 2);
    *length = (U16)l;
    return OK;
}

ERRORCODE bp_GetPortServiceDataOffset(BPTABLE* table, U16 item, U32 data_offset, U32* position,
                                      UC_BUFFER* buffer, SINT capacity) {
    U32 r, l;
    ERRORCODE rc = locate(table, item, data_offset, &r, &l);
    if (rc != OK) return rc;
    const U8* b = table_of(table, item)->data();
    if (capacity > UC_BUFFER_SIZE) capacity = UC_BUFFER_SIZE;
    SINT copied = 0;
    while (*position + (U32)copied < l && copied < capacity) {
        buffer->Buff[copied] = b[r + 8 + *position + copied];
        ++copied;
    }
    buffer->Count = copied;
    *position = l;
    return OK;
}

ERRORCODE bp_GetPortServiceData(BPTABLE* table, U16 item, U32 data_offset, U32* length,
                                UC_BUFFER* buffer, SINT capacity) {
    *length = 0;
    U32 position = 0;
    ERRORCODE rc =
        bp_GetPortServiceDataOffset(table, item, data_offset, &position, buffer, capacity);
    if (rc == OK) *length = position;
    return rc;
}

ERRORCODE bp_GetCommonData(BPTABLE* table, U16 key, UC_BUFFER* buffer, SINT capacity) {
    if (table->card == nullptr || key != 0 || table->card->common.empty()) return NO_DATA;
    SINT n = (SINT)table->card->common.size();
    if (n > capacity) n = capacity;
    if (n > UC_BUFFER_SIZE) n = UC_BUFFER_SIZE;
    std::memcpy(buffer->Buff, table->card->common.data(), (size_t)n);
    buffer->Count = n;
    return OK;
}

ERRORCODE bp_GetPortCodesByName(BPTABLE* table, const char* name, BOOLEAN first_only, SINT, BOOLEAN,
                                SINT* list, SINT capacity) {
    if (capacity < 1) return NOT_FOUND;
    list[0] = 0;
    if (table->card == nullptr) return NOT_FOUND;
    size_t n = std::strlen(name);
    for (const TC_CARD_SITE& s : table->card->sites) {
        if (table->SiteQual != GENERIC_SITE && s.qualifier != table->SiteQual) continue;
        if (s.name.size() < n) continue;
        bool match = true;
        for (size_t i = 0; i < n && match; ++i)
            match = std::tolower((unsigned char)s.name[i]) == std::tolower((unsigned char)name[i]);
        if (!match) continue;
        if (list[0] + 1 >= capacity) return 0x10010010u;
        list[++list[0]] = s.port;
        if (first_only) return OK;
    }
    return list[0] > 0 ? OK : NOT_FOUND;
}

bool tc_card_parse(const U8* data, size_t size, TC_CARD* card, std::string* error) {
    *card = TC_CARD{};
    if (size < 28 || std::memcmp(data, "KTCF", 4) != 0 || rd16(data + 4) != 1) {
        *error = "not a packed station file";
        return false;
    }
    U32 nsites = rd16(data + 6);
    auto slice = [&](U32 off, U32 len, std::vector<U8>* out) {
        if (off > size || size - off < len) return false;
        out->assign(data + off, data + off + len);
        return true;
    };
    if (!slice(rd32(data + 8), rd32(data + 12), &card->tide_table) ||
        !slice(rd32(data + 16), rd32(data + 20), &card->current_table)) {
        *error = "station table runs past the end of the file";
        return false;
    }
    if (!table_ok(card->tide_table, 13, error) || !table_ok(card->current_table, 14, error))
        return false;
    U32 common = rd32(data + 24);
    if (common != 0 && !slice(common, 12, &card->common)) {
        *error = "common data runs past the end of the file";
        return false;
    }
    size_t p = 28;
    for (U32 i = 0; i < nsites; ++i) {
        if (size - p < 23) {
            *error = "site list truncated";
            return false;
        }
        TC_CARD_SITE s;
        s.port = (SINT)rd16(data + p);
        s.qualifier = rd16(data + p + 2);
        s.tide_offset = rd32(data + p + 4);
        s.current_offset = rd32(data + p + 8);
        float lat, lon;
        U32 bits = rd32(data + p + 12);
        std::memcpy(&lat, &bits, 4);
        bits = rd32(data + p + 16);
        std::memcpy(&lon, &bits, 4);
        s.latitude = lat;
        s.longitude = lon;
        s.zone_minutes = (S16)(U16)rd16(data + p + 20);
        U32 n = data[p + 22];
        p += 23;
        if (size - p < n) {
            *error = "site name runs past the end of the file";
            return false;
        }
        s.name.assign((const char*)data + p, n);
        p += n;
        card->sites.push_back(s);
    }
    return true;
}

bool tc_card_read_file(const std::string& path, TC_CARD* card, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        *error = "cannot open " + path;
        return false;
    }
    std::vector<U8> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return tc_card_parse(bytes.data(), bytes.size(), card, error);
}

const TC_CARD_SITE* tc_card_find(const TC_CARD& card, const std::string& name) {
    for (const TC_CARD_SITE& s : card.sites)
        if (s.name == name) return &s;
    return nullptr;
}

U32 TC_CARD_BUILDER::add_station(U16 table_id, U16 method, U16 reference_kind, U32 reference,
                                 const std::vector<U8>& payload) {
    std::vector<RECORD>& v = table_id == 13 ? tides_ : currents_;
    v.push_back(RECORD{method, reference_kind, reference, payload});
    return 12 + 6 * (U32)(v.size() - 1);
}

std::vector<U8> TC_CARD_BUILDER::table(U16 id, const std::vector<RECORD>& records) const {
    if (records.empty()) return {};
    std::vector<U8> index, body;
    U32 base = 12 + 6 * (U32)records.size();
    for (const RECORD& r : records) {
        put16(index, r.method);
        put32(index, base + (U32)body.size());
        put16(body, r.kind);
        put32(body, r.reference);
        put16(body, (U32)r.payload.size());
        body.insert(body.end(), r.payload.begin(), r.payload.end());
    }
    std::vector<U8> out;
    put32(out, base + (U32)body.size());
    put16(out, id);
    put16(out, 0);
    put16(out, 6);
    put16(out, (U32)records.size());
    out.insert(out.end(), index.begin(), index.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<U8> TC_CARD_BUILDER::build() const {
    std::vector<U8> t13 = table(13, tides_), t14 = table(14, currents_);
    std::vector<U8> sites;
    for (const TC_CARD_SITE& s : sites_) {
        put16(sites, (U32)s.port);
        put16(sites, s.qualifier);
        put32(sites, s.tide_offset);
        put32(sites, s.current_offset);
        float lat = (float)s.latitude, lon = (float)s.longitude;
        U32 bits;
        std::memcpy(&bits, &lat, 4);
        put32(sites, bits);
        std::memcpy(&bits, &lon, 4);
        put32(sites, bits);
        put16(sites, (U32)(U16)(S16)s.zone_minutes);
        size_t n = s.name.size() > 255 ? 255 : s.name.size();
        sites.push_back((U8)n);
        sites.insert(sites.end(), s.name.begin(), s.name.begin() + (long)n);
    }
    std::vector<U8> out = {'K', 'T', 'C', 'F'};
    put16(out, 1);
    put16(out, (U32)sites_.size());
    U32 p13 = 28 + (U32)sites.size();
    U32 p14 = p13 + (U32)t13.size();
    U32 pc = common_.size() >= 12 ? p14 + (U32)t14.size() : 0;
    put32(out, p13);
    put32(out, (U32)t13.size());
    put32(out, p14);
    put32(out, (U32)t14.size());
    put32(out, pc);
    out.insert(out.end(), sites.begin(), sites.end());
    out.insert(out.end(), t13.begin(), t13.end());
    out.insert(out.end(), t14.begin(), t14.end());
    if (pc != 0) out.insert(out.end(), common_.begin(), common_.begin() + 12);
    return out;
}

TC_CARD TC_CARD_BUILDER::card() const {
    std::vector<U8> bytes = build();
    TC_CARD c;
    std::string error;
    tc_card_parse(bytes.data(), bytes.size(), &c, &error);
    return c;
}

TC_PAYLOAD& TC_PAYLOAD::u8(U8 v) {
    bytes_.push_back(v);
    return *this;
}
TC_PAYLOAD& TC_PAYLOAD::s16(S16 v) {
    put16(bytes_, (U16)v);
    return *this;
}
TC_PAYLOAD& TC_PAYLOAD::u32(U32 v) {
    put32(bytes_, v);
    return *this;
}
TC_PAYLOAD& TC_PAYLOAD::f32(float v) {
    U32 bits;
    std::memcpy(&bits, &v, 4);
    put32(bytes_, bits);
    return *this;
}
TC_PAYLOAD& TC_PAYLOAD::missing() {
    return u32(0xFFFFFFFFu);
}
TC_PAYLOAD& TC_PAYLOAD::zeros(size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
}
