// Station cards written through portcard and read through the
// port-services database.
#include "tidecard.h"

#include "chart/access/u_chart_cache.h"
#include "core/runtime/byte_cursor.h"
#include "nav/maths/nv_navig.h"
#include "portcard.h"
#include "chartinfo/ports/Gp_bluep.h"

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace {

constexpr U16 TIDE_TABLE = 13, CURRENT_TABLE = 14;

// The flag code of each qualifier (index: SITE_QUALIFIER); any site for 0
// and for "every site".
constexpr uint16_t kQualifierCodes[] = {0, 0, 1, 9, 2, 17, 25, 33, 41, 49, 57, 0};

} // namespace

namespace {

U32 open_file(const std::string& path) {
    static std::once_flag init;
    std::call_once(init, [] { U_CHART_CACHE_vInit(); });
    // The internal store's kind of name: a host path as it stands.
    return U_CHART_CACHE_u32OpenChartFile(DEVICE_MOVINAND, path.c_str(), CHART_FILETYPE_BP2);
}

} // namespace

TC_CARD_FILE::TC_CARD_FILE(const std::vector<U8>& bytes) {
    static std::atomic<int> serial{0};
    path = "/tmp/korvid-tidecard-" + std::to_string(getpid()) + "-" + std::to_string(serial++) +
           ".BP2";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    id = open_file(path);
}

TC_CARD_FILE::TC_CARD_FILE(const std::string& existing)
    : path(existing), id(open_file(existing)), owned(false) {}

TC_CARD_FILE::~TC_CARD_FILE() {
    if (id != U_CHART_CACHE_NO_CHART) U_CHART_CACHE_vCloseChartFile(id);
    if (owned) std::remove(path.c_str());
}

SINT TC_CARD::chart_id() const {
    return file && file->id != U_CHART_CACHE_NO_CHART ? static_cast<SINT>(file->id) : -1;
}

void tc_card_bind(BPTABLE* table, const TC_CARD* card) {
    std::memset(&table->HarmonicInfoTable, 0, sizeof table->HarmonicInfoTable);
    bp_ResetBPTable(table);
    bp_SetBluePagesStatus(table, BP_KIND_BP2, 0);
    if (bp_ReadBPTableAddr(table, card->chart_id()) == BP_SUCCESS) bp_SetLanguage(table, 1);
    table->SiteQual = GENERIC_SITE;
}

namespace {

// Reads the sites of the card's open file.
bool read_sites(TC_CARD* card, std::string* error) {
    if (card->chart_id() < 0) {
        *error = "cannot open the card file";
        return false;
    }
    auto table = std::make_unique<BPTABLE>();
    bp_ResetBPTable(table.get());
    bp_SetBluePagesStatus(table.get(), BP_KIND_BP2, 0);
    const ERRORCODE rc = bp_ReadBPTableAddr(table.get(), card->chart_id());
    if (rc != BP_SUCCESS) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", rc);
        *error = std::string("not a port-services card (") + code + ")";
        return false;
    }
    table->SiteQual = GENERIC_SITE;
    for (SINT port = 1; port <= table->SiteDataTab.nrecords; ++port) {
        TC_CARD_SITE s{port, 0, 0, 0, 0.0, 0.0, ""};
        char name[256];
        POINT p{0, 0};
        POSITION at{0.0, 0.0};
        if (bp_GetSiteQualifier(table.get(), port, &s.qualifier) != BP_SUCCESS ||
            bp_GetPortName(table.get(), port, name, sizeof name) != BP_SUCCESS ||
            bp_GetPortCoord(table.get(), port, &p) != BP_SUCCESS) {
            *error = "site " + std::to_string(port) + " does not read";
            return false;
        }
        nv_MeterToDegr(&p, &at);
        s.latitude = at.lat;
        s.longitude = at.lon;
        s.name = name;
        bp_CheckPortDataService(table.get(), port, TIDE_TABLE, &s.tide_offset);
        bp_CheckPortDataService(table.get(), port, CURRENT_TABLE, &s.current_offset);
        card->sites.push_back(s);
    }
    return true;
}

} // namespace

bool tc_card_open(std::vector<U8> bytes, TC_CARD* card, std::string* error) {
    *card = TC_CARD{};
    card->file = std::make_shared<TC_CARD_FILE>(bytes);
    card->bytes = std::move(bytes);
    return read_sites(card, error);
}

bool tc_card_read_file(const std::string& path, TC_CARD* card, std::string* error) {
    *card = TC_CARD{};
    card->file = std::make_shared<TC_CARD_FILE>(path);
    if (card->chart_id() < 0) {
        *error = "cannot open " + path;
        return false;
    }
    return read_sites(card, error);
}

const TC_CARD_SITE* tc_card_find(const TC_CARD& card, const std::string& name) {
    for (const TC_CARD_SITE& s : card.sites)
        if (s.name == name) return &s;
    return nullptr;
}

U32 TC_CARD_BUILDER::add_station(U16 table_id, U16 method, U16 reference_kind, U32 reference,
                                 const std::vector<U8>& payload) {
    std::vector<RECORD>& v = table_id == TIDE_TABLE ? tides_ : currents_;
    v.push_back(RECORD{method, reference_kind, reference, payload});
    return 12 + 6 * static_cast<U32>(v.size() - 1);
}

std::vector<U8> TC_CARD_BUILDER::build(bool data_header) const {
    portcard::CARD c;
    c.frame.data_header = data_header;
    c.languages = {{1, "English"}};
    c.tokens = {{"Port"}, {"Tide station"}, {"Current station"}};
    // Items 1 to 12 are plain; 13 and 14 own the station tables, so that an
    // item's code is its table's id.
    for (uint16_t i = 1; i <= CURRENT_TABLE; ++i)
        c.items.push_back({0,
                           static_cast<uint16_t>(i == TIDE_TABLE      ? 2
                                                 : i == CURRENT_TABLE ? 3
                                                                      : 1),
                           0});
    c.item_tables = {{TIDE_TABLE, TIDE_TABLE}, {CURRENT_TABLE, CURRENT_TABLE}};
    if (!common_.empty()) c.common = {{0, common_}};
    for (const RECORD& r : tides_)
        c.tide_stations.push_back({r.method, r.kind, r.reference, r.payload});
    for (const RECORD& r : currents_)
        c.current_stations.push_back({r.method, r.kind, r.reference, r.payload});
    SINT ports = 0;
    for (const TC_CARD_SITE& s : sites_)
        ports = s.port > ports ? s.port : ports;
    c.sites.resize(static_cast<size_t>(ports));
    for (size_t i = 0; i < c.sites.size(); ++i)
        c.sites[i].name = "Port " + std::to_string(i + 1);
    for (const TC_CARD_SITE& s : sites_) {
        portcard::SITE& out = c.sites[static_cast<size_t>(s.port - 1)];
        out.name = s.name;
        out.qualifier = s.qualifier < std::size(kQualifierCodes) ? kQualifierCodes[s.qualifier] : 0;
        const POSITION at{s.latitude, s.longitude};
        POINT p{0, 0};
        nv_DegrToMeter(&at, &p);
        out.x = p.x;
        out.y = p.y;
        if (s.tide_offset != 0)
            out.services.push_back({TIDE_TABLE, TIDE_TABLE, (s.tide_offset - 12) / 6});
        if (s.current_offset != 0)
            out.services.push_back({CURRENT_TABLE, CURRENT_TABLE, (s.current_offset - 12) / 6});
    }
    return portcard::write_card(c);
}

TC_CARD TC_CARD_BUILDER::card() const {
    TC_CARD c;
    std::string error;
    tc_card_open(build(), &c, &error);
    return c;
}

TC_PAYLOAD& TC_PAYLOAD::u8(U8 v) {
    bytes_.push_back(v);
    return *this;
}
TC_PAYLOAD& TC_PAYLOAD::s16(S16 v) {
    ByteWriter(bytes_).u16le(static_cast<U16>(v));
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
