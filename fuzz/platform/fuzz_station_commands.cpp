// Characters of a serial line through the command framing of PC Connect
// and the factory test, and every argument through the argument readers
// (PC Connect's settings items, the test station's fields). Byte 0 chooses
// which letters carry an argument (a letter whose bit (letter % 8) is set
// in it), every letter is a command but '?'. An argument never exceeds its
// limit, items are whole, and a test command has at most 16 fields.
#include "platform/station_commands/station_commands.h"

#include <cstddef>
#include <cstdint>

namespace {

U8 s_withData = 0;

bool lookup(U8 code, BOOLEAN* pbHasData) {
    if (code == '?') return false;
    *pbHasData = (s_withData >> (code % 8)) & 1 ? TRUE : FALSE;
    return true;
}

void read_argument(const std::string& arg) {
    const std::vector<StationSetting> items = station_settings(arg);
    if (items.size() * 14 > arg.size()) __builtin_trap();
    const std::vector<std::string> fields = station_fields(arg);
    if (fields.empty() || fields.size() > 16) __builtin_trap();
    for (size_t i = 0; i <= fields.size(); ++i)
        station_field_int(fields, i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    s_withData = data[0];
    StationFramer f{lookup};
    for (size_t i = 1; i < size; ++i) {
        const StationEvent e = station_feed(f, data[i]);
        if (f.arg.size() > STATION_ARG_MAX) __builtin_trap();
        if (e != StationEvent::Command) continue;
        if (!f.bHasData && !f.arg.empty()) __builtin_trap();
        if (f.eState != StationFramer::WAIT_PREFIX) __builtin_trap();
        read_argument(f.arg);
    }
    return 0;
}
