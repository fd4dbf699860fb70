// Tide and current station cards: a port-services card (a BP2 file, kind 3
// with its data header) of stations written through portcard, and the same
// card opened in the chart-file table and read back through the
// port-services database, for the tide tests, tools, fuzz target and
// benchmark.
//
// Each card holds one language, the items 13 (tide station, its data in
// table 13) and 14 (current station, table 14) and its sites in port code
// order; a site's tide or current offset is the offset of its station's
// index record (12 + 6 x the station's place in its table).
#pragma once

#include "chartinfo/ports/Gp_bluep.h"

#include <memory>
#include <string>
#include <vector>

struct TC_CARD_SITE {
    SINT port;
    SITE_QUALIFIER qualifier; // SITE_QUALIFIER_TIDE_STATION or _CURRENT_STATION
    U32 tide_offset;          // index record offset in table 13, 0: none
    U32 current_offset;       // the same in table 14
    FLOAT latitude;
    FLOAT longitude;
    std::string name;
};

// Card bytes written to a file of their own and opened in the chart-file
// table (which is set up on first use) while the object lives; closed and
// removed when it goes.
struct TC_CARD_FILE {
    std::string path;
    U32 id; // U_CHART_CACHE_NO_CHART when it did not open
    bool owned = true;

    explicit TC_CARD_FILE(const std::vector<U8>& bytes);
    // An existing file, opened as it is and left in place.
    explicit TC_CARD_FILE(const std::string& existing);
    ~TC_CARD_FILE();
    TC_CARD_FILE(const TC_CARD_FILE&) = delete;
    TC_CARD_FILE& operator=(const TC_CARD_FILE&) = delete;
};

struct TC_CARD {
    std::vector<U8> bytes;
    std::vector<TC_CARD_SITE> sites;
    std::shared_ptr<TC_CARD_FILE> file;
    SINT chart_id() const;
};

// Opens the card's bytes and reads its sites through the database. False
// with a reason when the directory does not read. Reads from a thread that
// may fail a card read must stand under a recovery point (as tidecalc's do).
bool tc_card_open(std::vector<U8> bytes, TC_CARD* card, std::string* error);
// The same for a card file, read where it lies.
bool tc_card_read_file(const std::string& path, TC_CARD* card, std::string* error);
const TC_CARD_SITE* tc_card_find(const TC_CARD& card, const std::string& name);

// Binds a BPTABLE to the card: the directory read, language 1, the tide
// area cleared.
void tc_card_bind(BPTABLE* table, const TC_CARD* card);

// Builds a card of stations, sites and common data.
class TC_CARD_BUILDER {
  public:
    // Adds a station record to table 13 or 14; returns its data offset.
    U32 add_station(U16 table_id, U16 method, U16 reference_kind, U32 reference,
                    const std::vector<U8>& payload);
    // Sites may come in any order; their ports are 1 to their count (a port
    // no site takes is written as a plain port with no station).
    void add_site(const TC_CARD_SITE& site) { sites_.push_back(site); }
    void set_common(const std::vector<U8>& common) { common_ = common; }
    // With data_header false the card is framed as a chart file's own
    // section (offsets from its start, no header before the directory).
    std::vector<U8> build(bool data_header = true) const;
    // The card straight from the builder, opened.
    TC_CARD card() const;

  private:
    struct RECORD {
        U16 method, kind;
        U32 reference;
        std::vector<U8> payload;
    };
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
