// The pilot-book viewer: task 40 shows a chart card's pilot-book pages in
// the right-hand pane of view 29 (chart left, pages right). Other tasks
// reach it by mail (T_HTML_vLoadURL) and through the settings it reads; the
// view task calls its pane's draw function.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"
#include "ui/client/u_view.h"

typedef enum : S32 {
    HTML_DEVICE_UNDEF = 0,
    HTML_DEVICE_NET = 1,
    HTML_DEVICE_MMC0 = 2,
    HTML_DEVICE_MMC1 = 3,
    HTML_DEVICE_NAND = 4,
    HTML_DEVICE_MEM = 5,
} HTML_DEVICE;

// CMD_ID_HTML_LOAD_URL. The strings are blocks of the allocator that the
// task frees; a null pURL reloads the page shown.
typedef struct {
    GENERIC_MESSAGE header;
    S32 s32BrowserId;
    char* pURL;
    char* pSearchComment;
    HTML_DEVICE eDevice;
    BOOLEAN bRelative; // resolve pURL against the page shown
} MSG_HTML_LOAD_URL;

// Bytes of a URL, its terminator included.
constexpr U32 T_HTML_URL_SIZE = 512;

// A new URL (a 512-byte block of the allocator, the caller's):
// access "://" host "/mnt/mmcN/" path, each part when given; the folder
// only for the two card slots. Cut to fit.
char* T_HTML_psMakeURL(const char* access, const char* host, HTML_DEVICE device, const char* path);
// Mails the task a page to load, lower-cased, with its first ".htm" made
// ".pbp" (and the rest dropped); comment: open the page at the first
// comment that begins with it. Any task.
void T_HTML_vLoadURL(S32 browser, const char* url, HTML_DEVICE device, const char* comment,
                     BOOLEAN relative);
void T_HTML_vRefreshPage(S32 browser);
void T_HTML_vRefreshAllBrowsers(void);
// TRUE for view 29's right-hand window; UNKNOWN_VIEW and UNKNOWN_SPLIT
// stand for the current ones.
BOOLEAN T_HTML_bIsMyView(S32 view, S32 split);
// 0 while the pane is the current window, else -1.
S32 T_HTML_s32MyBrowser(void);
void T_HTML_vInitBrowser(S32 browser, LAYER_ID view, SPLIT_WINDOW_TYPE split, FOURCHARID split_key,
                         RESOURCE mutex, U32* buffer0, U32* buffer1);

// The pane's layer draw function (the view task's thread).
void T_HTML_vDrawHtmlView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);

void T_HTML_vMain(void);
