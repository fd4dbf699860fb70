// The navigation confirmation box: a queue of two-choice questions under
// RES_NAV_CONF. Any task queues; the view task draws the first box on the
// NAV_CONF layer; the navigation task hands it its keys. An action runs after
// its box left the queue, so it may queue the next question itself.
#include "nav/engine/t_nav_alarm.h"

#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/g_charset.h"
#include "host/devices/host_dev.h"
#include "lang/nav.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_view.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

namespace {

constexpr U16 kLineWidthPixels = 533;
// The box has room for ten lines of its statement; a longer statement is
// cut after the tenth.
constexpr int kMaxLines = 10;

struct ConfBox {
    LANG_TEXT* pStatement;
    int nLang;
    int nLines;
    LINEOFTEXT lines[kMaxLines];
    NAV_CONF_FP pYes;
    NAV_CONF_FP pNo;
    LANG_TEXT* pTitle;
    const ICON* pTitleIcon;
    LANG_TEXT* pLeftChoice;
    LANG_TEXT* pRightChoice;
};

std::deque<ConfBox> s_Queue;

const char* text_of(LANG_TEXT* t, int lang) {
    if (!t) return "";
    const char* s = (*t)[lang];
    return s ? s : (*t)[0];
}

struct ConfLock {
    ConfLock() { L_MUTEX_LockWait(RES_NAV_CONF); }
    ~ConfLock() { L_MUTEX_Unlock(RES_NAV_CONF); }
    ConfLock(const ConfLock&) = delete;
    ConfLock& operator=(const ConfLock&) = delete;
};

constexpr U32 kAllButCursor = KEY_MASK_POWER | KEY_MASK_VIEW | KEY_MASK_MENU | KEY_MASK_EXIT |
                              KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT | KEY_MASK_MARK | KEY_MASK_GOTO |
                              KEY_MASK_INFO;

void take_keys(void) {
    U_KEYBOARD_bRegisterKeys(M_NAV, kAllButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, FALSE, FALSE, CURSOR_4,
                             REGISTER_DIALOG_BOX);
    U_VIEW_bRegisterLayer(T_NAV_CONF_vRender, NAV_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
}

void release_keys(void) {
    U_KEYBOARD_bUnregisterKeys(M_NAV, kAllButCursor | KEY_MASK_CURSOR);
    U_VIEW_bUnRegisterLayer(NAV_CONF_LAYER);
}

void queue_box(ConfBox box) {
    const char* text = text_of(box.pStatement, box.nLang);
    LINEOFTEXT all[U_DIALOG_MAX_LINES];
    const U16 n =
        U_DIALOG_u16ExtractTextIntoLines(text, all, std_16x17_font_def_ptr, kLineWidthPixels);
    box.nLines = n > kMaxLines ? kMaxLines : n;
    memcpy(box.lines, all, sizeof(LINEOFTEXT) * static_cast<size_t>(box.nLines));
    ConfLock lock;
    const bool wasEmpty = s_Queue.empty();
    s_Queue.push_back(box);
    if (wasEmpty) take_keys();
}

// Takes the first box off the queue; the keys and the layer go with the last.
ConfBox pop_first(void) {
    ConfBox b = s_Queue.front();
    s_Queue.pop_front();
    if (s_Queue.empty()) release_keys();
    return b;
}

void run_or_click(NAV_CONF_FP fn) {
    if (fn)
        fn();
    else
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

} // namespace

void T_NAV_CONF_vSetup(LANG_TEXT* pStatement, NAV_CONF_FP pYes, NAV_CONF_FP pNo) {
    queue_box(ConfBox{pStatement,
                      nCurrentLanguage,
                      0,
                      {},
                      pYes,
                      pNo,
                      &lang::Confirm_Title,
                      nullptr,
                      &lang::No,
                      &lang::Yes});
}

void T_NAV_CONF_vShowOptions(LANG_TEXT* pTitle, const ICON* pTitleIcon, LANG_TEXT* pStatement,
                             LANG_TEXT* pLeftChoice, LANG_TEXT* pRightChoice,
                             NAV_CONF_FP pfLeftAction, NAV_CONF_FP pfRightAction) {
    queue_box(ConfBox{pStatement,
                      nCurrentLanguage,
                      0,
                      {},
                      pfRightAction,
                      pfLeftAction,
                      pTitle,
                      pTitleIcon,
                      pLeftChoice,
                      pRightChoice});
}

BOOLEAN T_NAV_CONF_bHandleKeys(const MSG_KEY_CHANGE* pKey) {
    if (!pKey) return FALSE;
    NAV_CONF_FP action = nullptr;
    bool runAction = false;
    {
        ConfLock lock;
        if (s_Queue.empty()) return FALSE;
        // The box leaves the queue before its action runs: "No" of the save
        // question ends navigation, which removes every save question.
        if (pKey->key == KEY_MASK_EXIT) {
            action = pop_first().pNo;
            runAction = true;
        } else if (pKey->key == KEY_MASK_CURSOR && pKey->cursor == CURSOR_EAST) {
            action = pop_first().pYes;
            runAction = true;
        } else if (pKey->key == KEY_MASK_CURSOR && pKey->cursor == CURSOR_WEST) {
            action = pop_first().pNo;
            runAction = true;
        } else if (pKey->key == KEY_MASK_CURSOR || pKey->key == KEY_MASK_MARK ||
                   pKey->key == KEY_MASK_GOTO || pKey->key == KEY_MASK_INFO) {
            L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        } else {
            return FALSE;
        }
    }
    if (runAction) run_or_click(action);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
}

void T_NAV_CONF_vRemoveAllMatching(LANG_TEXT* pStatement) {
    ConfLock lock;
    if (s_Queue.empty()) return;
    for (auto it = s_Queue.begin(); it != s_Queue.end();)
        it = it->pStatement == pStatement ? s_Queue.erase(it) : it + 1;
    if (s_Queue.empty()) release_keys();
}

void T_NAV_CONF_vReset(void) {
    ConfLock lock;
    if (s_Queue.empty()) return;
    s_Queue.clear();
    release_keys();
}

void T_NAV_CONF_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (L_MUTEX_LockTime(RES_NAV_CONF, 100) != 0) return;
    if (!s_Queue.empty()) {
        const ConfBox& b = s_Queue.front();
        // The statement as broken into the box's lines (at most ten),
        // joined by blanks: the dialog breaks the text into its lines again
        // and has no glyph for a line feed (it drew a black box there).
        char text[kMaxLines * 101 + 1];
        size_t n = 0;
        for (int i = 0; i < b.nLines; ++i) {
            size_t len = b.lines[i].u8NumberOfCharsInLine;
            if (len > 100) len = 100;
            memcpy(text + n, b.lines[i].pcStartOfText, len);
            n += len;
            if (i + 1 < b.nLines) text[n++] = ' ';
        }
        text[n] = 0;
        U_DIALOG_vDrawDialogWithConfirm(pBitmap, text, std_16x17_font_def_ptr, 7,
                                        kLineWidthPixels + 20, text_of(b.pLeftChoice, b.nLang),
                                        text_of(b.pRightChoice, b.nLang), JUSTIFICATION_LEFT,
                                        JUSTIFICATION_SCREEN_CENTER, TRUE, TRUE);
    }
    L_MUTEX_Unlock(RES_NAV_CONF);
}

int T_NAV_CONF_nQueued(void) {
    ConfLock lock;
    return static_cast<int>(s_Queue.size());
}

void T_NAV_CONF_vDumpStart(void) {
    // The question stands over the menu it may follow (Cancel Navigation's
    // "Save Current Route"), and a person reads it as that menu's box.
    host_control_add_dump_tail("menu", [] {
        LANG_TEXT* c = T_NAV_CONF_pFirstStatement();
        if (!c) return std::string();
        const int lang = nCurrentLanguage >= 0 && nCurrentLanguage < NUMBER_OF_LANGUAGES
                             ? static_cast<int>(nCurrentLanguage)
                             : 0;
        const char* s = (*c)[lang] && *(*c)[lang] ? (*c)[lang] : (*c)[0];
        std::string text = g_language_utf8(lang, s);
        std::replace(text.begin(), text.end(), '\n', ' ');
        return "confirm " + text + "\n";
    });
}

LANG_TEXT* T_NAV_CONF_pFirstStatement(void) {
    ConfLock lock;
    return s_Queue.empty() ? nullptr : s_Queue.front().pStatement;
}

int T_NAV_CONF_nFirstLines(void) {
    ConfLock lock;
    return s_Queue.empty() ? 0 : s_Queue.front().nLines;
}
