// Layers, feature records, attributes and coordinate blocks of our card
// writer. A record's in-record width (of attribute lengths and counts)
// follows its length field, so each record is built at the smallest width
// and built again wider when its data outgrows it.
#include "chartcard_layers.h"

#include "chartcard.h"
#include "vchart/Gp2Chart.h"
#include "vchart/ch2_tables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace chartcard {
namespace {

constexpr uint32_t kNewLine = 0x80000000u;
constexpr uint32_t kHidden = 0x40000000u;

const ATTRIBUTEENCODING2& attribute_of(const std::string& acronym) {
    for (const ATTRIBUTEENCODING2& e : sglAttributeEncodingTable)
        if (e.usAttributeCode != 0 && acronym == e.cAcronym) return e;
    throw std::runtime_error("attribute: no code for " + acronym);
}

// A count or length that does not fit the record's width: the record takes
// the next wider one.
struct TOO_NARROW : std::runtime_error {
    TOO_NARROW() : std::runtime_error("record: a count outgrows its width") {}
};

void put_width(BYTES* b, int width, uint32_t v) {
    if ((width == 1 && v > 0xFF) || (width == 2 && v > 0xFFFF)) throw TOO_NARROW();
    for (int i = 0; i < width; ++i)
        b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint16_t word_of(int64_t v, const char* what) {
    if (v < 0 || v > 0xFFFF) throw std::runtime_error(std::string(what) + " does not fit a word");
    return static_cast<uint16_t>(v);
}

int zoom_byte(const FEATURE& f) {
    if (f.zoom_min < 0 || f.zoom_min > 15 || f.zoom_max < 0 || f.zoom_max > 15)
        throw std::runtime_error("feature: zoom levels are 0 to 15");
    return f.zoom_min << 4 | f.zoom_max;
}

// The positions of a feature's attributes in its class's list, in order.
std::vector<std::pair<int, std::string>> positions(const FEATURE& f) {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& [acronym, a] : f.attributes) {
        const int p = ch2_PositionOfAttributeInList(static_cast<UCHAR>(f.object),
                                                    attribute_of(acronym).usAttributeCode);
        if (p < 0)
            throw std::runtime_error("feature: class " + std::to_string(f.object) + " has no " +
                                     acronym);
        out.push_back({p, acronym});
    }
    std::sort(out.begin(), out.end());
    return out;
}

ATTRIBUTESPRESENT2 mask_of(const FEATURE& f) {
    ATTRIBUTESPRESENT2 m{0, 0};
    for (const auto& [p, acronym] : positions(f)) {
        if (p < 32)
            m.ulAttributeBitMask1 |= 1u << (31 - p);
        else
            m.ulAttributeBitMask2 |= 1u << (63 - p);
    }
    return m;
}

BYTES attribute_block(const FEATURE& f) {
    BYTES b;
    for (const auto& [p, acronym] : positions(f)) {
        const BYTES v = encode_attribute(acronym, f.attributes.at(acronym), f);
        b.insert(b.end(), v.begin(), v.end());
    }
    return b;
}

void for_each_feature(const std::vector<ITEM>& items, const auto& fn) {
    for (const ITEM& i : items) {
        if (i.type == CH2_REC_SPATIAL_GROUP)
            for_each_feature(i.items, fn);
        else
            for (const FEATURE& f : i.members)
                fn(f);
    }
}

void for_each_point(const FEATURE& f, const auto& fn) {
    for (const auto* list : {&f.paths, &f.second})
        for (const PATH& p : *list)
            for (const RUN& r : p.runs)
                for (const CARD_POINT& c : r.points)
                    fn(c);
}

struct BOX {
    int64_t x1 = INT64_MAX, y1 = INT64_MAX, x2 = INT64_MIN, y2 = INT64_MIN;
    void add(int64_t x, int64_t y) {
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
    }
    bool empty() const { return x1 > x2; }
};

BOX card_box(const std::vector<ITEM>& items) {
    BOX b;
    for_each_feature(items, [&](const FEATURE& f) {
        for_each_point(f, [&](const CARD_POINT& c) { b.add(c.x, c.y); });
    });
    if (b.empty()) b = {0, 0, 0, 0};
    return b;
}

BOX metre_box(const std::vector<ITEM>& items) {
    BOX b;
    for_each_feature(items, [&](const FEATURE& f) { b.add(f.east, f.north); });
    if (b.empty()) b = {0, 0, 0, 0};
    return b;
}

void put_card_box(BYTES* d, const BOX& b) {
    for (int64_t v : {b.x1, b.y1, b.x2, b.y2})
        put_u16(d, word_of(v, "a card box corner"));
}

// Pointers to patch once the blocks are placed: the offset in the record's
// data and the run with its pointer bits.
struct POINTER {
    size_t at;
    const RUN* run;
    uint32_t bits;
};

class CHAIN {
  public:
    explicit CHAIN(uint32_t base) : base_(base) {}

    void items(const std::vector<ITEM>& list) {
        for (const ITEM& i : list)
            item(i);
    }

    BYTES finish() {
        const BYTES end = record(0, {});
        out_.insert(out_.end(), end.begin(), end.end());
        for (const POINTER& p : pointers_) {
            const uint32_t block = base_ + static_cast<uint32_t>(out_.size());
            if (block > 0x3FFFFFFF) throw std::runtime_error("card: a block beyond 30 bits");
            const uint32_t v = block | p.bits;
            for (int k = 0; k < 4; ++k)
                out_[p.at + k] = static_cast<uint8_t>(v >> (8 * k));
            const CARD_POINT& s = p.run->points.front();
            put_u16(&out_, word_of(s.x, "a block start"));
            put_u16(&out_, word_of(s.y, "a block start"));
            const BYTES steps = encode_steps(p.run->points);
            out_.insert(out_.end(), steps.begin(), steps.end());
        }
        return out_;
    }

  private:
    uint32_t base_;
    BYTES out_;
    std::vector<POINTER> pointers_;
    // Pointers of the record being built (offsets in its data).
    std::vector<POINTER> pending_;

    void pointer_list(BYTES* d, int width, const std::vector<PATH>& paths) {
        uint32_t n = 0;
        for (const PATH& p : paths)
            n += static_cast<uint32_t>(p.runs.size());
        put_width(d, width, n);
        for (const PATH& p : paths)
            for (size_t r = 0; r < p.runs.size(); ++r) {
                if (p.runs[r].points.empty()) throw std::runtime_error("path: an empty run");
                pending_.push_back({d->size(), &p.runs[r],
                                    (r == 0 ? kNewLine : 0u) | (p.runs[r].hidden ? kHidden : 0u)});
                put_u32(d, 0);
            }
    }

    void attributes(BYTES* d, int width, const FEATURE& f) {
        const BYTES a = attribute_block(f);
        put_width(d, width, static_cast<uint32_t>(a.size()));
        d->insert(d->end(), a.begin(), a.end());
    }

    void offsets(BYTES* d, const FEATURE& f, const BOX& b) {
        put_u16(d, word_of(f.east - b.x1, "an east offset"));
        put_u16(d, word_of(f.north - b.y1, "a north offset"));
    }

    void put_metre_box(BYTES* d, const BOX& b) {
        put_u32(d, static_cast<uint32_t>(b.x1));
        put_u32(d, static_cast<uint32_t>(b.y1));
        put_u16(d, word_of(b.x2 - b.x1, "a box width"));
        put_u16(d, word_of(b.y2 - b.y1, "a box height"));
    }

    BYTES data(const ITEM& i, int width) {
        pending_.clear();
        BYTES d;
        const std::vector<FEATURE>& m = i.members;
        if (m.empty() && i.type != CH2_REC_SPATIAL_GROUP && !i.raw.empty()) return i.raw;
        if (m.empty()) throw std::runtime_error("record: no feature");
        const FEATURE& first = m.front();
        std::vector<ITEM> self{i};
        switch (i.type) {
        case CH2_REC_LINE_OR_AREA:
        case CH2_REC_LINE_OR_AREA_2:
            put_card_box(&d, card_box(self));
            d.push_back(static_cast<uint8_t>(first.object));
            d.push_back(static_cast<uint8_t>(zoom_byte(first)));
            attributes(&d, width, first);
            pointer_list(&d, width, first.paths);
            break;
        case CH2_REC_AREAS:
        case CH2_REC_AREAS_ONE_ZOOM:
        case CH2_REC_LINES:
        case CH2_REC_LINES_ONE_ZOOM: {
            const bool areas = i.type == CH2_REC_AREAS || i.type == CH2_REC_AREAS_ONE_ZOOM;
            const bool one_zoom =
                i.type == CH2_REC_AREAS_ONE_ZOOM || i.type == CH2_REC_LINES_ONE_ZOOM;
            put_card_box(&d, card_box(self));
            d.push_back(static_cast<uint8_t>(first.object));
            if (one_zoom) d.push_back(static_cast<uint8_t>(zoom_byte(first)));
            for (const FEATURE& f : m) {
                if (!one_zoom) d.push_back(static_cast<uint8_t>(zoom_byte(f)));
                attributes(&d, width, f);
                pointer_list(&d, width, f.paths);
                if (areas) pointer_list(&d, width, f.second);
            }
            break;
        }
        case CH2_REC_POINT:
        case CH2_REC_SOUNDING:
            d.push_back(static_cast<uint8_t>(first.object));
            d.push_back(static_cast<uint8_t>(zoom_byte(first)));
            attributes(&d, width, first);
            if (i.type == CH2_REC_SOUNDING) put_u16(&d, sounding_word(first.value));
            put_u32(&d, static_cast<uint32_t>(first.east));
            put_u32(&d, static_cast<uint32_t>(first.north));
            break;
        case CH2_REC_POINTS:
        case CH2_REC_POINTS_ONE_CLASS:
        case CH2_REC_SOUNDINGS: {
            const BOX b = metre_box(self);
            put_metre_box(&d, b);
            if (i.type != CH2_REC_POINTS) d.push_back(static_cast<uint8_t>(first.object));
            d.push_back(static_cast<uint8_t>(zoom_byte(first)));
            if (i.type == CH2_REC_SOUNDINGS) attributes(&d, width, first);
            // Members run west to east: a reader stops at the first east of
            // its view.
            std::vector<const FEATURE*> order;
            for (const FEATURE& f : m)
                order.push_back(&f);
            std::stable_sort(order.begin(), order.end(),
                             [](const FEATURE* a, const FEATURE* b) { return a->east < b->east; });
            for (const FEATURE* f : order) {
                if (i.type == CH2_REC_POINTS) d.push_back(static_cast<uint8_t>(f->object));
                if (i.type == CH2_REC_SOUNDINGS)
                    put_u16(&d, sounding_word(f->value));
                else
                    attributes(&d, width, *f);
                offsets(&d, *f, b);
            }
            break;
        }
        case CH2_REC_RELATION:
            d.push_back(static_cast<uint8_t>(first.object));
            attributes(&d, width, first);
            for (const auto& [code, value] : first.relations) {
                d.push_back(static_cast<uint8_t>(code));
                put_u32(&d, value);
            }
            break;
        default:
            throw std::runtime_error("record: type " + std::to_string(i.type) + " is no feature");
        }
        return d;
    }

    void item(const ITEM& i) {
        RECORD_FORM form;
        form.valid = !i.deleted;
        form.group = i.more_at_spot;
        if (i.type == CH2_REC_SPATIAL_GROUP) {
            group(i, form);
            return;
        }
        BYTES d;
        for (int width : {1, 2, 4}) {
            try {
                d = data(i, width);
            } catch (const TOO_NARROW&) {
                if (width == 4) throw;
                continue;
            }
            const size_t limit = width == 1 ? 0xFF : width == 2 ? 0xFFFF : 0xFFFFFFFF;
            if (d.size() <= limit) {
                form.width = width;
                break;
            }
        }
        const size_t start = out_.size() + 2 + static_cast<size_t>(form.width);
        for (POINTER p : pending_) {
            p.at += start;
            pointers_.push_back(p);
        }
        const BYTES r = record(i.type, d, form);
        out_.insert(out_.end(), r.begin(), r.end());
    }

    // A group record, its items after it, and its skip address: the first
    // record after them.
    void group(const ITEM& g, RECORD_FORM form) {
        BYTES d;
        if (g.metre_group) {
            const BOX b = metre_box(g.items);
            for (int64_t v : {b.x1, b.y1, b.x2, b.y2})
                put_u32(&d, static_cast<uint32_t>(v));
            form.depth_unit = 1;
        } else {
            put_card_box(&d, card_box(g.items));
        }
        put_u32(&d, 0);
        form.width = 1;
        const size_t skip_at = out_.size() + 3 + d.size() - 4;
        const BYTES r = record(CH2_REC_SPATIAL_GROUP, d, form);
        out_.insert(out_.end(), r.begin(), r.end());
        items(g.items);
        const uint32_t skip = base_ + static_cast<uint32_t>(out_.size());
        for (int k = 0; k < 4; ++k)
            out_[skip_at + k] = static_cast<uint8_t>(skip >> (8 * k));
    }
};

// A nibble of a short step: -7..7 (8 is a form marker, never a value).
int nibble(int v) {
    return v & 0x0F;
}

bool in_nibble(int64_t v) {
    return v >= -7 && v <= 7;
}

bool in_byte(int64_t v) {
    return v >= -128 && v <= 127;
}

} // namespace

BYTES encode_steps(const std::vector<CARD_POINT>& points) {
    BYTES b;
    for (size_t i = 1; i < points.size(); ++i) {
        const int64_t dx = int64_t{points[i].x} - points[i - 1].x;
        const int64_t dy = int64_t{points[i].y} - points[i - 1].y;
        // A point on the previous one is no step.
        if (dx == 0 && dy == 0) continue;
        if (in_nibble(dx) && in_nibble(dy)) {
            b.push_back(static_cast<uint8_t>(nibble(static_cast<int>(dx)) << 4 |
                                             nibble(static_cast<int>(dy))));
        } else if (in_nibble(dy) && dy != -7 && in_byte(dx)) {
            // 0x89 is the two-byte form, so dy -7 (nibble 9) cannot go here.
            b.push_back(static_cast<uint8_t>(0x80 | nibble(static_cast<int>(dy))));
            b.push_back(static_cast<uint8_t>(dx));
        } else if (in_nibble(dx) && in_byte(dy)) {
            b.push_back(static_cast<uint8_t>(nibble(static_cast<int>(dx)) << 4 | 0x08));
            b.push_back(static_cast<uint8_t>(dy));
        } else if (in_byte(dx) && in_byte(dy)) {
            b.push_back(0x89);
            b.push_back(static_cast<uint8_t>(dx));
            b.push_back(static_cast<uint8_t>(dy));
        } else {
            b.push_back(0x88);
            put_u16(&b, word_of(points[i].x, "a coordinate"));
            put_u16(&b, word_of(points[i].y, "a coordinate"));
        }
    }
    b.push_back(0x00);
    return b;
}

uint16_t sounding_word(double value) {
    static constexpr double kScale[4] = {0.1, 1.0, 10.0, 100.0};
    for (int s = 0; s < 4; ++s) {
        const double n = value / kScale[s];
        const double r = std::round(n);
        if (std::fabs(n - r) < 1e-6 && r >= -8192 && r <= 8191)
            return static_cast<uint16_t>(s << 14 | (static_cast<int>(r) & 0x3FFF));
    }
    throw std::runtime_error("sounding: no scale holds " + std::to_string(value));
}

BYTES encode_attribute(const std::string& acronym, const ATTRIBUTE& a, const FEATURE& f) {
    const ATTRIBUTEENCODING2& e = attribute_of(acronym);
    const bool unknown = a.mark == ATTRIBUTE::MARK::Unknown;
    const bool marked = a.mark != ATTRIBUTE::MARK::None;
    const char letter = e.cStorageType;
    const double divisor =
        e.usTextIndexOrDivisor > 1 && letter != 'E' && letter != 'L' ? e.usTextIndexOrDivisor : 1.0;
    const double scaled = std::round(a.number * divisor);
    BYTES b;
    auto fits = [&](double lo, double hi) {
        if (scaled < lo || scaled > hi)
            throw std::runtime_error("attribute: " + acronym + " value out of range");
        return static_cast<int64_t>(scaled);
    };
    switch (letter) {
    case 'A':
    case 'S':
    case 'L': {
        if (marked) {
            b.push_back(unknown ? 255 : 254);
            break;
        }
        BYTES v;
        if (letter == 'L')
            for (int x : a.list)
                v.push_back(static_cast<uint8_t>(x));
        else
            v.assign(a.text.begin(), a.text.end());
        if (v.size() > 253) throw std::runtime_error("attribute: " + acronym + " too long");
        b.push_back(static_cast<uint8_t>(v.size()));
        b.insert(b.end(), v.begin(), v.end());
        break;
    }
    case 'E':
        b.push_back(marked ? (unknown ? 255 : 254) : static_cast<uint8_t>(fits(0, 253)));
        break;
    case 'G':
    case 'B':
    case 'T':
        // The value is a text's identifier: the characters themselves would
        // be written as identifier 0, which reads as the reader's error text.
        if (!a.text.empty())
            throw std::runtime_error("attribute: " + acronym +
                                     " is a text identifier of the card's language, not a string");
        put_u16(&b, marked ? (unknown ? 1 : 2) : static_cast<uint16_t>(fits(0, 0xFFFF)));
        break;
    case 'H':
        put_u16(&b,
                marked ? (unknown ? 0x7FFF : 0x7FFE) : static_cast<uint16_t>(fits(-32768, 32765)));
        break;
    case 'J':
    case 'O':
        put_u16(&b, marked ? (unknown ? 0xFFFF : 0xFFFE) : static_cast<uint16_t>(fits(0, 0xFFFD)));
        break;
    case 'N':
        if (marked) throw std::runtime_error("attribute: " + acronym + " has no markers");
        put_u16(&b, static_cast<uint16_t>(fits(0, 0xFFFF)));
        break;
    case 'K':
    case 'P':
        put_u32(&b, marked ? (unknown ? 0xFFFFFFFFu : 0xFFFFFFFEu)
                           : static_cast<uint32_t>(fits(0, 4294967293.0)));
        break;
    case 'M':
    case 'I':
        put_u32(&b, marked ? (unknown ? 0x7FFFFFFFu : 0x7FFFFFFEu)
                           : static_cast<uint32_t>(fits(-2147483648.0, 2147483645.0)));
        break;
    case 'D': {
        if (marked) throw std::runtime_error("attribute: " + acronym + " has no markers");
        const int n = std::clamp(f.zoom_max - f.zoom_min + 1, 1, 16);
        if (a.display.empty()) throw std::runtime_error("attribute: " + acronym + " needs entries");
        for (int i = 0; i < n; ++i) {
            const DISPLAY_ENTRY& d = a.display[std::min<size_t>(i, a.display.size() - 1)];
            const DISPLAY_ENTRY* prev =
                i > 0 ? &a.display[std::min<size_t>(i - 1, a.display.size() - 1)] : nullptr;
            if (prev != nullptr && prev->direction == d.direction &&
                prev->size_rotation == d.size_rotation && prev->offset_x == d.offset_x &&
                prev->offset_y == d.offset_y) {
                b.push_back(0xFF);
                continue;
            }
            // A repeat marker as the first byte of a full entry would read
            // as a repeat.
            if (i > 0 && d.direction == 0xFF)
                throw std::runtime_error("attribute: " + acronym + " entry byte 0xFF");
            b.push_back(static_cast<uint8_t>(d.direction));
            put_u16(&b, static_cast<uint16_t>(d.size_rotation));
            b.push_back(static_cast<uint8_t>(d.offset_x));
            b.push_back(static_cast<uint8_t>(d.offset_y));
        }
        break;
    }
    default:
        throw std::runtime_error("attribute: " + acronym + " cannot be stored");
    }
    return b;
}

BYTES write_feature_chain(const LAYER& layer, uint32_t base) {
    CHAIN c(base);
    c.items(layer.items);
    return c.finish();
}

BYTES layer_record_data(const LAYER& layer, uint32_t first_feature) {
    // One mask per class: every feature of a class in the layer carries the
    // same attributes.
    std::map<int, ATTRIBUTESPRESENT2> masks;
    for_each_feature(layer.items, [&](const FEATURE& f) {
        const ATTRIBUTESPRESENT2 m = mask_of(f);
        const auto [it, fresh] = masks.emplace(f.object, m);
        if (!fresh && (it->second.ulAttributeBitMask1 != m.ulAttributeBitMask1 ||
                       it->second.ulAttributeBitMask2 != m.ulAttributeBitMask2))
            throw std::runtime_error("layer " + std::to_string(layer.code) +
                                     ": features of class " + std::to_string(f.object) +
                                     " carry different attributes");
    });
    BYTES d;
    d.push_back(static_cast<uint8_t>(layer.code));
    put_u16(&d, static_cast<uint16_t>(layer.description));
    put_u32(&d, first_feature);
    put_u32(&d, layer.spatial);
    put_u32(&d, static_cast<uint32_t>(layer.lower));
    put_u32(&d, static_cast<uint32_t>(layer.upper));
    for (const auto& [object, m] : masks) {
        d.push_back(static_cast<uint8_t>(object));
        put_u32(&d, m.ulAttributeBitMask1);
        put_u32(&d, m.ulAttributeBitMask2);
    }
    return d;
}

} // namespace chartcard
