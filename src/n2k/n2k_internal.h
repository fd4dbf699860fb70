// Inside the NMEA 2000 instrument code: its millisecond clock (a test sets
// its own), a look at the source lists for the dump and tests, and resets
// for tests.
#pragma once

#include "core/runtime/types.h"
#include "n2k/nmea2ksource.h"

#include <functional>

// The free-running millisecond clock, or the test's.
U32 n2k_now_ms(void);
void n2k_set_clock_for_test(U32 (*pfnNowMs)(void));

// One source of a kind's list, front first: its text (64 bytes at most,
// not always terminated), its selection bits and its stable number.
struct N2kSourceRow {
    const char* text;
    U8 selected;
    U32 id;
};
void n2k_source_rows(U32 kind, const std::function<void(const N2kSourceRow&)>& fn);

// The calls handed in, or the answers without their owners.
const N2kNetCalls& n2k_net_calls(void);
const N2kUiCalls& n2k_ui_calls(void);

// Most sources a kind lists, the placeholder included; later devices are
// left out.
constexpr U32 N2K_MAX_SOURCES_PER_KIND = 32;

// The alarms the instruments have raised and not cleared, for the dump.
void n2k_note_alarm(U32 priority, bool raised);
U32 n2k_raised_alarms(U32* pOut, U32 max);

// A source text as the source menus show it (out: 64 bytes).
void n2k_source_display_name(const char* text, char* out);
// The NMEA 0183 satellite number of an entry of the adaptor's satellite
// table (0 to 63): GNSS PRN n is n, the SBAS (WAAS) entries are 33 onward.
constexpr U8 n2k_satellite_number(U32 entry) {
    return static_cast<U8>(entry + 1);
}
// Adds the control FIFO's "n2k" dump.
void n2k_add_dump(void);
