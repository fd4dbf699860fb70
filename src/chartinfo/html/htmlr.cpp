// The page model builder: turns the parser's call-backs into the flat tag
// list of a page context, all characters in the context's two buffers.
#include "chartinfo/html/gp3_html.h"

#include "chartinfo/html/HTANSI.h"
#include "chartinfo/html/ht_sax.h"
#include "chartinfo/html/ht_uri.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// ------------------------------------------------------------ entries

BOOL is_line_break_at(const HT_CONTEXT* c, int i) {
    return i >= 0 && i < c->tag_list.last_tag && ht_isLineBreak(c->tag_list.tag_data[i].tag_num);
}

// The entries that own an allocated attribute-value array: anchors, titles
// and images.
bool owns_values(DISPLAY_FORMAT w) {
    if (w & HT_FMT_IMAGE) return true;
    if (w == HT_WORD_TITLE) return true;
    return (w & HT_FMT_NOT_DISPLAYABLE) && (w & (HT_FMT_HYPERLINK | HT_FMT_NAMED_ANCHOR)) &&
           !(w & (HT_FMT_LINE_BREAK | HT_FMT_COMMENT));
}

// The next entry, zeroed; null once the list is full (the entry is dropped).
HT_TAGDATA* add_entry(HT_CONTEXT* c, DISPLAY_FORMAT word) {
    if (c->tag_list.last_tag >= HT_MAX_TAGS) {
        ++c->dropped_tags;
        return nullptr;
    }
    HT_TAGDATA* t = &c->tag_list.tag_data[c->tag_list.last_tag++];
    std::memset(t, 0, sizeof *t);
    t->tag_num = word;
    return t;
}

void add_line_break(HT_CONTEXT* c) {
    add_entry(c, HT_WORD_LINE_BREAK);
}

void paragraph_break(HT_CONTEXT* c) {
    const int n = c->tag_list.last_tag;
    if (is_line_break_at(c, n - 1) && is_line_break_at(c, n - 2)) return;
    add_line_break(c);
    if (!is_line_break_at(c, n - 1)) add_line_break(c);
}

// ------------------------------------------------------------ values

// Cleans len characters of src (runs of control characters become one
// space, or are dropped) into buff at *pos when the result fits below
// limit; the value's length either way.
HT_VALUE store(char* buff, int* pos, int limit, const char* src, int len, bool cap,
               bool drop_controls) {
    HT_VALUE v{nullptr, 0};
    // An empty value is a value: an empty comment or link is not a missing one.
    if (!src || len <= 0) {
        if (*pos >= 0 && *pos <= limit) v.value = buff + *pos;
        return v;
    }
    if (cap && len > HT_VALUE_CAP) len = HT_VALUE_CAP;
    int out = 0;
    for (int i = 0; i < len;) {
        if (static_cast<unsigned char>(src[i]) >= 32) {
            ++out, ++i;
            continue;
        }
        while (i < len && static_cast<unsigned char>(src[i]) < 32)
            ++i;
        if (!drop_controls) ++out;
    }
    v.len = out;
    if (*pos < 0 || *pos + out > limit) return v;
    char* d = buff + *pos;
    v.value = d;
    for (int i = 0; i < len;) {
        if (static_cast<unsigned char>(src[i]) >= 32) {
            *d++ = src[i++];
            continue;
        }
        while (i < len && static_cast<unsigned char>(src[i]) < 32)
            ++i;
        if (!drop_controls) *d++ = ' ';
    }
    *pos += out;
    return v;
}

HT_VALUE store_text(HT_CONTEXT* c, const char* src, int len, bool drop_controls = false) {
    return store(c->text_data.buff, &c->text_data.current_pos, HT_TEXT_SIZE - 1, src, len, false,
                 drop_controls);
}

HT_VALUE store_attribute(HT_CONTEXT* c, const char* src, int len) {
    return store(c->attrib_data.buff, &c->attrib_data.current_pos, HT_ATTRIB_SIZE - 1, src, len,
                 true, false);
}

void add_text_entry(HT_CONTEXT* c, DISPLAY_FORMAT word, HT_VALUE v) {
    if (HT_TAGDATA* t = add_entry(c, word)) t->tag_value.text_data = v;
}

// An anchor, title or image entry with n values.
HT_TAGDATA* add_values_entry(HT_CONTEXT* c, DISPLAY_FORMAT word, U32 mask, int n) {
    if (c->tag_list.last_tag >= HT_MAX_TAGS) {
        ++c->dropped_tags;
        return nullptr;
    }
    HT_VALUE* values = nullptr;
    if (n > 0) {
        values = static_cast<HT_VALUE*>(std::calloc(static_cast<size_t>(n), sizeof(HT_VALUE)));
        if (!values) return nullptr;
    }
    HT_TAGDATA* t = add_entry(c, word);
    t->tag_value.attrib_data.attrib_values = values;
    t->tag_value.attrib_data.attributes = mask;
    return t;
}

// ------------------------------------------------------------ format word

U32 level_of(const HT_CONTEXT* c) {
    return c->current_info.current_format & HT_FMT_LEVEL;
}

void set_level(HT_CONTEXT* c, U32 level) {
    DISPLAY_FORMAT& f = c->current_info.current_format;
    f = (f & ~HT_FMT_LEVEL) | (level & HT_FMT_LEVEL);
}

void step_level(HT_CONTEXT* c, int delta) {
    const U32 l = level_of(c);
    if (delta < 0 && l == 0) return;
    if (delta > 0 && l == 255) return;
    set_level(c, static_cast<U32>(static_cast<int>(l) + delta));
}

void set_bits(HT_CONTEXT* c, DISPLAY_FORMAT bits, bool on) {
    DISPLAY_FORMAT& f = c->current_info.current_format;
    f = on ? (f | bits) : (f & ~bits);
}

void set_alignment(HT_CONTEXT* c, DISPLAY_FORMAT align) {
    DISPLAY_FORMAT& f = c->current_info.current_format;
    f = (f & ~HT_FMT_ALIGN) | align;
}

// A decimal number at the start of s; FALSE when s holds none.
bool read_decimal(const char* s, long* out) {
    if (!s) return false;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s) return false;
    *out = v;
    return true;
}

// ------------------------------------------------------------ call-backs

void anchor(HT_CONTEXT* c, const BOOL* present, const char* const* value) {
    static const char kNoFile[] = "FILE-NOT-FOUND.htm";
    int attr;
    DISPLAY_FORMAT bit;
    if (present[HTML_A_HREF]) {
        attr = HTML_A_HREF;
        bit = HT_FMT_HYPERLINK;
    } else if (present[HTML_A_NAME]) {
        attr = HTML_A_NAME;
        bit = HT_FMT_NAMED_ANCHOR;
    } else {
        return;
    }
    set_bits(c, bit, true);
    HT_TAGDATA* t =
        add_values_entry(c, c->current_info.current_format | HT_FMT_NOT_DISPLAYABLE, 1u << attr, 1);
    if (!t) return;
    const char* v = value[attr] ? value[attr] : kNoFile;
    t->tag_value.attrib_data.attrib_values[0] =
        store_attribute(c, v, static_cast<int>(std::strlen(v)));
}

void image(HT_CONTEXT* c, const BOOL* present, const char* const* value) {
    U32 mask = 0;
    int n = 0;
    for (int i = 0; i < HT_MAX_ATTRIBUTES; ++i)
        if (present[i]) mask |= 1u << i, ++n;
    HT_TAGDATA* t = add_values_entry(c, c->current_info.current_format | HT_FMT_IMAGE, mask, n);
    if (!t) return;
    int k = 0;
    for (int i = 0; i < HT_MAX_ATTRIBUTES; ++i) {
        if (!present[i]) continue;
        const char* v = value[i];
        t->tag_value.attrib_data.attrib_values[k++] =
            store_attribute(c, v, v ? static_cast<int>(std::strlen(v)) : 0);
    }
}

void font(HT_CONTEXT* c, const BOOL* present, const char* const* value) {
    if (!present[HTML_FONT_SIZE]) return;
    long size;
    U32 level = level_of(c);
    if (read_decimal(value[HTML_FONT_SIZE], &size))
        level = static_cast<U32>(size < 1 ? 1 : size > 6 ? 6 : size);
    set_level(c, level);
    ht_formatStackPUSH(&c->format_stack, level, FALSE);
}

void paragraph(HT_CONTEXT* c, const BOOL* present, const char* const* value) {
    if (present[HTML_P_ALIGN] && value[HTML_P_ALIGN]) {
        const char* a = value[HTML_P_ALIGN];
        if (strcasecmp(a, "CENTER") == 0)
            set_alignment(c, HT_ALIGN_CENTRE);
        else if (strcasecmp(a, "LEFT") == 0 || strcasecmp(a, "JUSTIFY") == 0)
            set_alignment(c, HT_ALIGN_LEFT);
        else if (strcasecmp(a, "RIGHT") == 0)
            set_alignment(c, HT_ALIGN_RIGHT);
    }
    paragraph_break(c);
}

void begin_element(void* user, int element, const BOOL* present, const char* const* value) {
    auto* c = static_cast<HT_CONTEXT*>(user);
    switch (element) {
    case HTML_A:
        anchor(c, present, value);
        break;
    case HTML_B:
        set_bits(c, HT_FMT_BOLD, true);
        break;
    case HTML_I:
        set_bits(c, HT_FMT_ITALIC, true);
        break;
    case HTML_U:
        set_bits(c, HT_FMT_UNDERLINE, true);
        break;
    case HTML_STRIKE:
        set_bits(c, HT_FMT_STRIKE, true);
        break;
    case HTML_BIG:
        if (level_of(c) <= 5) step_level(c, +1);
        break;
    case HTML_SMALL:
        if (level_of(c) > 1) step_level(c, -1);
        break;
    case HTML_BR:
        add_line_break(c);
        break;
    case HTML_CENTER:
        add_line_break(c);
        set_alignment(c, HT_ALIGN_CENTRE);
        break;
    case HTML_FONT:
        font(c, present, value);
        break;
    case HTML_H1:
    case HTML_H2:
    case HTML_H3:
    case HTML_H4:
    case HTML_H5:
    case HTML_H6: {
        add_line_break(c);
        const U32 level = static_cast<U32>(6 - (element - HTML_H1));
        set_level(c, level);
        ht_formatStackPUSH(&c->format_stack, level, TRUE);
        break;
    }
    case HTML_IMG:
        image(c, present, value);
        break;
    case HTML_P:
        paragraph(c, present, value);
        break;
    case HTML_PRE:
        c->current_info.tag_bits |= HT_IN_PRE;
        set_bits(c, HT_FMT_PRE, true);
        break;
    case HTML_TITLE:
        c->current_info.tag_bits |= HT_IN_TITLE;
        break;
    default:
        break;
    }
}

void end_element(void* user, int element) {
    auto* c = static_cast<HT_CONTEXT*>(user);
    switch (element) {
    case HTML_A:
        set_bits(c, HT_FMT_NAMED_ANCHOR | HT_FMT_HYPERLINK, false);
        break;
    case HTML_B:
        set_bits(c, HT_FMT_BOLD, false);
        break;
    case HTML_I:
        set_bits(c, HT_FMT_ITALIC, false);
        break;
    case HTML_U:
        set_bits(c, HT_FMT_UNDERLINE, false);
        break;
    case HTML_STRIKE:
        set_bits(c, HT_FMT_STRIKE, false);
        break;
    case HTML_BIG:
        step_level(c, -1);
        break;
    case HTML_SMALL:
        step_level(c, +1);
        break;
    case HTML_BR:
        add_line_break(c);
        break;
    case HTML_CENTER:
        add_line_break(c);
        set_alignment(c, HT_ALIGN_LEFT);
        break;
    case HTML_FONT:
        ht_formatStackPOP(&c->format_stack, FALSE, nullptr);
        set_level(c, ht_formatStackPEEK(&c->format_stack));
        break;
    case HTML_H1:
    case HTML_H2:
    case HTML_H3:
    case HTML_H4:
    case HTML_H5:
    case HTML_H6:
        add_line_break(c);
        ht_formatStackPOP(&c->format_stack, TRUE, nullptr);
        set_level(c, ht_formatStackPEEK(&c->format_stack));
        break;
    case HTML_P:
        set_alignment(c, HT_ALIGN_LEFT);
        paragraph_break(c);
        break;
    case HTML_PRE:
        c->current_info.tag_bits &= ~HT_IN_PRE;
        set_bits(c, HT_FMT_PRE, false);
        break;
    case HTML_TITLE:
        c->current_info.tag_bits &= ~HT_IN_TITLE;
        break;
    default:
        break;
    }
}

void add_title(HT_CONTEXT* c, const char* text, int len) {
    if (c->current_info.tag_bits & HT_TITLE_TAKEN) return;
    c->current_info.tag_bits |= HT_TITLE_TAKEN;
    HT_TAGDATA* t = add_values_entry(c, HT_WORD_TITLE, 1, 1);
    if (t) t->tag_value.attrib_data.attrib_values[0] = store_attribute(c, text, len);
}

// Preformatted text: a text entry per line, a line break per line feed; the
// text after the last line feed is a line too.
void add_preformatted(HT_CONTEXT* c, const char* text, int len) {
    int start = 0;
    for (int i = 0; i <= len; ++i) {
        if (i < len && text[i] != '\n') continue;
        if (i > start) {
            HT_VALUE v = store_text(c, text + start, i - start, true);
            if (v.len > 0) add_text_entry(c, c->current_info.current_format, v);
        }
        if (i < len) add_line_break(c);
        start = i + 1;
    }
}

void add_text(void* user, const char* text, int len) {
    auto* c = static_cast<HT_CONTEXT*>(user);
    if (!text || len <= 0) return;
    if (c->current_info.tag_bits & HT_IN_TITLE) {
        add_title(c, text, len);
        return;
    }
    if (c->current_info.tag_bits & HT_IN_PRE) {
        add_preformatted(c, text, len);
        return;
    }
    // A lone control character between two tags is layout of the source.
    if (len == 1 && static_cast<unsigned char>(text[0]) < 32) return;
    add_text_entry(c, c->current_info.current_format, store_text(c, text, len));
}

void unparsed_entity(void* user, const char* name, int len) {
    auto* c = static_cast<HT_CONTEXT*>(user);
    if (!name || len < 0) return;
    std::string shown("&");
    shown.append(name, static_cast<size_t>(len));
    add_text_entry(c, c->current_info.current_format,
                   store_text(c, shown.data(), static_cast<int>(shown.size())));
}

void unparsed_begin(void* user, const char* markup, int len) {
    auto* c = static_cast<HT_CONTEXT*>(user);
    if (!markup || len < 3 || std::strncmp(markup, "!--", 3) != 0) return;
    const char* body = markup + 3;
    int n = len - 3;
    if (n >= 2 && body[n - 1] == '-' && body[n - 2] == '-') n -= 2;
    const HT_VALUE v = store_attribute(c, body, n);
    if (!v.value && v.len > 0) return;
    add_text_entry(c, HT_WORD_COMMENT, v);
}

constexpr HT_CALLBACKS kCallbacks = {begin_element, end_element, add_text, unparsed_entity,
                                     unparsed_begin};

// ------------------------------------------------------------ loads

void begin_page(HT_CONTEXT* c) {
    c->current_info.current_format = HT_ALIGN_LEFT | 3;
    c->current_info.tag_bits = 0;
    ht_initFormatStack(&c->format_stack);
}

struct TextPage {
    std::string bytes;
};

// A plain-text page is one run; past the text buffer only its length
// matters.
void put_text(void* user, const char* bytes, int len) {
    auto* t = static_cast<TextPage*>(user);
    if (t->bytes.size() < static_cast<size_t>(4 * HT_TEXT_SIZE))
        t->bytes.append(bytes, static_cast<size_t>(len));
}

void put_html(void* user, const char* bytes, int len) {
    ht_sax_push(static_cast<HT_SAX_PARSER*>(user), bytes, len, FALSE);
}

void end_page(HT_CONTEXT* c) {
    c->tag_list.current_tag = 0;
}

void parse_html_blocks(const char* bytes, int len, HT_CONTEXT* c) {
    HT_SAX_PARSER* p = ht_sax_new(&kCallbacks, c);
    if (!p) return;
    for (int at = 0; at < len; at += static_cast<int>(HT_BLOCK_SIZE)) {
        const int n = std::min(len - at, static_cast<int>(HT_BLOCK_SIZE));
        ht_sax_push(p, bytes + at, n, FALSE);
    }
    ht_sax_push(p, "", 0, TRUE);
    ht_sax_free(p);
}

} // namespace

// ---------------------------------------------------------------- accessors

int ht_getFontLevel(DISPLAY_FORMAT f) {
    const int l = static_cast<int>(f & HT_FMT_LEVEL);
    return l == 0 ? 1 : l > 6 ? 6 : l;
}
BOOL ht_isComment(DISPLAY_FORMAT f) {
    return (f & HT_FMT_COMMENT) ? TRUE : FALSE;
}
BOOL ht_isStrikeThrough(DISPLAY_FORMAT f) {
    return (f & HT_FMT_STRIKE) ? TRUE : FALSE;
}
BOOL ht_isPreFormattedText(DISPLAY_FORMAT f) {
    return (f & HT_FMT_PRE) ? TRUE : FALSE;
}
BOOL ht_isDisplayableElement(DISPLAY_FORMAT f) {
    return f != 0 && !(f & HT_FMT_NOT_DISPLAYABLE) ? TRUE : FALSE;
}
BOOL ht_isLineBreak(DISPLAY_FORMAT f) {
    return (f & HT_FMT_LINE_BREAK) ? TRUE : FALSE;
}
BOOL ht_isImageElement(DISPLAY_FORMAT f) {
    return (f & HT_FMT_IMAGE) ? TRUE : FALSE;
}
BOOL ht_isHyperLink(DISPLAY_FORMAT f) {
    return (f & HT_FMT_HYPERLINK) ? TRUE : FALSE;
}
BOOL ht_isUnderLine(DISPLAY_FORMAT f) {
    return (f & HT_FMT_UNDERLINE) ? TRUE : FALSE;
}
BOOL ht_isFontItalic(DISPLAY_FORMAT f) {
    return (f & HT_FMT_ITALIC) ? TRUE : FALSE;
}
BOOL ht_isFontBold(DISPLAY_FORMAT f) {
    return (f & HT_FMT_BOLD) ? TRUE : FALSE;
}
DISPLAY_FORMAT ht_getFontAlignment(DISPLAY_FORMAT f) {
    return f & HT_FMT_ALIGN;
}

// ---------------------------------------------------------------- set-up

void ht_initHTML(void) {}
void ht_shutdownHTML(void) {}
void ht_garbageCollect(void) {}

void ht_initHTContext(HT_CONTEXT* c) {
    if (!c) return;
    std::memset(c, 0, sizeof *c);
}

void ht_resetHTContext(HT_CONTEXT* c) {
    if (!c) return;
    const int n = c->tag_list.last_tag < HT_MAX_TAGS ? c->tag_list.last_tag : HT_MAX_TAGS;
    for (int i = 0; i < n; ++i) {
        HT_TAGDATA& t = c->tag_list.tag_data[i];
        if (owns_values(t.tag_num)) std::free(t.tag_value.attrib_data.attrib_values);
    }
    ht_initHTContext(c);
}

int ht_parseFile(const char* url, HT_CONTEXT* c) {
    if (!url || !c) return 0;
    const std::string full = HTParse(url, nullptr);
    if (full.empty() || full.size() >= static_cast<size_t>(HT_URL_SIZE)) return 0;
    const std::string local = HTWWWToLocal(full.c_str(), nullptr);
    if (local.empty()) return 0;
    begin_page(c);
    std::memcpy(c->url, full.c_str(), full.size() + 1);
    HT_FILE f;
    // A page that does not open is an empty page.
    if (pb_fileopen(local.c_str(), &f) == 0) {
        switch (HTBind_getMedia(local.c_str())) {
        case HT_MEDIA_HTML: {
            HT_SAX_PARSER* p = ht_sax_new(&kCallbacks, c);
            if (p) {
                HTANSIReader_read(&f, put_html, p);
                ht_sax_push(p, "", 0, TRUE);
                ht_sax_free(p);
            }
            break;
        }
        case HT_MEDIA_TEXT: {
            TextPage t;
            HTANSIReader_read(&f, put_text, &t);
            add_text(c, t.bytes.data(), static_cast<int>(t.bytes.size()));
            break;
        }
        default:
            break;
        }
        pb_fileclose(&f);
    }
    end_page(c);
    return 1;
}

void ht_parseBytes(const char* bytes, int len, HT_MEDIA media, HT_CONTEXT* c) {
    if (!c) return;
    begin_page(c);
    if (bytes && len > 0) {
        if (media == HT_MEDIA_HTML)
            parse_html_blocks(bytes, len, c);
        else if (media == HT_MEDIA_TEXT)
            add_text(c, bytes, len);
    }
    end_page(c);
}

// ---------------------------------------------------------------- walking

BOOL ht_gotoFirstElement(HT_CONTEXT* c) {
    if (!c) return FALSE;
    c->tag_list.current_tag = 0;
    return TRUE;
}

BOOL ht_gotoNextElement(HT_CONTEXT* c) {
    if (!c || c->tag_list.current_tag + 1 > c->tag_list.last_tag - 1) return FALSE;
    ++c->tag_list.current_tag;
    return TRUE;
}

BOOL ht_gotoPrevElement(HT_CONTEXT* c) {
    if (!c || c->tag_list.current_tag - 1 < 0) return FALSE;
    --c->tag_list.current_tag;
    return TRUE;
}

BOOL ht_gotoLastElement(HT_CONTEXT* c) {
    if (!c) return FALSE;
    c->tag_list.current_tag = c->tag_list.last_tag - 1;
    return TRUE;
}

namespace {

const HT_TAGDATA* current(const HT_CONTEXT* c) {
    if (!c) return nullptr;
    const int i = c->tag_list.current_tag;
    if (i < 0 || i >= c->tag_list.last_tag || i >= HT_MAX_TAGS) return nullptr;
    return &c->tag_list.tag_data[i];
}

// The value of attribute bit of the current entry, null when it has none.
const HT_VALUE* attribute(const HT_CONTEXT* c, int bit) {
    const HT_TAGDATA* t = current(c);
    if (!t || !owns_values(t->tag_num)) return nullptr;
    const HT_ATTRIB_DATA& a = t->tag_value.attrib_data;
    if (!(a.attributes & (1u << bit)) || !a.attrib_values) return nullptr;
    return &a.attrib_values[std::popcount(a.attributes & ((1u << bit) - 1))];
}

// Anchors hold their one value first.
const HT_VALUE* first_value_if(const HT_CONTEXT* c, int bit) {
    const HT_TAGDATA* t = current(c);
    if (!t || !owns_values(t->tag_num)) return nullptr;
    const HT_ATTRIB_DATA& a = t->tag_value.attrib_data;
    if (!(a.attributes & (1u << bit)) || !a.attrib_values) return nullptr;
    return &a.attrib_values[0];
}

int read_dimension(const HT_VALUE* v) {
    if (!v || !v->value) return -1;
    char digits[12];
    const int n = v->len < 11 ? v->len : 11;
    std::memcpy(digits, v->value, static_cast<size_t>(n));
    digits[n] = 0;
    long d;
    if (!read_decimal(digits, &d)) return 0;
    // A picture is never shown larger than a screen; beyond that a size
    // from the page would only push the layout's sums out of range.
    return d < 0 ? -1 : d > 4096 ? 4096 : static_cast<int>(d);
}

} // namespace

int ht_getCurrentElementIndex(const HT_CONTEXT* c) {
    return current(c) ? c->tag_list.current_tag : -1;
}

DISPLAY_FORMAT ht_getCurrentElement(const HT_CONTEXT* c) {
    const HT_TAGDATA* t = current(c);
    return t ? t->tag_num : 0;
}

char* ht_getCurrentElementText(const HT_CONTEXT* c) {
    const HT_TAGDATA* t = current(c);
    return t && !owns_values(t->tag_num) ? t->tag_value.text_data.value : nullptr;
}

int ht_getCurrentElementTextLen(const HT_CONTEXT* c) {
    const HT_TAGDATA* t = current(c);
    return t && !owns_values(t->tag_num) ? t->tag_value.text_data.len : 0;
}

char* ht_getCurrentElementHLink(const HT_CONTEXT* c) {
    const HT_VALUE* v = first_value_if(c, HTML_A_HREF);
    return v ? v->value : nullptr;
}

int ht_getCurrentElementHLinkLen(const HT_CONTEXT* c) {
    const HT_VALUE* v = first_value_if(c, HTML_A_HREF);
    return v ? v->len : 0;
}

char* ht_getCurrentElementBMark(const HT_CONTEXT* c) {
    const HT_VALUE* v = first_value_if(c, HTML_A_NAME);
    return v ? v->value : nullptr;
}

int ht_getCurrentElementBmarkLen(const HT_CONTEXT* c) {
    const HT_VALUE* v = first_value_if(c, HTML_A_NAME);
    return v ? v->len : 0;
}

char* ht_getCurrentImageSrcTxt(const HT_CONTEXT* c) {
    const HT_VALUE* v = attribute(c, HTML_IMG_SRC);
    return v ? v->value : nullptr;
}

int ht_getCurrentImageSrcTxtLen(const HT_CONTEXT* c) {
    const HT_VALUE* v = attribute(c, HTML_IMG_SRC);
    return v ? v->len : -1;
}

char* ht_getCurrentImageAltTxt(const HT_CONTEXT* c) {
    const HT_VALUE* v = attribute(c, HTML_IMG_ALT);
    return v ? v->value : nullptr;
}

int ht_getCurrentImageAltTxtLen(const HT_CONTEXT* c) {
    const HT_VALUE* v = attribute(c, HTML_IMG_ALT);
    return v ? v->len : -1;
}

void ht_getCurrentImageDim(const HT_CONTEXT* c, int* width, int* height) {
    int w = read_dimension(attribute(c, HTML_IMG_WIDTH));
    int h = read_dimension(attribute(c, HTML_IMG_HEIGHT));
    if (w < 0) w = h;
    if (h < 0) h = w;
    if (width) *width = w;
    if (height) *height = h;
}

const char* ht_getCurrentURL(const HT_CONTEXT* c) {
    return c ? c->url : nullptr;
}
