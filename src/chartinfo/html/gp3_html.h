// The pilot-book page toolkit: page files, the page model built while a page
// is parsed, its layout into display elements for a window, drawing into a
// raster graphic context, and the link, comment and string searches.
//
// Only the pilot-book task uses the toolkit; it keeps process-wide state
// (font table, wrap mode, image memory) and takes no locks. A page record is
// large (tens of thousands of entries) and belongs in static storage.
#pragma once

#include "core/runtime/types.h"
#include "graphics/raster/gp_gl.h"

#include <cstdio>

// ---------------------------------------------------------------- page files

typedef struct {
    FILE* fileid; // the open stream, null when the open failed
    U32 start;    // 1 while the read position is 0
    U32 end;      // 1 once the stream is at its end
    U32 offset;   // read position from the start of the file
} HT_FILE;

// Every read seeks to offset first and stores the new position, so readers
// may interleave on one handle.
int pb_fileopen(const char* name, HT_FILE* f);
// Reads up to *count bytes; *count becomes what was read. Returns `end`.
U32 pb_readblock(void* buffer, U32* count, HT_FILE* f);
U32 pb_readlong(HT_FILE* f); // little-endian
U16 pb_readword(HT_FILE* f); // little-endian
U8 pb_readbyte(HT_FILE* f);
int pb_fileclose(HT_FILE* f);

// Bytes a page is read in.
constexpr U32 HT_BLOCK_SIZE = 512;

// How a page file is read, by its suffix.
typedef enum {
    HT_MEDIA_HTML = 0,    // parsed
    HT_MEDIA_TEXT = 1,    // the whole file is one run of text
    HT_MEDIA_UNKNOWN = 2, // nothing is read: an empty page
    HT_MEDIA_IMAGE = 3,   // never shown: an empty page
} HT_MEDIA;
HT_MEDIA HTBind_getMedia(const char* file_name);

// ---------------------------------------------------------------- page model

typedef U32 DISPLAY_FORMAT;

constexpr DISPLAY_FORMAT HT_FMT_LEVEL = 0xFFu;
constexpr DISPLAY_FORMAT HT_FMT_COMMENT = 1u << 18;
constexpr DISPLAY_FORMAT HT_FMT_STRIKE = 1u << 19;
constexpr DISPLAY_FORMAT HT_FMT_PRE = 1u << 20;
constexpr DISPLAY_FORMAT HT_FMT_NOT_DISPLAYABLE = 1u << 21;
constexpr DISPLAY_FORMAT HT_FMT_LINE_BREAK = 1u << 22;
constexpr DISPLAY_FORMAT HT_FMT_IMAGE = 1u << 23;
constexpr DISPLAY_FORMAT HT_FMT_NAMED_ANCHOR = 1u << 24;
constexpr DISPLAY_FORMAT HT_FMT_HYPERLINK = 1u << 25;
constexpr DISPLAY_FORMAT HT_FMT_TITLE = 1u << 26;
constexpr DISPLAY_FORMAT HT_FMT_UNDERLINE = 1u << 27;
constexpr DISPLAY_FORMAT HT_FMT_ITALIC = 1u << 28;
constexpr DISPLAY_FORMAT HT_FMT_BOLD = 1u << 29;
constexpr DISPLAY_FORMAT HT_FMT_ALIGN = 0xC0000000u;
constexpr DISPLAY_FORMAT HT_ALIGN_LEFT = 0x80000000u;
constexpr DISPLAY_FORMAT HT_ALIGN_CENTRE = 0xC0000000u;
constexpr DISPLAY_FORMAT HT_ALIGN_RIGHT = 0x40000000u;
constexpr DISPLAY_FORMAT HT_WORD_LINE_BREAK = 0x600000u;
constexpr DISPLAY_FORMAT HT_WORD_COMMENT = 0x240000u;
constexpr DISPLAY_FORMAT HT_WORD_TITLE = 0x4200000u;

constexpr int HT_URL_SIZE = 256;
constexpr int HT_TEXT_SIZE = 12000;
constexpr int HT_ATTRIB_SIZE = 3000;
constexpr int HT_MAX_TAGS = 2000;
constexpr int HT_FORMAT_STACK_SIZE = 75;
// Longest cleaned attribute or comment value.
constexpr int HT_VALUE_CAP = 256;

// tag_bits
constexpr U32 HT_IN_TITLE = 1u << 0;
constexpr U32 HT_TITLE_TAKEN = 1u << 1;
constexpr U32 HT_IN_PRE = 1u << 2;

typedef struct {
    char* value; // into a buffer of the context, null when it did not fit
    int len;
} HT_VALUE;

typedef struct {
    HT_VALUE* attrib_values; // one per attribute present, in attribute order
    U32 attributes;          // bit i: attribute i present
} HT_ATTRIB_DATA;

typedef struct {
    DISPLAY_FORMAT tag_num;
    union {
        HT_VALUE text_data;
        HT_ATTRIB_DATA attrib_data;
    } tag_value;
} HT_TAGDATA;

typedef struct {
    char buff[HT_TEXT_SIZE];
    int current_pos;
} HT_TDATA;

typedef struct {
    char buff[HT_ATTRIB_SIZE];
    int current_pos;
} HT_ADATA;

typedef struct {
    HT_TAGDATA tag_data[HT_MAX_TAGS];
    int last_tag;
    int current_tag;
} HT_TAGLIST;

typedef struct {
    U32 stack[HT_FORMAT_STACK_SIZE];
    int top;
    int size;
} FORMAT_STACK;

typedef struct {
    DISPLAY_FORMAT current_format;
    U32 tag_bits;
} CURRENT_INFO;

typedef struct {
    char url[HT_URL_SIZE];
    HT_TDATA text_data;
    HT_TAGLIST tag_list;
    HT_ADATA attrib_data;
    FORMAT_STACK format_stack;
    CURRENT_INFO current_info;
    // Entries the full tag list turned away while the page was parsed.
    int dropped_tags;
} HT_CONTEXT;

// Format word accessors.
int ht_getFontLevel(DISPLAY_FORMAT f);
BOOL ht_isComment(DISPLAY_FORMAT f);
BOOL ht_isStrikeThrough(DISPLAY_FORMAT f);
BOOL ht_isPreFormattedText(DISPLAY_FORMAT f);
BOOL ht_isDisplayableElement(DISPLAY_FORMAT f);
BOOL ht_isLineBreak(DISPLAY_FORMAT f);
BOOL ht_isImageElement(DISPLAY_FORMAT f);
BOOL ht_isHyperLink(DISPLAY_FORMAT f);
BOOL ht_isUnderLine(DISPLAY_FORMAT f);
BOOL ht_isFontItalic(DISPLAY_FORMAT f);
BOOL ht_isFontBold(DISPLAY_FORMAT f);
DISPLAY_FORMAT ht_getFontAlignment(DISPLAY_FORMAT f);

// Format stack: the low byte holds a level; heading entries add 0x200.
constexpr U32 HT_STACK_HEADING = 0x200;
void ht_initFormatStack(FORMAT_STACK* s);
int ht_formatStackPUSH(FORMAT_STACK* s, U32 level, BOOL heading);
int ht_formatStackPOP(FORMAT_STACK* s, BOOL heading, U32* level);
U32 ht_formatStackPEEK(const FORMAT_STACK* s);

void ht_initHTML(void);
void ht_shutdownHTML(void);
void ht_garbageCollect(void);
void ht_initHTContext(HT_CONTEXT* c);
void ht_resetHTContext(HT_CONTEXT* c);
// 1 when the page was read, 0 when the URL is refused (it does not expand,
// is not a local file, or is longer than 255 characters).
int ht_parseFile(const char* url, HT_CONTEXT* c);
// The builder behind the parser, for pages held in memory: parses bytes as
// a page of the given kind into a context set up for a new page.
void ht_parseBytes(const char* bytes, int len, HT_MEDIA media, HT_CONTEXT* c);

BOOL ht_gotoFirstElement(HT_CONTEXT* c);
BOOL ht_gotoNextElement(HT_CONTEXT* c);
BOOL ht_gotoPrevElement(HT_CONTEXT* c);
BOOL ht_gotoLastElement(HT_CONTEXT* c);
int ht_getCurrentElementIndex(const HT_CONTEXT* c);
DISPLAY_FORMAT ht_getCurrentElement(const HT_CONTEXT* c);
char* ht_getCurrentElementText(const HT_CONTEXT* c);
int ht_getCurrentElementTextLen(const HT_CONTEXT* c);
char* ht_getCurrentElementHLink(const HT_CONTEXT* c);
int ht_getCurrentElementHLinkLen(const HT_CONTEXT* c);
char* ht_getCurrentElementBMark(const HT_CONTEXT* c);
int ht_getCurrentElementBmarkLen(const HT_CONTEXT* c);
char* ht_getCurrentImageSrcTxt(const HT_CONTEXT* c);
int ht_getCurrentImageSrcTxtLen(const HT_CONTEXT* c);
char* ht_getCurrentImageAltTxt(const HT_CONTEXT* c);
int ht_getCurrentImageAltTxtLen(const HT_CONTEXT* c);
void ht_getCurrentImageDim(const HT_CONTEXT* c, int* width, int* height);
const char* ht_getCurrentURL(const HT_CONTEXT* c);

// ---------------------------------------------------------------- layout

constexpr ERRORCODE HTK_OK = 0x80000000u;
constexpr ERRORCODE HTK_ERR_RANGE = 0x400001u;
constexpr ERRORCODE HTK_ERR_NULL = 0x400002u;
constexpr ERRORCODE HTK_ERR_LINKS_FULL = 0x400003u;
constexpr ERRORCODE HTK_ERR_COMMENTS_FULL = 0x400004u;
constexpr ERRORCODE HTK_NO_PREV_LINK = 0x10400001u;
constexpr ERRORCODE HTK_NO_NEXT_LINK = 0x10400002u;
constexpr ERRORCODE HTK_NO_PREV_COMMENT = 0x10400003u;
constexpr ERRORCODE HTK_NO_NEXT_COMMENT = 0x10400004u;
constexpr ERRORCODE HTK_COMMENT_NOT_FOUND = 0x10400005u;
constexpr ERRORCODE HTK_STRING_NOT_FOUND = 0x10400006u;
constexpr ERRORCODE HTK_NO_LINK_AT_POS = 0x10400007u;
constexpr ERRORCODE HTK_TOO_MANY_COMMENTS = 0x10400008u;
constexpr ERRORCODE HTK_TOO_MANY_LINKS = 0x10400009u;

constexpr int HTK_MAX_IMAGES = 100;
constexpr int HTK_MAX_DISPLAY_ELEMENTS = 12000;
constexpr int HTK_MAX_LINKS = 600;
constexpr int HTK_MAX_BOOKMARKS = 50;
constexpr int HTK_MAX_COMMENTS = 100;
constexpr int HTK_MAX_HIGHLIGHTS = 20;
constexpr int HTK_HYPERLINK_SIZE = 512;
constexpr U32 HTK_INITIALIZED = 123456;
// The placeholder that stands for every picture.
constexpr int HTK_NOIMAGE_SIZE = 32;

typedef enum { STANDARD_WRAP = 0, STRICT_WRAP = 1 } HTK_WRAP_MODE;

typedef struct {
    char* text;
    int len;
} TEXT_ELEMENT_LIMITS;

typedef struct {
    PIXELDIM image_dimension;
    TEXT_ELEMENT_LIMITS src;
    TEXT_ELEMENT_LIMITS alt;
    BOOL available;
    const UCHAR* image;
} IMAGE_ELEMENT;

typedef struct {
    DISPLAY_FORMAT dformat;
    PIXELDIM dimension;
    PIXELPOS origin;            // left edge and bottom, page coordinates (y down)
    TEXT_ELEMENT_LIMITS limits; // for an image, text points to its IMAGE_ELEMENT
} DISPLAY_ELEMENT;

typedef struct {
    int display_element_index;
    char* link;
    int len;
    int no_diselem;
} HYPER_LINK;

typedef struct {
    char* comment;
    int len;
    int display_element_index;
} HTK_COMMENT;

typedef struct {
    PIXELPOS pos;
    char* mark;
    int len;
} BOOK_MARK;

typedef struct {
    int left_margin, top_margin, right_margin, bottom_margin, linespace;
    PIXELPOS display_origin;
    PIXELDIM winDim;
    int max_width, max_height;
    SLONG fgColor, bgColor, hlink_dis_Color, highlight_fgColor, highlight_bgColor;
} PAGE_DETAILS;

typedef struct {
    int num_image_elements;
    IMAGE_ELEMENT image_elements[HTK_MAX_IMAGES];
    int num_display_elements;
    DISPLAY_ELEMENT display_elements[HTK_MAX_DISPLAY_ELEMENTS];
    int num_hyper_links;
    HYPER_LINK hyper_links[HTK_MAX_LINKS];
    int num_book_marks;
    BOOK_MARK book_marks[HTK_MAX_BOOKMARKS];
    int num_comments;
    HTK_COMMENT comments[HTK_MAX_COMMENTS];
    PAGE_DETAILS page_details;
} HTML_DISPLAY_INFO;

typedef struct {
    int index;
    int start_pos;
    int num_chars;
} HIGHLIGHT_DETAIL;

typedef struct {
    int up_pos, up_index, down_pos, down_index;
} CURRENT_POS;

typedef struct {
    int active_hlink_index;
    int active_comment_index;
    HIGHLIGHT_DETAIL hdetail[HTK_MAX_HIGHLIGHTS];
    int num_fill;
    CURRENT_POS cur_pos;
} CURRENT_WORKING_INFO;

typedef struct {
    HT_CONTEXT htcontext;
    HTML_DISPLAY_INFO displayinfo;
    CURRENT_WORKING_INFO current_info;
    U32 initialized;
} HTML_PAGE_INFO;

typedef struct {
    char hyper_link[HTK_HYPERLINK_SIZE];
    PIXELPOS pos;
} HYPER_LINK_INFO;

typedef struct {
    FONTINDEX font;
    UCHAR zoom_x;
    UCHAR zoom_y;
    U32 spare;
} HTK_FONT_INFO;

typedef struct {
    FONTINDEX font;
    UCHAR zoom_x;
    UCHAR zoom_y;
    U32 spare;
    int char_width;
    int char_height;
} HTK_FONT_ENTRY;

ERRORCODE htk_initToolKit(U32 wrap_mode);
void htk_shutdownToolKit(void);
void htk_garbageCollect(void);
ERRORCODE htk_AddFontInfo(const HTK_FONT_INFO* info, int level, int style);
ERRORCODE htk_getFont(HTK_FONT_ENTRY* out, int level, int style);
ERRORCODE htk_getFontWidth(DISPLAY_FORMAT f, int* width, int* height);
ERRORCODE htk_getNormalTextDim(DISPLAY_FORMAT f, const HT_CONTEXT* c, PIXELDIM* out);
void htk_initHtml_Page_Info(HTML_PAGE_INFO* page);
void htk_initHighlightSearchDetails(HTML_PAGE_INFO* page);
void htk_initCurrentSearchPosDetail(HTML_PAGE_INFO* page);
ERRORCODE htk_setLMargin(HTML_PAGE_INFO* page, int v);
ERRORCODE htk_setRMargin(HTML_PAGE_INFO* page, int v);
ERRORCODE htk_setTMargin(HTML_PAGE_INFO* page, int v);
ERRORCODE htk_setBMargin(HTML_PAGE_INFO* page, int v);
ERRORCODE htk_setLineSpace(HTML_PAGE_INFO* page, int v);
ERRORCODE htk_setFgColor(HTML_PAGE_INFO* page, SLONG c);
ERRORCODE htk_setBgColor(HTML_PAGE_INFO* page, SLONG c);
ERRORCODE htk_setHyperLinkColor(HTML_PAGE_INFO* page, SLONG c);
ERRORCODE htk_setHighlightFgColor(HTML_PAGE_INFO* page, SLONG c);
ERRORCODE htk_setHighlightBgColor(HTML_PAGE_INFO* page, SLONG c);
PIXELPOS htk_getCurrentPos(const HTML_PAGE_INFO* page);
PIXELDIM htk_getDimension(const HTML_PAGE_INFO* page);
ERRORCODE htk_loadPage(const PIXELDIM* size, const char* file_name, HTML_PAGE_INFO* page);
// Lays out the page model already in page->htcontext (htk_loadPage after
// its parse).
ERRORCODE htk_layoutPage(const PIXELDIM* size, HTML_PAGE_INFO* page);
void htk_loadImage(const HT_CONTEXT* c, IMAGE_ELEMENT* image);

// Path helpers: out holds at least HTK_HYPERLINK_SIZE characters.
ERRORCODE htk_addProtocol(const char* name, char* out);
ERRORCODE htk_convertToLibWWW(const char* name, char* out);
ERRORCODE htk_removeProtocol(const HT_CONTEXT* c, char* out);
ERRORCODE htk_convertToWindows(const HT_CONTEXT* c, char* out);
ERRORCODE htk_getFileName(const char* path, char* out);

UCHAR* htk_getImageMemory(int width, int height);
void htk_resetImageBuffer(void);
const UCHAR* htk_getNoImage(void);

// ---------------------------------------------------------------- drawing

ERRORCODE htk_drawPage(HTML_PAGE_INFO* page, GR_CONTEXT* gc, const PIXELPOS* origin,
                       const PIXELPOS* limit, BOOL highlight);
ERRORCODE htk_drawTextOnGc(HTML_PAGE_INFO* page, int index, GR_CONTEXT* gc, BOOL highlight);
ERRORCODE htk_activateHyperLink(HTML_PAGE_INFO* page, U32 mode, HYPER_LINK_INFO* info);
void htk_deactivateHyperLink(HTML_PAGE_INFO* page);
ERRORCODE htk_getHyperLinkAtPos(HTML_PAGE_INFO* page, PIXELPOS point, char* text);
ERRORCODE htk_getCommentPos(HTML_PAGE_INFO* page, U32 mode, const char* text, PIXELPOS* pos);
ERRORCODE htk_searchString(HTML_PAGE_INFO* page, U32 mode, const char* text, PIXELPOS* pos);
char* htk_getTitle(const HT_CONTEXT* c);

// Longest piece of text drawn at once.
constexpr int HTK_DRAW_PIECE = 499;
