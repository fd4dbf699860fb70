// Links, comments and strings of a laid-out page: the link highlight, the
// link under a point, the comment a port's name opens the page at, and a
// plain string search.
#include "chartinfo/html/htk_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

const DISPLAY_ELEMENT* element(const HTML_PAGE_INFO* page, int i) {
    if (i < 0 || i >= page->displayinfo.num_display_elements) return nullptr;
    return &page->displayinfo.display_elements[i];
}

bool comment_matches(const HTK_COMMENT& c, const char* text) {
    if (!c.comment || c.len <= 0) return false;
    const char* s = c.comment;
    int n = c.len;
    while (n > 0 && *s == ' ')
        ++s, --n;
    while (n > 0 && s[n - 1] == ' ')
        --n;
    const size_t want = std::strlen(text);
    return want <= static_cast<size_t>(n) && strncasecmp(s, text, want) == 0;
}

// The characters of the page's text elements in order, images skipped.
struct TextCursor {
    const HTML_PAGE_INFO* page;
    int index;
    int pos;

    bool is_text(int i) const {
        const DISPLAY_ELEMENT* e = element(page, i);
        return e && !ht_isImageElement(e->dformat);
    }
    int len(int i) const {
        const DISPLAY_ELEMENT* e = element(page, i);
        return e && e->limits.text ? std::max(e->limits.len, 0) : 0;
    }
    // Moves to a character that exists (at or after the cursor).
    bool settle() {
        while (index < page->displayinfo.num_display_elements) {
            if (is_text(index) && pos < len(index)) return true;
            ++index;
            pos = 0;
        }
        return false;
    }
    char at() const { return element(page, index)->limits.text[pos]; }
    void step() {
        ++pos;
        settle();
    }
};

// Whether text starts at the cursor; fills the highlight pieces when so.
bool match_at(HTML_PAGE_INFO* page, TextCursor c, const char* text, bool record) {
    CURRENT_WORKING_INFO& w = page->current_info;
    if (record) w.num_fill = 0;
    for (const char* t = text; *t; ++t) {
        if (!c.settle() || c.at() != *t) return false;
        if (record) {
            HIGHLIGHT_DETAIL* last = w.num_fill > 0 ? &w.hdetail[w.num_fill - 1] : nullptr;
            if (last && last->index == c.index)
                ++last->num_chars;
            else if (w.num_fill < HTK_MAX_HIGHLIGHTS)
                w.hdetail[w.num_fill++] = {c.index, c.pos, 1};
        }
        c.step();
    }
    return true;
}

} // namespace

ERRORCODE htk_activateHyperLink(HTML_PAGE_INFO* page, U32 mode, HYPER_LINK_INFO* info) {
    if (!page || !info) return HTK_ERR_NULL;
    if (mode > 3) return HTK_ERR_RANGE;
    const int n = page->displayinfo.num_hyper_links;
    int& active = page->current_info.active_hlink_index;
    if (n <= 0) {
        active = -1;
        return HTK_OK;
    }
    int next = active;
    switch (mode) {
    case 0:
        next = 0;
        break;
    case 1:
        if (active <= 0) return HTK_NO_PREV_LINK;
        next = active - 1;
        break;
    case 2:
        if (active >= n - 1) return HTK_NO_NEXT_LINK;
        next = active + 1;
        break;
    default:
        next = n - 1;
        break;
    }
    active = next;
    const HYPER_LINK& l = page->displayinfo.hyper_links[next];
    const int len = l.link ? std::clamp(l.len, 0, HTK_HYPERLINK_SIZE - 1) : 0;
    if (len > 0) std::memcpy(info->hyper_link, l.link, static_cast<size_t>(len));
    info->hyper_link[len] = 0;
    const DISPLAY_ELEMENT* e = element(page, l.display_element_index);
    info->pos = e ? PIXELPOS{e->origin.px - 3, e->origin.py - e->dimension.ph} : PIXELPOS{0, 0};
    return HTK_OK;
}

void htk_deactivateHyperLink(HTML_PAGE_INFO* page) {
    if (page) page->current_info.active_hlink_index = -1;
}

ERRORCODE htk_getHyperLinkAtPos(HTML_PAGE_INFO* page, PIXELPOS point, char* text) {
    if (!page || !text) return HTK_ERR_NULL;
    const PAGE_DETAILS& pd = page->displayinfo.page_details;
    const S64 x = S64{point.px} + pd.display_origin.px;
    const S64 y = S64{pd.display_origin.py} + pd.winDim.ph - point.py;
    for (int k = 0; k < page->displayinfo.num_hyper_links; ++k) {
        const HYPER_LINK& l = page->displayinfo.hyper_links[k];
        for (int i = l.display_element_index; i < l.display_element_index + l.no_diselem; ++i) {
            const DISPLAY_ELEMENT* e = element(page, i);
            if (!e) break;
            if (x < e->origin.px || x > S64{e->origin.px} + e->dimension.pw ||
                y < S64{e->origin.py} - e->dimension.ph || y > e->origin.py)
                continue;
            const int len = l.link ? std::clamp(l.len, 0, HTK_HYPERLINK_SIZE - 1) : 0;
            if (len > 0) std::memcpy(text, l.link, static_cast<size_t>(len));
            text[len] = 0;
            return HTK_OK;
        }
    }
    return HTK_NO_LINK_AT_POS;
}

ERRORCODE htk_getCommentPos(HTML_PAGE_INFO* page, U32 mode, const char* text, PIXELPOS* pos) {
    if (!page || !text || !pos) return HTK_ERR_NULL;
    if (mode > 2) return HTK_ERR_RANGE;
    *pos = {0, 0};
    const int n = page->displayinfo.num_comments;
    int& active = page->current_info.active_comment_index;
    int from, step;
    if (mode == 0) {
        if (n <= 0) return HTK_COMMENT_NOT_FOUND;
        active = 0;
        from = 0, step = 1;
    } else if (mode == 2) {
        if (active >= n) return HTK_ERR_RANGE;
        if (active == n - 1) return HTK_NO_NEXT_COMMENT;
        from = active + 1, step = 1;
    } else {
        if (active <= 0) return HTK_NO_PREV_COMMENT;
        if (active > n) return HTK_ERR_RANGE;
        from = active - 1, step = -1;
    }
    for (int i = from; i >= 0 && i < n; i += step) {
        const HTK_COMMENT& c = page->displayinfo.comments[i];
        if (!comment_matches(c, text)) continue;
        active = i;
        if (const DISPLAY_ELEMENT* e = element(page, c.display_element_index))
            *pos = {e->origin.px, e->origin.py - e->dimension.ph};
        return HTK_OK;
    }
    return HTK_COMMENT_NOT_FOUND;
}

ERRORCODE htk_searchString(HTML_PAGE_INFO* page, U32 mode, const char* text, PIXELPOS* pos) {
    if (!page || !text || !pos) return HTK_ERR_NULL;
    if (mode > 2) return HTK_ERR_RANGE;
    CURRENT_WORKING_INFO& w = page->current_info;
    if (mode == 0) {
        htk_initHighlightSearchDetails(page);
        htk_initCurrentSearchPosDetail(page);
    }
    if (!*text) return HTK_STRING_NOT_FOUND;
    const int n = page->displayinfo.num_display_elements;
    TextCursor found{page, -1, 0};
    if (mode != 1) {
        for (TextCursor c{page, w.cur_pos.down_index, w.cur_pos.down_pos}; c.settle(); c.step())
            if (match_at(page, c, text, false)) {
                found = c;
                break;
            }
    } else {
        // Backwards: the last match that starts before the search position.
        const int stop_index = w.cur_pos.up_index < 0 ? n : w.cur_pos.up_index;
        const int stop_pos = w.cur_pos.up_index < 0 ? 0 : w.cur_pos.up_pos;
        for (TextCursor c{page, 0, 0}; c.settle(); c.step()) {
            if (c.index > stop_index || (c.index == stop_index && c.pos >= stop_pos)) break;
            if (match_at(page, c, text, false)) found = c;
        }
    }
    if (found.index < 0) return HTK_STRING_NOT_FOUND;
    match_at(page, found, text, true);
    const DISPLAY_ELEMENT* e = element(page, found.index);
    *pos = {e->origin.px, e->origin.py - e->dimension.ph};
    w.cur_pos.up_index = found.index;
    w.cur_pos.up_pos = found.pos;
    found.step();
    w.cur_pos.down_index = found.index;
    w.cur_pos.down_pos = found.pos;
    return HTK_OK;
}

char* htk_getTitle(const HT_CONTEXT* c) {
    if (!c) return nullptr;
    for (int i = 0; i < c->tag_list.last_tag && i < HT_MAX_TAGS; ++i) {
        const HT_TAGDATA& t = c->tag_list.tag_data[i];
        if (t.tag_num != HT_WORD_TITLE) continue;
        const HT_VALUE* v = t.tag_value.attrib_data.attrib_values;
        if (!v || !v->value) return nullptr;
        auto* out = static_cast<char*>(std::malloc(static_cast<size_t>(v->len) + 1));
        if (!out) return nullptr;
        std::memcpy(out, v->value, static_cast<size_t>(v->len));
        out[v->len] = 0;
        return out;
    }
    return nullptr;
}
