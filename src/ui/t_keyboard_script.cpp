// The store demo's script interpreter: one command per step of the demo
// timer, read from a text that repeats for ever. Views, keys, waits,
// settings, balloons, chapters offered as "more information", photos and the
// "leave demo" box. A script comes from a memory card: every word, line and
// name is copied bounded and terminated, every search ends at the end of the
// text, and a fault halts the script with its message on show.
#include "chart/u_chart_generic.h"
#include "core/h_database.h"
#include "core/l_sema.h"
#include "core/l_utils.h"
#include "core/ls_fs.h"
#include "core/u_convert.h"
#include "graphics/graphics.h"
#include "host/host_board.h"
#include "lang/review.h"
#include "platform/h_display.h"
#include "ui/t_keyboard.h"
#include "ui/t_keyboard_pos_internal.h"
#include "ui/t_view.h"
#include "ui/u_fonts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr FOURCHARID kCVEW = FCID("CVEW"), kSDBV = FCID("SDBV"), kCDSM = FCID("CDSM");
constexpr S32 kStepMs = 100, kSetMs = 300, kPreambleMs = 10000;
constexpr size_t kWaitChars = 5, kViewChars = 34, kNameChars = 19;
// A balloon bigger than the screen draws nothing more of use.
constexpr S32 kMaxBalloonWidth = 780, kMaxBalloonLines = 20;
// The photo load is the card service's; a service that never answers must
// not stop the keyboard task for good.
constexpr S32 kPhotoWaitMs = 10000;

const char* const kErrorText[MAX_ERROR_CODES] = {
    "",
    "No View name in POS script",
    "Bad view name in POS script",
    "No Chapter name in POS script",
    "No Key name in POS script",
    "Bad Key name in POS script",
    "No wait time in POS script",
    "No Balloon info in POS script",
    "Error: Not enough balloon parameters",
    "No FCID following SET cmd",
    "No FCID data to set",
    "Pointer end inside balloon",
    "Error in text annotation",
    "Error no photo name",
    "Error photo not found",
    "POS script too large",
};

struct CommandWord {
    const char* word;
    POS_COMMAND command;
};
const CommandWord kCommands[] = {
    {"CHAPTER", CHAPTER},
    {"ENDCHAPTER", END_CHAPTER},
    {"VIEW", CHANGE_VIEW},
    {"KEY", CHANGE_KEY},
    {"WAIT", WAIT},
    {"BALLOON", BALLOON},
    {"ENDBALLOON", END_BALLOON},
    {"NOBALLOON", NO_BALLOON},
    {"MOREINFO", MORE_INFO},
    {"ENDMOREINFO", END_MORE_INFO},
    {"SET", SET_DB_ITEM},
    {"EXITMESSAGEBOX", EXIT_MESSAGE_BOX},
    {"TARNWELLON", TARNWELLON},
    {"TARNWELLOFF", TARNWELLOFF},
    {"PHOTO", PHOTO},
};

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

POS_SCRIPT_STATE initial_state() {
    POS_SCRIPT_STATE s;
    memset(&s, 0, sizeof s);
    s.u32Preamble = POS_PREAMBLE_AT_START;
    s.s8StackTop = s.s8ActiveChapter = -1;
    s.balloon.pointerAnchor = POINT{-1, -1};
    s.exitBox = POINT{-1, -1};
    return s;
}
POS_SCRIPT_STATE s_state = initial_state();

bool is_space(U8 c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

void upper(char* s) {
    for (; *s; ++s)
        *s = static_cast<char>(toupper(static_cast<unsigned char>(*s)));
}

size_t word_length(const char* s) {
    size_t n = 0;
    while (s[n] && !is_blank(s[n]))
        ++n;
    return n;
}

// The arguments start at a fixed column: after the command word and one
// blank.
const char* argument(const char* line, const char* command) {
    const size_t n = strlen(command);
    return strlen(line) > n ? line + n + 1 : "";
}

const char* skip_blanks(const char* s) {
    while (is_blank(*s))
        ++s;
    return s;
}

// A decimal number at *s (blanks before it skipped); false when none.
bool read_number(const char*& s, long& out) {
    s = skip_blanks(s);
    char* end = nullptr;
    const long v = strtol(s, &end, 10);
    if (end == s) return false;
    out = v;
    s = end;
    return true;
}

long clamp(long v, long lo, long hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

void request_redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Reads lines up to the next valid one; FALSE when the text holds none
// before the script's end would be passed a second time.
bool next_valid_line(char* line, U32* lineOffset) {
    POS_SCRIPT_STATE& s = s_state;
    for (U32 guard = 0; guard <= s.u32Size + 1; ++guard) {
        if (T_KEYBOARD_eGetScriptLine(line, lineOffset, nullptr) == VALID_LINE) return true;
    }
    return false;
}

// The lines after BALLOON up to ENDBALLOON; FALSE when the script ends first.
bool read_balloon_text(D_BALLOON& b) {
    POS_SCRIPT_STATE& s = s_state;
    char line[POS_LINE_SIZE];
    // Room is kept for the CR that ends the text and the terminator.
    constexpr size_t kMostChars = POS_TEXT_SIZE - 2;
    size_t used = 0;
    for (;;) {
        const U32 before = s.u32CurOffset;
        const SCRIPT_LINE kind = T_KEYBOARD_eGetScriptLine(line, nullptr, nullptr);
        if (kind == VALID_LINE && T_KEYBOARD_eGetCommand(line) == END_BALLOON) break;
        // The text's end passed: no ENDBALLOON follows.
        if (s.u32CurOffset == 0 || s.u32CurOffset <= before) return false;
        if (kind != VALID_LINE) continue;
        if (used && used < kMostChars) b.text[used++] = '\n';
        for (const char* p = line; *p && used < kMostChars; ++p)
            b.text[used++] = *p;
    }
    b.text[used] = '\r';
    b.text[used + 1] = '\0';
    return true;
}

void do_balloon(const char* line) {
    POS_SCRIPT_STATE& s = s_state;
    const char* p = argument(line, "BALLOON");
    if (!*skip_blanks(p)) {
        pos_set_error(ERR_NO_BALLOON);
        return;
    }
    long x = 0, y = 0, w = 0, lines = 0;
    if (!read_number(p, x) || !read_number(p, y) || !read_number(p, w) || !read_number(p, lines)) {
        pos_set_error(ERR_BALLOON_PARAMETERS);
        return;
    }
    p = skip_blanks(p);
    const char* close = *p == '"' ? strchr(p + 1, '"') : nullptr;
    if (!close) {
        pos_set_error(ERR_BALLOON_PARAMETERS);
        return;
    }
    D_BALLOON b;
    memset(&b, 0, sizeof b);
    const size_t title = static_cast<size_t>(close - (p + 1));
    memcpy(b.title, p + 1, title < POS_TITLE_SIZE - 1 ? title : POS_TITLE_SIZE - 1);
    p = close + 1;
    b.pointerAnchor = POINT{-1, -1};
    long px = 0, py = 0;
    if (read_number(p, px)) {
        if (!read_number(p, py)) {
            pos_set_error(ERR_BALLOON_PARAMETERS);
            return;
        }
        b.pointerAnchor =
            POINT{static_cast<S32>(clamp(px, -1, 799)), static_cast<S32>(clamp(py, -1, 479))};
    }
    b.llAnchor = POINT{static_cast<S32>(clamp(x, 0, 799)), static_cast<S32>(clamp(y, 0, 479))};
    b.widthPixels = static_cast<U32>(clamp(w, 0, kMaxBalloonWidth));
    b.heightLines = static_cast<U8>(clamp(lines, 0, kMaxBalloonLines));
    if (!read_balloon_text(b)) {
        pos_set_error(ERR_NO_BALLOON);
        return;
    }
    BOOLEAN shown = FALSE;
    H_DATABASE_bFetchBoolean(kSDBV, &shown, nullptr, nullptr);
    b.bActive = shown ? TRUE : FALSE;
    b.bMoreInfo = s.balloon.bMoreInfo;
    s.balloon = b;
    request_redraw();
}

void do_chapter(const char* line) {
    POS_SCRIPT_STATE& s = s_state;
    char name[POS_CHAPTER_NAME];
    if (!T_KEYBOARD_bGetToken(name, sizeof name, argument(line, "CHAPTER"))) {
        pos_set_error(ERR_NO_CHAPTER);
        return;
    }
    upper(name);
    if (s.s8StackTop != -1) return;
    s.s8StackTop = s.s8ActiveChapter = 0;
    memcpy(s.chapters[0].chapterName, name, sizeof name);
    s.chapters[0].chapterStart = s.chapters[0].chapterResume = s.u32CurOffset;
}

void do_end_chapter() {
    POS_SCRIPT_STATE& s = s_state;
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

// The offset of the line after the next ENDMOREINFO; FALSE when none
// follows before the script's end.
bool find_end_more_info(U32& resume) {
    POS_SCRIPT_STATE& s = s_state;
    char line[POS_LINE_SIZE];
    for (;;) {
        const U32 before = s.u32CurOffset;
        const SCRIPT_LINE kind = T_KEYBOARD_eGetScriptLine(line, nullptr, nullptr);
        if (kind == VALID_LINE && T_KEYBOARD_eGetCommand(line) == END_MORE_INFO) {
            resume = s.u32CurOffset;
            return true;
        }
        if (s.u32CurOffset == 0 || s.u32CurOffset <= before) return false;
    }
}

// The CHAPTER line named `name`, searched from the script's start; the
// offset of the second line after it.
bool find_chapter(const char* name, U32& start) {
    POS_SCRIPT_STATE& s = s_state;
    char line[POS_LINE_SIZE];
    const U32 zero = 0;
    s.u32CurOffset = 0;
    for (bool first = true;; first = false) {
        const U32 before = s.u32CurOffset;
        const SCRIPT_LINE kind = T_KEYBOARD_eGetScriptLine(line, nullptr, first ? &zero : nullptr);
        if (kind == VALID_LINE && T_KEYBOARD_eGetCommand(line) == CHAPTER) {
            char word[POS_CHAPTER_NAME];
            if (!T_KEYBOARD_bGetToken(word, sizeof word, argument(line, "CHAPTER"))) {
                pos_set_error(ERR_NO_CHAPTER);
            } else if (strcmp(word, name) == 0 && s.u32CurOffset != 0) {
                // The line directly after the CHAPTER line is passed over.
                char skipped[POS_LINE_SIZE];
                if (!next_valid_line(skipped, nullptr)) return false;
                start = s.u32CurOffset;
                return true;
            }
        }
        if (s.u32CurOffset == 0 || s.u32CurOffset <= before) return false;
    }
}

void do_more_info(const char* line) {
    POS_SCRIPT_STATE& s = s_state;
    char name[kNameChars + 1];
    if (!T_KEYBOARD_bGetToken(name, sizeof name, argument(line, "MOREINFO"))) {
        pos_set_error(ERR_NO_CHAPTER);
        return;
    }
    upper(name);
    if (s.s8StackTop >= 0 && strcmp(name, s.chapters[s.s8StackTop].chapterName) == 0) return;
    // An offer needs the chapter it is made from, and room for the one offered.
    if (s.s8StackTop < 0 || s.s8StackTop + 1 >= POS_CHAPTERS) {
        pos_set_error(ERR_NO_CHAPTER);
        return;
    }
    const U32 after = s.u32CurOffset;
    U32 resume = 0, start = 0;
    if (!find_end_more_info(resume) || !find_chapter(name, start)) {
        s.u32CurOffset = after;
        pos_set_error(ERR_NO_CHAPTER);
        return;
    }
    s.chapters[s.s8StackTop].chapterResume = resume;
    ++s.s8StackTop;
    CHAPTER_ITEM& c = s.chapters[s.s8StackTop];
    memset(c.chapterName, 0, sizeof c.chapterName);
    memcpy(c.chapterName, name, strlen(name));
    c.chapterStart = c.chapterResume = start;
    s.u32CurOffset = after;
    s.balloon.bMoreInfo = TRUE;
    request_redraw();
}

void do_end_more_info() {
    POS_SCRIPT_STATE& s = s_state;
    if (s.s8ActiveChapter != s.s8StackTop && s.s8StackTop >= 0) --s.s8StackTop;
    s.balloon.bMoreInfo = FALSE;
    request_redraw();
}

void do_view(const char* line) {
    const char* arg = argument(line, "VIEW");
    if (!*arg) {
        pos_set_error(ERR_NO_VIEW);
    } else {
        char name[kViewChars + 1] = {};
        memcpy(name, arg, strnlen(arg, kViewChars));
        upper(name);
        const LAYER_ID v = T_VIEW_GetSelectableView(name);
        if (v == UNKNOWN_VIEW)
            pos_set_error(ERR_BAD_VIEW);
        else
            H_DATABASE_bUpdateValueS32(kCVEW, v, P_NORMAL);
    }
    request_redraw();
}

void do_wait(const char* line, S32& next) {
    char word[kWaitChars + 1];
    if (!T_KEYBOARD_bGetToken(word, sizeof word, argument(line, "WAIT"))) {
        pos_set_error(ERR_NO_WAIT);
        next = -1;
        return;
    }
    // Tenths of a second, truncated; a wait too long for the step timer
    // (or no number) is held to the longest it can count.
    constexpr double kMaxTenths = 0x7FFFFFFF / 100;
    const double tenths = std::min(strtod(word, nullptr) * 10.0, kMaxTenths);
    next = tenths > 0 ? static_cast<S32>(tenths) * 100 : 0;
}

void do_set(const char* line) {
    char word[POS_LINE_SIZE];
    const char* arg = argument(line, "SET");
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
    POS_SCRIPT_STATE& s = s_state;
    if (s.pPhoto) {
        H_DISPLAY_vFreeDisplayBuffer(s.pPhoto->pBuffer);
        G_BUFFERS_vFreeFullScreenBitmapHeader(s.pPhoto);
    }
    s.pPhoto = nullptr;
    s.bPhotoShown = FALSE;
}

void do_photo(const char* line) {
    POS_SCRIPT_STATE& s = s_state;
    char name[kNameChars + 1];
    if (!T_KEYBOARD_bGetToken(name, sizeof name, argument(line, "PHOTO"))) {
        pos_set_error(ERR_NO_NAME);
        free_photo();
        request_redraw();
        return;
    }
    upper(name);
    if (strcmp(name, "OFF") == 0) {
        free_photo();
        request_redraw();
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
        request_redraw();
        return;
    }
    pos_set_error(ERR_NO_PHOTO);
}

void do_exit_box(const char* line) {
    POS_SCRIPT_STATE& s = s_state;
    const char* p = argument(line, "EXITMESSAGEBOX");
    long x = 0, y = 0;
    if (read_number(p, x) && read_number(p, y)) {
        s.exitBox = POINT{static_cast<S32>(clamp(x, 0, 799)), static_cast<S32>(clamp(y, 0, 479))};
    } else {
        const U32 w = G_STRING_u32GetWidth(
            std_11x14_font_def_ptr,
            reinterpret_cast<const BYTE*>(lang::Press_EXIT_to_leave_demo[nCurrentLanguage]));
        s.exitBox = POINT{776 - static_cast<S32>(w), 20};
    }
    request_redraw();
}

// Runs one command; the delay to the next step, -1 for none.
S32 execute(const char* line) {
    POS_SCRIPT_STATE& s = s_state;
    S32 next = kStepMs;
    switch (T_KEYBOARD_eGetCommand(line)) {
    case CHAPTER:
        do_chapter(line);
        break;
    case END_CHAPTER:
        do_end_chapter();
        break;
    case CHANGE_VIEW:
        do_view(line);
        break;
    case CHANGE_KEY:
        T_KEYBOARD_vHandlePOSKeyChange(line);
        break;
    case WAIT:
        do_wait(line, next);
        break;
    case BALLOON:
        do_balloon(line);
        break;
    case END_BALLOON:
        break;
    case NO_BALLOON:
        s.balloon.bActive = FALSE;
        request_redraw();
        break;
    case MORE_INFO:
        do_more_info(line);
        break;
    case END_MORE_INFO:
        do_end_more_info();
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
    case BAD_COMMAND:
        break;
    }
    return next;
}

} // namespace

POS_SCRIPT_STATE& pos_state(void) {
    return s_state;
}

const char* pos_error_text(ERROR_CODE e) {
    return e < MAX_ERROR_CODES ? kErrorText[e] : "";
}

void pos_set_error(ERROR_CODE e) {
    if (s_state.eError != NO_ERROR || e == NO_ERROR) return;
    s_state.eError = e;
    log_me("POS script refused at offset %u: %s", static_cast<unsigned>(s_state.u32CurOffset),
           pos_error_text(e));
    request_redraw();
}

void pos_script_reset(void) {
    POS_SCRIPT_STATE& s = s_state;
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

SCRIPT_LINE T_KEYBOARD_eGetScriptLine(char* scriptLine, U32* lineOffset, const U32* gotoOffset) {
    POS_SCRIPT_STATE& s = s_state;
    scriptLine[0] = '\0';
    if (gotoOffset) s.u32CurOffset = *gotoOffset;
    const U8* t = s.pScript;
    const U32 n = t ? s.u32Size : 0;
    U32 i = s.u32CurOffset;
    while (i < n && is_space(t[i]))
        ++i;
    if (i >= n) {
        s.u32CurOffset = 0;
        return BLANK_LINE;
    }
    if (i + 1 < n && t[i] == '/' && t[i + 1] == '/') {
        while (i < n && t[i] != '\n')
            ++i;
        if (i < n) ++i;
        if (i < n && t[i] == '\r') ++i;
        s.u32CurOffset = i >= n ? 0 : i;
        return COMMENT_LINE;
    }
    const U32 start = i;
    size_t len = 0;
    for (; i < n && t[i] != '\r' && t[i] != '\n'; ++i) {
        // A longer line keeps its first 99 characters.
        if (len < POS_LINE_SIZE - 1) scriptLine[len++] = static_cast<char>(t[i]);
    }
    while (i < n && (t[i] == '\r' || t[i] == '\n'))
        ++i;
    while (len && is_space(static_cast<U8>(scriptLine[len - 1])))
        --len;
    scriptLine[len] = '\0';
    if (lineOffset) *lineOffset = start;
    s.u32CurOffset = i >= n ? 0 : i;
    return VALID_LINE;
}

POS_COMMAND T_KEYBOARD_eGetCommand(const char* scriptLine) {
    char word[16];
    if (word_length(scriptLine) >= sizeof word) return BAD_COMMAND;
    if (!T_KEYBOARD_bGetToken(word, sizeof word, scriptLine)) return BAD_COMMAND;
    upper(word);
    for (const CommandWord& c : kCommands)
        if (strcmp(word, c.word) == 0) return c.command;
    return BAD_COMMAND;
}

BOOLEAN T_KEYBOARD_bGetToken(char* token, size_t size, const char* string) {
    if (!token || size == 0) return FALSE;
    token[0] = '\0';
    if (!string) return FALSE;
    size_t n = 0;
    while (string[n] && !is_blank(string[n]) && n < size - 1) {
        token[n] = string[n];
        ++n;
    }
    token[n] = '\0';
    return n ? TRUE : FALSE;
}

void T_KEYBOARD_vHandlePOSKeyChange(const char* scriptLine) {
    char word[16];
    const char* arg = argument(scriptLine, "KEY");
    if (!*skip_blanks(arg) || !T_KEYBOARD_bGetToken(word, sizeof word, arg)) {
        pos_set_error(ERR_NO_KEY);
        return;
    }
    if (word_length(arg) >= sizeof word) {
        pos_set_error(ERR_BAD_KEY);
        return;
    }
    upper(word);
    for (const KeyName& k : kKeys) {
        if (strcmp(word, k.name) != 0) continue;
        T_KEYBOARD_vSendScriptKey(k.key, k.cursor);
        return;
    }
    pos_set_error(ERR_BAD_KEY);
}

void T_KEYBOARD_vProcessPOSScript(void) {
    POS_SCRIPT_STATE& s = s_state;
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
    const S32 next = next_valid_line(line, nullptr) ? execute(line) : kStepMs;
    if (next >= 0) pos_timer_restart(next);
}
