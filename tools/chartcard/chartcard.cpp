// The card writer. Layout: the signature record at address 0, the chain
// records of the scene, the language and port-services directories, the map
// directory, a link that ends the chain, the map header records that the
// directory lists, each map's layer chain with its layers' feature chains
// and coordinate blocks, then each language's text records. A photo scene
// is a photo index card instead: its section and directory records, then
// its chain of groups and photos.
//
// Scene keys (JSON): "signature" (number), "directory" {"width", "valid"},
// "directory_via_link" (bool), "before_directory" [{"type", "hex", "width",
// "valid", "group"}], "maps" [{"code", "type", bounds as "west", "south",
// "east", "north" in degrees or "metres": [west, south, east, north],
// "resolution": [x, y] in card coordinate units, "title", "notes",
// "usage", "limitations", "range_upper", "range_lower", "spatial",
// "first_layer", "width", "valid", "layers": [LAYER]}], "languages" [{"code",
// "unicode", "per_record", "texts": {"ID": "text"}}], "ports" [address],
// "photos" [PHOTO], "raw" [{"at", "hex"}].
//   LAYER: {"code", "description", "lower", "upper" (tenths), "unit" ("m",
//   "ft", "fm"), "spatial", "records": [RECORD]}.
//   RECORD: {"type" (24, 25, 26, 32, 33, 34, 40, 41, 42, 44, 45, 54), "feature":
//   FEATURE or "features": [FEATURE], "deleted", "more_at_spot" (the header's
//   group bit: the next record's features stand at the same spot)}, or a spatial group
//   {"group": "card" or "metres", "records": [RECORD]}, or {"type", "hex"}.
//   FEATURE: {"object" (code or acronym), "zoom": [min, max], "attributes":
//   {ACRONYM: number, text, [list], [[display entry of 4 numbers]...] or
//   {"mark": "unknown" or "n/a"}}, "at": [east, north] metres or "lonlat",
//   "value" (soundings), "paths" and "bridge": [[RUN]], "relations": [[code,
//   value]]}; a path's runs continue each other.
//   RUN: {"points": [[x, y]] card units or "lonlat": [[lon, lat]], "hidden"}.
//   PHOTO: {"file", "metres", "resolution", "lower", "upper", "image"} or
//   {"group": [PHOTO]}.
#include "chartcard.h"

#include "nav/maths/nv_navig.h"
#include "vchart/ch2_tables.h"

#include <algorithm>
#include <climits>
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

int object_of(const JSON& j) {
    if (j.kind == JSON::KIND::Number) return static_cast<int>(j.number);
    for (const S57CODE2& c : sglS57CodeTranslationTable)
        if (c.usAttributes[0] != 0 && j.text == c.cAcronym) return c.ucS57Code;
    throw std::runtime_error("scene: no object class " + j.text);
}

ATTRIBUTE attribute_value(const JSON& j) {
    ATTRIBUTE a;
    switch (j.kind) {
    case JSON::KIND::Number:
        a.number = j.number;
        break;
    case JSON::KIND::String:
        a.text = j.text;
        break;
    case JSON::KIND::Array:
        for (const JSON& x : j.items) {
            if (x.kind == JSON::KIND::Array) {
                if (x.items.size() != 4)
                    throw std::runtime_error("scene: a display entry has 4 numbers");
                a.display.push_back(
                    {static_cast<int>(x.items[0].number), static_cast<int>(x.items[1].number),
                     static_cast<int>(x.items[2].number), static_cast<int>(x.items[3].number)});
            } else {
                a.list.push_back(static_cast<int>(x.number));
            }
        }
        break;
    case JSON::KIND::Object: {
        const std::string m = j["mark"].text;
        if (m == "unknown")
            a.mark = ATTRIBUTE::MARK::Unknown;
        else if (m == "n/a")
            a.mark = ATTRIBUTE::MARK::NotAvailable;
        else
            throw std::runtime_error("scene: a mark is \"unknown\" or \"n/a\"");
        break;
    }
    default:
        throw std::runtime_error("scene: an attribute value is a number, text, list or mark");
    }
    return a;
}

// Degrees to card coordinate units of a map: its extent spans its
// resolution.
CARD_POINT card_point_of(const MAP& m, double lon, double lat) {
    const double w = static_cast<double>(m.east) - m.west,
                 h = static_cast<double>(m.north) - m.south;
    if (w <= 0 || h <= 0) throw std::runtime_error("scene: lonlat needs a map with an extent");
    // In doubles: a world-wide map's metres times its units overflow 32 bits.
    const double x =
        std::round(m.resolution_x * (static_cast<double>(easting_of(lon)) - m.west) / w);
    const double y =
        std::round(m.resolution_y * (static_cast<double>(northing_of(lat)) - m.south) / h);
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

std::vector<PATH> paths_of(const JSON& j, const MAP& m) {
    std::vector<PATH> out;
    for (const JSON& p : j.items) {
        PATH path;
        for (const JSON& r : p.items) {
            RUN run;
            run.hidden = r["hidden"].boolean;
            for (const JSON& pt : r["points"].items)
                run.points.push_back({static_cast<int32_t>(pt.items.at(0).number),
                                      static_cast<int32_t>(pt.items.at(1).number)});
            for (const JSON& pt : r["lonlat"].items)
                run.points.push_back(
                    card_point_of(m, pt.items.at(0).number, pt.items.at(1).number));
            path.runs.push_back(run);
        }
        out.push_back(path);
    }
    return out;
}

FEATURE feature_of(const JSON& j, const MAP& m) {
    FEATURE f;
    f.object = object_of(j["object"]);
    const JSON& zoom = j["zoom"];
    if (zoom.kind == JSON::KIND::Array && zoom.items.size() == 2) {
        f.zoom_min = static_cast<int>(zoom.items[0].number);
        f.zoom_max = static_cast<int>(zoom.items[1].number);
    }
    for (const auto& [acronym, v] : j["attributes"].members)
        f.attributes[acronym] = attribute_value(v);
    const JSON& at = j["at"];
    if (at.kind == JSON::KIND::Array && at.items.size() == 2) {
        f.east = static_cast<int32_t>(at.items[0].number);
        f.north = static_cast<int32_t>(at.items[1].number);
    }
    const JSON& ll = j["lonlat"];
    if (ll.kind == JSON::KIND::Array && ll.items.size() == 2) {
        f.east = easting_of(ll.items[0].number);
        f.north = northing_of(ll.items[1].number);
    }
    f.value = j.num("value", 0);
    f.paths = paths_of(j["paths"], m);
    f.second = paths_of(j["bridge"], m);
    for (const JSON& r : j["relations"].items)
        f.relations.push_back(
            {static_cast<int>(r.items.at(0).number), static_cast<uint32_t>(r.items.at(1).number)});
    return f;
}

ITEM item_of(const JSON& j, const MAP& m) {
    ITEM i;
    i.deleted = j["deleted"].boolean;
    if (j.has("group")) {
        i.type = 19;
        i.metre_group = j["group"].text == "metres";
        for (const JSON& x : j["records"].items)
            i.items.push_back(item_of(x, m));
        return i;
    }
    i.type = field<int>(j, "type", 0);
    i.more_at_spot = j["more_at_spot"].boolean;
    if (j.has("hex")) i.raw = hex_bytes(j["hex"].text);
    if (j.has("feature")) i.members.push_back(feature_of(j["feature"], m));
    for (const JSON& f : j["features"].items)
        i.members.push_back(feature_of(f, m));
    return i;
}

LAYER layer_of(const JSON& j, const MAP& m) {
    LAYER l;
    l.code = field<int>(j, "code", 0);
    l.description = field<int>(j, "description", 0);
    l.lower = field<int32_t>(j, "lower", 0);
    l.upper = field<int32_t>(j, "upper", 0);
    l.spatial = field<uint32_t>(j, "spatial", 0);
    const std::string unit = j["unit"].text;
    l.unit = unit == "ft" ? 1 : unit == "fm" ? 2 : 0;
    for (const JSON& r : j["records"].items)
        l.items.push_back(item_of(r, m));
    return l;
}

PHOTO_ITEM photo_item_of(const JSON& j) {
    PHOTO_ITEM i;
    if (j.has("group")) {
        i.group = true;
        for (const JSON& x : j["group"].items)
            i.items.push_back(photo_item_of(x));
        return i;
    }
    PHOTO& p = i.photo;
    const JSON& metres = j["metres"];
    if (metres.kind == JSON::KIND::Array && metres.items.size() == 4) {
        p.west = static_cast<int32_t>(metres.items[0].number);
        p.south = static_cast<int32_t>(metres.items[1].number);
        p.east = static_cast<int32_t>(metres.items[2].number);
        p.north = static_cast<int32_t>(metres.items[3].number);
    }
    const JSON& res = j["resolution"];
    if (res.kind == JSON::KIND::Array && res.items.size() == 2) {
        p.resolution_x = static_cast<int32_t>(res.items[0].number);
        p.resolution_y = static_cast<int32_t>(res.items[1].number);
    }
    p.upper = field<int32_t>(j, "upper", 0);
    p.lower = field<int32_t>(j, "lower", 0);
    p.file = j["file"].text;
    if (j["image"].kind == JSON::KIND::Bool) p.image = j["image"].boolean;
    return i;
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
    for (const JSON& l : j["layers"].items)
        m.layers.push_back(layer_of(l, m));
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

namespace {

void patch_u32(BYTES* card, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        (*card)[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

void append(BYTES* card, const BYTES& b) {
    card->insert(card->end(), b.begin(), b.end());
}

uint32_t here(const BYTES& card) {
    return static_cast<uint32_t>(card.size());
}

// Where a record's data starts in the card, for a record about to be
// appended.
size_t data_at(const BYTES& card, const BYTES& rec, size_t data_size) {
    return card.size() + rec.size() - data_size;
}

// A map's layer chain and each layer's features.
void write_layers(BYTES* card, const MAP& m, size_t header_data) {
    patch_u32(card, header_data + 48, here(*card));
    std::vector<size_t> first_feature;
    for (const LAYER& l : m.layers) {
        RECORD_FORM f;
        f.depth_unit = l.unit;
        const BYTES d = layer_record_data(l, 0);
        const BYTES r = record(18, d, f);
        first_feature.push_back(data_at(*card, r, d.size()) + 3);
        append(card, r);
    }
    append(card, record(0, {}));
    for (size_t i = 0; i < m.layers.size(); ++i) {
        patch_u32(card, first_feature[i], here(*card));
        append(card, write_feature_chain(m.layers[i], here(*card)));
    }
}

// A language's resource records, from its smallest identifier up, then the
// end record.
void write_texts(BYTES* card, const LANGUAGE& l) {
    if (l.per_record < 1) throw std::runtime_error("language: per_record must be at least 1");
    auto it = l.texts.begin();
    while (it != l.texts.end()) {
        BYTES d;
        put_u16(&d, static_cast<uint16_t>(it->first));
        put_u16(&d, 0);
        int last = it->first;
        for (int n = 0; n < l.per_record && it != l.texts.end(); ++n, ++it) {
            if (it->first < 0 || it->first > 0xFFFF)
                throw std::runtime_error("language: text identifiers are 16-bit");
            const BYTES t = encode_text(it->second, l.unicode);
            put_u16(&d, static_cast<uint16_t>(it->first));
            put_u16(&d, static_cast<uint16_t>(t.size()));
            append(&d, t);
            last = it->first;
        }
        d[2] = static_cast<uint8_t>(last);
        d[3] = static_cast<uint8_t>(last >> 8);
        append(card, record(48, d));
    }
    append(card, record(0, {}));
}

void write_photo_items(BYTES* card, const std::vector<PHOTO_ITEM>& items) {
    for (const PHOTO_ITEM& i : items) {
        if (i.group) {
            int64_t w = INT64_MAX, s = INT64_MAX, e = INT64_MIN, n = INT64_MIN;
            for (const PHOTO_ITEM& x : i.items) {
                if (x.group) throw std::runtime_error("photos: groups hold photos only");
                w = std::min<int64_t>(w, x.photo.west);
                s = std::min<int64_t>(s, x.photo.south);
                e = std::max<int64_t>(e, x.photo.east);
                n = std::max<int64_t>(n, x.photo.north);
            }
            if (i.items.empty()) w = s = e = n = 0;
            BYTES d;
            for (int64_t v : {w, s, e, n})
                put_u32(&d, static_cast<uint32_t>(v));
            put_u32(&d, 0);
            const BYTES r = record(19, d);
            const size_t skip_at = data_at(*card, r, d.size()) + 16;
            append(card, r);
            write_photo_items(card, i.items);
            patch_u32(card, skip_at, here(*card));
            continue;
        }
        const PHOTO& p = i.photo;
        MAP m;
        m.west = p.west;
        m.south = p.south;
        m.east = p.east;
        m.north = p.north;
        m.resolution_x = p.resolution_x;
        m.resolution_y = p.resolution_y;
        m.range_upper = p.upper;
        m.range_lower = p.lower;
        BYTES d = map_header_data(m);
        d.push_back(0); // no 16-byte blocks
        if (p.file.size() > 255) throw std::runtime_error("photos: a file name over 255 bytes");
        d.push_back(static_cast<uint8_t>(p.file.size()));
        d.insert(d.end(), p.file.begin(), p.file.end());
        append(card, record(17, d));
    }
}

BYTES write_photo_card(const SCENE& scene) {
    BYTES card;
    // The section's data starts at 4 with the signature, then its values.
    BYTES section;
    put_u32(&section, scene.signature == kChartSignature ? kPhotoSignature : scene.signature);
    section.resize(130, 0);
    RECORD_FORM word_length;
    word_length.width = 2;
    append(&card, record(16, section, word_length));
    BYTES dir;
    put_u32(&dir, 0);
    const BYTES r = record(4, dir);
    const size_t first_at = data_at(card, r, 4);
    append(&card, r);
    patch_u32(&card, first_at, here(card));
    write_photo_items(&card, scene.photos);
    append(&card, record(0, {}));
    return card;
}

} // namespace

BYTES write_card(const SCENE& scene) {
    BYTES card;
    if (scene.photo_card) {
        card = write_photo_card(scene);
    } else {
        BYTES sig;
        put_u32(&sig, scene.signature);
        RECORD_FORM word_length;
        word_length.width = 2;
        append(&card, record(kSignatureRecordType, sig, word_length));
        for (const CHAIN_RECORD& r : scene.before_directory)
            append(&card, record(r.type, r.data, r.form));
        // The language directory with its addresses to come.
        size_t languages_at = 0;
        if (!scene.languages.empty()) {
            BYTES d;
            for (const LANGUAGE& l : scene.languages) {
                if (l.code.size() != 2) throw std::runtime_error("language: codes are two letters");
                d.push_back(static_cast<uint8_t>(l.code[0]));
                d.push_back(static_cast<uint8_t>(l.code[1]));
                d.push_back(l.unicode ? 1 : 0);
                put_u32(&d, 0);
            }
            const BYTES r = record(5, d);
            languages_at = data_at(card, r, d.size());
            append(&card, r);
        }
        if (scene.port_directory) {
            BYTES d;
            for (uint32_t a : scene.ports)
                put_u32(&d, a);
            append(&card, record(6, d));
        }
        // A link to the directory right after the link record itself.
        if (scene.directory_via_link) {
            RECORD_FORM f;
            f.width = 1;
            append(&card, link(static_cast<uint32_t>(card.size() + 7), f));
        }
        // The directory's addresses are known once its own size is: write
        // it with placeholders, then the end of the chain, then the headers.
        const BYTES placeholder(scene.maps.size() * 4, 0);
        const BYTES dir = record(4, placeholder, scene.directory_form);
        const size_t dir_data = data_at(card, dir, placeholder.size());
        append(&card, dir);
        append(&card, link(kEndOfChain));
        std::vector<size_t> header_data;
        for (size_t i = 0; i < scene.maps.size(); ++i) {
            patch_u32(&card, dir_data + i * 4, here(card));
            const BYTES d = map_header_data(scene.maps[i]);
            const BYTES h = record(17, d, scene.maps[i].form);
            header_data.push_back(data_at(card, h, d.size()));
            append(&card, h);
        }
        for (size_t i = 0; i < scene.maps.size(); ++i)
            if (!scene.maps[i].layers.empty()) write_layers(&card, scene.maps[i], header_data[i]);
        for (size_t i = 0; i < scene.languages.size(); ++i) {
            patch_u32(&card, languages_at + i * 7 + 3, here(card));
            write_texts(&card, scene.languages[i]);
        }
    }
    for (const RAW& r : scene.raw) {
        if (card.size() < r.at + r.bytes.size()) card.resize(r.at + r.bytes.size(), 0);
        std::copy(r.bytes.begin(), r.bytes.end(), card.begin() + r.at);
    }
    return card;
}

std::vector<const PHOTO*> photo_images(const SCENE& scene) {
    std::vector<const PHOTO*> out;
    const auto walk = [&out](const std::vector<PHOTO_ITEM>& items, const auto& self) -> void {
        for (const PHOTO_ITEM& i : items) {
            if (i.group)
                self(i.items, self);
            else if (i.photo.image)
                out.push_back(&i.photo);
        }
    };
    walk(scene.photos, walk);
    return out;
}

BYTES photo_image(const PHOTO& p) {
    const int w = std::clamp(p.resolution_x, 1, 64), h = std::clamp(p.resolution_y, 1, 64);
    const std::string head = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    BYTES b(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.push_back(static_cast<uint8_t>((x * 255 / w + y * 255 / h) / 2));
    return b;
}

BYTES encode_text(const std::string& utf8, bool unicode) {
    BYTES out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t c = static_cast<uint8_t>(utf8[i]);
        uint32_t cp = 0;
        int more = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            more = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            more = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            more = 3;
        } else {
            throw std::runtime_error("text: not UTF-8");
        }
        if (i + static_cast<size_t>(more) >= utf8.size() && more > 0)
            throw std::runtime_error("text: cut UTF-8");
        for (int k = 1; k <= more; ++k)
            cp = cp << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
        i += static_cast<size_t>(more) + 1;
        if (!unicode) {
            if (cp > 0xFF) throw std::runtime_error("text: a character beyond ISO 8859-1");
            out.push_back(static_cast<uint8_t>(cp));
        } else if (cp < 0x10000) {
            put_u16(&out, static_cast<uint16_t>(cp));
        } else {
            cp -= 0x10000;
            put_u16(&out, static_cast<uint16_t>(0xD800 | (cp >> 10)));
            put_u16(&out, static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)));
        }
    }
    return out;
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
    for (const JSON& l : j["languages"].items) {
        LANGUAGE lang;
        lang.code = l["code"].text;
        lang.unicode = l["unicode"].boolean;
        lang.per_record = field<int>(l, "per_record", 16);
        for (const auto& [id, text] : l["texts"].members)
            lang.texts[std::stoi(id)] = text.text;
        s.languages.push_back(lang);
    }
    if (j.has("ports")) {
        s.port_directory = true;
        for (const JSON& a : j["ports"].items)
            s.ports.push_back(static_cast<uint32_t>(a.number));
    }
    if (j.has("photos")) {
        s.photo_card = true;
        for (const JSON& p : j["photos"].items)
            s.photos.push_back(photo_item_of(p));
    }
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
