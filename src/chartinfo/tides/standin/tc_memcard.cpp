// In-memory port-services stand-in over a packed file of stations.

#include "chartinfo/tides/standin/tc_memcard.h"

#include "core/byte_cursor.h"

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

// Everything in a packed station file is little-endian.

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
    ByteReader in(tab->data(), tab->size());
    U32 size = (U32)tab->size();
    in.seek(8);
    U32 recsize = in.u16le(), count = in.u16le();
    if (recsize < 6 || offset < 12 || offset >= 12 + count * recsize || offset + 6 > size)
        return BAD_OFFSET;
    in.seek(offset + 2); // the index record's method, then its station record
    U32 r = in.u32le();
    if (r > size || size - r < 8) return BAD_OFFSET;
    in.seek(r + 6); // the station record's kind and reference, then its length
    U32 l = in.u16le();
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
    ByteReader in(tab.data(), tab.size());
    const U32 total = in.u32le(), table_id = in.u16le();
    in.skip(2);
    U32 recsize = in.u16le(), count = in.u16le();
    if (!in.ok() || total != tab.size() || table_id != id) {
        *error = "station table " + std::to_string(id) + " has a bad header";
        return false;
    }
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
    const std::vector<U8>* tab = table_of(table, item);
    ByteReader in(tab->data(), tab->size());
    in.seek(data_offset);
    *method = in.u16le();
    in.seek(r);
    *reference_kind = in.u16le();
    *reference = in.u32le();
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

ERRORCODE bp_GetPortCodesByName(BPTABLE* table, const char* name, BOOLEAN first_only, BP_RANGE*,
                                BOOLEAN, SINT* list, SINT capacity) {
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
    ByteReader in(data, size);
    const bool signature = size >= 28 && std::memcmp(in.span(4).data(), "KTCF", 4) == 0;
    if (!signature || in.u16le() != 1) {
        *error = "not a packed station file";
        return false;
    }
    U32 nsites = in.u16le();
    auto slice = [&](std::vector<U8>* out) {
        const U32 off = in.u32le(), len = in.u32le();
        if (off > size || size - off < len) return false;
        out->assign(data + off, data + off + len);
        return true;
    };
    if (!slice(&card->tide_table) || !slice(&card->current_table)) {
        *error = "station table runs past the end of the file";
        return false;
    }
    if (!table_ok(card->tide_table, 13, error) || !table_ok(card->current_table, 14, error))
        return false;
    U32 common = in.u32le();
    if (common != 0 && (common > size || size - common < 12)) {
        *error = "common data runs past the end of the file";
        return false;
    }
    if (common != 0) card->common.assign(data + common, data + common + 12);
    for (U32 i = 0; i < nsites; ++i) {
        if (in.remaining() < 23) {
            *error = "site list truncated";
            return false;
        }
        TC_CARD_SITE s;
        s.port = (SINT)in.u16le();
        s.qualifier = in.u16le();
        s.tide_offset = in.u32le();
        s.current_offset = in.u32le();
        s.latitude = std::bit_cast<float>(in.u32le());
        s.longitude = std::bit_cast<float>(in.u32le());
        s.zone_minutes = (S16)in.u16le();
        U32 n = in.u8();
        if (in.remaining() < n) {
            *error = "site name runs past the end of the file";
            return false;
        }
        const std::span<const U8> name = in.span(n);
        s.name.assign(name.begin(), name.end());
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
    ByteWriter ix(index), bw(body);
    for (const RECORD& r : records) {
        ix.u16le(r.method);
        ix.u32le(base + (U32)body.size());
        bw.u16le(r.kind);
        bw.u32le(r.reference);
        bw.u16le((U16)r.payload.size());
        bw.write(r.payload);
    }
    std::vector<U8> out;
    ByteWriter w(out);
    w.u32le(base + (U32)body.size()); // the whole table
    w.u16le(id);
    w.u16le(0);
    w.u16le(6); // index record size
    w.u16le((U16)records.size());
    w.write(index);
    w.write(body);
    return out;
}

std::vector<U8> TC_CARD_BUILDER::build() const {
    std::vector<U8> t13 = table(13, tides_), t14 = table(14, currents_);
    std::vector<U8> sites;
    ByteWriter sw(sites);
    for (const TC_CARD_SITE& s : sites_) {
        sw.u16le((U16)s.port);
        sw.u16le(s.qualifier);
        sw.u32le(s.tide_offset);
        sw.u32le(s.current_offset);
        sw.u32le(std::bit_cast<U32>((float)s.latitude));
        sw.u32le(std::bit_cast<U32>((float)s.longitude));
        sw.u16le((U16)(S16)s.zone_minutes);
        size_t n = s.name.size() > 255 ? 255 : s.name.size();
        sw.u8((U8)n);
        sw.write(s.name.data(), n);
    }
    std::vector<U8> out;
    ByteWriter w(out);
    w.write("KTCF", 4);
    w.u16le(1); // version
    w.u16le((U16)sites_.size());
    U32 p13 = 28 + (U32)sites.size();
    U32 p14 = p13 + (U32)t13.size();
    U32 pc = common_.size() >= 12 ? p14 + (U32)t14.size() : 0;
    w.u32le(p13);
    w.u32le((U32)t13.size());
    w.u32le(p14);
    w.u32le((U32)t14.size());
    w.u32le(pc);
    w.write(sites);
    w.write(t13);
    w.write(t14);
    if (pc != 0) w.write(common_.data(), 12);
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
    ByteWriter(bytes_).u16le((U16)v);
    return *this;
}
TC_PAYLOAD& TC_PAYLOAD::u32(U32 v) {
    ByteWriter(bytes_).u32le(v);
    return *this;
}
TC_PAYLOAD& TC_PAYLOAD::f32(float v) {
    return u32(std::bit_cast<U32>(v));
}
TC_PAYLOAD& TC_PAYLOAD::missing() {
    return u32(0xFFFFFFFFu);
}
TC_PAYLOAD& TC_PAYLOAD::zeros(size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
}
