// What our card writer puts under a map: layers with their presence masks,
// feature records of every layout (alone, packed behind one box, in
// spatial groups), S-57 attributes by acronym in the card's encodings, and
// coordinate blocks with step codes chosen as an encoder would (the
// shortest form for each step, absolute steps where a step is too long,
// a block per run so that rings continue and hidden runs stay marked).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace chartcard {

using BYTES = std::vector<uint8_t>;

// A point in card coordinate units (16-bit words on the card).
struct CARD_POINT {
    int32_t x = 0, y = 0;
};

// A stretch of a line or ring drawn alike: one coordinate block.
struct RUN {
    std::vector<CARD_POINT> points;
    bool hidden = false;
};

// A line or ring: its first run starts it, the others continue it from the
// previous run's last point.
struct PATH {
    std::vector<RUN> runs;
};

struct DISPLAY_ENTRY {
    int direction = 0; // the byte of direction, alignment and justification
    int size_rotation = 0;
    int offset_x = 0, offset_y = 0;
};

struct ATTRIBUTE {
    enum class MARK { None, Unknown, NotAvailable };
    MARK mark = MARK::None;
    double number = 0;     // numeric letters: the value (the divisor applied by the writer)
    std::string text;      // A, S: the characters (ISO 8859-1 bytes)
    std::vector<int> list; // L
    std::vector<DISPLAY_ENTRY> display; // D
};

struct FEATURE {
    int object = 0; // S-57 object code of the card
    int zoom_min = 0, zoom_max = 15;
    // By attribute acronym; stored in the class's position order.
    std::map<std::string, ATTRIBUTE> attributes;
    int32_t east = 0, north = 0; // points: Mercator metres
    double value = 0;            // soundings
    std::vector<PATH> paths;     // lines and areas
    std::vector<PATH> second;    // areas: the second pointer list
    std::vector<std::pair<int, uint32_t>> relations;
};

// A feature record (24, 25, 26, 32, 33, 34, 40, 41, 42, 44, 45, 54), a
// spatial group (19) of items, or raw bytes of another type.
struct ITEM {
    int type = 0;
    std::vector<FEATURE> members; // one for the single layouts
    std::vector<ITEM> items;      // a group's
    bool metre_group = false;     // a group's box in metres, else card units
    bool deleted = false;
    // The header's group bit: more features at this one's spot follow (the
    // aids to navigation of one position).
    bool more_at_spot = false;
    BYTES raw; // data of a record of another type
};

struct LAYER {
    int code = 0;
    int description = 0;
    int32_t lower = 0, upper = 0; // tenths of the unit
    uint32_t spatial = 0;
    int unit = 0; // header bits 8-10: 0 metres, 1 feet, 2 fathoms
    std::vector<ITEM> items;
};

// The feature chain of a layer, its coordinate blocks after it, written at
// address base: the bytes.
BYTES write_feature_chain(const LAYER& layer, uint32_t base);

// A layer record's data: its fields and one presence entry per class its
// features belong to.
BYTES layer_record_data(const LAYER& layer, uint32_t first_feature);
// The step bytes of a run after its start point (ended by the end code).
BYTES encode_steps(const std::vector<CARD_POINT>& points);
// A sounding value as its stored word (the finest scale that holds it).
uint16_t sounding_word(double value);
// The stored bytes of an attribute of a feature by its acronym; throws for
// an acronym the card does not know or a value that does not fit.
BYTES encode_attribute(const std::string& acronym, const ATTRIBUTE& a, const FEATURE& f);

} // namespace chartcard
