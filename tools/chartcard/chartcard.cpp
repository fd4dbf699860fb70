// The card writer. Layout: the signature record at address 0, the chain
// records of the scene, the map directory, a link that ends the chain, then
// the map header records that the directory lists.
//
// Scene keys (JSON): "signature" (number), "directory" {"width", "valid"},
// "directory_via_link" (bool), "before_directory" [{"type", "hex", "width",
// "valid", "group"}], "maps" [{"code", "type", bounds as "west", "south",
// "east", "north" in degrees or "metres": [west, south, east, north],
// "resolution": [x, y] in card coordinate units, "title", "notes",
// "usage", "limitations", "range_upper", "range_lower", "spatial",
// "first_layer", "width", "valid"}], "raw" [{"at", "hex"}].
#include "chartcard.h"

#include "nav/nv_navig.h"

#include <cmath>
#include <stdexcept>

namespace chartcard {
namespace {

int width_for(const RECORD_FORM& f, size_t length) {
    if (f.width != 0) return f.width;
    return length <= 0xFF ? 1 : length <= 0xFFFF ? 2 : 4;
}

BYTES hex_bytes(const std::string& hex) {
    if (hex.size() % 2 != 0) throw std::runtime_error("scene: odd hex length");
    BYTES out;
    for (size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

RECORD_FORM form_of(const JSON& j) {
    RECORD_FORM f;
    f.width = static_cast<int>(j.num("width", 0));
    if (f.width != 0 && f.width != 1 && f.width != 2 && f.width != 3 && f.width != 4)
        throw std::runtime_error("scene: width must be 1, 2, 3 or 4");
    if (j["valid"].kind == JSON::KIND::Bool) f.valid = j["valid"].boolean;
    if (j["group"].kind == JSON::KIND::Bool) f.group = j["group"].boolean;
    f.depth_unit = static_cast<int>(j.num("depth_unit", 0)) & 7;
    return f;
}

// A whole number that fits the field, or a refusal.
template <typename T> T field(const JSON& j, const std::string& key, double fallback) {
    const double v = j.num(key, fallback);
    if (v != std::floor(v) || v < -4294967296.0 || v > 4294967295.0)
        throw std::runtime_error("scene: " + key + " is not a whole number in 32 bits");
    return static_cast<T>(static_cast<int64_t>(v));
}

MAP map_of(const JSON& j) {
    MAP m;
    m.code = field<uint16_t>(j, "code", 0);
    m.type = field<int16_t>(j, "type", 0);
    const JSON& metres = j["metres"];
    if (metres.kind == JSON::KIND::Array) {
        if (metres.items.size() != 4) throw std::runtime_error("scene: metres needs 4 values");
        int32_t* edges[4] = {&m.west, &m.south, &m.east, &m.north};
        for (int i = 0; i < 4; ++i)
            *edges[i] = static_cast<int32_t>(static_cast<int64_t>(metres.items[i].number));
    } else {
        m.west = easting_of(j.num("west", 0));
        m.east = easting_of(j.num("east", 0));
        m.south = northing_of(j.num("south", 0));
        m.north = northing_of(j.num("north", 0));
    }
    const JSON& res = j["resolution"];
    if (res.kind == JSON::KIND::Array && res.items.size() == 2) {
        m.resolution_x = static_cast<int32_t>(static_cast<int64_t>(res.items[0].number));
        m.resolution_y = static_cast<int32_t>(static_cast<int64_t>(res.items[1].number));
    }
    m.title = field<uint16_t>(j, "title", 0);
    m.notes = field<uint16_t>(j, "notes", 0);
    m.usage = field<uint16_t>(j, "usage", 0);
    m.limitations = field<uint16_t>(j, "limitations", 0);
    m.range_upper = field<int32_t>(j, "range_upper", 0);
    m.range_lower = field<int32_t>(j, "range_lower", 0);
    m.spatial = field<uint32_t>(j, "spatial", 0);
    m.first_layer = field<uint32_t>(j, "first_layer", 0);
    m.form = form_of(j);
    return m;
}

} // namespace

void put_u16(BYTES* b, uint16_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}

void put_u32(BYTES* b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

BYTES record(int type, const BYTES& data, const RECORD_FORM& form) {
    const int width = width_for(form, data.size());
    const uint16_t bits = width == 1 ? 0 : width == 2 ? 1 : width == 3 ? 3 : 2;
    uint16_t word =
        static_cast<uint16_t>((type & 0x3F) | (bits << 6) | ((form.depth_unit & 7) << 8));
    if (form.group) word |= 0x4000;
    if (form.valid) word |= 0x8000;
    BYTES out;
    put_u16(&out, word);
    if (width == 1) {
        if (data.size() > 0xFF) throw std::runtime_error("record: data too long for a byte length");
        out.push_back(static_cast<uint8_t>(data.size()));
    } else if (width == 2) {
        if (data.size() > 0xFFFF)
            throw std::runtime_error("record: data too long for a word length");
        put_u16(&out, static_cast<uint16_t>(data.size()));
    } else {
        put_u32(&out, static_cast<uint32_t>(data.size()));
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

BYTES link(uint32_t address, const RECORD_FORM& form) {
    BYTES data;
    put_u32(&data, address);
    return record(0, data, form);
}

BYTES map_header_data(const MAP& m) {
    BYTES d;
    put_u16(&d, m.code);
    put_u16(&d, static_cast<uint16_t>(m.type));
    for (int32_t v : {m.west, m.south, m.east, m.north})
        put_u32(&d, static_cast<uint32_t>(v));
    put_u16(&d, m.title);
    put_u16(&d, m.notes);
    put_u32(&d, static_cast<uint32_t>(m.resolution_x));
    put_u32(&d, static_cast<uint32_t>(m.resolution_y));
    put_u16(&d, m.usage);
    put_u16(&d, m.limitations);
    put_u32(&d, static_cast<uint32_t>(m.range_upper));
    put_u32(&d, static_cast<uint32_t>(m.range_lower));
    put_u32(&d, m.spatial);
    put_u32(&d, m.first_layer);
    return d;
}

BYTES write_card(const SCENE& scene) {
    BYTES card;
    BYTES sig;
    put_u32(&sig, scene.signature);
    RECORD_FORM word_length;
    word_length.width = 2;
    const BYTES first = record(kSignatureRecordType, sig, word_length);
    card.insert(card.end(), first.begin(), first.end());
    for (const CHAIN_RECORD& r : scene.before_directory) {
        const BYTES b = record(r.type, r.data, r.form);
        card.insert(card.end(), b.begin(), b.end());
    }
    // A link to the directory right after the link record itself.
    if (scene.directory_via_link) {
        RECORD_FORM f;
        f.width = 1;
        const BYTES l = link(static_cast<uint32_t>(card.size() + 7), f);
        card.insert(card.end(), l.begin(), l.end());
    }
    // The directory's addresses are known once its own size is: write it
    // with placeholders, then the end of the chain, then the headers.
    const size_t dir_at = card.size();
    const BYTES placeholder(scene.maps.size() * 4, 0);
    const BYTES dir = record(4, placeholder, scene.directory_form);
    const size_t dir_data = dir_at + dir.size() - placeholder.size();
    card.insert(card.end(), dir.begin(), dir.end());
    const BYTES end = link(kEndOfChain);
    card.insert(card.end(), end.begin(), end.end());
    for (size_t i = 0; i < scene.maps.size(); ++i) {
        const uint32_t at = static_cast<uint32_t>(card.size());
        for (int k = 0; k < 4; ++k)
            card[dir_data + i * 4 + k] = static_cast<uint8_t>(at >> (8 * k));
        const BYTES h = record(17, map_header_data(scene.maps[i]), scene.maps[i].form);
        card.insert(card.end(), h.begin(), h.end());
    }
    for (const RAW& r : scene.raw) {
        if (card.size() < r.at + r.bytes.size()) card.resize(r.at + r.bytes.size(), 0);
        std::copy(r.bytes.begin(), r.bytes.end(), card.begin() + r.at);
    }
    return card;
}

SCENE parse_scene(const std::string& text) {
    const JSON j = parse_json(text);
    if (j.kind != JSON::KIND::Object) throw std::runtime_error("scene: not an object");
    SCENE s;
    s.signature = field<uint32_t>(j, "signature", kChartSignature);
    if (j.has("directory")) s.directory_form = form_of(j["directory"]);
    s.directory_via_link = j["directory_via_link"].boolean;
    for (const JSON& r : j["before_directory"].items) {
        CHAIN_RECORD c;
        c.type = field<int>(r, "type", 0);
        c.data = hex_bytes(r["hex"].text);
        c.form = form_of(r);
        s.before_directory.push_back(c);
    }
    for (const JSON& m : j["maps"].items)
        s.maps.push_back(map_of(m));
    for (const JSON& r : j["raw"].items)
        s.raw.push_back({field<uint32_t>(r, "at", 0), hex_bytes(r["hex"].text)});
    return s;
}

int32_t easting_of(double lon) {
    POSITION p{0.0, lon};
    POINT m{0, 0};
    nv_DegrToMeter(&p, &m);
    return m.x;
}

int32_t northing_of(double lat) {
    POSITION p{lat, 0.0};
    POINT m{0, 0};
    nv_DegrToMeter(&p, &m);
    return m.y;
}

} // namespace chartcard
