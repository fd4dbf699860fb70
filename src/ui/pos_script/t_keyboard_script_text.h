// The store demo's script text from a card: the interpreter's state, the
// lines, words and the commands that only move the interpreter. The state
// is guarded by RES_POS_TUTORIAL; the keyboard task runs the interpreter.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"

#include <cstddef>

typedef enum : U32 { BLANK_LINE = 1, COMMENT_LINE = 2, VALID_LINE = 3 } SCRIPT_LINE;

typedef enum : U32 {
    BAD_COMMAND = 1,
    CHAPTER = 2,
    END_CHAPTER = 3,
    CHANGE_VIEW = 4,
    CHANGE_KEY = 5,
    WAIT = 6,
    BALLOON = 7,
    END_BALLOON = 8,
    NO_BALLOON = 9,
    MORE_INFO = 10,
    END_MORE_INFO = 11,
    SET_DB_ITEM = 12,
    TARNWELLON = 13,
    TARNWELLOFF = 14,
    PHOTO = 15,
    EXIT_MESSAGE_BOX = 16,
} POS_COMMAND;

typedef enum : U32 {
    NO_ERROR = 0,
    ERR_NO_VIEW = 1,
    ERR_BAD_VIEW = 2,
    ERR_NO_CHAPTER = 3,
    ERR_NO_KEY = 4,
    ERR_BAD_KEY = 5,
    ERR_NO_WAIT = 6,
    ERR_NO_BALLOON = 7,
    ERR_BALLOON_PARAMETERS = 8,
    ERR_NO_FCID = 9,
    ERR_NO_FCID_DATA = 10,
    ERR_POINTER_IN_BALLOON = 11,
    ERR_BAD_ANNOTATION = 12,
    ERR_NO_NAME = 13,
    ERR_NO_PHOTO = 14,
    // A card script too large for any block of the allocator.
    ERR_SCRIPT_TOO_LARGE = 15,
    MAX_ERROR_CODES = 16,
} ERROR_CODE;

constexpr size_t POS_LINE_SIZE = 100; // a line holds at most 99 characters
constexpr int POS_CHAPTERS = 5;
constexpr size_t POS_CHAPTER_NAME = 30;
constexpr size_t POS_TITLE_SIZE = 40;
constexpr size_t POS_TEXT_SIZE = 500;

typedef struct {
    char chapterName[POS_CHAPTER_NAME];
    U32 chapterStart;  // offset of the chapter's first executed line
    U32 chapterResume; // where to go on after the chapter entered from this one ends
} CHAPTER_ITEM;

typedef struct {
    char title[POS_TITLE_SIZE];
    U32 widthPixels;
    U8 heightLines;
    POINT llAnchor;
    POINT pointerAnchor;      // parsed, not drawn; (-1, -1) when absent
    char text[POS_TEXT_SIZE]; // lines separated by LF, ended by CR
    BOOLEAN bActive;
    BOOLEAN bMoreInfo;
} D_BALLOON;

// The interpreter's state; guarded by RES_POS_TUTORIAL.
typedef struct {
    const U8* pScript; // none: no script text
    U32 u32Size;
    U32 u32CurOffset;
    ERROR_CODE eError;
    U32 u32Preamble;
    CHAPTER_ITEM chapters[POS_CHAPTERS];
    S8 s8StackTop;
    S8 s8ActiveChapter;
    D_BALLOON balloon;
    POINT exitBox; // hidden when either coordinate is negative
    BITMAP* pPhoto;
    BOOLEAN bPhotoShown;
} POS_SCRIPT_STATE;

// The view presses of the preamble before the script runs.
constexpr U32 POS_PREAMBLE_AT_START = 6, POS_PREAMBLE_AT_RESTART = 7;

POS_SCRIPT_STATE& pos_state(void);

// The plain message of an error code ("" for NO_ERROR or an unknown code).
const char* pos_error_text(ERROR_CODE e);
// Sets the script error once and logs it; later errors do not replace it.
void pos_set_error(ERROR_CODE e);

// Interpreter (keyboard task, under RES_POS_TUTORIAL).
SCRIPT_LINE T_KEYBOARD_eGetScriptLine(char* scriptLine, U32* lineOffset, const U32* gotoOffset);
POS_COMMAND T_KEYBOARD_eGetCommand(const char* scriptLine);
// Copies the first blank- or tab-delimited word of `string` into `token`
// (at most size - 1 characters, always terminated); FALSE for no word.
BOOLEAN T_KEYBOARD_bGetToken(char* token, size_t size, const char* string);

// The script's text (under RES_POS_TUTORIAL).
// The longest chapter or photo name a line gives.
constexpr size_t POS_NAME_CHARS = 19;
// Upper-cases a word in place.
void pos_upper(char* s);
// The length of the word at s (up to a blank, a tab or the end).
size_t pos_word_length(const char* s);
// A command's arguments, at a fixed column: after the command word and one
// blank ("" when the line ends before).
const char* pos_argument(const char* line, const char* command);
const char* pos_skip_blanks(const char* s);
// A decimal number at *s (blanks before it skipped); false when none.
bool pos_read_number(const char*& s, long& out);
long pos_clamp(long v, long lo, long hi);
// Asks the view task to draw the demo layer again.
void pos_request_redraw(void);
// Reads lines up to the next valid one; false when the text holds none
// before the script's end would be passed a second time.
bool pos_next_valid_line(char* line, U32* lineOffset);
// Runs a command that only moves the interpreter: BALLOON with its text up
// to ENDBALLOON, NOBALLOON, CHAPTER, MOREINFO (the chapter offered and where
// to go on after it), ENDMOREINFO, WAIT (sets *pNext, the delay to the next
// step, -1 for none) and the lines that do nothing. False for a command
// that acts on the unit, which the keyboard task runs.
bool pos_run_text_command(POS_COMMAND command, const char* line, S32* pNext);
