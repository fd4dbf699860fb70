#include "html_test_support.h"

#include <cstdio>

namespace htmltest {

namespace {

HTML_PAGE_INFO s_page;
FONT s_font;

std::string kind_of(DISPLAY_FORMAT w) {
    if (w == HT_WORD_LINE_BREAK) return "BR";
    if (w == HT_WORD_COMMENT) return "COMMENT";
    if (w == HT_WORD_TITLE) return "TITLE";
    if (w & HT_FMT_IMAGE) return "IMG";
    if ((w & HT_FMT_NOT_DISPLAYABLE) && (w & HT_FMT_HYPERLINK)) return "LINK";
    if ((w & HT_FMT_NOT_DISPLAYABLE) && (w & HT_FMT_NAMED_ANCHOR)) return "NAME";
    return "TEXT";
}

} // namespace

HTML_PAGE_INFO& fresh_page() {
    htk_initHtml_Page_Info(&s_page);
    return s_page;
}

HTML_PAGE_INFO& the_page() {
    return s_page;
}

void start_toolkit() {
    fnt_INIT_Zidideziv09x15(&s_font);
    gr_AddFont(&s_font, 2);
    htk_initToolKit(STANDARD_WRAP);
}

std::string quoted(const char* text, int len) {
    if (!text) return "null(" + std::to_string(len) + ")";
    std::string out = "\"";
    for (int i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127 && c != '\\' && c != '"') {
            out.push_back(static_cast<char>(c));
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        }
    }
    return out + "\"";
}

std::string tag_list(const HT_CONTEXT& c) {
    std::string out;
    for (int i = 0; i < c.tag_list.last_tag; ++i) {
        const HT_TAGDATA& t = c.tag_list.tag_data[i];
        char head[48];
        const std::string kind = kind_of(t.tag_num);
        std::snprintf(head, sizeof head, "%4d %08X %-7s", i, t.tag_num, kind.c_str());
        out += head;
        if (kind == "TEXT" || kind == "COMMENT" || kind == "BR") {
            if (kind != "BR")
                out += " " + quoted(t.tag_value.text_data.value, t.tag_value.text_data.len);
        } else {
            const HT_ATTRIB_DATA& a = t.tag_value.attrib_data;
            char mask[16];
            std::snprintf(mask, sizeof mask, " mask %05X", a.attributes);
            out += mask;
            int k = 0;
            for (int b = 0; b < 32; ++b)
                if (a.attributes & (1u << b))
                    out += " " + std::to_string(b) + "=" +
                           quoted(a.attrib_values[k].value, a.attrib_values[k].len),
                        ++k;
        }
        out += "\n";
    }
    return out;
}

ERRORCODE lay_out(const std::string& html, int width, int height) {
    HTML_PAGE_INFO& p = fresh_page();
    ht_parseBytes(html.data(), static_cast<int>(html.size()), HT_MEDIA_HTML, &p.htcontext);
    const PIXELDIM size{width, height};
    return htk_layoutPage(&size, &p);
}

} // namespace htmltest
