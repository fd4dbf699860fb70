// The pilot-book viewer's browser record and the steps of its task, for the
// pane drawing, the tools that draw a page as the pane does, and tests.
#pragma once

#include "chartinfo/html/gp3_html.h"
#include "chartinfo/pilotbook/t_html.h"
#include "graphics/g_types.h"

#include <string>

typedef enum : S32 {
    LINK_STATE_INACTIVE = 0,
    LINK_STATE_HYPERLINK = 1,
    LINK_STATE_PREVIOUS = 2,
    LINK_STATE_HOME = 3,
    LINK_STATE_NEXT = 4,
} LINK_STATE;

typedef enum : S32 {
    SCROLL_STATE_NONE = 0,
    SCROLL_STATE_UP = 1,
    SCROLL_STATE_DOWN = 2
} SCROLL_STATE;

// Pane geometry.
constexpr S32 HTML_PANE_HEIGHT = 480;
constexpr S32 HTML_CONTENT_HEIGHT = 369;
constexpr S32 HTML_CONTENT_BOTTOM = 52;
constexpr S32 HTML_SCROLL_STEP = 19;
constexpr U32 HTML_BUFFER_WORDS = 192000;

typedef struct {
    BITMAP HtmlInactiveBitmap; // back: being drawn
    BITMAP HtmlActiveBitmap;   // front: shown
    GR_CONTEXT GrContext;      // the content area of the back bitmap
    U32* pActiveHtmlBuffer;    // the content area of the front bitmap
    RESOURCE DrawResource;
    char cURL[T_HTML_URL_SIZE];
    HTML_DEVICE eDevice;
    LAYER_ID eView;
    SPLIT_WINDOW_TYPE eSplit;
    FOURCHARID fcidSplitPos;
    // The page shown. A page is loaded into the other record and takes
    // this place only once it has laid out, so a failed load leaves the
    // page on screen and under the keys alike.
    HTML_PAGE_INFO* pPageInfo;
    PIXELPOS StartPos;
    HYPER_LINK_INFO LinkInfo;
    BOOLEAN bInit;
    BOOLEAN bActiveBitmapValid;
    LINK_STATE eLinkState;
    SCROLL_STATE eScrollState;
    S32 s32LeftBitmapMargin;
    S32 s32RightBitmapMargin;
    S32 s32ScreenBitmapWidth;
    S32 s32DrawBitmapWidth;
    BOOLEAN bPrevEnable, bHomeEnable, bNextEnable;
} HTML_BROWSER_INFO;

// The one browser.
HTML_BROWSER_INFO& html_browser(void);

// Pane drawing (the task's thread): the bitmaps sized to a split window of
// the given percentage (RES_HTML is taken where the front bitmap changes
// when locking is on), and one complete pane into the back bitmap and
// swapped to the front.
void T_HTML_vUpdateBrowserGraphicsContext(S32 browser);
void html_size_pane(HTML_BROWSER_INFO& b, S32 percent);
// The same for a window width, the margins already set.
void html_size_pane_to(HTML_BROWSER_INFO& b, S32 width);
void T_HTML_vDrawPage(S32 browser);
// Draws the pane into the back bitmap only (no swap, no locks).
void html_draw_pane(HTML_BROWSER_INFO& b);
// Whether the pane shown was drawn from colours that have changed since (the
// owners of the palette sections load them in their own tasks): the task
// then draws the pane again.
bool html_redraw_asked(void);
// The link and highlight colours of a palette.
void html_set_palette_colours(U32 palette);
// Whether the task's steps take RES_HTML and signal the view task (off for
// the tools that draw a page without the kernel).
void html_set_kernel(bool on);

// Whether a file of the unit's paths ("/mnt/mmc0/...") exists.
bool html_file_exists(const std::string& local);
// The page number of a file name: what lies between its last '/' and its
// last '.', read as a decimal number; FALSE without both characters.
BOOLEAN html_page_number(const char* name, S32* number);
// The page of the given number beside the file (its folder, "%d.pbp").
std::string html_sibling(const char* file, S32 number);
// The margins, colours and layout of one page file into a page record, for
// the browser's pane as a load does it: the layout's result.
ERRORCODE html_lay_out(const HTML_BROWSER_INFO& b, HTML_PAGE_INFO* page, const char* local_file);
// Sets the browser up with its two page records and bitmaps (nothing
// shown, no page loaded).
void html_setup_browser(HTML_BROWSER_INFO& b);
// The navigation buttons' flags for a page file and its URL.
void html_navigation_flags(HTML_BROWSER_INFO& b, const char* local_file, const char* url);
// The URL resolved to a local file name of the slot of device, empty when
// it names anything outside that slot's card.
std::string html_local_file(const char* url, const char* base, HTML_DEVICE device);

// Records what the pane now shows for the control FIFO's dump.
void html_note_drawn(const HTML_BROWSER_INFO& b);

// Focus and scrolling, as the keys do them.
void T_HTML_vActivateNextLink(HTML_BROWSER_INFO& b);
void T_HTML_vActivatePrevLink(HTML_BROWSER_INFO& b);
// FALSE when the scroll was refused at an end (the bad key click).
BOOLEAN html_scroll(HTML_BROWSER_INFO& b, S32 step);
