// SLPv2 wire form, attribute lists and search filters.
//
// Everything here reads what any host on the link may send: every field is
// checked against the datagram's end, and the filter parser bounds its
// nesting.
#include "core/runtime/slp_wire.h"

#include "core/runtime/byte_cursor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace slp {

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// A string with its 16-bit length in front; false when it is too long.
bool put_str(ByteWriter& w, const std::string& s) {
    if (s.size() > 0xFFFE) return false;
    w.u16be(static_cast<U16>(s.size()));
    w.write(s.data(), s.size());
    return true;
}

std::string get_str(ByteReader& r, size_t len) {
    std::span<const U8> b = r.span(len);
    return std::string(b.begin(), b.end());
}

std::string get_str16(ByteReader& r) {
    return get_str(r, r.u16be());
}

// Attribute list: tag -> values (keywords have none).
struct Attr {
    std::string tag;
    std::vector<std::string> values;
    std::string text; // as it stood in the list
};

std::vector<Attr> parse_attrs(const std::string& list) {
    std::vector<Attr> attrs;
    size_t i = 0;
    while (i < list.size()) {
        if (list[i] == ',' || std::isspace(static_cast<unsigned char>(list[i]))) {
            ++i;
            continue;
        }
        Attr a;
        if (list[i] == '(') {
            size_t close = list.find(')', i);
            if (close == std::string::npos) break; // malformed tail ignored
            std::string inner = list.substr(i + 1, close - i - 1);
            a.text = list.substr(i, close - i + 1);
            size_t eq = inner.find('=');
            a.tag = trim(inner.substr(0, eq));
            if (eq != std::string::npos) {
                std::string vals = inner.substr(eq + 1);
                size_t s = 0;
                for (;;) {
                    size_t c = vals.find(',', s);
                    a.values.push_back(
                        trim(vals.substr(s, c == std::string::npos ? std::string::npos : c - s)));
                    if (c == std::string::npos) break;
                    s = c + 1;
                }
            }
            i = close + 1;
        } else {
            size_t c = list.find(',', i);
            a.text = list.substr(i, c == std::string::npos ? std::string::npos : c - i);
            a.tag = trim(a.text);
            i = c == std::string::npos ? list.size() : c + 1;
        }
        if (!a.tag.empty()) attrs.push_back(a);
    }
    return attrs;
}

bool wildcard(const std::string& pattern, const std::string& text) {
    // Iterative '*' matching with backtracking to the last star.
    size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] != '*' &&
            std::tolower(static_cast<unsigned char>(pattern[p])) ==
                std::tolower(static_cast<unsigned char>(text[t]))) {
            ++p, ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool as_number(const std::string& s, long long* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    *v = std::strtoll(s.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

class Filter {
  public:
    Filter(const std::string& f, const std::vector<Attr>& attrs) : f_(f), attrs_(attrs) {}
    // True when the whole filter parsed and matched.
    bool run() {
        bool r = parse(0);
        skip_space();
        return ok_ && pos_ == f_.size() && r;
    }

  private:
    static constexpr int kMaxDepth = 32;

    void skip_space() {
        while (pos_ < f_.size() && std::isspace(static_cast<unsigned char>(f_[pos_])))
            ++pos_;
    }
    bool parse(int depth) {
        skip_space();
        if (depth > kMaxDepth || pos_ >= f_.size() || f_[pos_] != '(') {
            ok_ = false;
            return false;
        }
        ++pos_;
        skip_space();
        bool result = false;
        if (pos_ < f_.size() && (f_[pos_] == '&' || f_[pos_] == '|')) {
            const bool is_and = f_[pos_++] == '&';
            result = is_and;
            int n = 0;
            for (;;) {
                skip_space();
                if (!ok_ || pos_ >= f_.size() || f_[pos_] != '(') break;
                bool r = parse(depth + 1);
                result = is_and ? (result && r) : (result || r);
                ++n;
            }
            if (n == 0) ok_ = false;
        } else if (pos_ < f_.size() && f_[pos_] == '!') {
            ++pos_;
            result = !parse(depth + 1);
        } else {
            result = item();
        }
        skip_space();
        if (pos_ >= f_.size() || f_[pos_] != ')') {
            ok_ = false;
            return false;
        }
        ++pos_;
        return ok_ && result;
    }
    bool item() {
        size_t close = f_.find(')', pos_);
        if (close == std::string::npos) {
            ok_ = false;
            return false;
        }
        std::string body = f_.substr(pos_, close - pos_);
        pos_ = close;
        size_t op = body.find_first_of("=<>~");
        if (op == std::string::npos || op == 0) {
            ok_ = false;
            return false;
        }
        std::string tag = lower(trim(body.substr(0, op)));
        char kind = body[op];
        size_t vstart = op + 1;
        if (kind != '=') {
            if (vstart >= body.size() || body[vstart] != '=') {
                ok_ = false;
                return false;
            }
            ++vstart;
        }
        std::string value = trim(body.substr(vstart));
        for (const Attr& a : attrs_) {
            if (lower(a.tag) != tag) continue;
            if (kind == '=' && value == "*") return true;
            for (const std::string& v : a.values) {
                long long x = 0, y = 0;
                const bool numeric = as_number(v, &x) && as_number(value, &y);
                if (kind == '=' || kind == '~') {
                    if (wildcard(value, v)) return true;
                } else if (kind == '>') {
                    if (numeric ? x >= y : lower(v) >= lower(value)) return true;
                } else if (kind == '<') {
                    if (numeric ? x <= y : lower(v) <= lower(value)) return true;
                }
            }
        }
        return false;
    }

    const std::string& f_;
    const std::vector<Attr>& attrs_;
    size_t pos_ = 0;
    bool ok_ = true;
};

std::string strip_service(const std::string& t) {
    std::string l = lower(trim(t));
    if (l.rfind("service:", 0) == 0) l = l.substr(8);
    return l;
}

} // namespace

std::vector<U8> encode(const Message& m) {
    std::vector<U8> out;
    ByteWriter w(out);
    bool fits = true;
    auto str = [&](const std::string& s) { fits = put_str(w, s) && fits; };
    w.u8(2); // version
    w.u8(m.function);
    w.u24be(0); // length, set below
    w.u16be(m.flags);
    w.u24be(0); // no extensions
    w.u16be(m.xid);
    str(m.lang);
    switch (m.function) {
    case SRVRQST:
        str(m.prlist);
        str(m.srvtype);
        str(m.scopes);
        str(m.predicate);
        str(m.spi);
        break;
    case SRVRPLY:
        w.u16be(m.error);
        w.u16be(static_cast<U16>(m.urls.size()));
        for (const UrlEntry& u : m.urls) {
            w.u8(0); // reserved
            w.u16be(u.lifetime);
            str(u.url);
            w.u8(0); // no URL authentication blocks
        }
        break;
    case ATTRRQST:
        str(m.prlist);
        str(m.url);
        str(m.scopes);
        str(m.tags);
        str(m.spi);
        break;
    case ATTRRPLY:
        w.u16be(m.error);
        str(m.attrs);
        w.u8(0); // no authentication blocks
        break;
    case SRVTYPERQST:
        str(m.prlist);
        if (m.all_authorities)
            w.u16be(0xFFFF);
        else
            str(m.naming_authority);
        str(m.scopes);
        break;
    case SRVTYPERPLY:
        w.u16be(m.error);
        str(m.types);
        break;
    default:
        return {};
    }
    if (!fits || m.urls.size() > 0xFFFF || out.size() > 0xFFFFFF) return {};
    const size_t n = out.size();
    w.seek(2);
    w.u24be(static_cast<U32>(n));
    if (!w.ok()) return {};
    return out;
}

bool decode(const U8* data, size_t size, Message* out) {
    if (data == nullptr || size < 14) return false;
    ByteReader r(data, size);
    Message m;
    if (r.u8() != 2) return false;
    m.function = r.u8();
    const U32 length = r.u24be();
    if (length != size) return false;
    m.flags = r.u16be();
    r.u24be(); // extension offset: extensions are not used
    m.xid = r.u16be();
    m.lang = get_str16(r);
    switch (m.function) {
    case SRVRQST:
        m.prlist = get_str16(r);
        m.srvtype = get_str16(r);
        m.scopes = get_str16(r);
        m.predicate = get_str16(r);
        m.spi = get_str16(r);
        break;
    case SRVRPLY: {
        m.error = r.u16be();
        const U32 count = r.u16be();
        for (U32 i = 0; r.ok() && i < count; ++i) {
            UrlEntry u;
            r.u8(); // reserved
            u.lifetime = r.u16be();
            u.url = get_str16(r);
            const U32 auths = r.u8();
            for (U32 k = 0; r.ok() && k < auths; ++k) {
                r.u16be();                 // block descriptor
                const U32 len = r.u16be(); // whole block, including these 4 bytes
                if (len < 4)
                    r.fail();
                else
                    r.skip(len - 4);
            }
            if (r.ok()) m.urls.push_back(u);
        }
        break;
    }
    case ATTRRQST:
        m.prlist = get_str16(r);
        m.url = get_str16(r);
        m.scopes = get_str16(r);
        m.tags = get_str16(r);
        m.spi = get_str16(r);
        break;
    case ATTRRPLY:
        m.error = r.u16be();
        m.attrs = get_str16(r);
        break;
    case SRVTYPERQST: {
        m.prlist = get_str16(r);
        const U32 len = r.u16be();
        if (len == 0xFFFF)
            m.all_authorities = true;
        else
            m.naming_authority = get_str(r, len);
        m.scopes = get_str16(r);
        break;
    }
    case SRVTYPERPLY:
        m.error = r.u16be();
        m.types = get_str16(r);
        break;
    default:
        return false;
    }
    if (!r.ok()) return false;
    *out = std::move(m);
    return true;
}

bool filter_match(const std::string& filter, const std::string& attrs) {
    if (trim(filter).empty()) return true;
    std::vector<Attr> parsed = parse_attrs(attrs);
    Filter f(filter, parsed);
    return f.run();
}

bool attr_value(const std::string& attrs, const std::string& tag, std::string* value) {
    const std::string want = lower(trim(tag));
    for (const Attr& a : parse_attrs(attrs)) {
        if (lower(a.tag) != want) continue;
        std::string joined;
        for (size_t i = 0; i < a.values.size(); ++i)
            joined += (i ? "," : "") + a.values[i];
        *value = joined;
        return true;
    }
    return false;
}

std::string attr_select(const std::string& attrs, const std::string& tags) {
    if (trim(tags).empty()) return attrs;
    std::string out;
    for (const Attr& a : parse_attrs(attrs)) {
        if (!list_contains(tags, a.tag)) continue;
        if (!out.empty()) out += ",";
        out += a.text;
    }
    return out;
}

bool type_match(const std::string& requested, const std::string& registered) {
    const std::string req = strip_service(requested);
    const std::string reg = strip_service(registered);
    if (req.empty()) return false;
    if (req == reg) return true;
    // "service:printer" finds "service:printer:lpr".
    return reg.size() > req.size() && reg.compare(0, req.size(), req) == 0 &&
           reg[req.size()] == ':';
}

std::string naming_authority(const std::string& srvtype) {
    std::string t = strip_service(srvtype);
    t = t.substr(0, t.find(':'));
    size_t dot = t.rfind('.');
    return dot == std::string::npos ? std::string() : t.substr(dot + 1);
}

bool list_contains(const std::string& list, const std::string& item) {
    const std::string want = lower(trim(item));
    size_t s = 0;
    for (;;) {
        size_t c = list.find(',', s);
        if (lower(trim(list.substr(s, c == std::string::npos ? std::string::npos : c - s))) == want)
            return true;
        if (c == std::string::npos) return false;
        s = c + 1;
    }
}

} // namespace slp
