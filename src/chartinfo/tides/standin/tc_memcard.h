// An in-memory stand-in for the port-services database of a chart card: a
// small packed file of sites and their tide and current station tables
// (the station tables byte for byte as on a card). The tests, tidecalc and
// the benchmark read station records through it until the card reader and
// the port-services database are built.
//
// Packed file, little-endian:
//   0  "KTCF", u16 version 1, u16 site count
//   8  u32 offset, u32 length of the tide station table (id 13)
//   16 u32 offset, u32 length of the current station table (id 14)
//   24 u32 offset of the 12 bytes of common data key 0 (0: none)
//   28 sites: u16 port code, u16 site qualifier, u32 tide data offset,
//      u32 current data offset, f32 latitude, f32 longitude,
//      s16 zone (minutes east of UTC), u8 name length, name bytes
// A station table: 12-byte header {u32 length, u16 id, u16 0, u16 record
// size, u16 count}, index records {u16 method, u32 record offset}, station
// records {u16 reference kind, u32 reference, u16 data length, data}.
#pragma once

#include "chartinfo/tides/tc_data.h"

#include <string>
#include <vector>

struct TC_CARD_SITE {
    SINT port;
    SITE_QUALIFIER qualifier;
    U32 tide_offset;    // index record offset in the tide table, 0: none
    U32 current_offset; // the same in the current table
    FLOAT latitude;
    FLOAT longitude;
    SINT zone_minutes;
    std::string name;
};

struct TC_CARD {
    std::vector<U8> tide_table;
    std::vector<U8> current_table;
    std::vector<U8> common;
    std::vector<TC_CARD_SITE> sites;
};

// Parses a packed file; every count and length is checked against the
// bytes present. False with a reason for a malformed file.
bool tc_card_parse(const U8* data, size_t size, TC_CARD* card, std::string* error);
bool tc_card_read_file(const std::string& path, TC_CARD* card, std::string* error);
const TC_CARD_SITE* tc_card_find(const TC_CARD& card, const std::string& name);

struct tag_BPTable {
    HARMONICINFOTABLE HarmonicInfoTable;
    const TC_CARD* card;
    SITE_QUALIFIER SiteQual;
};

// Binds a BPTABLE to a card, settings cleared.
void tc_card_bind(BPTABLE* table, const TC_CARD* card);

// Builds a packed file: station tables, sites and common data.
class TC_CARD_BUILDER {
  public:
    // Adds a station record to table 13 or 14; returns its data offset.
    U32 add_station(U16 table_id, U16 method, U16 reference_kind, U32 reference,
                    const std::vector<U8>& payload);
    void add_site(const TC_CARD_SITE& site) { sites_.push_back(site); }
    void set_common(const std::vector<U8>& common) { common_ = common; }
    std::vector<U8> build() const;
    // A parsed card straight from the builder.
    TC_CARD card() const;

  private:
    struct RECORD {
        U16 method, kind;
        U32 reference;
        std::vector<U8> payload;
    };
    std::vector<U8> table(U16 id, const std::vector<RECORD>& records) const;
    std::vector<RECORD> tides_, currents_;
    std::vector<TC_CARD_SITE> sites_;
    std::vector<U8> common_;
};

// Little-endian payload writer for station records.
class TC_PAYLOAD {
  public:
    TC_PAYLOAD& u8(U8 v);
    TC_PAYLOAD& s16(S16 v);
    TC_PAYLOAD& u32(U32 v);
    TC_PAYLOAD& f32(float v);
    TC_PAYLOAD& missing(); // the no-value single 0xFFFFFFFF
    TC_PAYLOAD& zeros(size_t n);
    const std::vector<U8>& bytes() const { return bytes_; }

  private:
    std::vector<U8> bytes_;
};
