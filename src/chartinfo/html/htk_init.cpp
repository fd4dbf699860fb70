// The toolkit's start, the page record's set-up and setters, and the layout
// of a page model into display elements for a window.
#include "chartinfo/html/htk_internal.h"

#include <algorithm>
#include <cstring>

namespace {

HTK_WRAP_MODE s_wrap = STANDARD_WRAP;

// The raster library's built-in 9 x 15 font.
constexpr FONTINDEX kPageFont = 2;
// Display elements in use at most; further ones overwrite the last.
constexpr int kMostElements = HTK_MAX_DISPLAY_ELEMENTS - 1;

// One walk over a page model.
class Layout {
  public:
    explicit Layout(HTML_PAGE_INFO* page)
        : page_(page), d_(page->displayinfo), pd_(page->displayinfo.page_details),
          c_(&page->htcontext) {}

    ERRORCODE run();

  private:
    HTML_PAGE_INFO* page_;
    HTML_DISPLAY_INFO& d_;
    PAGE_DETAILS& pd_;
    HT_CONTEXT* c_;
    ERRORCODE result_ = HTK_OK;
    int n_ = 0;         // display elements placed
    int x_ = 0, y_ = 0; // pen and line top
    int line_h_ = 0, last_text_h_ = 0, line_start_ = 0;
    int last_top_ = 0, last_h_ = 0; // the last ended line
    int links_seen_ = 0, comments_seen_ = 0;

    int right_limit() const { return pd_.winDim.pw - pd_.right_margin; }
    bool full() const { return n_ >= kMostElements; }

    DISPLAY_ELEMENT* new_element(DISPLAY_FORMAT word, int w, int h, char* text, int len) {
        DISPLAY_ELEMENT* e = &d_.display_elements[n_ < kMostElements ? n_ : kMostElements - 1];
        if (n_ < kMostElements) ++n_;
        e->dformat = word;
        e->dimension = {w, h};
        e->origin = {x_, 0};
        e->limits = {text, len};
        if (ht_isHyperLink(word) && d_.num_hyper_links > 0)
            ++d_.hyper_links[d_.num_hyper_links - 1].no_diselem;
        return e;
    }

    void end_line(int next_h);
    ERRORCODE link_entry();
    ERRORCODE comment_entry();
    void text_entry(DISPLAY_FORMAT word);
    void image_entry(DISPLAY_FORMAT word);
    void preformatted_entry(DISPLAY_FORMAT word);
    void break_text(DISPLAY_FORMAT word, char* p, int len, int cw, int h);
};

void Layout::end_line(int next_h) {
    const int H = line_h_;
    for (int i = line_start_; i < n_; ++i)
        d_.display_elements[i].origin.py = y_ + H;
    if (n_ > line_start_) {
        const DISPLAY_ELEMENT& first = d_.display_elements[line_start_];
        const DISPLAY_ELEMENT& last = d_.display_elements[n_ - 1];
        const DISPLAY_FORMAT align = ht_getFontAlignment(first.dformat);
        if (align != HT_ALIGN_LEFT) {
            const int used = last.origin.px + last.dimension.pw - first.origin.px;
            const int available = pd_.winDim.pw - pd_.left_margin - pd_.right_margin;
            if (used < available) {
                const int shift =
                    align == HT_ALIGN_CENTRE ? (available - used) / 2 : available - used;
                for (int i = line_start_; i < n_; ++i)
                    d_.display_elements[i].origin.px += shift;
            }
        }
    }
    last_top_ = y_;
    last_h_ = H;
    y_ += H + pd_.linespace;
    x_ = pd_.left_margin;
    line_start_ = n_;
    line_h_ = next_h;
}

ERRORCODE Layout::link_entry() {
    char* text = ht_getCurrentElementHLink(c_);
    if (!text) return HTK_ERR_NULL;
    ++links_seen_;
    if (d_.num_hyper_links >= HTK_MAX_LINKS) {
        result_ = HTK_TOO_MANY_LINKS;
        return HTK_OK;
    }
    d_.hyper_links[d_.num_hyper_links++] = {n_, text, ht_getCurrentElementHLinkLen(c_), 0};
    return HTK_OK;
}

ERRORCODE Layout::comment_entry() {
    ++comments_seen_;
    if (comments_seen_ > HTK_MAX_COMMENTS) {
        result_ = HTK_TOO_MANY_COMMENTS;
        return HTK_OK;
    }
    char* text = ht_getCurrentElementText(c_);
    if (!text) return HTK_ERR_NULL;
    d_.comments[d_.num_comments++] = {text, ht_getCurrentElementTextLen(c_), line_start_};
    return HTK_OK;
}

void Layout::text_entry(DISPLAY_FORMAT word) {
    PIXELDIM dim{0, 0};
    htk_getNormalTextDim(word, c_, &dim);
    const int w = dim.pw, h = dim.ph;
    line_h_ = std::max(line_h_, h);
    last_text_h_ = h;
    if (x_ > right_limit()) end_line(h);
    char* text = ht_getCurrentElementText(c_);
    const int len = ht_getCurrentElementTextLen(c_);
    if (x_ + w <= right_limit() || len <= 0 || w <= 0) {
        new_element(word, w, h, text, len);
        x_ += w;
        return;
    }
    break_text(word, text, len, w / len, h);
}

// A text that does not fit the rest of the line, broken at spaces; a word
// longer than a whole line is cut.
void Layout::break_text(DISPLAY_FORMAT word, char* p, int len, int cw, int h) {
    const int capacity = (pd_.winDim.pw - pd_.right_margin - pd_.left_margin) / cw;
    while (len > 0) {
        const bool was_full = full();
        DISPLAY_ELEMENT* e = new_element(word, 0, h, p, 0);
        const int fit = (pd_.winDim.pw - pd_.right_margin - x_) / cw;
        if (len < fit) {
            e->dimension.pw = cw * len;
            e->limits.len = len;
            x_ += cw * len;
            return;
        }
        int k = 0;
        if (fit >= 1) {
            if (p)
                for (int i = fit - 1; i >= 1; --i)
                    if (p[i] == ' ') {
                        k = i;
                        break;
                    }
            const bool line_empty = x_ <= pd_.left_margin || fit >= capacity;
            if (k == 0 && line_empty) k = fit - 1;
        }
        // A window too narrow for two characters still moves on, one
        // character a line.
        if (k <= 0 && x_ <= pd_.left_margin) k = 1;
        if (k > len) k = len;
        e->dimension.pw = cw * k;
        e->limits.len = k;
        end_line(h);
        if (p) p += k;
        len -= k;
        while (len > 0 && p && *p == ' ')
            ++p, --len;
        if (was_full) return;
    }
}

void Layout::image_entry(DISPLAY_FORMAT word) {
    int w, h;
    ht_getCurrentImageDim(c_, &w, &h);
    if (w < 0 && h < 0) w = h = HTK_NOIMAGE_SIZE;
    // Past the table's last record every further image shows the
    // placeholder through a record of its own.
    static IMAGE_ELEMENT s_overflow;
    IMAGE_ELEMENT* img = &s_overflow;
    if (d_.num_image_elements < HTK_MAX_IMAGES) img = &d_.image_elements[d_.num_image_elements++];
    htk_loadImage(c_, img);
    const bool unbroken = ht_isPreFormattedText(word) && htk_wrapMode() == STANDARD_WRAP;
    if (!unbroken && x_ + w > right_limit()) end_line(last_text_h_);
    new_element(word, w, h, reinterpret_cast<char*>(img), 0);
    line_h_ = std::max(line_h_, h);
    x_ += w;
    pd_.max_width = std::max(pd_.max_width, x_ + pd_.right_margin);
}

void Layout::preformatted_entry(DISPLAY_FORMAT word) {
    PIXELDIM dim{0, 0};
    htk_getNormalTextDim(word, c_, &dim);
    new_element(word, dim.pw, dim.ph, ht_getCurrentElementText(c_),
                ht_getCurrentElementTextLen(c_));
    x_ += dim.pw;
    pd_.max_width = std::max(pd_.max_width, x_ + pd_.right_margin);
    line_h_ = std::max(line_h_, dim.ph);
    last_text_h_ = dim.ph;
}

ERRORCODE Layout::run() {
    d_.num_hyper_links = d_.num_book_marks = d_.num_comments = d_.num_image_elements = 0;
    pd_.display_origin = {0, 0};
    page_->current_info.active_hlink_index = -1;
    page_->current_info.active_comment_index = -1;
    x_ = pd_.left_margin;
    y_ = pd_.top_margin;
    if (ht_gotoFirstElement(c_) && c_->tag_list.last_tag > 0) {
        do {
            const DISPLAY_FORMAT word = ht_getCurrentElement(c_);
            if (ht_isLineBreak(word)) {
                end_line(last_text_h_);
            } else if (!ht_isDisplayableElement(word)) {
                ERRORCODE r = HTK_OK;
                if (ht_isComment(word))
                    r = comment_entry();
                else if (ht_isHyperLink(word))
                    r = link_entry();
                if (r != HTK_OK) return r;
            } else if (ht_isImageElement(word)) {
                image_entry(word);
            } else if (ht_isPreFormattedText(word) && htk_wrapMode() == STANDARD_WRAP) {
                preformatted_entry(word);
            } else {
                text_entry(word);
            }
        } while (ht_gotoNextElement(c_));
    }
    end_line(0);
    d_.num_display_elements = n_;
    pd_.max_height = pd_.bottom_margin + pd_.linespace + last_top_ + last_h_;
    return result_;
}

} // namespace

HTK_WRAP_MODE htk_wrapMode(void) {
    return s_wrap;
}

ERRORCODE htk_initToolKit(U32 wrap_mode) {
    if (wrap_mode > STRICT_WRAP) return HTK_ERR_RANGE;
    ht_initHTML();
    // Every level and style in the one built-in font: the level and style
    // still choose the entry, so a table of other fonts would show them.
    const HTK_FONT_INFO info{kPageFont, 1, 1, 0};
    for (int level = 0; level < 6; ++level)
        for (int style = 0; style < 4; ++style) {
            const ERRORCODE r = htk_AddFontInfo(&info, level, style);
            if (r != HTK_OK) return r;
        }
    s_wrap = static_cast<HTK_WRAP_MODE>(wrap_mode);
    return HTK_OK;
}

void htk_shutdownToolKit(void) {
    ht_shutdownHTML();
}

void htk_garbageCollect(void) {
    ht_garbageCollect();
}

void htk_initHighlightSearchDetails(HTML_PAGE_INFO* page) {
    if (!page) return;
    std::memset(page->current_info.hdetail, 0, sizeof page->current_info.hdetail);
    page->current_info.num_fill = 0;
}

void htk_initCurrentSearchPosDetail(HTML_PAGE_INFO* page) {
    if (!page) return;
    page->current_info.cur_pos = {0, -1, 0, 0};
}

void htk_initHtml_Page_Info(HTML_PAGE_INFO* page) {
    if (!page) return;
    if (page->initialized == HTK_INITIALIZED) {
        ht_resetHTContext(&page->htcontext);
    } else {
        ht_initHTContext(&page->htcontext);
        page->initialized = HTK_INITIALIZED;
    }
    PAGE_DETAILS& pd = page->displayinfo.page_details;
    pd.left_margin = 20;
    pd.top_margin = 5;
    pd.right_margin = 5;
    pd.bottom_margin = 5;
    pd.linespace = 3;
    pd.display_origin = {0, 0};
    htk_initHighlightSearchDetails(page);
    htk_initCurrentSearchPosDetail(page);
}

#define HTK_SETTER(name, field, type)                                                              \
    ERRORCODE name(HTML_PAGE_INFO* page, type v) {                                                 \
        if (!page) return HTK_ERR_NULL;                                                            \
        page->displayinfo.page_details.field = v;                                                  \
        return HTK_OK;                                                                             \
    }
HTK_SETTER(htk_setLMargin, left_margin, int)
HTK_SETTER(htk_setRMargin, right_margin, int)
HTK_SETTER(htk_setTMargin, top_margin, int)
HTK_SETTER(htk_setBMargin, bottom_margin, int)
HTK_SETTER(htk_setLineSpace, linespace, int)
HTK_SETTER(htk_setFgColor, fgColor, SLONG)
HTK_SETTER(htk_setBgColor, bgColor, SLONG)
HTK_SETTER(htk_setHyperLinkColor, hlink_dis_Color, SLONG)
HTK_SETTER(htk_setHighlightFgColor, highlight_fgColor, SLONG)
HTK_SETTER(htk_setHighlightBgColor, highlight_bgColor, SLONG)
#undef HTK_SETTER

PIXELPOS htk_getCurrentPos(const HTML_PAGE_INFO* page) {
    return page ? page->displayinfo.page_details.display_origin : PIXELPOS{0, 0};
}

PIXELDIM htk_getDimension(const HTML_PAGE_INFO* page) {
    return page ? page->displayinfo.page_details.winDim : PIXELDIM{0, 0};
}

ERRORCODE htk_layoutPage(const PIXELDIM* size, HTML_PAGE_INFO* page) {
    if (!size || !page) return HTK_ERR_NULL;
    if (size->pw < 0 || size->ph < 0) return HTK_ERR_RANGE;
    PAGE_DETAILS& pd = page->displayinfo.page_details;
    pd.winDim = *size;
    pd.max_width = size->pw;
    pd.max_height = size->ph;
    return Layout(page).run();
}

ERRORCODE htk_loadPage(const PIXELDIM* size, const char* file_name, HTML_PAGE_INFO* page) {
    if (!size || !page || !file_name) return HTK_ERR_NULL;
    if (size->pw < 0 || size->ph < 0) return HTK_ERR_RANGE;
    char url[HTK_HYPERLINK_SIZE];
    const ERRORCODE r = htk_convertToLibWWW(file_name, url);
    if (r != HTK_OK) return r;
    ht_parseFile(url, &page->htcontext);
    return htk_layoutPage(size, page);
}
