// The store demo's script text: lines, words and commands read from a text
// that comes from a memory card, and the commands that only move the
// interpreter (balloons, chapters, "more information" offers, waits). Every
// word, line and name is copied bounded and terminated, and every search
// ends at the end of the text. No task behind it, so it is tested and
// fuzzed on its own; the commands that act on the unit are the keyboard
// task's.
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "ui/pos_script/t_keyboard_script_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr FOURCHARID kSDBV = FCID("SDBV");
constexpr size_t kWaitChars = 5;
// A balloon bigger than the screen draws nothing more of use.
constexpr S32 kMaxBalloonWidth = 780, kMaxBalloonLines = 20;

} // namespace

namespace {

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
            if (!T_KEYBOARD_bGetToken(word, sizeof word, pos_argument(line, "CHAPTER"))) {
                pos_set_error(ERR_NO_CHAPTER);
            } else if (strcmp(word, name) == 0 && s.u32CurOffset != 0) {
                // The line directly after the CHAPTER line is passed over.
                char skipped[POS_LINE_SIZE];
                if (!pos_next_valid_line(skipped, nullptr)) return false;
                start = s.u32CurOffset;
                return true;
            }
        }
        if (s.u32CurOffset == 0 || s.u32CurOffset <= before) return false;
    }
}

void do_balloon(const char* line) {
    POS_SCRIPT_STATE& s = s_state;
    const char* p = pos_argument(line, "BALLOON");
    if (!*pos_skip_blanks(p)) {
        pos_set_error(ERR_NO_BALLOON);
        return;
    }
    long x = 0, y = 0, w = 0, lines = 0;
    if (!pos_read_number(p, x) || !pos_read_number(p, y) || !pos_read_number(p, w) ||
        !pos_read_number(p, lines)) {
        pos_set_error(ERR_BALLOON_PARAMETERS);
        return;
    }
    p = pos_skip_blanks(p);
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
    if (pos_read_number(p, px)) {
        if (!pos_read_number(p, py)) {
            pos_set_error(ERR_BALLOON_PARAMETERS);
            return;
        }
        b.pointerAnchor = POINT{static_cast<S32>(pos_clamp(px, -1, 799)),
                                static_cast<S32>(pos_clamp(py, -1, 479))};
    }
    b.llAnchor =
        POINT{static_cast<S32>(pos_clamp(x, 0, 799)), static_cast<S32>(pos_clamp(y, 0, 479))};
    b.widthPixels = static_cast<U32>(pos_clamp(w, 0, kMaxBalloonWidth));
    b.heightLines = static_cast<U8>(pos_clamp(lines, 0, kMaxBalloonLines));
    if (!read_balloon_text(b)) {
        pos_set_error(ERR_NO_BALLOON);
        return;
    }
    BOOLEAN shown = FALSE;
    H_DATABASE_bFetchBoolean(kSDBV, &shown, nullptr, nullptr);
    b.bActive = shown ? TRUE : FALSE;
    b.bMoreInfo = s.balloon.bMoreInfo;
    s.balloon = b;
    pos_request_redraw();
}

void do_chapter(const char* line) {
    POS_SCRIPT_STATE& s = s_state;
    char name[POS_CHAPTER_NAME];
    if (!T_KEYBOARD_bGetToken(name, sizeof name, pos_argument(line, "CHAPTER"))) {
        pos_set_error(ERR_NO_CHAPTER);
        return;
    }
    pos_upper(name);
    if (s.s8StackTop != -1) return;
    s.s8StackTop = s.s8ActiveChapter = 0;
    memcpy(s.chapters[0].chapterName, name, sizeof name);
    s.chapters[0].chapterStart = s.chapters[0].chapterResume = s.u32CurOffset;
}

void do_more_info(const char* line) {
    POS_SCRIPT_STATE& s = s_state;
    char name[POS_NAME_CHARS + 1];
    if (!T_KEYBOARD_bGetToken(name, sizeof name, pos_argument(line, "MOREINFO"))) {
        pos_set_error(ERR_NO_CHAPTER);
        return;
    }
    pos_upper(name);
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
    pos_request_redraw();
}

void do_end_more_info() {
    POS_SCRIPT_STATE& s = s_state;
    if (s.s8ActiveChapter != s.s8StackTop && s.s8StackTop >= 0) --s.s8StackTop;
    s.balloon.bMoreInfo = FALSE;
    pos_request_redraw();
}

void do_wait(const char* line, S32& next) {
    char word[kWaitChars + 1];
    if (!T_KEYBOARD_bGetToken(word, sizeof word, pos_argument(line, "WAIT"))) {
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

} // namespace

void pos_upper(char* s) {
    for (; *s; ++s)
        *s = static_cast<char>(toupper(static_cast<unsigned char>(*s)));
}

size_t pos_word_length(const char* s) {
    size_t n = 0;
    while (s[n] && !is_blank(s[n]))
        ++n;
    return n;
}

// The arguments start at a fixed column: after the command word and one
// blank.
const char* pos_argument(const char* line, const char* command) {
    const size_t n = strlen(command);
    return strlen(line) > n ? line + n + 1 : "";
}

const char* pos_skip_blanks(const char* s) {
    while (is_blank(*s))
        ++s;
    return s;
}

// A decimal number at *s (blanks before it skipped); false when none.
bool pos_read_number(const char*& s, long& out) {
    s = pos_skip_blanks(s);
    char* end = nullptr;
    const long v = strtol(s, &end, 10);
    if (end == s) return false;
    out = v;
    s = end;
    return true;
}

long pos_clamp(long v, long lo, long hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

void pos_request_redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Reads lines up to the next valid one; FALSE when the text holds none
// before the script's end would be passed a second time.
bool pos_next_valid_line(char* line, U32* lineOffset) {
    POS_SCRIPT_STATE& s = s_state;
    for (U32 guard = 0; guard <= s.u32Size + 1; ++guard) {
        if (T_KEYBOARD_eGetScriptLine(line, lineOffset, nullptr) == VALID_LINE) return true;
    }
    return false;
}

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
    pos_request_redraw();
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
    if (pos_word_length(scriptLine) >= sizeof word) return BAD_COMMAND;
    if (!T_KEYBOARD_bGetToken(word, sizeof word, scriptLine)) return BAD_COMMAND;
    pos_upper(word);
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

bool pos_run_text_command(POS_COMMAND command, const char* line, S32* pNext) {
    POS_SCRIPT_STATE& s = s_state;
    switch (command) {
    case CHAPTER:
        do_chapter(line);
        return true;
    case WAIT:
        do_wait(line, *pNext);
        return true;
    case BALLOON:
        do_balloon(line);
        return true;
    case NO_BALLOON:
        s.balloon.bActive = FALSE;
        pos_request_redraw();
        return true;
    case MORE_INFO:
        do_more_info(line);
        return true;
    case END_MORE_INFO:
        do_end_more_info();
        return true;
    case END_BALLOON:
    case BAD_COMMAND:
        return true;
    default:
        return false;
    }
}
