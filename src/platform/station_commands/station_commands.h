// The serial command language a PC program and a factory test station
// speak on channel 0: "#<letter>[argument]" ended by CR or LF, and the
// arguments' own forms (settings items of PC Connect, the test station's
// comma-separated fields). Characters in, commands out: no task, setting
// or mail, so it is tested and fuzzed on its own.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// An argument holds at most this many characters: the character that
// arrives when it is full ends the command, as a CR would.
constexpr size_t STATION_ARG_MAX = 511;

// Whether a command letter is known, and whether an argument follows it.
typedef bool (*STATION_LOOKUP)(U8 u8Code, BOOLEAN* pbHasData);

enum class StationEvent {
    None,    // the character was taken (or dropped between commands)
    Unknown, // a letter after '#' that names no command
    Command, // a whole command: code, and the argument when it has one
};

struct StationFramer {
    enum State { WAIT_PREFIX = 1, WAIT_COMMAND = 2, WAIT_DATA = 3, WAIT_CR = 4 };
    STATION_LOOKUP pfLookup = nullptr;
    State eState = WAIT_PREFIX;
    U8 u8Code = 0;
    BOOLEAN bHasData = FALSE;
    std::string arg{};
};

// The row of a command table (rows with u8FunctionCode and bHasData) that
// a letter names, or NULL; and the same as a lookup for the framer.
template <typename Row, size_t N> const Row* station_command_row(const Row (&rows)[N], U8 u8Code) {
    for (const Row& row : rows)
        if (row.u8FunctionCode == u8Code) return &row;
    return nullptr;
}
template <typename Row, size_t N>
bool station_lookup(const Row (&rows)[N], U8 u8Code, BOOLEAN* pbHasData) {
    const Row* row = station_command_row(rows, u8Code);
    if (row) *pbHasData = row->bHasData;
    return row != nullptr;
}

// One received character. A command without an argument runs only when a
// CR or LF follows its letter at once; any other character drops it.
StationEvent station_feed(StationFramer& f, U8 c);

// PC Connect's settings write: items of 14 characters, the key, two
// skipped characters ("0x") and eight hexadecimal digits, an optional
// comma between items. The items up to the first that is not whole.
struct StationSetting {
    FOURCHARID id;
    U32 u32Value;
};
std::vector<StationSetting> station_settings(std::string_view arg);

// A test station's command: the comma-separated fields, at most 16.
std::vector<std::string> station_fields(const std::string& arg);
// Field i as a decimal number: 0 when missing or empty, 1 for a field
// beginning with 'F', else the digits it starts with (cut to 32 bits).
S32 station_field_int(const std::vector<std::string>& fields, size_t i);
