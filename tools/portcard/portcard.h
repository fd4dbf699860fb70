// Writer of our own port-services cards: the tables of the port-services
// database (languages and their tokens, icon sets, service groups and
// items, sites with their geographic and name indexes, station, common,
// extra, file-name and descriptive tables) framed as a BP2 file (kind 3,
// with or without its data header), a section of a vector chart file at an
// address (kind 2) or a stand-alone file (kind 1). All values little-endian.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace portcard {

using BYTES = std::vector<uint8_t>;

struct LANGUAGE {
    uint16_t code;
    std::string name;
};

// A group (parent: its parent group) or an item (parent: its group); 0 for
// none. Codes are 1-based places in their lists.
struct CATALOGUE_ENTRY {
    uint16_t icon;
    uint16_t token;
    uint16_t parent;
};

struct ICON {
    uint16_t code;
    BYTES bytes; // exactly the set's icon_bytes
};

struct ICON_SET {
    uint16_t mode;
    uint16_t icon_bytes;
    std::vector<ICON> icons;
};

// A station record of table 13 (tides) or 14 (currents).
struct STATION {
    uint16_t method;
    uint16_t reference_kind;
    uint32_t reference;
    BYTES data;
};

// A field descriptor of a descriptive table.
struct FIELD {
    uint8_t type;
    uint8_t kind;
    uint16_t token;                // the field's name
    std::vector<uint16_t> choices; // type 0: tokens of the choices
};

struct DESC_TABLE {
    uint32_t id; // 256 or more
    std::vector<FIELD> fields;
};

struct ENTITY {
    uint16_t file; // 1-based external file number
    uint32_t uid;
};

struct EXTRA_GROUP {
    uint16_t s57;
    std::vector<ENTITY> entities;
};

// A service a site offers: a plain item (table 0), or the site's record of
// a data table: a station (13, 14: index into stations), its extra data
// (15), an external file (16: index into files) or its values of a
// descriptive table (its id).
struct SERVICE {
    uint16_t item;
    uint32_t table = 0;
    uint32_t index = 0;
};

struct SITE {
    std::string name;
    int32_t x = 0, y = 0;    // map metres
    uint16_t qualifier = 0;  // flag bits 5 to 11 (0 port, 17 tide station ...)
    uint16_t range = 0;      // range class, flag bits 0 to 4
    uint16_t high_flags = 0; // flag bits 12 to 15
    int main = 0;            // 1-based site of the main port, 0 none
    int16_t icon_dx = 0, icon_dy = 0;
    std::vector<SERVICE> services;
    std::vector<EXTRA_GROUP> extra;   // its section of table 15
    std::map<uint32_t, BYTES> values; // descriptive table id -> value bytes
};

struct FRAME {
    int kind = 3;            // 1, 2 or 3
    bool data_header = true; // kind 3
    uint32_t address = 0;    // kind 2: where the section starts
};

struct CARD {
    FRAME frame;
    std::vector<LANGUAGE> languages;
    // tokens[t][l]: token t + 1 in language l (table order).
    std::vector<std::vector<std::string>> tokens;
    std::vector<ICON_SET> icon_sets;
    std::vector<CATALOGUE_ENTRY> groups;
    std::vector<CATALOGUE_ENTRY> items;
    std::vector<SITE> sites;                                // port codes in this order
    std::vector<std::pair<uint32_t, uint16_t>> item_tables; // table 11: {table id, item}
    std::vector<std::pair<uint16_t, BYTES>> common;         // table 12
    std::vector<STATION> tide_stations;                     // table 13
    std::vector<STATION> current_stations;                  // table 14
    std::vector<std::string> files;                         // table 16
    std::vector<DESC_TABLE> desc_tables;                    // with table 17
};

// The card's bytes; throws std::runtime_error for a card the format cannot
// hold (a value out of range, a service naming a record that is not there).
BYTES write_card(const CARD& card);

// Little-endian builder of station data and descriptive values.
class VALUES {
  public:
    VALUES& u8(uint8_t v);
    VALUES& u16(uint16_t v);
    VALUES& u32(uint32_t v);
    VALUES& f32(float v);
    // An inline text: a length byte, then the bytes.
    VALUES& text(const std::string& s);
    VALUES& raw(const BYTES& b);
    const BYTES& bytes() const { return bytes_; }

  private:
    BYTES bytes_;
};

// Reads the text description (see the usage of the portcard command) into
// a card; throws std::runtime_error naming the line of a fault.
CARD parse_description(const std::string& text);
// The usage text, which documents the description.
const char* usage();

} // namespace portcard
