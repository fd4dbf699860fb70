#include "scene_json.h"

#include <cctype>
#include <cstdlib>

namespace chartcard {
namespace {

class PARSER {
  public:
    explicit PARSER(const std::string& t) : t_(t) {}

    JSON document() {
        JSON v = value(0);
        space();
        if (i_ != t_.size()) fail("text after the value");
        return v;
    }

  private:
    const std::string& t_;
    size_t i_ = 0;

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("scene: " + what + " at byte " + std::to_string(i_));
    }
    void space() {
        while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_])))
            ++i_;
    }
    bool take(char c) {
        space();
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail(std::string("expected '") + c + "'");
    }
    bool word(const char* w) {
        const std::string s(w);
        if (t_.compare(i_, s.size(), s) != 0) return false;
        i_ += s.size();
        return true;
    }

    JSON value(int depth) {
        if (depth > 64) fail("nesting too deep");
        space();
        if (i_ >= t_.size()) fail("value expected");
        JSON v;
        const char c = t_[i_];
        if (c == '{') {
            ++i_;
            v.kind = JSON::KIND::Object;
            if (take('}')) return v;
            do {
                space();
                const std::string key = string();
                expect(':');
                v.members[key] = value(depth + 1);
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            ++i_;
            v.kind = JSON::KIND::Array;
            if (take(']')) return v;
            do
                v.items.push_back(value(depth + 1));
            while (take(','));
            expect(']');
        } else if (c == '"') {
            v.kind = JSON::KIND::String;
            v.text = string();
        } else if (word("true")) {
            v.kind = JSON::KIND::Bool;
            v.boolean = true;
        } else if (word("false")) {
            v.kind = JSON::KIND::Bool;
        } else if (word("null")) {
        } else {
            const char* start = t_.c_str() + i_;
            char* end = nullptr;
            v.number = std::strtod(start, &end);
            if (end == start) fail("value expected");
            v.kind = JSON::KIND::Number;
            i_ += static_cast<size_t>(end - start);
        }
        return v;
    }

    unsigned hex4() {
        if (i_ + 4 > t_.size()) fail("cut \\u escape");
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = t_[i_++];
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= static_cast<unsigned>(h - 'A' + 10);
            else
                fail("bad \\u escape");
        }
        return v;
    }

    // A \u escape after its "\u", with the low half of a surrogate pair.
    unsigned code_point() {
        const unsigned hi = hex4();
        if (hi < 0xD800 || hi > 0xDBFF) return hi;
        if (t_.compare(i_, 2, "\\u") != 0) fail("lone surrogate");
        i_ += 2;
        const unsigned lo = hex4();
        if (lo < 0xDC00 || lo > 0xDFFF) fail("lone surrogate");
        return 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00);
    }

    static void utf8(std::string* s, unsigned cp) {
        if (cp < 0x80) {
            *s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            *s += static_cast<char>(0xC0 | cp >> 6);
            *s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *s += static_cast<char>(0xE0 | cp >> 12);
            *s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *s += static_cast<char>(0xF0 | cp >> 18);
            *s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::string string() {
        if (i_ >= t_.size() || t_[i_] != '"') fail("string expected");
        ++i_;
        std::string s;
        while (i_ < t_.size() && t_[i_] != '"') {
            char c = t_[i_++];
            if (c == '\\') {
                if (i_ >= t_.size()) fail("unterminated string");
                const char e = t_[i_++];
                if (e == 'u') {
                    utf8(&s, code_point());
                    continue;
                }
                c = e == 'n'   ? '\n'
                    : e == 't' ? '\t'
                    : e == 'r' ? '\r'
                    : e == 'b' ? '\b'
                    : e == 'f' ? '\f'
                               : e;
            }
            s += c;
        }
        if (i_ >= t_.size()) fail("unterminated string");
        ++i_;
        return s;
    }
};

} // namespace

const JSON& JSON::operator[](const std::string& key) const {
    static const JSON none;
    const auto it = members.find(key);
    return it == members.end() ? none : it->second;
}

double JSON::num(const std::string& key, double fallback) const {
    const JSON& v = (*this)[key];
    if (v.kind == KIND::Null) return fallback;
    if (v.kind != KIND::Number) throw std::runtime_error("scene: " + key + " is not a number");
    return v.number;
}

JSON parse_json(const std::string& text) {
    return PARSER(text).document();
}

} // namespace chartcard
