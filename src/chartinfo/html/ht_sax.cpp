// libxml2's HTML push parser under the page builder's call-backs.
#include "chartinfo/html/ht_sax.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

namespace {

struct ElementInfo {
    const char* name;
    // Attribute names in number order (alphabetical); null ends the list.
    std::array<const char*, HT_MAX_ATTRIBUTES + 1> attributes;
};

// clang-format off
constexpr ElementInfo kElements[HTML_ELEMENT_COUNT] = {
    {"a", {"accesskey", "charset", "class", "coords", "dir", "href", "hreflang", "id", "name",
           "rel", "rev", "shape", "style", "tabindex", "target", "title", "type", nullptr}},
    {"b", {}},
    {"big", {}},
    {"body", {}},
    {"br", {}},
    {"center", {}},
    {"font", {"class", "color", "dir", "face", "id", "lang", "size", "style", "title", nullptr}},
    {"h1", {}}, {"h2", {}}, {"h3", {}}, {"h4", {}}, {"h5", {}}, {"h6", {}},
    {"head", {}},
    {"html", {}},
    {"i", {}},
    {"img", {"align", "alt", "border", "class", "dir", "height", "hspace", "id", "ismap", "lang",
             "longdesc", "src", "style", "title", "usemap", "vspace", "width", nullptr}},
    {"p", {"align", "class", "dir", "id", "lang", "style", "title", nullptr}},
    {"pre", {}},
    {"small", {}},
    {"strike", {}},
    {"title", {}},
    {"u", {}},
};
// clang-format on

int attribute_number(int element, const char* name) {
    const auto& list = kElements[element].attributes;
    for (int i = 0; i < HT_MAX_ATTRIBUTES && list[static_cast<size_t>(i)]; ++i)
        if (strcasecmp(list[static_cast<size_t>(i)], name) == 0) return i;
    return -1;
}

// UTF-8 from the parser back to 8-bit codes: a code point above 0xFF (or a
// broken sequence) becomes '?'.
void append_latin1(std::string& out, const xmlChar* s, int len) {
    for (int i = 0; i < len;) {
        const unsigned c = s[i];
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > len) {
            out.push_back('?');
            ++i;
            continue;
        }
        unsigned cp = n == 1 ? c : c & (0x7Fu >> n);
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            const unsigned cc = s[i + k];
            ok = ok && (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok && cp <= 0xFF ? static_cast<char>(cp) : '?');
        i += ok ? n : 1;
    }
}

} // namespace

struct ht_sax_parser {
    HT_CALLBACKS cb{};
    void* user = nullptr;
    htmlParserCtxtPtr ctxt = nullptr;
    std::string run; // characters since the last markup
    bool drop_semicolon = false;
    std::string scratch; // a converted name or comment
    std::array<std::string, HT_MAX_ATTRIBUTES> values;

    void flush() {
        if (!run.empty() && cb.addText) cb.addText(user, run.data(), static_cast<int>(run.size()));
        run.clear();
        drop_semicolon = false;
    }

    // The input the parser has read so far, up to its current position.
    std::string_view read_so_far() const {
        if (!ctxt || !ctxt->input || !ctxt->input->base || !ctxt->input->cur) return {};
        const xmlChar* base = ctxt->input->base;
        const xmlChar* cur = ctxt->input->cur;
        if (cur < base) return {};
        return {reinterpret_cast<const char*>(base), static_cast<size_t>(cur - base)};
    }

    // What was just read is the end tag of name ("</name >").
    bool end_tag_just_read(const char* name) const {
        std::string_view s = read_so_far();
        if (s.empty() || s.back() != '>') return false;
        s.remove_suffix(1);
        while (!s.empty() &&
               (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
            s.remove_suffix(1);
        const size_t n = std::strlen(name);
        if (s.size() < n + 2) return false;
        const std::string_view tail = s.substr(s.size() - n);
        return strncasecmp(tail.data(), name, n) == 0 && s[s.size() - n - 1] == '/' &&
               s[s.size() - n - 2] == '<';
    }

    // The parser is at the end of the start tag of name: it stands on its
    // '>' (or "/>"), or the last tag it began reading is name.
    bool start_tag_being_read(const char* name) const {
        const xmlChar* cur = ctxt && ctxt->input ? ctxt->input->cur : nullptr;
        const xmlChar* end = ctxt && ctxt->input ? ctxt->input->end : nullptr;
        if (cur && end && cur < end &&
            (*cur == '>' || (*cur == '/' && cur + 1 < end && cur[1] == '>')))
            return true;
        const std::string_view s = read_so_far();
        const size_t lt = s.rfind('<');
        if (lt == std::string_view::npos) return false;
        const std::string_view tag = s.substr(lt + 1);
        const size_t n = std::strlen(name);
        if (tag.size() < n || strncasecmp(tag.data(), name, n) != 0) return false;
        return tag.size() == n || !std::isalnum(static_cast<unsigned char>(tag[n]));
    }
};

namespace {

ht_sax_parser* self(void* ctx) {
    // libxml2 hands the parser context to the SAX call-backs; its user data
    // is the adaptor.
    auto* c = static_cast<htmlParserCtxtPtr>(ctx);
    return static_cast<ht_sax_parser*>(c->_private);
}

void on_start(void* ctx, const xmlChar* name, const xmlChar** atts) {
    ht_sax_parser* p = self(ctx);
    p->flush();
    const char* n = reinterpret_cast<const char*>(name);
    const int e = ht_sax_element(n);
    if (e < 0 || !p->cb.beginElement) return;
    // The parser opens a P around text it finds outside any block; the page
    // never asked for that paragraph.
    if (e == HTML_P && !p->start_tag_being_read(n)) return;
    BOOL present[HT_MAX_ATTRIBUTES] = {};
    const char* value[HT_MAX_ATTRIBUTES] = {};
    for (int i = 0; atts && atts[i]; i += 2) {
        const int a = attribute_number(e, reinterpret_cast<const char*>(atts[i]));
        if (a < 0 || present[a]) continue;
        present[a] = TRUE;
        if (atts[i + 1]) {
            std::string& v = p->values[static_cast<size_t>(a)];
            v.clear();
            append_latin1(v, atts[i + 1], xmlStrlen(atts[i + 1]));
            value[a] = v.c_str();
        }
    }
    p->cb.beginElement(p->user, e, present, value);
}

void on_end(void* ctx, const xmlChar* name) {
    ht_sax_parser* p = self(ctx);
    p->flush();
    const char* n = reinterpret_cast<const char*>(name);
    const int e = ht_sax_element(n);
    if (e < 0 || !p->cb.endElement) return;
    if (!p->end_tag_just_read(n)) {
        // An end the parser inferred: an empty element's (it was written
        // as a start alone) or a paragraph's closed by the next block.
        const htmlElemDesc* d = htmlTagLookup(name);
        if (e == HTML_P || (d && d->empty)) return;
    }
    p->cb.endElement(p->user, e);
}

void on_characters(void* ctx, const xmlChar* ch, int len) {
    ht_sax_parser* p = self(ctx);
    if (len <= 0) return;
    if (p->drop_semicolon) {
        p->drop_semicolon = false;
        if (ch[0] == ';') {
            ++ch;
            --len;
        }
    }
    // An entity the parser does not know: "&" and then the name, with the
    // input standing on the ';' after "&name".
    const std::string_view s = p->read_so_far();
    const xmlChar* cur = p->ctxt->input->cur;
    const xmlChar* end = p->ctxt->input->end;
    if (!p->run.empty() && p->run.back() == '&' && cur < end && *cur == ';' &&
        s.size() >= static_cast<size_t>(len) + 1 &&
        std::memcmp(s.data() + s.size() - len, ch, static_cast<size_t>(len)) == 0 &&
        s[s.size() - static_cast<size_t>(len) - 1] == '&') {
        p->run.pop_back();
        p->flush();
        p->scratch.clear();
        append_latin1(p->scratch, ch, len);
        if (p->cb.unparsedEntity)
            p->cb.unparsedEntity(p->user, p->scratch.data(), static_cast<int>(p->scratch.size()));
        p->drop_semicolon = true;
        return;
    }
    append_latin1(p->run, ch, len);
}

void on_comment(void* ctx, const xmlChar* value) {
    ht_sax_parser* p = self(ctx);
    p->flush();
    if (!p->cb.unparsedBeginElement) return;
    p->scratch.assign("!--");
    append_latin1(p->scratch, value, xmlStrlen(value));
    p->scratch.append("--");
    p->cb.unparsedBeginElement(p->user, p->scratch.data(), static_cast<int>(p->scratch.size()));
}

void quiet(void*, const char*, ...) {}
void quiet_structured(void*, xmlErrorPtr) {}

} // namespace

HT_SAX_PARSER* ht_sax_new(const HT_CALLBACKS* cb, void* user) {
    if (!cb) return nullptr;
    auto* p = new ht_sax_parser;
    p->cb = *cb;
    p->user = user;
    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = on_start;
    sax.endElement = on_end;
    sax.characters = on_characters;
    sax.ignorableWhitespace = on_characters;
    sax.comment = on_comment;
    sax.warning = quiet;
    sax.error = quiet;
    sax.fatalError = quiet;
    sax.serror = quiet_structured;
    p->ctxt =
        htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_8859_1);
    if (!p->ctxt) {
        delete p;
        return nullptr;
    }
    // The call-backs get the parser context (its position tells written
    // tags from inferred ones) and find the adaptor through it. Implied
    // HTML, HEAD and BODY are kept: without them the push parser stops after
    // the first top-level element.
    p->ctxt->userData = p->ctxt;
    p->ctxt->_private = p;
    htmlCtxtUseOptions(p->ctxt, HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                    HTML_PARSE_IGNORE_ENC);
    return p;
}

void ht_sax_push(HT_SAX_PARSER* p, const char* bytes, int len, BOOL finish) {
    if (!p || !p->ctxt) return;
    if (len < 0 || !bytes) len = 0;
    htmlParseChunk(p->ctxt, len > 0 ? bytes : "", len, finish ? 1 : 0);
    if (finish) p->flush();
}

void ht_sax_free(HT_SAX_PARSER* p) {
    if (!p) return;
    if (p->ctxt) htmlFreeParserCtxt(p->ctxt);
    delete p;
}

int ht_sax_element(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < HTML_ELEMENT_COUNT; ++i)
        if (strcasecmp(kElements[i].name, name) == 0) return i;
    return -1;
}
