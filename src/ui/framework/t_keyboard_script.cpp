// The store demo's script interpreter: one command per step of the demo
// timer, read from a text that repeats for ever. Views, keys, waits,
// settings, balloons, chapters offered as "more information", photos and the
// "leave demo" box. A script comes from a memory card: its text is read in
// t_keyboard_script_text.cpp, and a fault halts the script with its message
// on show.
#include "chart/client/chart_client.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "host/base/host_board.h"
#include "lang/review.h"
#include "platform/services/h_display.h"
#include "ui/framework/t_keyboard.h"
#include "ui/framework/t_keyboard_pos_internal.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_fonts.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr FOURCHARID kCVEW = FCID("CVEW"), kSDBV = FCID("SDBV"), kCDSM = FCID("CDSM");
constexpr S32 kStepMs = 100, kSetMs = 300, kPreambleMs = 10000;
constexpr size_t kViewChars = 34;
// The photo load is the card service's; a service that never answers must
// not stop the keyboard task for good.
constexpr S32 kPhotoWaitMs = 10000;

struct KeyName {
    const char* name;
    U32 key;
    CURSOR_POSITION cursor;
};
const KeyName kKeys[] = {
    {"POWER", KEY_MASK_POWER, CURSOR_ILLEGAL},      {"VIEW", KEY_MASK_VIEW, CURSOR_ILLEGAL},
    {"MENU", KEY_MASK_MENU, CURSOR_ILLEGAL},        {"EXIT", KEY_MASK_EXIT, CURSOR_ILLEGAL},
    {"CURSOR_RIGHT", KEY_MASK_CURSOR, CURSOR_EAST}, {"CURSOR_LEFT", KEY_MASK_CURSOR, CURSOR_WEST},
    {"CURSOR_DOWN", KEY_MASK_CURSOR, CURSOR_SOUTH}, {"CURSOR_UP", KEY_MASK_CURSOR, CURSOR_NORTH},
    {"+", KEY_MASK_ZOOM_IN, CURSOR_ILLEGAL},        {"-", KEY_MASK_ZOOM_OUT, CURSOR_ILLEGAL},
    {"MARK", KEY_MASK_MARK, CURSOR_ILLEGAL},        {"GOTO", KEY_MASK_GOTO, CURSOR_ILLEGAL},
    {"INFO", KEY_MASK_INFO, CURSOR_ILLEGAL},        {"SOFT1", KEY_MASK_SOFT_KEY_1, CURSOR_ILLEGAL},
    {"SOFT2", KEY_MASK_SOFT_KEY_2, CURSOR_ILLEGAL}, {"SOFT3", KEY_MASK_SOFT_KEY_3, CURSOR_ILLEGAL},
};

const char* const kPhotoFolders[] = {"/mnt/mmc0/", "/mnt/mmc1/", "/usr/korvid/posphoto/"};

void do_end_chapter() {
    POS_SCRIPT_STATE& s = pos_state();
    if (s.s8ActiveChapter > 0) {
        T_KEYBOARD_vSendResetMessages();
        --s.s8ActiveChapter;
        // The chapter is left for good: the next offer pushes in its place.
        s.s8StackTop = s.s8ActiveChapter;
        s.u32CurOffset = s.chapters[s.s8ActiveChapter].chapterResume;
        s.balloon.bMoreInfo = FALSE;
    } else if (s.s8ActiveChapter == 0) {
        s.u32CurOffset = s.chapters[0].chapterStart;
    }
}

void do_view(const char* line) {
    const char* arg = pos_argument(line, "VIEW");
    if (!*arg) {
        pos_set_error(ERR_NO_VIEW);
    } else {
        char name[kViewChars + 1] = {};
        memcpy(name, arg, strnlen(arg, kViewChars));
        pos_upper(name);
        const LAYER_ID v = T_VIEW_GetSelectableView(name);
        if (v == UNKNOWN_VIEW)
            pos_set_error(ERR_BAD_VIEW);
        else
            H_DATABASE_bUpdateValueS32(kCVEW, v, P_NORMAL);
    }
    pos_request_redraw();
}

void do_set(const char* line) {
    char word[POS_LINE_SIZE];
    const char* arg = pos_argument(line, "SET");
    if (!T_KEYBOARD_bGetToken(word, sizeof word, arg) || strlen(word) < 4) {
        pos_set_error(ERR_NO_FCID);
        return;
    }
    const FOURCHARID key = MAKE_FOURCHARID(word[0], word[1], word[2], word[3]);
    char value[POS_LINE_SIZE];
    // The value starts at column 9: four characters of key and one blank.
    if (strlen(line) <= 9 || !T_KEYBOARD_bGetToken(value, sizeof value, line + 9)) {
        pos_set_error(ERR_NO_FCID_DATA);
        return;
    }
    // A script sets only the unit's existing number items: the task
    // mailboxes are its wiring, and a pointer item overwritten with a number
    // would be called by whoever draws it.
    if (!db_update_from_outside(key, static_cast<U32>(strtoul(value, nullptr, 0)), P_NORMAL))
        log_me("POS script: SET of %.4s refused", word);
}

void free_photo() {
    POS_SCRIPT_STATE& s = pos_state();
    if (s.pPhoto) {
        H_DISPLAY_vFreeDisplayBuffer(s.pPhoto->pBuffer);
        G_BUFFERS_vFreeFullScreenBitmapHeader(s.pPhoto);
    }
    s.pPhoto = nullptr;
    s.bPhotoShown = FALSE;
}

void do_photo(const char* line) {
    POS_SCRIPT_STATE& s = pos_state();
    char name[POS_NAME_CHARS + 1];
    if (!T_KEYBOARD_bGetToken(name, sizeof name, pos_argument(line, "PHOTO"))) {
        pos_set_error(ERR_NO_NAME);
        free_photo();
        pos_request_redraw();
        return;
    }
    pos_upper(name);
    if (strcmp(name, "OFF") == 0) {
        free_photo();
        pos_request_redraw();
        return;
    }
    for (const char* folder : kPhotoFolders) {
        char path[64];
        snprintf(path, sizeof path, "%s%s", folder, name);
        FILE* f = fs_open_regular(host_map_path(path).c_str(), "rb");
        if (!f) continue;
        LS_fclose(f);
        if (char* dot = strchr(path, '.')) *dot = '\0';
        if (T_VIEW_bRequestSnapshotImage(&s.pPhoto, path, SEMA_SERIAL_KEYBOARD_DISABLE)) {
            L_SEMA_WaitTicks(SEMA_SERIAL_KEYBOARD_DISABLE, kPhotoWaitMs);
            s.bPhotoShown = TRUE;
        }
        pos_request_redraw();
        return;
    }
    pos_set_error(ERR_NO_PHOTO);
}

void do_exit_box(const char* line) {
    POS_SCRIPT_STATE& s = pos_state();
    const char* p = pos_argument(line, "EXITMESSAGEBOX");
    long x = 0, y = 0;
    if (pos_read_number(p, x) && pos_read_number(p, y)) {
        s.exitBox =
            POINT{static_cast<S32>(pos_clamp(x, 0, 799)), static_cast<S32>(pos_clamp(y, 0, 479))};
    } else {
        const U32 w = G_STRING_u32GetWidth(
            std_11x14_font_def_ptr,
            reinterpret_cast<const BYTE*>(lang::Press_EXIT_to_leave_demo[nCurrentLanguage]));
        s.exitBox = POINT{776 - static_cast<S32>(w), 20};
    }
    pos_request_redraw();
}

// Runs one command; the delay to the next step, -1 for none.
S32 execute(const char* line) {
    S32 next = kStepMs;
    const POS_COMMAND command = T_KEYBOARD_eGetCommand(line);
    if (pos_run_text_command(command, line, &next)) return next;
    switch (command) {
    case END_CHAPTER:
        do_end_chapter();
        break;
    case CHANGE_VIEW:
        do_view(line);
        break;
    case CHANGE_KEY:
        T_KEYBOARD_vHandlePOSKeyChange(line);
        break;
    case SET_DB_ITEM:
        do_set(line);
        next = kSetMs;
        break;
    case TARNWELLON:
        U_CHART_GENERIC_vSetPOSMode(TRUE);
        break;
    case TARNWELLOFF:
        U_CHART_GENERIC_vSetPOSMode(FALSE);
        break;
    case PHOTO:
        do_photo(line);
        break;
    case EXIT_MESSAGE_BOX:
        do_exit_box(line);
        break;
    default:
        break;
    }
    return next;
}

} // namespace

void pos_script_reset(void) {
    POS_SCRIPT_STATE& s = pos_state();
    s.u32CurOffset = 0;
    s.eError = NO_ERROR;
    s.u32Preamble = POS_PREAMBLE_AT_RESTART;
    memset(s.chapters, 0, sizeof s.chapters);
    s.s8StackTop = s.s8ActiveChapter = -1;
    memset(&s.balloon, 0, sizeof s.balloon);
    s.balloon.pointerAnchor = POINT{-1, -1};
    s.exitBox = POINT{-1, -1};
    free_photo();
}

void T_KEYBOARD_vHandlePOSKeyChange(const char* scriptLine) {
    char word[16];
    const char* arg = pos_argument(scriptLine, "KEY");
    if (!*pos_skip_blanks(arg) || !T_KEYBOARD_bGetToken(word, sizeof word, arg)) {
        pos_set_error(ERR_NO_KEY);
        return;
    }
    if (pos_word_length(arg) >= sizeof word) {
        pos_set_error(ERR_BAD_KEY);
        return;
    }
    pos_upper(word);
    for (const KeyName& k : kKeys) {
        if (strcmp(word, k.name) != 0) continue;
        T_KEYBOARD_vSendScriptKey(k.key, k.cursor);
        return;
    }
    pos_set_error(ERR_BAD_KEY);
}

void T_KEYBOARD_vProcessPOSScript(void) {
    POS_SCRIPT_STATE& s = pos_state();
    if (s.u32Preamble != 0) {
        if (--s.u32Preamble != 0) {
            T_KEYBOARD_vSendScriptKey(KEY_MASK_VIEW, CURSOR_ILLEGAL);
            pos_timer_restart(kPreambleMs);
            return;
        }
        BOOLEAN balloons = FALSE;
        if (H_DATABASE_bFetchBoolean(kSDBV, &balloons, nullptr, nullptr) && balloons)
            H_DATABASE_bUpdateValueBoolean(kCDSM, TRUE, P_NORMAL);
    }
    if (s.eError != NO_ERROR) return;
    char line[POS_LINE_SIZE];
    // A text without a single command idles.
    const S32 next = pos_next_valid_line(line, nullptr) ? execute(line) : kStepMs;
    if (next >= 0) pos_timer_restart(next);
}
